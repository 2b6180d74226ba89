// The archive index reply: which cameras recorded, raised alarms or saw motion over a range,
// run-length coded, and the alarm markers.
#pragma once

#include "platform/Time.h"

#include <cstdint>
#include <vector>

using CDwordArray = std::vector<std::uint32_t>;

struct CIndexReply {
    FILETIME requestedStart = 0;
    FILETIME requestedEnd = 0;
    FILETIME dataStart = 0;
    FILETIME dataEnd = 0;
    CDwordArray first;   // recording
    CDwordArray second;  // alarms
    CDwordArray third;   // motion
    std::vector<FILETIME> markers;
};

// Reads a reply's payload; false when its counts reach past the payload.
bool ParseIndexReply(const std::uint8_t* payload, int length, CIndexReply* reply);
// false when the input ends inside a run (the output holds what was decoded).
bool DecodeRleDwords(const CDwordArray& input, CDwordArray* output);
