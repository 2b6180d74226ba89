// Everything the user asks of the server: builds each command, sends it on the right
// connection and makes the local models follow at once. Owns the connections of a session.
#pragma once

#include "addressbook/AddressItem.h"
#include "core/ModelBase.h"
#include "platform/Geometry.h"
#include "platform/Time.h"
#include "session/PtzController.h"
#include "session/SessionLink.h"
#include "session/SessionModels.h"

#include <cstdint>

class CCommandSender : public CModelBase {
public:
    static constexpr std::int32_t kZoomFull = 10'000;

    // Both outlive the sender.
    CCommandSender(const SessionModels& models, CSessionLink& link)
        : m_models(models), m_link(link) {}
    ~CCommandSender() override;  // stops whatever connection still runs
    CCommandSender(const CCommandSender&) = delete;
    CCommandSender& operator=(const CCommandSender&) = delete;

    void StartSession(const CAddressItem& server);
    void StopSession();
    bool HasSession() const { return m_link.IsOpen(); }

    void SetStreamEnabled(bool on);
    void SelectCamera(int camera);
    void SetQuality(int level);
    void SetMaxFps(int level);
    void SendVideoSizes();
    // One camera's picture size, for a picture drawn elsewhere than the video rectangle.
    void SendVideoSize(int camera, SIZE size);
    void SetArchiveMode(bool on);
    void RequestIndex(FILETIME start, FILETIME end, std::uint32_t bucketCount);
    void PlayGoTo(int camera, FILETIME time);
    void PlayBackward(int camera, std::uint32_t amount, FILETIME time);
    void PlayForward(int camera, std::uint32_t amount, FILETIME time);
    void JumpForward(int camera, FILETIME time);
    void JumpBackward(int camera, FILETIME time);
    void PlayStop();
    void ZoomToRect(int camera, const RECT& selection, const RECT& view);
    void PanZoomWindow(int camera, unsigned key);
    void WatchActivity(bool on);
    void SetOutput(int index, bool on);
    void RequestAlarmList(int input);
    // Callable from the data connection's thread (auto follow). True when it went out.
    bool SendPtzRecord(const CPtzRecord& record);

    // The zoom window, in 1/10,000 of the picture.
    RECT GetZoomWindow() const;
    std::uint32_t GetRequestCounter() const { return m_requestCounter; }

private:
    void SendPlayback(std::uint8_t subCode, int camera, std::uint32_t amount, FILETIME time);
    void SendZoomWindow(int camera);

    std::int32_t m_zoomX = 0;
    std::int32_t m_zoomY = 0;
    std::int32_t m_zoomWidth = kZoomFull;
    std::int32_t m_zoomHeight = kZoomFull;
    std::uint32_t m_requestCounter = 1;
    SessionModels m_models;
    CSessionLink& m_link;
};
