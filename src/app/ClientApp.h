// The application object: owns one instance of every model, constructed in this order and
// destroyed in reverse, for the whole life of the program.
#pragma once

#include "addressbook/AddressBook.h"
#include "archive/ArchiveState.h"
#include "archive/ArchiveTimeline.h"
#include "devices/AlarmInputTable.h"
#include "devices/RelayOutputTable.h"
#include "net/FrameRouter.h"
#include "net/NetworkRoute.h"
#include "session/CameraList.h"
#include "session/CameraNavigator.h"
#include "session/CommandSender.h"
#include "session/PtzController.h"
#include "session/PtzState.h"
#include "session/SessionState.h"
#include "settings/Settings.h"
#include "video/DownloadProgress.h"
#include "video/VideoDisplay.h"

#include <QImage>
#include <atomic>
#include <cstdint>

inline constexpr int kCameraCount = 32;

class CClientApp {
public:
    CClientApp() = default;
    ~CClientApp() = default;
    CClientApp(const CClientApp&) = delete;
    CClientApp& operator=(const CClientApp&) = delete;

    // Start-up: sockets, language, address book, then the main dialog until it closes. Always
    // returns false: there is no message pump after the dialog. socketInit stands in for the
    // platform's socket start-up.
    bool InitInstance(bool (*socketInit)() = nullptr);

    // The icon sheet as a 32-bit image, loaded on first use and kept for the whole run; a null
    // image when it cannot be loaded (the next call tries again).
    QImage GetIconStrip();
    // Raises the software input panel for the window (or lowers it).
    void ShowInputPanel(HWND window, bool show);

    CSettings m_settings;
    CAddressBook m_addressBook;
    CVideoDisplay m_videoDisplay;
    CArchiveTimeline m_archiveTimeline;
    CFrameRouter m_frameRouter;
    CDownloadProgress m_downloadProgress;
    CSessionState m_session;
    CCameraList m_cameraList;
    CRelayOutputTable m_relayOutputs;
    CAlarmInputTable m_alarmInputs;
    CPtzState m_ptzState;
    CArchiveState m_archiveState;
    HROUTE m_route = nullptr;
    CPtzController m_ptzController;
    CCameraNavigator m_cameraNavigator;
    // Written on the user-interface thread only, so without a lock.
    std::uint8_t m_zoomedCameras[kCameraCount] = {};
    // Goes first at shut-down: its destructor stops the connection threads before any model
    // they touch is gone.
    CCommandSender m_commandSender;
    // Read by the data connection's thread while it decodes block updates.
    std::atomic<std::uint8_t> m_autoFollow = 0;
    std::uint8_t m_domeMode = 0;
    // Null until GetIconStrip first loads it.
    QImage m_iconSheet;
};

extern CClientApp theApp;
