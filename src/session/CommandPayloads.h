// The payload of every command the client sends, from the session's values (flags, camera
// numbers, PTZ records), laid out by the wire codec that the demo server reads them with.
#pragma once

#include "platform/Time.h"
#include "session/PtzController.h"
#include "wire/WireMessages.h"

#include <cstdint>

namespace payload {

using StreamEnable = wire::Payload<wire::StreamEnable::kSize>;
using SetQuality = wire::Payload<wire::SetQuality::kSize>;
using SelectCameras = wire::Payload<wire::SelectCameras::kSize>;
using SetArchiveMode = wire::Payload<wire::SetArchiveMode::kSize>;
using IndexRequest = wire::Payload<wire::IndexRequest::kSize>;
using Playback = wire::Payload<wire::Playback::kSize>;
using ClientMode = wire::Payload<wire::ClientMode::kSize>;
using SetMaxFps = wire::Payload<wire::SetMaxFps::kSize>;
using VideoSize = wire::Payload<wire::VideoSize::kSize>;
using ZoomWindow = wire::Payload<wire::ZoomWindow::kSize>;
using Subscribe = wire::Payload<wire::Subscribe::kSize>;
using SetOutput = wire::Payload<wire::SetOutput::kSize>;
using PtzMove = wire::Payload<wire::PtzMove::kSize>;
using WatchActivity = wire::Payload<wire::WatchActivity::kSize>;
using AlarmListRequest = wire::Payload<wire::AlarmListRequest::kSize>;

// The one-bit camera mask of a camera 0..31 (0 for any other number).
using wire::CameraMask;
// The value SET_QUALITY carries for a quality level of the settings.
std::uint32_t QualityForLevel(int level);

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
