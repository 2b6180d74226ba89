#include "probe/Probe.h"

#include "app/ClientApp.h"
#include "archive/TimeFormat.h"
#include "net/ErrorText.h"
#include "settings/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <algorithm>

namespace {

constexpr int kPollMs = 5;
constexpr int kBuckets = 228;
constexpr RECT kVideoRect{0, 0, 320, 240};

QString CameraLine(int camera) {
    CClientApp& app = theApp;
    return QStringLiteral("camera %1: \"%2\"%3%4")
        .arg(camera)
        .arg(app.m_cameraList.GetCameraName(camera))
        .arg(app.m_cameraList.GetPtzFlag(camera) != 0 ? QStringLiteral(" PTZ") : QString())
        .arg((app.m_cameraList.GetLiveMask() & (1U << camera)) != 0
                 ? QString()
                 : QStringLiteral(" (archive only)"));
}

}  // namespace

constexpr CMessageEntry<CProbe> CProbe::kMessageMap[] = {
    {kCameraChanged, &CProbe::OnCameraChanged},
    {kActivityChanged, &CProbe::OnActivityChanged},
    {kSessionChanged, &CProbe::OnSessionChanged},
    {kRequestEnded, &CProbe::OnRequestEnded},
    {kInputChanged, &CProbe::OnInputChanged},
    {kOutputChanged, &CProbe::OnOutputChanged},
    {kCurrentCameraChanged, &CProbe::OnCurrentCameraChanged},
    {kRangeChanged, &CProbe::OnRangeChanged},
};

CProbe::CProbe(const ProbeOptions& options, QTextStream& out, QTextStream& err)
    : m_options(options), m_out(out), m_err(err) {
    const HWND self = GetSafeHwnd();
    CClientApp& app = theApp;
    app.m_session.SetFirstTarget(self, kSessionChanged);
    app.m_frameRouter.SetTarget(self, kRequestEnded);
    app.m_alarmInputs.SetMainTarget(self, kInputChanged);
    app.m_relayOutputs.SetMainTarget(self, kOutputChanged);
    app.m_cameraList.SetCameraTarget(self, kCameraChanged);
    app.m_cameraList.SetActivityTarget(self, kActivityChanged);
    app.m_cameraList.SetFirstCurrentTarget(self, kCurrentCameraChanged);
    app.m_archiveTimeline.SetNotifyTarget(self, kRangeChanged, 0);
    app.m_archiveTimeline.SetBucketCount(kBuckets);
    app.m_videoDisplay.SetHost(nullptr, kVideoRect, CVideoDisplay::kUpright);
    QObject::connect(&m_secondTimer, &QTimer::timeout, [this] { OnSecond(); });
    QObject::connect(&m_pollTimer, &QTimer::timeout, [this] { OnPoll(); });
    // The end comes when it was asked for, not at the next whole second.
    m_endTimer.setSingleShot(true);
    m_endTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_endTimer, &QTimer::timeout, [this] { OnTimeUp(); });
}

CProbe::~CProbe() {
    CClientApp& app = theApp;
    app.m_commandSender.StopSession();
    app.m_session.SetFirstTarget(nullptr, 0);
    app.m_frameRouter.SetTarget(nullptr, 0);
    app.m_alarmInputs.SetMainTarget(nullptr, 0);
    app.m_relayOutputs.SetMainTarget(nullptr, 0);
    app.m_cameraList.SetCameraTarget(nullptr, 0);
    app.m_cameraList.SetActivityTarget(nullptr, 0);
    app.m_cameraList.SetFirstCurrentTarget(nullptr, 0);
    app.m_archiveTimeline.SetNotifyTarget(nullptr, 0, 0);
}

void CProbe::Start(const QDeadlineTimer& end) {
    const CAddressItem server(QStringLiteral("kestro-probe"), m_options.login, m_options.password,
                              m_options.host, m_options.port);
    m_out << "connecting to " << server.FormatConnectionText() << Qt::endl;
    m_endTimer.start(static_cast<int>(std::max<qint64>(end.remainingTime(), 0)));
    m_secondTimer.start(1000);
    m_pollTimer.start(kPollMs);
    theApp.m_commandSender.StartSession(server);
}

