/*
 * Turns session values into finished command payloads. Each builder fills a wire struct by field
 * name and lets its Build lay out the bytes, so no offsets or byte order appear here. PTZ commands
 * take two steps: a record is made first, from speeds or a preset number, and BuildPtzMove then
 * turns that record into the payload.
 */
#include "session/CommandPayloads.h"

namespace payload {

namespace {

constexpr int kQualityBase = 10;
constexpr int kQualityStep = 15;

}  // namespace

// Linear in the level, which is taken as given without clamping: level 0 gives 10, level 1 gives
// 25, level 2 gives 40.
std::uint32_t QualityForLevel(int level) {
    return static_cast<std::uint32_t>(kQualityBase + kQualityStep * level);
}

StreamEnable BuildStreamEnable(bool on) {
    return wire::StreamEnable{.on = on}.Build();
}

SetQuality BuildSetQuality(std::uint32_t quality) {
    return wire::SetQuality{.quality = quality}.Build();
}

SelectCameras BuildSelectCameras(int camera) {
    // The command carries a mask, not a number: camera 3 travels as 8, and a number outside 0..31
    // as an empty mask.
    return wire::SelectCameras{.mask = CameraMask(camera)}.Build();
}

SetArchiveMode BuildSetArchiveMode(bool on) {
    return wire::SetArchiveMode{.on = on}.Build();
}

IndexRequest BuildIndexRequest(std::uint32_t bucketCount, FILETIME start, FILETIME end) {
    return wire::IndexRequest{.bucketCount = bucketCount, .start = start, .end = end}.Build();
}

Playback BuildPlayback(std::uint8_t subCode, std::uint32_t request, std::uint32_t cameraMask,
                       std::uint32_t amount, FILETIME time) {
    // Unlike BuildSelectCameras, this takes a ready mask, so the caller converts the camera number
    // first.
    return wire::Playback{.subCode = subCode,
                          .request = request,
                          .cameraMask = cameraMask,
                          .amount = amount,
                          .time = time}
        .Build();
}

ClientMode BuildClientMode() {
    // No field is set: the struct's own defaults make up the whole command.
    return wire::ClientMode{}.Build();
}

SetMaxFps BuildSetMaxFps(std::uint8_t rateCode) {
    return wire::SetMaxFps{.rateCode = rateCode}.Build();
}

VideoSize BuildVideoSize(std::uint32_t camera, std::uint32_t width, std::uint32_t height) {
    return wire::VideoSize{.camera = camera, .width = width, .height = height}.Build();
}

ZoomWindow BuildZoomWindow(std::uint32_t camera, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height) {
    return wire::ZoomWindow{.camera = camera, .x = x, .y = y, .width = width, .height = height}
        .Build();
}

Subscribe BuildSubscribe(std::uint8_t kind, std::uint8_t index) {
    return wire::Subscribe{.kind = kind, .index = index}.Build();
}

SetOutput BuildSetOutput(std::uint8_t index, bool on) {
    return wire::SetOutput{.index = index, .on = on}.Build();
}

PtzMove BuildPtzMove(const CPtzRecord& record) {
    // Only the kind's low 16 bits travel.
    return wire::PtzMove{.camera = record.camera,
                         .kind = static_cast<std::uint16_t>(record.kind),
                         .words = record.words}
        .Build();
}

CPtzRecord BuildPtzMoveRecord(std::uint16_t camera, double pan, double tilt, double zoom) {
    CPtzRecord record;
    record.kind = CPtzRecord::kMove;
    record.camera = camera;
    // Each speed is a double stored at its own place in the parameter words; words not written
    // keep their initial value.
    wire::PtzMove::PutDouble(record.words, wire::PtzMove::kPanWord, pan);
    wire::PtzMove::PutDouble(record.words, wire::PtzMove::kTiltWord, tilt);
    wire::PtzMove::PutDouble(record.words, wire::PtzMove::kZoomWord, zoom);
    return record;
}

CPtzRecord BuildPtzPresetRecord(std::uint16_t camera, int preset) {
    CPtzRecord record;
    record.kind = CPtzRecord::kGotoPreset;
    record.camera = camera;
    // The parameter words hold doubles, so the preset number is converted too: preset 5 is stored
    // as 5.0.
    wire::PtzMove::PutDouble(record.words, wire::PtzMove::kPresetWord, static_cast<double>(preset));
    return record;
}

WatchActivity BuildWatchActivity(bool on) {
    return wire::WatchActivity{.on = on}.Build();
}

AlarmListRequest BuildAlarmListRequest(std::uint8_t input) {
    return wire::AlarmListRequest{.input = input}.Build();
}

}  // namespace payload
