// The archive index reply: which cameras recorded, raised alarms or saw motion over a range,
// run-length coded, and the alarm markers.
#pragma once

#include "wire/WireMessages.h"

#include <cstdint>
#include <vector>

using CDwordArray = std::vector<std::uint32_t>;
// The reply as the codec reads it.
using CIndexReply = wire::IndexReply;

// Reads a reply's payload; false when its counts reach past the payload.
bool ParseIndexReply(const std::uint8_t* payload, int length, CIndexReply* reply);
// false when the input ends inside a run (the output holds what was decoded).
bool DecodeRleDwords(const CDwordArray& input, CDwordArray* output);