void CProbe::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CProbe>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CProbe::OnSessionChanged(WPARAM wParam, LPARAM lParam) {
    const CSessionState::Notice notice = CSessionState::Notice::Unpack(wParam, lParam);
    if (notice.state == CSessionState::kConnected) {
        OnConnected();
    } else if (notice.IsBroken()) {
        m_err << Translate("Connection broken") << " " << GetErrorText(notice.error) << Qt::endl;
        Finish(3);
    }
    return 0;
}

LRESULT CProbe::OnCameraChanged(WPARAM wParam, LPARAM lParam) {
    const int camera = CCameraList::CameraNotice::Unpack(wParam, lParam).camera;
    if (m_tablesPrinted && camera >= 0 && camera < CCameraList::kCameras) {
        m_out << CameraLine(camera) << Qt::endl;
    }
    return 0;
}

LRESULT CProbe::OnInputChanged(WPARAM wParam, LPARAM lParam) {
    const CAlarmInputTable::Notice notice = CAlarmInputTable::Notice::Unpack(wParam, lParam);
    const int input = notice.input;
    if (m_tablesPrinted && input >= 0 && input < CAlarmInputTable::kInputs && notice.stateChanged) {
        const CAlarmInputTable& inputs = theApp.m_alarmInputs;
        m_out << "event: alarm input " << input << " \"" << inputs.GetName(input) << "\" "
              << (inputs.GetState(input) != 0 ? "raised" : "cleared") << Qt::endl;
    }
    return 0;
}

LRESULT CProbe::OnOutputChanged(WPARAM wParam, LPARAM lParam) {
    const CRelayOutputTable::Notice notice = CRelayOutputTable::Notice::Unpack(wParam, lParam);
    const int output = notice.output;
    if (m_tablesPrinted && output >= 0 && output < CRelayOutputTable::kOutputs &&
        notice.stateChanged) {
        const CRelayOutputTable& outputs = theApp.m_relayOutputs;
        m_out << "event: relay output " << output << " \"" << outputs.GetName(output) << "\" "
              << (outputs.GetState(output) != 0 ? "on" : "off") << Qt::endl;
    }
    return 0;
}

LRESULT CProbe::OnActivityChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    m_out << "event: active cameras 0x" << Qt::hex << theApp.m_cameraList.GetActiveMask() << Qt::dec
          << Qt::endl;
    return 0;
}

LRESULT CProbe::OnRequestEnded(WPARAM wParam, LPARAM lParam) {
    m_out << "playback request " << CFrameRouter::Notice::Unpack(wParam, lParam).request << " ended"
          << Qt::endl;
    return 0;
}

LRESULT CProbe::OnCurrentCameraChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return 0;
}

LRESULT CProbe::OnRangeChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    if (m_options.archiveDay != 0) {
        CClientApp& app = theApp;
        const FILETIME start = app.m_archiveTimeline.GetViewStart();
        const FILETIME end = app.m_archiveTimeline.GetViewEnd();
        app.m_commandSender.RequestIndex(start, end, kBuckets);
        m_indexRequested = true;
    }
    return 0;
}

void CProbe::OnConnected() {
    if (m_connected) {
        return;
    }
    m_connected = true;
    CClientApp& app = theApp;
    m_out << "connected to \"" << app.m_session.GetServerName() << "\"" << Qt::endl;
    app.m_commandSender.SendVideoSizes();
    if (m_options.camera != 0) {
        app.m_commandSender.SelectCamera(m_options.camera);
    }
    if (m_options.archiveDay != 0) {
        app.m_commandSender.SetArchiveMode(true);
        app.m_archiveTimeline.ShowDay(m_options.archiveDay);
    }
    // The names follow the login reply; give them a moment before the listing.
    QTimer::singleShot(500, [this] { PrintTables(); });
}

void CProbe::PrintTables() {
    CClientApp& app = theApp;
    const std::uint32_t cameras =
        app.m_cameraList.GetLiveMask() | app.m_cameraList.GetArchiveMask();
    for (int c = 0; c < 32; ++c) {
        if ((cameras & (1U << c)) != 0) {
            m_out << CameraLine(c) << Qt::endl;
        }
    }
    for (int i = 0; i < 32; ++i) {
        if (app.m_alarmInputs.IsPresent(i) != 0) {
            m_out << "alarm input " << i << ": \"" << app.m_alarmInputs.GetName(i) << "\" "
                  << (app.m_alarmInputs.GetState(i) != 0 ? "raised" : "quiet") << Qt::endl;
        }
    }
    for (int i = 0; i < 32; ++i) {
        if (app.m_relayOutputs.IsPresent(i) != 0) {
            m_out << "relay output " << i << ": \"" << app.m_relayOutputs.GetName(i) << "\" "
                  << (app.m_relayOutputs.GetState(i) != 0 ? "on" : "off") << Qt::endl;
        }
    }
    m_tablesPrinted = true;
    CheckDone();
}

