#include "probe/Probe.h"

#include "app/ClientApp.h"
#include "archive/TimeFormat.h"
#include "net/ErrorText.h"
#include "settings/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

namespace {

constexpr UINT kSessionMessage = WM_USER + 0x68;
constexpr UINT kEndOfRequestMessage = WM_USER + 0x69;
constexpr UINT kInputsMessage = WM_USER + 0x6B;
constexpr UINT kOutputsMessage = WM_USER + 0x6C;
constexpr UINT kCameraMessage = WM_USER + 0x65;
constexpr UINT kActivityMessage = WM_USER + 0x66;
constexpr UINT kCurrentCameraMessage = WM_USER + 0x6E;
constexpr UINT kRangeMessage = WM_USER + 0x70;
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

bool ParseDay(const QString& text, FILETIME* day) {
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return false;
    }
    SYSTEMTIME fields;
    bool ok[3] = {};
    fields.wYear = static_cast<std::uint16_t>(parts[0].toUInt(&ok[0]));
    fields.wMonth = static_cast<std::uint16_t>(parts[1].toUInt(&ok[1]));
    fields.wDay = static_cast<std::uint16_t>(parts[2].toUInt(&ok[2]));
    return ok[0] && ok[1] && ok[2] && SystemTimeToFileTime(fields, day);
}

}  // namespace

QString ProbeUsage() {
    return QStringLiteral(
        "Usage: kestro-probe [options] HOST\n"
        "Opens a session with the recorder at HOST, as the client does, and prints what it\n"
        "reports: the server name, the cameras, the alarm inputs and relay outputs, every event,\n"
        "and the frame and byte rates each second.\n"
        "\n"
        "  --port N        data port of the server (the control port is N + 1); default 9000\n"
        "  --login L       account login; default the demo account's\n"
        "  --password P    account password; default the demo account's\n"
        "  --camera C      camera to watch, 0..31; default 0\n"
        "  --frames N      save the first N pictures of camera C as PNG files and end\n"
        "  --out DIR       folder for the saved pictures; default the current folder\n"
        "  --archive DAY   switch to archive mode and print each camera's recording coverage of\n"
        "                  DAY (YYYY-MM-DD)\n"
        "  --seconds S     end after S seconds; default 10\n"
        "  --help          this text\n"
        "\n"
        "Exits 0 when it got what was asked; otherwise non-zero, with \"Connection broken\" and\n"
        "the reason when the session broke.\n");
}

int ParseProbeOptions(const QStringList& arguments, ProbeOptions* options, QString* error) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return 1;
        }
        if (!argument.startsWith(QLatin1String("--"))) {
            if (!options->host.isEmpty()) {
                *error = QStringLiteral("only one HOST may be given");
                return 2;
            }
            options->host = argument;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(argument);
            return 2;
        }
        const QString& value = arguments[++i];
        bool ok = true;
        if (argument == QLatin1String("--port")) {
            options->port = value;
            const uint port = value.toUInt(&ok);
            ok = ok && port > 0 && port < 65535;
        } else if (argument == QLatin1String("--login")) {
            options->login = value;
        } else if (argument == QLatin1String("--password")) {
            options->password = value;
        } else if (argument == QLatin1String("--camera")) {
            options->camera = value.toInt(&ok);
            ok = ok && options->camera >= 0 && options->camera < 32;
        } else if (argument == QLatin1String("--frames")) {
            options->frames = value.toInt(&ok);
            ok = ok && options->frames >= 0;
        } else if (argument == QLatin1String("--out")) {
            options->outFolder = value;
        } else if (argument == QLatin1String("--archive")) {
            ok = ParseDay(value, &options->archiveDay);
        } else if (argument == QLatin1String("--seconds")) {
            options->seconds = value.toInt(&ok);
            ok = ok && options->seconds > 0;
        } else {
            *error = QStringLiteral("unknown option %1").arg(argument);
            return 2;
        }
        if (!ok) {
            *error = QStringLiteral("bad value for %1: %2").arg(argument, value);
            return 2;
        }
    }
    if (options->host.isEmpty()) {
        *error = QStringLiteral("no HOST given");
        return 2;
    }
    return 0;
}

