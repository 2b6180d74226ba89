// What the session's own values become in the commands that carry them: the number SET_QUALITY
// sends for a quality level, and the PTZ records of a move and of a preset.
#pragma once

#include "session/PtzController.h"
#include "wire/WireMessages.h"

#include <cstdint>

namespace command {

// The value SET_QUALITY carries for a quality level of the settings.
std::uint32_t QualityForLevel(int level);

// The two PTZ records: speeds, and a preset number, as doubles in the parameter words.
CPtzRecord BuildPtzMoveRecord(std::uint16_t camera, double pan, double tilt, double zoom);
CPtzRecord BuildPtzPresetRecord(std::uint16_t camera, int preset);
// The PTZ_MOVE that carries a record.
wire::PtzMove PtzMoveOf(const CPtzRecord& record);

}  // namespace command