void CProbe::OnSecond() {
    CClientApp& app = theApp;
    if (m_connected) {
        const std::uint32_t frames = app.m_session.GetFrameRate();
        const std::uint32_t bytes = app.m_session.GetByteRate();
        m_out << "rate: " << frames << " fps, " << QString::number(bytes / 1024.0, 'f', 1)
              << " KB/s" << Qt::endl;
    }
}

void CProbe::OnTimeUp() {
    const bool gotFrames = m_framesSaved >= m_options.frames;
    const bool gotIndex = m_options.archiveDay == 0 || m_indexPrinted;
    const bool gotAll = m_connected && m_tablesPrinted && gotFrames && gotIndex;
    if (!gotAll && m_exitCode < 0) {
        m_err << "time is up before the session gave what was asked" << Qt::endl;
    }
    Finish(gotAll ? 0 : 4);
}

void CProbe::OnPoll() {
    CClientApp& app = theApp;
    if (m_framesSaved < m_options.frames) {
        const std::uint64_t serial = app.m_videoDisplay.GetPictureSerial();
        if (serial != m_lastPicture && app.m_videoDisplay.GetFrameCamera() == m_options.camera) {
            m_lastPicture = serial;
            CDib dib;
            if (app.m_videoDisplay.CopyPicture(&dib)) {
                // Bottom-up rows of blue, green, red: turn them into an upright RGB image.
                QImage image(dib.GetPixels(), dib.GetWidth(), dib.GetHeight(), dib.GetStride(),
                             QImage::Format_BGR888);
                const QString path =
                    QDir(m_options.outFolder)
                        .filePath(QStringLiteral("camera%1-%2.png")
                                      .arg(m_options.camera)
                                      .arg(m_framesSaved, 3, 10, QLatin1Char('0')));
                if (image.mirrored(false, true).save(path)) {
                    m_out << "saved " << path << " (" << dib.GetWidth() << "x" << dib.GetHeight()
                          << ")" << Qt::endl;
                    ++m_framesSaved;
                } else {
                    m_err << "cannot write " << path << Qt::endl;
                    Finish(5);
                    return;
                }
            }
        }
    }
    if (m_indexRequested && !m_indexPrinted) {
        const CDwordArray covered = app.m_archiveTimeline.GetCoveredBuckets();
        int samples = 0;
        for (const std::uint32_t bucket : covered) {
            samples += bucket != 0 ? 1 : 0;
        }
        if (samples > 0) {
            const CDwordArray green = app.m_archiveTimeline.GetGreenBuckets();
            const std::uint32_t cameras = app.m_cameraList.GetArchiveMask();
            m_out << "archive index of " << FormatDate(app.m_archiveTimeline.GetViewStart()) << ":"
                  << Qt::endl;
            for (int c = 0; c < 32; ++c) {
                if ((cameras & (1U << c)) == 0) {
                    continue;
                }
                int recorded = 0;
                for (const std::uint32_t bucket : green) {
                    recorded += (bucket & (1U << c)) != 0 ? 1 : 0;
                }
                m_out << "  camera " << c << ": "
                      << (100 * recorded / static_cast<int>(green.size())) << "% recorded, "
                      << app.m_archiveTimeline.GetMarkers().size() << " markers in all" << Qt::endl;
            }
            m_indexPrinted = true;
        }
    }
    CheckDone();
}

void CProbe::CheckDone() {
    const bool framesAsked = m_options.frames > 0;
    const bool indexAsked = m_options.archiveDay != 0;
    if (!m_tablesPrinted || (!framesAsked && !indexAsked)) {
        return;  // with nothing more asked the probe watches until the time is up
    }
    if ((!framesAsked || m_framesSaved >= m_options.frames) && (!indexAsked || m_indexPrinted)) {
        Finish(0);
    }
}

void CProbe::Finish(int code) {
    if (m_exitCode >= 0) {
        return;
    }
    m_exitCode = code;
    m_pollTimer.stop();
    m_secondTimer.stop();
    m_endTimer.stop();
    QCoreApplication::exit(code);
}
