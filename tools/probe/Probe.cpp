/*
 * Runs one client session without a window, writes what the server announces as text, saves
 * pictures as PNG files and ends the program with an exit code. The constructor makes the probe
 * the target of the parts of theApp, and Start then sets the timers going and opens the session.
 * From there the event loop drives everything: posted notices go through the message map to
 * handlers that update the masks and flags of what has come. Those flags decide when the tables
 * are listed and whether CheckDone or the end timer leads to Finish.
 */
#include "probe/Probe.h"

#include "app/ClientApp.h"
#include "archive/TimeFormat.h"
#include "devices/UnnamedText.h"
#include "link/ErrorText.h"
#include "settings/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <algorithm>

namespace {

// Given both to the timeline and to each index request, so that the two work with the same number
// of buckets.
constexpr int kBuckets = 228;
constexpr RECT kVideoRect{0, 0, 320, 240};
// The timeline posts nothing when an index arrives: while one is awaited, the probe looks.
constexpr int kIndexCheckMs = 20;
constexpr int kSecondMs = 1000;

// n must be 0 to 31, as a shift by 32 or more is undefined. Bit(5) is 0x20.
constexpr std::uint32_t Bit(int n) {
    return 1U << n;
}

// Builds the line from what the camera list holds at the moment of the call, for example: camera
// 3: "Gate" PTZ (archive only). The last part appears when the camera's bit is missing from the
// live mask.
QString CameraLine(int camera) {
    CClientApp& app = theApp;
    return QStringLiteral("camera %1: \"%2\"%3%4")
        .arg(camera)
        .arg(app.m_cameraList.GetCameraName(camera))
        .arg(app.m_cameraList.GetPtzFlag(camera) != 0 ? QStringLiteral(" PTZ") : QString())
        .arg((app.m_cameraList.GetLiveMask() & Bit(camera)) != 0
                 ? QString()
                 : QStringLiteral(" (archive only)"));
}

// Bit n set where has(n) holds, for each n below count.
template <class Has>
std::uint32_t MaskOf(int count, Has has) {
    // The count may be at most 32, one bit for each index. With a count of 4 and has(n) true for 0
    // and 2, the result is 1 | 4 = 5.
    std::uint32_t mask = 0;
    for (int n = 0; n < count; ++n) {
        mask |= has(n) ? Bit(n) : 0;
    }
    return mask;
}

// A snapshot of the table as it stands now. PrintTables keeps it as the state last shown, which
// OnInputChanged then compares against.
std::uint32_t RaisedInputs() {
    return MaskOf(CAlarmInputTable::kInputs,
                  [](int i) { return theApp.m_alarmInputs.GetState(i) != 0; });
}

std::uint32_t OutputsOn() {
    return MaskOf(CRelayOutputTable::kOutputs,
                  [](int i) { return theApp.m_relayOutputs.GetState(i) != 0; });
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
    {kPictureStored, &CProbe::OnPictureStored},
};

// Targets are set here, before Start opens the session, so that the first notices of the session
// already find the probe.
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
    // The display gets a rectangle but no host, as the probe has no window to show pictures in.
    app.m_videoDisplay.SetHost(nullptr, kVideoRect, CVideoDisplay::kUpright);
    // The display keeps copies for its picture target: only worth it when pictures are saved.
    if (m_options.frames > 0) {
        // Read before the target is set: pictures stored earlier count neither as new nor as
        // skipped.
        m_lastPicture = app.m_videoDisplay.GetPictureSerial();
        app.m_videoDisplay.SetPictureTarget(self, kPictureStored);
    }
    // The rates come once a whole second of the session has passed, never early: the last
    // comes before the end, which counts from the program's start.
    m_secondTimer.setTimerType(Qt::PreciseTimer);
    // The callbacks hold a bare this. The timers are members and go with the probe, so none can
    // fire after it is gone.
    QObject::connect(&m_secondTimer, &QTimer::timeout, [this] { OnSecond(); });
    QObject::connect(&m_indexTimer, &QTimer::timeout, [this] { CheckIndex(); });
    // The end comes when it was asked for, not at the next whole second.
    m_endTimer.setSingleShot(true);
    m_endTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_endTimer, &QTimer::timeout, [this] { OnTimeUp(); });
}

