// The payload of every command the client sends, byte for byte. The client builds them here and
// the demo server reads them with the same layouts.
#pragma once

#include "platform/Time.h"
#include "session/PtzController.h"

#include <array>
#include <cstdint>

namespace payload {

using StreamEnable = std::array<std::uint8_t, 4>;
using SetQuality = std::array<std::uint8_t, 8>;
using SelectCameras = std::array<std::uint8_t, 4>;
using SetArchiveMode = std::array<std::uint8_t, 1>;
using IndexRequest = std::array<std::uint8_t, 20>;
using Playback = std::array<std::uint8_t, 21>;
using ClientMode = std::array<std::uint8_t, 5>;
using SetMaxFps = std::array<std::uint8_t, 5>;
using VideoSize = std::array<std::uint8_t, 44>;
using ZoomWindow = std::array<std::uint8_t, 36>;
using Subscribe = std::array<std::uint8_t, 2>;
using SetOutput = std::array<std::uint8_t, 2>;
using PtzMove = std::array<std::uint8_t, 52>;
using WatchActivity = std::array<std::uint8_t, 5>;
using AlarmListRequest = std::array<std::uint8_t, 5>;

// The one-bit camera mask of a camera 0..31 (0 for any other number).
std::uint32_t CameraMask(int camera);

StreamEnable BuildStreamEnable(bool on);
SetQuality BuildSetQuality(std::uint32_t quality);
SelectCameras BuildSelectCameras(int camera);
SetArchiveMode BuildSetArchiveMode(bool on);
IndexRequest BuildIndexRequest(std::uint32_t bucketCount, FILETIME start, FILETIME end);
Playback BuildPlayback(std::uint8_t subCode, std::uint32_t request, std::uint32_t cameraMask,
                       std::uint32_t amount, FILETIME time);
ClientMode BuildClientMode();
SetMaxFps BuildSetMaxFps(std::uint8_t rateCode);
VideoSize BuildVideoSize(std::uint32_t camera, std::uint32_t width, std::uint32_t height);
ZoomWindow BuildZoomWindow(std::uint32_t camera, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height);
Subscribe BuildSubscribe(std::uint8_t kind, std::uint8_t index);
SetOutput BuildSetOutput(std::uint8_t index, bool on);
PtzMove BuildPtzMove(const CPtzRecord& record);
// The two PTZ records: speeds, and a preset number, as doubles in the parameter words.
CPtzRecord BuildPtzMoveRecord(std::uint16_t camera, double pan, double tilt, double zoom);
CPtzRecord BuildPtzPresetRecord(std::uint16_t camera, int preset);
WatchActivity BuildWatchActivity(bool on);
AlarmListRequest BuildAlarmListRequest(std::uint8_t input);

}  // namespace payload