CProbe::CProbe(const ProbeOptions& options, QTextStream& out, QTextStream& err)
    : m_options(options), m_out(out), m_err(err) {
    const HWND self = GetSafeHwnd();
    CClientApp& app = theApp;
    app.m_session.SetFirstTarget(self, kSessionMessage);
    app.m_frameRouter.SetTarget(self, kEndOfRequestMessage);
    app.m_alarmInputs.SetMainTarget(self, kInputsMessage);
    app.m_relayOutputs.SetMainTarget(self, kOutputsMessage);
    app.m_cameraList.SetCameraTarget(self, kCameraMessage);
    app.m_cameraList.SetActivityTarget(self, kActivityMessage);
    app.m_cameraList.SetFirstCurrentTarget(self, kCurrentCameraMessage);
    app.m_archiveTimeline.SetNotifyTarget(self, kRangeMessage, 0);
    app.m_archiveTimeline.SetBucketCount(kBuckets);
    app.m_videoDisplay.SetHost(nullptr, kVideoRect, CVideoDisplay::kUpright);
    QObject::connect(&m_secondTimer, &QTimer::timeout, [this] { OnSecond(); });
    QObject::connect(&m_pollTimer, &QTimer::timeout, [this] { OnPoll(); });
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

void CProbe::Start() {
    const CAddressItem server(QStringLiteral("kestro-probe"), m_options.login, m_options.password,
                              m_options.host, m_options.port);
    m_out << "connecting to " << server.FormatConnectionText() << Qt::endl;
    m_elapsed.start();
    m_secondTimer.start(1000);
    m_pollTimer.start(kPollMs);
    theApp.m_commandSender.StartSession(server);
}

void CProbe::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    CClientApp& app = theApp;
    const int index = static_cast<int>(wParam);
    switch (message) {
        case kSessionMessage:
            if (wParam == CSessionState::kConnected) {
                OnConnected();
            } else if (wParam != CSessionState::kIdle && wParam != CSessionState::kConnecting) {
                m_err << Translate("Connection broken") << " "
                      << GetErrorText(static_cast<int>(lParam)) << Qt::endl;
                Finish(3);
            }
            break;
        case kCameraMessage:
            if (m_tablesPrinted && index >= 0 && index < 32) {
                m_out << CameraLine(index) << Qt::endl;
            }
            break;
        case kInputsMessage:
            if (m_tablesPrinted && index >= 0 && index < 32 && lParam == 1) {
                m_out << "event: alarm input " << index << " \"" << app.m_alarmInputs.GetName(index)
                      << "\" " << (app.m_alarmInputs.GetState(index) != 0 ? "raised" : "cleared")
                      << Qt::endl;
            }
            break;
        case kOutputsMessage:
            if (m_tablesPrinted && index >= 0 && index < 32 && lParam == 1) {
                m_out << "event: relay output " << index << " \""
                      << app.m_relayOutputs.GetName(index) << "\" "
                      << (app.m_relayOutputs.GetState(index) != 0 ? "on" : "off") << Qt::endl;
            }
            break;
        case kActivityMessage:
            m_out << "event: active cameras 0x" << Qt::hex << app.m_cameraList.GetActiveMask()
                  << Qt::dec << Qt::endl;
            break;
        case kEndOfRequestMessage:
            m_out << "playback request " << wParam << " ended" << Qt::endl;
            break;
        case kRangeMessage:
            if (m_options.archiveDay != 0) {
                const FILETIME start = app.m_archiveTimeline.GetViewStart();
                const FILETIME end = app.m_archiveTimeline.GetViewEnd();
                app.m_commandSender.RequestIndex(start, end, kBuckets);
                m_indexRequested = true;
            }
            break;
        default:
            break;
    }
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
    if (m_elapsed.elapsed() >= static_cast<qint64>(m_options.seconds) * 1000) {
        const bool gotFrames = m_framesSaved >= m_options.frames;
        const bool gotIndex = m_options.archiveDay == 0 || m_indexPrinted;
        const bool gotAll = m_connected && m_tablesPrinted && gotFrames && gotIndex;
        if (!gotAll && m_exitCode < 0) {
            m_err << "time is up before the session gave what was asked" << Qt::endl;
        }
        Finish(gotAll ? 0 : 4);
    }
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
    QCoreApplication::exit(code);
}
