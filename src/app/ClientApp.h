// The application object: owns one instance of every model, constructed in this order and
// destroyed in reverse, for the whole life of the program.
#pragma once

#include "addressbook/AddressBook.h"
#include "app/MontageTiles.h"
#include "archive/ArchiveState.h"
#include "archive/ArchiveTimeline.h"
#include "devices/AlarmInputTable.h"
#include "devices/RelayOutputTable.h"
#include "link/FrameRouter.h"
#include "link/NetworkRoute.h"
#include "link/ServerLink.h"
#include "session/CameraList.h"
#include "session/CameraNavigator.h"
#include "session/CommandSender.h"
#include "session/PtzController.h"
#include "session/PtzState.h"
#include "session/RetrySchedule.h"
#include "session/SessionModels.h"
#include "session/SessionState.h"
#include "settings/Settings.h"
#include "video/DownloadProgress.h"
#include "video/IconDrawing.h"
#include "video/VideoDisplay.h"

#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>

class CClientApp {
public:
    CClientApp();
    ~CClientApp() = default;
    CClientApp(const CClientApp&) = delete;
    CClientApp& operator=(const CClientApp&) = delete;

    // Start-up: sockets, language, address book, then the main dialog (which the windows' layer
    // runs) until it closes. Always returns false: there is no message pump after the dialog.
    // socketInit stands in for the platform's socket start-up.
    bool InitInstance(const std::function<void()>& runMainDialog, bool (*socketInit)() = nullptr);

    // The icon sheet as a 32-bit image, loaded on first use and kept for the whole run; a null
    // image when it cannot be loaded (the next call tries again).
    static QImage GetIconStrip() { return GetIconSheet(); }
    // Raises the software input panel for the window (or lowers it).
    void ShowInputPanel(HWND window, bool show);

    // The references a session's parts are given, for programs that build their own parts.
    const SessionModels& GetModels() const { return m_models; }
    PicturePath GetPicturePath() { return {m_videoDisplay, m_downloadProgress, m_frameRouter}; }

private:
    // Declared first, filled with references to the models below, which it outlives.
    SessionModels m_models;

public:
    CSettings m_settings;
    CAddressBook m_addressBook;
    CVideoDisplay m_videoDisplay{&m_models};
    CArchiveTimeline m_archiveTimeline;
    CFrameRouter m_frameRouter{m_videoDisplay, m_archiveTimeline};
    CDownloadProgress m_downloadProgress;
    CSessionState m_session;
    CCameraList m_cameraList;
    CRelayOutputTable m_relayOutputs;
    CAlarmInputTable m_alarmInputs;
    CPtzState m_ptzState;
    CArchiveState m_archiveState;
    HROUTE m_route = nullptr;
    CPtzController m_ptzController{&m_commandSender};
    CCameraNavigator m_cameraNavigator{m_models, m_commandSender};
    // Written on the user-interface thread, read where the data thread draws the overlay.
    std::atomic<std::uint8_t> m_zoomedCameras[kCameraCount] = {};

private:
    // The connections of a session; outlives the command sender, goes before the models.
    CServerLink m_link{m_models, PicturePath{m_videoDisplay, m_downloadProgress, m_frameRouter},
                       m_route};

public:
    // Goes first at shut-down: its destructor stops the connection threads before any model
    // they touch is gone.
    CCommandSender m_commandSender{m_models, m_link};
    // Read by the data connection's thread while it decodes block updates.
    std::atomic<std::uint8_t> m_autoFollow = 0;
    std::uint8_t m_domeMode = 0;
    // The reconnection the main window waits for; the status page's disconnect cancels it.
    CRetrySchedule m_retry;
    // Destroyed first: each slot stops its own connection, which touches nothing but the slot.
    CMontageTiles m_montage;
};

extern CClientApp theApp;
