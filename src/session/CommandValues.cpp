/*
 * Converts session values into what the commands carry. CPtzController has its records built here,
 * and CCommandSender later passes them to PtzMoveOf for the wire struct.
 */
#include "session/CommandValues.h"

namespace command {

namespace {

constexpr int kQualityBase = 10;
constexpr int kQualityStep = 15;

}  // namespace

std::uint32_t QualityForLevel(int level) {
    // Level 0 gives 10 and each further level adds 15, so level 2 gives 40; no range is enforced.
    return static_cast<std::uint32_t>(kQualityBase + kQualityStep * level);
}

CPtzRecord BuildPtzMoveRecord(std::uint16_t camera, double pan, double tilt, double zoom) {
    CPtzRecord record;
    record.kind = CPtzRecord::kMove;
    record.camera = camera;
    wire::PtzMove::PutDouble(record.words, wire::PtzMove::kPanWord, pan);
    wire::PtzMove::PutDouble(record.words, wire::PtzMove::kTiltWord, tilt);
    wire::PtzMove::PutDouble(record.words, wire::PtzMove::kZoomWord, zoom);
    return record;
}

CPtzRecord BuildPtzPresetRecord(std::uint16_t camera, int preset) {
    CPtzRecord record;
    record.kind = CPtzRecord::kGotoPreset;
    record.camera = camera;
    // Stored as a double like the speeds, so preset 5 becomes 5.0.
    wire::PtzMove::PutDouble(record.words, wire::PtzMove::kPresetWord, static_cast<double>(preset));
    return record;
}

wire::PtzMove PtzMoveOf(const CPtzRecord& record) {
    // Only the kind's low 16 bits travel.
    return wire::PtzMove{.camera = record.camera,
                         .kind = static_cast<std::uint16_t>(record.kind),
                         .words = record.words};
}

}  // namespace command
