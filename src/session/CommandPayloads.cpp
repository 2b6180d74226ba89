#include "session/CommandPayloads.h"

#include "core/LittleEndian.h"

#include <bit>

namespace payload {

namespace {

constexpr std::uint32_t kIndexRequestFlag = 0x8000'0000;
constexpr std::uint8_t kClientModeValue = 2;
constexpr int kCameraCount = 32;

// The PTZ parameter words that carry each double (two words each, the low word first).
constexpr std::size_t kPanWord = 0;
constexpr std::size_t kTiltWord = 2;
constexpr std::size_t kZoomWord = 4;
constexpr std::size_t kPresetWord = 0;

// Offsets inside the payloads whose fields are not simply one after another from 0.
constexpr std::size_t kPlaybackRequest = 1;
constexpr std::size_t kPlaybackMask = 5;
constexpr std::size_t kPlaybackAmount = 9;
constexpr std::size_t kPlaybackTime = 13;
constexpr std::size_t kPtzKind = 2;
constexpr std::size_t kPtzWords = 4;

std::uint8_t Flag(bool on) {
    return on ? 1 : 0;
}

void PutDouble(CPtzRecord* record, std::size_t word, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    record->words[word] = static_cast<std::uint32_t>(bits);
    record->words[word + 1] = static_cast<std::uint32_t>(bits >> 32);
}

}  // namespace

std::uint32_t CameraMask(int camera) {
    return camera >= 0 && camera < kCameraCount ? 1U << camera : 0;
}

StreamEnable BuildStreamEnable(bool on) {
    StreamEnable p{};
    WriteU32(p.data(), Flag(on));
    return p;
}

SetQuality BuildSetQuality(std::uint32_t quality) {
    SetQuality p{};
    WriteU32(p.data(), quality);
    WriteU32(p.data() + 4, quality);
    return p;
}

SelectCameras BuildSelectCameras(int camera) {
    SelectCameras p{};
    WriteU32(p.data(), CameraMask(camera));
    return p;
}

SetArchiveMode BuildSetArchiveMode(bool on) {
    return {Flag(on)};
}

IndexRequest BuildIndexRequest(std::uint32_t bucketCount, FILETIME start, FILETIME end) {
    IndexRequest p{};
    WriteU32(p.data(), bucketCount | kIndexRequestFlag);
    WriteI64(p.data() + 4, start);
    WriteI64(p.data() + 12, end);
    return p;
}

Playback BuildPlayback(std::uint8_t subCode, std::uint32_t request, std::uint32_t cameraMask,
                       std::uint32_t amount, FILETIME time) {
    Playback p{};
    p[0] = subCode;
    WriteU32(p.data() + kPlaybackRequest, request);
    WriteU32(p.data() + kPlaybackMask, cameraMask);
    WriteU32(p.data() + kPlaybackAmount, amount);
    WriteI64(p.data() + kPlaybackTime, time);
    return p;
}

ClientMode BuildClientMode() {
    return {kClientModeValue};
}

SetMaxFps BuildSetMaxFps(std::uint8_t rateCode) {
    return {rateCode};
}

VideoSize BuildVideoSize(std::uint32_t camera, std::uint32_t width, std::uint32_t height) {
    VideoSize p{};
    WriteU32(p.data(), camera);
    WriteU32(p.data() + 4, width);
    WriteU32(p.data() + 8, height);
    return p;
}

ZoomWindow BuildZoomWindow(std::uint32_t camera, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height) {
    ZoomWindow p{};
    WriteU32(p.data(), camera);
    WriteI32(p.data() + 4, x);
    WriteI32(p.data() + 8, y);
    WriteI32(p.data() + 12, width);
    WriteI32(p.data() + 16, height);
    return p;
}

Subscribe BuildSubscribe(std::uint8_t kind, std::uint8_t index) {
    return {kind, index};
}

SetOutput BuildSetOutput(std::uint8_t index, bool on) {
    return {index, Flag(on)};
}

PtzMove BuildPtzMove(const CPtzRecord& record) {
    PtzMove p{};
    WriteU16(p.data(), record.camera);
    WriteU16(p.data() + kPtzKind, static_cast<std::uint16_t>(record.kind));
    for (std::size_t i = 0; i < record.words.size(); ++i) {
        WriteU32(p.data() + kPtzWords + 4 * i, record.words[i]);
    }
    return p;
}

CPtzRecord BuildPtzMoveRecord(std::uint16_t camera, double pan, double tilt, double zoom) {
    CPtzRecord record;
    record.kind = CPtzRecord::kMove;
    record.camera = camera;
    PutDouble(&record, kPanWord, pan);
    PutDouble(&record, kTiltWord, tilt);
    PutDouble(&record, kZoomWord, zoom);
    return record;
}

CPtzRecord BuildPtzPresetRecord(std::uint16_t camera, int preset) {
    CPtzRecord record;
    record.kind = CPtzRecord::kGotoPreset;
    record.camera = camera;
    PutDouble(&record, kPresetWord, static_cast<double>(preset));
    return record;
}

WatchActivity BuildWatchActivity(bool on) {
    return {Flag(on)};
}

AlarmListRequest BuildAlarmListRequest(std::uint8_t input) {
    return {input};
}

}  // namespace payload
