// A session with a server run from the command line: prints what the server tells, saves
// pictures, asks for the archive index of a day.
#pragma once

#include "BuildSettings.h"
#include "platform/JpegDecoder.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "platform/Time.h"

#include <QDeadlineTimer>
#include <QTextStream>
#include <QTimer>
#include <cstdint>

struct ProbeOptions {
    CString host;
    CString port = QStringLiteral("9000");
    // The demo account by default, so that the bundled demo server answers at once.
    CString login = QString::fromUtf8(build_settings::kDemoLogin);
    CString password = QString::fromUtf8(build_settings::kDemoPassword);
    int camera = 0;
    int frames = 0;
    CString outFolder = QStringLiteral(".");
    FILETIME archiveDay = 0;  // 0: no archive request
    int seconds = 10;
};

class CProbe : public CMessageWindow {
public:
    // The numbers the probe registers with the models, with the notice each carries.
    enum Message : UINT {
        kCameraChanged = WM_USER + 0x65,         // CCameraList::CameraNotice
        kActivityChanged = WM_USER + 0x66,       // CCameraList::ActivityNotice
        kSessionChanged = WM_USER + 0x68,        // CSessionState::Notice
        kRequestEnded = WM_USER + 0x69,          // CFrameRouter::Notice
        kInputChanged = WM_USER + 0x6B,          // CAlarmInputTable::Notice
        kOutputChanged = WM_USER + 0x6C,         // CRelayOutputTable::Notice
        kCurrentCameraChanged = WM_USER + 0x6E,  // CCameraList::CurrentNotice
        kRangeChanged = WM_USER + 0x70,          // CArchiveTimeline::Notice
        kPictureStored = WM_USER + 0x71,         // CVideoDisplay::PictureNotice
    };

    CProbe(const ProbeOptions& options, QTextStream& out, QTextStream& err);
    ~CProbe() override;

    // Starts the session; the event loop then runs until everything asked came, or until end.
    void Start(const QDeadlineTimer& end);
    int GetExitCode() const { return m_exitCode; }

protected:
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnCameraChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnActivityChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnSessionChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnRequestEnded(WPARAM wParam, LPARAM lParam);
    LRESULT OnInputChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnOutputChanged(WPARAM wParam, LPARAM lParam);
    // Registered as the main window registers it; the probe prints nothing for it.
    LRESULT OnCurrentCameraChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnRangeChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnPictureStored(WPARAM wParam, LPARAM lParam);
    void OnConnected();
    // Whether the server has told about every camera, alarm input and relay output it has.
    bool IsDescribed() const;
    void PrintTablesWhenDescribed();
    void PrintTables();
    // At the end: the listing if it has not been printed, with what the server named by then.
    void PrintTablesAsTheyAre();
    bool SavePicture(const CDib& dib);
    void OnSecond();
    void OnTimeUp();
    void CheckIndex();
    void CheckDone();
    void Finish(int code);

    ProbeOptions m_options;
    QTextStream& m_out;
    QTextStream& m_err;
    QTimer m_secondTimer;
    QTimer m_indexTimer;
    QTimer m_endTimer;
    bool m_connected = false;
    bool m_tablesPrinted = false;
    // What the server has told about each camera, input and output so far (bit n: number n).
    std::uint32_t m_describedCameras = 0;
    std::uint32_t m_describedInputs = 0;
    std::uint32_t m_describedOutputs = 0;
    // The states as last printed, so that a change the listing already showed is not an event.
    std::uint32_t m_shownInputs = 0;
    std::uint32_t m_shownOutputs = 0;
    int m_framesSaved = 0;
    std::uint64_t m_lastPicture = 0;
    FILETIME m_requestedStart = 0;
    FILETIME m_requestedEnd = 0;
    bool m_indexRequested = false;
    bool m_indexPrinted = false;
    int m_exitCode = -1;

    static const CMessageEntry<CProbe> kMessageMap[];
};