// The session is stopped first, then each target is cleared, as the parts of theApp would
// otherwise keep the handle of a destroyed probe. Clearing the picture target does no harm when no
// pictures were asked for and it was never set.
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
    app.m_videoDisplay.SetPictureTarget(nullptr, 0);
}

void CProbe::Start(const QDeadlineTimer& end) {
    const CAddressItem server(QStringLiteral("kestro-probe"), m_options.login, m_options.password,
                              m_options.host, m_options.port);
    m_out << "connecting to " << server.FormatConnectionText() << Qt::endl;
    // Started before the session, so the time spent connecting counts too. An end already past
    // gives 0 and the timer fires as soon as the event loop runs. The deadline must be finite: one
    // that never expires reports -1, which also becomes 0.
    m_endTimer.start(static_cast<int>(std::max<qint64>(end.remainingTime(), 0)));
    m_secondTimer.start(kSecondMs);
    theApp.m_commandSender.StartSession(server);
}

void CProbe::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Two entries with the same message number stop the build here.
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CProbe>(kMessageMap, *this, message, wParam, lParam);
}

// Acts on two outcomes, connected and broken; other states pass without a word. A broken
// connection ends the probe with code 3, even if part of what was asked has already come.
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
    // Keeps the shift in Bit within range; a notice for a camera outside the table is dropped.
    if (camera < 0 || camera >= CCameraList::kCameras) {
        return 0;
    }
    // Marked whether or not the camera is present, since the notice may come before the masks do.
    // IsDescribed looks at the present ones alone.
    m_describedCameras |= Bit(camera);
    if (m_tablesPrinted) {
        m_out << CameraLine(camera) << Qt::endl;
    } else {
        PrintTablesWhenDescribed();
    }
    return 0;
}

// A state is printed when it differs from the one last shown: a change that the listing
// already showed, its notice still on the way, is no event.
LRESULT CProbe::OnInputChanged(WPARAM wParam, LPARAM lParam) {
    const CAlarmInputTable::Notice notice = CAlarmInputTable::Notice::Unpack(wParam, lParam);
    const int input = notice.input;
    if (input < 0 || input >= CAlarmInputTable::kInputs) {
        return 0;
    }
    m_describedInputs |= Bit(input);
    // Before the listing no event is printed, as PrintTables will read the current state itself.
    if (!m_tablesPrinted) {
        PrintTablesWhenDescribed();
        return 0;
    }
    const CAlarmInputTable& inputs = theApp.m_alarmInputs;
    // The state comes from the table, not from the notice. If an input is raised and cleared again
    // before its first notice is handled, both notices find it quiet, as last shown, and neither
    // prints an event.
    const bool raised = inputs.GetState(input) != 0;
    if (notice.stateChanged && raised != ((m_shownInputs & Bit(input)) != 0)) {
        m_shownInputs ^= Bit(input);
        m_out << "event: alarm input " << input << " \"" << ShownName(inputs.GetName(input), input)
              << "\" " << (raised ? "raised" : "cleared") << Qt::endl;
    }
    return 0;
}

// Works as OnInputChanged does, with the relay table and its own masks of described and shown
// outputs.
LRESULT CProbe::OnOutputChanged(WPARAM wParam, LPARAM lParam) {
    const CRelayOutputTable::Notice notice = CRelayOutputTable::Notice::Unpack(wParam, lParam);
    const int output = notice.output;
    if (output < 0 || output >= CRelayOutputTable::kOutputs) {
        return 0;
    }
    m_describedOutputs |= Bit(output);
    if (!m_tablesPrinted) {
        PrintTablesWhenDescribed();
        return 0;
    }
    const CRelayOutputTable& outputs = theApp.m_relayOutputs;
    const bool on = outputs.GetState(output) != 0;
    if (notice.stateChanged && on != ((m_shownOutputs & Bit(output)) != 0)) {
        m_shownOutputs ^= Bit(output);
        m_out << "event: relay output " << output << " \""
              << ShownName(outputs.GetName(output), output) << "\" " << (on ? "on" : "off")
              << Qt::endl;
    }
    return 0;
}

