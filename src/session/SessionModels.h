// The models a session reads and writes, by reference: the application object fills one set and
// hands it to the command sender, the connections and the video display; tests make their own.
#pragma once

#include <atomic>
#include <cstdint>

class CSettings;
class CSessionState;
class CCameraList;
class CRelayOutputTable;
class CAlarmInputTable;
class CPtzState;
class CArchiveState;
class CArchiveTimeline;
class CPtzController;

inline constexpr int kCameraCount = 32;

struct SessionModels {
    CSettings& settings;
    CSessionState& session;
    CCameraList& cameraList;
    CRelayOutputTable& relayOutputs;
    CAlarmInputTable& alarmInputs;
    CPtzState& ptzState;
    CArchiveState& archiveState;
    CArchiveTimeline& archiveTimeline;
    CPtzController& ptzController;
    // Set on the user-interface thread, read where pictures are drawn (the data thread too).
    std::atomic<std::uint8_t> (&zoomedCameras)[kCameraCount];
    // Read by the data connection's thread while it decodes block updates.
    std::atomic<std::uint8_t>& autoFollow;
};
