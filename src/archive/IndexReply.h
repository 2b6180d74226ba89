// The archive index as the models take it: per bucket, one 32-bit sample with a bit per camera,
// decoded from the index reply's run-length code by the wire layer (wire/RunLength.h), and the
// alarm markers' times.
#pragma once

#include "platform/Time.h"

#include <cstdint>
#include <vector>

using CDwordArray = std::vector<std::uint32_t>;