LRESULT CProbe::OnActivityChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // With cameras 0 and 4 active this prints 0x11. The stream keeps its number base, so it is set
    // back to decimal for the lines that follow.
    m_out << "event: active cameras 0x" << Qt::hex << theApp.m_cameraList.GetActiveMask() << Qt::dec
          << Qt::endl;
    return 0;
}

// Only reports the end of the request; it has no part in deciding whether the probe is done.
LRESULT CProbe::OnRequestEnded(WPARAM wParam, LPARAM lParam) {
    m_out << "playback request " << CFrameRouter::Notice::Unpack(wParam, lParam).request << " ended"
          << Qt::endl;
    return 0;
}

// Nothing to do: pictures are picked by the camera in the options, not by the current one.
LRESULT CProbe::OnCurrentCameraChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return 0;
}

// Several range notices may come for one range (switching to archive mode shows today, then
// the day asked for): each reply adds its markers, so each range is asked for once.
LRESULT CProbe::OnRangeChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // Day 0 means that no index was asked for.
    if (m_options.archiveDay == 0) {
        return 0;
    }
    CClientApp& app = theApp;
    const FILETIME start = app.m_archiveTimeline.GetViewStart();
    const FILETIME end = app.m_archiveTimeline.GetViewEnd();
    // The flag is tested first, because the remembered start and end mean nothing until a request
    // has been sent.
    if (m_indexRequested && start == m_requestedStart && end == m_requestedEnd) {
        return 0;
    }
    app.m_commandSender.RequestIndex(start, end, kBuckets);
    m_requestedStart = start;
    m_requestedEnd = end;
    m_indexRequested = true;
    // A new range makes the index unprinted again, so CheckDone waits for the range now in view
    // even if an earlier one was already printed.
    m_indexPrinted = false;
    m_indexTimer.start(kIndexCheckMs);
    return 0;
}

// Every payload stored since the last notice is read here, so pictures that came back to back
// are all saved.
LRESULT CProbe::OnPictureStored(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    const auto pictures = theApp.m_videoDisplay.GetPicturesAfter(m_lastPicture);
    for (const CVideoDisplay::StoredPicture& picture : pictures) {
        if (m_framesSaved >= m_options.frames) {
            break;
        }
        // Serials run on by one, so a gap shows what was missed: after 10, a picture with serial
        // 13 gives 13 - 10 - 1 = 2 skipped.
        if (picture.serial > m_lastPicture + 1) {
            const std::uint64_t skipped = picture.serial - m_lastPicture - 1;
            m_err << "skipped " << skipped << " pictures that came faster than they were saved"
                  << Qt::endl;
        }
        // Moved on for pictures of other cameras and for those without a bitmap too; otherwise the
        // next one would report them as skipped.
        m_lastPicture = picture.serial;
        if (picture.camera == m_options.camera && picture.bitmap != nullptr &&
            !SavePicture(*picture.bitmap)) {
            // SavePicture has already called Finish with its own code, so the remaining pictures
            // are left alone.
            return 0;
        }
    }
    CheckDone();
    return 0;
}

void CProbe::OnConnected() {
    // A second connected notice must not select the camera or switch to the archive again.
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
        // The mode comes first: switching shows today, so ShowDay has to follow for the asked day
        // to stay in view.
        app.m_commandSender.SetArchiveMode(true);
        app.m_archiveTimeline.ShowDay(m_options.archiveDay);
    }
    PrintTablesWhenDescribed();
    CheckDone();  // pictures may have been saved before the session said it was connected
}

// For each kind it looks for bits that are present but not yet described. With cameras 0x0B
// present and 0x03 described, 0x08 is left, so camera 3 is still awaited. A kind with nothing
// present counts as described.
bool CProbe::IsDescribed() const {
    const CCameraList& cameraList = theApp.m_cameraList;
    const std::uint32_t cameras = cameraList.GetLiveMask() | cameraList.GetArchiveMask();
    const std::uint32_t presentInputs = MaskOf(
        CAlarmInputTable::kInputs, [](int i) { return theApp.m_alarmInputs.IsPresent(i) != 0; });
    const std::uint32_t presentOutputs = MaskOf(
        CRelayOutputTable::kOutputs, [](int i) { return theApp.m_relayOutputs.IsPresent(i) != 0; });
    return (cameras & ~m_describedCameras) == 0 && (presentInputs & ~m_describedInputs) == 0 &&
           (presentOutputs & ~m_describedOutputs) == 0;
}

// The names follow the login reply: the listing waits until each present camera, input and
// output has been told about.
void CProbe::PrintTablesWhenDescribed() {
    // The connection is tested because empty tables pass IsDescribed: before the login reply the
    // listing could otherwise come out with nothing in it.
    if (m_connected && !m_tablesPrinted && IsDescribed()) {
        PrintTables();
        CheckDone();
    }
}

void CProbe::PrintTables() {
    CClientApp& app = theApp;
    const std::uint32_t cameras =
        app.m_cameraList.GetLiveMask() | app.m_cameraList.GetArchiveMask();
    for (int c = 0; c < CCameraList::kCameras; ++c) {
        if ((cameras & Bit(c)) != 0) {
            m_out << CameraLine(c) << Qt::endl;
        }
    }
    // Taken once, before the lines are written, so that the states printed below are the very ones
    // later events are measured against.
    m_shownInputs = RaisedInputs();
    m_shownOutputs = OutputsOn();
    for (int i = 0; i < CAlarmInputTable::kInputs; ++i) {
        if (app.m_alarmInputs.IsPresent(i) != 0) {
            m_out << "alarm input " << i << ": \"" << ShownName(app.m_alarmInputs.GetName(i), i)
                  << "\" " << ((m_shownInputs & Bit(i)) != 0 ? "raised" : "quiet") << Qt::endl;
        }
    }
    for (int i = 0; i < CRelayOutputTable::kOutputs; ++i) {
        if (app.m_relayOutputs.IsPresent(i) != 0) {
            m_out << "relay output " << i << ": \"" << ShownName(app.m_relayOutputs.GetName(i), i)
                  << "\" " << ((m_shownOutputs & Bit(i)) != 0 ? "on" : "off") << Qt::endl;
        }
    }
    // From here on the handlers print changes as they come, and the listing is not repeated.
    m_tablesPrinted = true;
}

bool CProbe::SavePicture(const CDib& dib) {
    // The image wraps the pixels of the dib without copying them, so the dib must stay alive and
    // unchanged until the save is over. Rows are read as 32-bit pixels, at the dib's own stride.
    const QImage image(dib.GetPixels(), dib.GetWidth(), dib.GetHeight(), dib.GetStride(),
                       QImage::Format_RGB32);
    const QString path = QDir(m_options.outFolder)
                             .filePath(QStringLiteral("camera%1-%2.png")
                                           .arg(m_options.camera)
                                           .arg(m_framesSaved, 3, 10, QLatin1Char('0')));
    // Renamed into place once whole, as the client's snapshots are.
    QSaveFile file(path);
    // The steps run in this order and stop at the first failure. Without the commit the file at
    // the path stays as it was, so no half-written picture is left under that name.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        m_err << "cannot write " << path << Qt::endl;
        Finish(5);
        return false;
    }
    m_out << "saved " << path << " (" << dib.GetWidth() << "x" << dib.GetHeight() << ")"
          << Qt::endl;
    // Counted after the commit alone. The count also numbers the files: for camera 4 the first is
    // camera4-000.png, the second camera4-001.png.
    ++m_framesSaved;
    return true;
}

void CProbe::OnSecond() {
    CClientApp& app = theApp;
    // The timer runs from Start, but until the session is connected there is no rate to print.
    // 1536 bytes come out as 1.5 KB/s.
    if (m_connected) {
        const std::uint32_t frames = app.m_session.GetFrameRate();
        const std::uint32_t bytes = app.m_session.GetByteRate();
        m_out << "rate: " << frames << " fps, " << QString::number(bytes / 1024.0, 'f', 1)
              << " KB/s" << Qt::endl;
    }
}

// What was not asked for counts as received: with 0 frames and day 0 a connection is enough for
// code 0. Otherwise anything still missing gives code 4.
void CProbe::OnTimeUp() {
    const bool gotFrames = m_framesSaved >= m_options.frames;
    const bool gotIndex = m_options.archiveDay == 0 || m_indexPrinted;
    const bool gotAll = m_connected && gotFrames && gotIndex;
    PrintTablesAsTheyAre();
    if (!gotAll && m_exitCode < 0) {
        m_err << "time is up before the session gave what was asked" << Qt::endl;
    }
    Finish(gotAll ? 0 : 4);
}

// Called by the index timer until the reply shows in the timeline, then prints a summary and stops
// the timer.
void CProbe::CheckIndex() {
    if (!m_indexRequested || m_indexPrinted) {
        m_indexTimer.stop();
        return;
    }
    CClientApp& app = theApp;
    const CDwordArray covered = app.m_archiveTimeline.GetCoveredBuckets();
    // One covered bucket is taken as the reply. While all are 0 the timer keeps looking, at the
    // latest until the end timer stops the probe.
    const bool answered = std::any_of(covered.begin(), covered.end(),
                                      [](std::uint32_t bucket) { return bucket != 0; });
    if (!answered) {
        return;
    }
    const CDwordArray green = app.m_archiveTimeline.GetGreenBuckets();
    const std::uint32_t cameras = app.m_cameraList.GetArchiveMask();
    const std::size_t markers = app.m_archiveTimeline.GetMarkers().size();
    m_out << "archive index of " << FormatDate(app.m_archiveTimeline.GetViewStart()) << ":"
          << Qt::endl;
    for (int c = 0; c < CCameraList::kCameras; ++c) {
        if ((cameras & Bit(c)) == 0) {
            continue;
        }
        // A bucket counts for camera c when bit c is set in it. The division drops the fraction:
        // 150 of 228 buckets is 15000 / 228, printed as 65%. The marker count is for the whole
        // timeline and so is the same on each line.
        const auto recorded = std::count_if(green.begin(), green.end(), [c](std::uint32_t bucket) {
            return (bucket & Bit(c)) != 0;
        });
        m_out << "  camera " << c << ": " << (100 * recorded / static_cast<qsizetype>(green.size()))
              << "% recorded, " << markers << " markers in all" << Qt::endl;
    }
    m_indexPrinted = true;
    m_indexTimer.stop();
    CheckDone();
}

void CProbe::CheckDone() {
    const bool framesAsked = m_options.frames > 0;
    const bool indexAsked = m_options.archiveDay != 0;
    if (!m_connected || (!framesAsked && !indexAsked)) {
        return;  // with nothing more asked the probe watches until the time is up
    }
    // Each thing asked for must be complete, whichever came last, so this is called after every
    // step that may complete one. Missing names do not hold up the end: the tables are printed as
    // they are before Finish.
    if ((!framesAsked || m_framesSaved >= m_options.frames) && (!indexAsked || m_indexPrinted)) {
        PrintTablesAsTheyAre();
        Finish(0);
    }
}

// A server need not name what it announces: the names are not what was asked, so at the end
// the listing shows what came, and the unnamed text for the rest.
void CProbe::PrintTablesAsTheyAre() {
    // Without a connection there is nothing to list, and a listing already printed is not
    // repeated.
    if (!m_connected || m_tablesPrinted) {
        return;
    }
    m_err << "the server did not name every camera, alarm input and relay output" << Qt::endl;
    PrintTables();
}

void CProbe::Finish(int code) {
    // A negative code means still running, and the first code given stays: after a failed save has
    // set 5, a later call with 0 or 4 changes nothing.
    if (m_exitCode >= 0) {
        return;
    }
    m_exitCode = code;
    m_indexTimer.stop();
    m_secondTimer.stop();
    m_endTimer.stop();
    // This only asks the event loop to end and then returns, so callers run on to their own end
    // and must cope with a probe that is already finished.
    QCoreApplication::exit(code);
}
