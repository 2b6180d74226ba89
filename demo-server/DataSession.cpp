/*
 * Serves one data client with a live stream, archive index replies and playback, all over one
 * socket. Commands change the stream settings in OnMessage, which then calls ScheduleLive; that
 * arms a single-shot timer, and SendLivePicture sends a picture and schedules the next. Playback
 * runs beside it: StartPlayback turns a request into a queue of times, and SendNextArchivePicture
 * sends one entry per timer tick. Both paths share one image buffer and one encoder and end in
 * SendFrame. The encoder's state has to match what the client holds, so it is reset whenever a
 * text replaces the picture.
 */
#include "DataSession.h"

#include "platform/Text.h"
#include "wire/WireMessages.h"

#include <algorithm>
#include <bit>

namespace demo {

namespace {

constexpr std::uint32_t kMaxCameras = wire::kMaskBits;
constexpr std::uint32_t kMinQuality = 1;
constexpr std::uint32_t kMaxQuality = 100;

// Gives the lowest camera in the mask: 0b10100 yields 2. An empty mask is handled apart because
// countr_zero(0) is 32, which would look like a camera number.
int FirstCamera(std::uint32_t mask) {
    return mask == 0 ? -1 : std::countr_zero(mask);
}

}  // namespace

// Keeps a reference to the context, which must outlive the session. The Closed handler that lowers
// the login count is connected before Finished, and Qt calls them in that order, so whoever hears
// Finished finds the count already lowered.
CDataSession::CDataSession(QTcpSocket* socket, const CSessionContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    const QString tag =
        QStringLiteral("data %1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    m_wire = new CWireSocket(socket, wire::DataClientRules(), tag, context.log, this);
    m_wire->SetHandler([this](std::uint32_t code, const std::uint8_t* p, int length) {
        return OnMessage(code, p, length);
    });
    connect(m_wire, &CWireSocket::Closed, this, [this] {
        // Only a session that was counted gives its place back, and clearing the flag first keeps
        // a repeated Closed from lowering the count twice.
        if (m_loggedIn) {
            m_loggedIn = false;
            --m_context.dataLogins;
        }
    });
    connect(m_wire, &CWireSocket::Closed, this, &CDataSession::Finished);
    connect(m_wire, &CWireSocket::Drained, this, [this] {
        // Drained matters only after ScheduleLive has held the stream back for a full backlog;
        // other drains must not restart the timer.
        if (m_waitingForDrain) {
            m_waitingForDrain = false;
            ScheduleLive();
        }
    });
    // Each camera starts at the default size with the whole picture in view, so a client that
    // never sends a size or zoom is served too.
    m_sizes.fill(QSize(kDefaultWidth, kDefaultHeight));
    m_zoom.fill(QRect(0, 0, kZoomUnits, kZoomUnits));
    m_pacer.SetPaced(context.options.pacing);
    m_clock.start();
    m_liveTimer.setSingleShot(true);
    m_playTimer.setSingleShot(true);
    connect(&m_liveTimer, &QTimer::timeout, this, &CDataSession::SendLivePicture);
    connect(&m_playTimer, &QTimer::timeout, this, &CDataSession::SendNextArchivePicture);
    m_wire->Log(QStringLiteral("connected"));
}

// Returns false for a failed login or a command before login. Cases that leave the switch by break
// go on to ScheduleLive, while those that return directly leave the live timer as it is.
bool CDataSession::OnMessage(std::uint32_t code, const std::uint8_t* p, int length) {
    // The size rules fixed every length before this runs, so no Parse below refuses its payload.
    const wire::ByteView payload(p, static_cast<std::size_t>(length));
    if (code == wire::kDataLogin) {
        const auto login = wire::DataLogin::Parse(payload);
        return login && OnLogin(*login);
    }
    if (!m_loggedIn) {
        m_wire->Close(QStringLiteral("command %1 before login").arg(code));
        return false;
    }
    switch (code) {
        case wire::kStreamEnable:
            if (const auto m = wire::StreamEnable::Parse(payload)) {
                m_streamOn = m->on;
            }
            break;
        case wire::kSetQuality:
            if (const auto m = wire::SetQuality::Parse(payload)) {
                m_quality = static_cast<int>(std::clamp(m->quality, kMinQuality, kMaxQuality));
            }
            break;
        case wire::kSelectCameras:
            if (const auto m = wire::SelectCameras::Parse(payload)) {
                const int camera = FirstCamera(m->mask);
                // One camera is streamed at a time. With 8 cameras, a mask of 0x100 selects camera
                // 8, which does not exist, so m_camera becomes -1 and the live stream stops.
                m_camera = camera < m_context.devices.GetCameraCount() ? camera : -1;
            }
            break;
        case wire::kSetArchiveMode:
            if (const auto m = wire::SetArchiveMode::Parse(payload)) {
                // Switching in either direction drops the playback in progress, so no queued
                // archive picture follows the change.
                m_archiveMode = m->on;
                m_pending.clear();
                m_playTimer.stop();
            }
            break;
        case wire::kIndexRequest:
            if (const auto m = wire::IndexRequest::Parse(payload)) {
                SendIndex(*m);
            }
            return true;
        case wire::kPlayback:
            if (const auto m = wire::Playback::Parse(payload)) {
                StartPlayback(*m);
            }
            return true;
        case wire::kSetMaxFps:
            if (const auto m = wire::SetMaxFps::Parse(payload)) {
                m_pacer.SetRateCode(m->rateCode);
            }
            break;
        case wire::kVideoSize:
            if (const auto m = wire::VideoSize::Parse(payload); m && m->camera < kMaxCameras) {
                // The clamp is done on the unsigned value, before the cast, so a huge width
                // becomes kMaxWidth and not a negative number.
                const auto w =
                    static_cast<int>(std::clamp<std::uint32_t>(m->width, kMinSide, kMaxWidth));
                const auto h =
                    static_cast<int>(std::clamp<std::uint32_t>(m->height, kMinSide, kMaxHeight));
                m_sizes[m->camera] = QSize(w, h);
            }
            break;
        case wire::kZoomWindow:
            if (const auto m = wire::ZoomWindow::Parse(payload); m && m->camera < kMaxCameras) {
                // The corner is clamped first, and the size then to what is left beside it: x =
                // 9000 with width 5000 gives width 1000. At x = 10000 nothing is left, which
                // selects the whole picture.
                const int x = std::clamp(m->x, 0, kZoomUnits);
                const int y = std::clamp(m->y, 0, kZoomUnits);
                const int w = std::clamp(m->width, 0, kZoomUnits - x);
                const int h = std::clamp(m->height, 0, kZoomUnits - y);
                // A window of no size means no zoom.
                m_zoom[m->camera] =
                    w == 0 || h == 0 ? QRect(0, 0, kZoomUnits, kZoomUnits) : QRect(x, y, w, h);
            }
            break;
        default:  // SUBSCRIBE, CLIENT_MODE: everything is always sent
            return true;
    }
    // The settings above can start, stop or re-time the stream, and ScheduleLive decides that
    // afresh from the current state.
    ScheduleLive();
    return true;
}

bool CDataSession::OnLogin(const wire::DataLogin& login) {
    // With singleLogin set, a correct password is refused as well while another data session is
    // counted in dataLogins.
    const bool accepted = m_context.AcceptsAccount(login.login, login.password) &&
                          !(m_context.options.singleLogin && m_context.dataLogins > 0);
    wire::DataLoginReply reply;
    reply.result = accepted ? wire::DataLoginReply::kAccepted : wire::DataLoginReply::kRefused;
    if (!accepted) {
        m_wire->Send(reply);
        m_wire->Close(QStringLiteral("login \"%1\" refused").arg(login.login), true);
        return false;
    }
    const CDeviceState& devices = m_context.devices;
    reply.liveMask = devices.GetLiveMask();
    reply.archiveMask = devices.GetArchiveMask();
    reply.inputMask = devices.GetInputMask();
    reply.outputMask = devices.GetOutputMask();
    reply.serverName = m_context.options.serverName;
    m_wire->Send(reply);
    m_loggedIn = true;
    ++m_context.dataLogins;
    m_wire->Log(QStringLiteral("login \"%1\" accepted").arg(login.login));
    SendDescriptions();
    return true;
}

// Sends a snapshot for a client that has just logged in. This class does not report later changes
// of the input and output states.
void CDataSession::SendDescriptions() {
    const CDeviceState& devices = m_context.devices;
    for (int c = 0; c < devices.GetCameraCount(); ++c) {
        m_wire->Send(wire::CameraInfo{.camera = static_cast<std::uint8_t>(c),
                                      .ptz = devices.GetCamera(c).ptz ? 1U : 0U,
                                      .name = devices.GetCamera(c).name});
    }
    for (int i = 0; i < CDeviceState::kInputs; ++i) {
        m_wire->Send(wire::AlarmInputText{.index = static_cast<std::uint8_t>(i),
                                          .text = devices.GetInputName(i)});
    }
    for (int i = 0; i < CDeviceState::kOutputs; ++i) {
        m_wire->Send(wire::OutputText{.index = static_cast<std::uint8_t>(i),
                                      .text = devices.GetOutputName(i)});
    }
    m_wire->Send(wire::TableStates{.inputStates = devices.GetInputStates(),
                                   .outputStates = devices.GetOutputStates()});
}

// The bucket count is limited while still unsigned; cast first, 0xFFFFFFFF would become -1 and
// slip under the limit.
void CDataSession::SendIndex(const wire::IndexRequest& request) {
    m_wire->Send(
        m_context.history.BuildIndexReply(request.start, request.end,
                                          static_cast<int>(std::min<std::uint32_t>(
                                              request.bucketCount, CArchiveHistory::kMaxBuckets))));
}

// Turns a request into m_pending, in the order of sending, and starts the play timer. Except for a
// stop or an unknown sub-code, the queue ends up with at least one entry, and its final entry is
// marked last so that the client can see the request end.
void CDataSession::StartPlayback(const wire::Playback& playback) {
    const std::uint8_t sub = playback.subCode;
    const std::uint32_t request = playback.request;
    const std::uint32_t mask = playback.cameraMask;
    const std::uint32_t amountField = playback.amount;
    FILETIME t = playback.time;
    // A new request replaces the one before, whatever it is.
    m_pending.clear();
    m_playTimer.stop();
    m_request = request;
    if (sub == wire::kPlayStop) {
        return;
    }
    int camera = FirstCamera(mask);
    // A go-to with an empty mask carries its camera in the amount field: mask 0 and amount 5
    // select camera 5. In the other cases without a camera, camera 0 is used.
    if (camera < 0 && sub == wire::kPlayGoTo && amountField < kMaxCameras) {
        camera = static_cast<int>(amountField);
    }
    m_playCamera = std::max(camera, 0);
    const CArchiveHistory& history = m_context.history;
    const FILETIME now = history.Now();
    // A time of zero or less stands for the present. A positive t is also what lets -t mark a text
    // entry further down.
    if (t <= 0) {
        t = now;
    }
    // Limiting before the cast keeps large unsigned amounts from turning negative: 0 becomes 1,
    // and 4000000000 becomes 100.
    const int amount =
        std::clamp(static_cast<int>(std::min<std::uint32_t>(amountField, kMaxPlaybackAmount)), 1,
                   kMaxPlaybackAmount);
    std::vector<FILETIME> times;
    switch (sub) {
        case wire::kPlayGoTo: {
            // Looks forward first and falls back to the picture before t, so a go-to past the last
            // recording still shows something.
            FILETIME at = history.PictureAtOrAfter(m_playCamera, t);
            if (at == 0) {
                at = history.PictureBefore(m_playCamera, t);
            }
            times.push_back(at);
            break;
        }
        case wire::kPlayForward:
            // The + 1 steps past the picture just found, or the search would return it again and
            // again. The picture at t itself is left out: with pictures at 100, 200 and 300, t =
            // 100 and amount 2 give 200 and 300.
            for (FILETIME at = t; static_cast<int>(times.size()) < amount;) {
                at = history.PictureAtOrAfter(m_playCamera, at + 1);
                if (at == 0) {
                    break;
                }
                times.push_back(at);
            }
            break;
        case wire::kPlayBackward:
            // Each find becomes the limit of the next search, so the list runs from the newest to
            // the oldest and is sent that way.
            for (FILETIME at = t; static_cast<int>(times.size()) < amount;) {
                at = history.PictureBefore(m_playCamera, at);
                if (at == 0) {
                    break;
                }
                times.push_back(at);
            }
            break;
        case wire::kJumpForward:
            times.push_back(history.NextEpisode(m_playCamera, t));
            break;
        case wire::kJumpBackward:
            times.push_back(history.PreviousEpisode(m_playCamera, t));
            break;
        default:
            m_wire->Log(QStringLiteral("playback sub-code %1 ignored").arg(sub));
            return;
    }
    // A search returns 0 when it finds nothing. The go-to and jump cases store that result
    // unchecked, so it is removed here.
    std::erase(times, FILETIME{0});
    if (times.empty()) {
        // Nothing recorded there: the request still ends, after a pause, with a text at t.
        m_pending.push_back({-t, true});
        m_playTimer.start(kEndOfArchiveDelayMs);
        return;
    }
    for (FILETIME at : times) {
        m_pending.push_back({at, false});
    }
    // If 5 pictures were asked for and 2 found, the second carries the mark, so the client need
    // not count to 5.
    m_pending.back().last = true;
    m_playTimer.start(0);
}

// Sends one queued entry per tick and returns to the event loop, so a stop or a new request can
// take effect between two pictures.
void CDataSession::SendNextArchivePicture() {
    if (m_pending.empty() || m_wire->IsClosed()) {
        return;
    }
    const Picture picture = m_pending.front();
    m_pending.pop_front();
    const auto flags =
        static_cast<std::uint16_t>(wire::kFrameArchive | (picture.last ? wire::kFrameLast : 0));
    // A negative time marks the text entry made by StartPlayback; negating it again restores the
    // requested time. The camera check that follows is needed because a request may name a camera
    // beyond the configured count.
    if (picture.time < 0) {
        SendText(m_playCamera, -picture.time, m_request, flags, QStringLiteral("No recording"));
    } else if (m_playCamera >= m_context.devices.GetCameraCount() ||
               m_context.devices.GetCamera(m_playCamera).noSignal) {
        SendText(m_playCamera, picture.time, m_request, flags, QStringLiteral("No recording"));
    } else {
        SendPicture(m_playCamera, picture.time, m_request, flags, true, true);
    }
    if (!m_pending.empty()) {
        m_playTimer.start(m_context.options.pacing ? kPlaybackIntervalMs : 0);
    }
}

// The one place that decides whether the live stream runs. It can be called at any time: it either
// stops the timer or restarts it with a fresh delay, so two ticks never queue up.
void CDataSession::ScheduleLive() {
    if (!m_loggedIn || !m_streamOn || m_archiveMode || m_camera < 0 || m_wire->IsClosed()) {
        m_liveTimer.stop();
        return;
    }
    if (m_wire->GetBacklog() > kMaxBacklog) {
        m_waitingForDrain = true;  // the client reads slower than we render
        m_liveTimer.stop();
        return;
    }
    m_liveTimer.start(m_pacer.GetDelayMs(m_clock.elapsed()));
}

void CDataSession::SendLivePicture() {
    // Closing the socket clears m_loggedIn but leaves this timer running, so a late tick has to
    // end here.
    if (!m_loggedIn || !m_streamOn || m_archiveMode || m_camera < 0) {
        return;
    }
    const FILETIME now = GetSystemTimeAsFileTime();
    const std::int64_t ms = m_clock.elapsed();
    if (m_context.devices.GetCamera(m_camera).noSignal) {
        // A command can make the timer fire early, so the interval is checked as well.
        // m_lastTextMs starts at minus one interval, which lets the first text out at once.
        if (ms - m_lastTextMs >= kNoSignalIntervalMs) {
            SendText(m_camera, now, 0, 0, QStringLiteral("No signal"));
            m_lastTextMs = ms;
            m_pacer.FrameSent(ms);
        }
        m_liveTimer.start(kNoSignalIntervalMs);
        return;
    }
    // When nothing was sent, the pacer is not told of a frame, but the next attempt is scheduled
    // all the same.
    if (SendPicture(m_camera, now, 0, 0, false, false)) {
        m_pacer.FrameSent(ms);
    }
    ScheduleLive();
}

// Reuses one buffer for live and archive pictures and allocates only when the wanted size differs
// from the last one.
QImage& CDataSession::ImageFor(int camera) {
    const QSize size = m_sizes[static_cast<std::size_t>(camera)];
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_RGB32);
    }
    return m_image;
}

// Applies the client's zoom inside the camera's own view. For a view 400 wide starting at 0, x =
// 2500 and width 5000 give left 100 and width 200. r refers to the rectangle being replaced, but
// the new one is complete before it is assigned.
CSceneView CDataSession::ViewFor(int camera) const {
    CSceneView view = m_context.devices.GetView(camera);
    const QRect zoom = m_zoom[static_cast<std::size_t>(camera)];
    const QRectF& r = view.rect;
    view.rect = QRectF(
        r.left() + r.width() * zoom.x() / kZoomUnits, r.top() + r.height() * zoom.y() / kZoomUnits,
        r.width() * zoom.width() / kZoomUnits, r.height() * zoom.height() / kZoomUnits);
    return view;
}

bool CDataSession::SendPicture(int camera, FILETIME time, std::uint32_t request,
                               std::uint16_t extraFlags, bool archive, bool mustSend) {
    QImage& image = ImageFor(camera);
    const bool motion = m_context.history.Has(camera, CArchiveHistory::Kind::kMotion, time);
    m_context.renderer.Render(camera, m_context.devices.GetCamera(camera).name, time,
                              ViewFor(camera), motion, archive, &image);
    CEncodedPicture encoded;
    if (m_context.options.wholeFrames) {
        m_encoder.Reset();
    }
    if (!m_encoder.Encode(image, m_quality, &encoded)) {
        m_wire->Log(QStringLiteral("picture compression failed"));
        return false;
    }
    // No flags means there is nothing to send. An archive picture must go out even so, as it may
    // carry the last mark, so the encoder is reset and tried once more.
    if (encoded.flags == 0 && mustSend) {
        m_encoder.Reset();
        if (!m_encoder.Encode(image, m_quality, &encoded)) {
            return false;
        }
    }
    if (encoded.flags == 0) {
        return false;
    }
    SendFrame(camera, time, request, static_cast<std::uint16_t>(encoded.flags | extraFlags),
              encoded.data);
    return true;
}

// Sends a text in place of a picture, as a frame with the text flag and the same time, request and
// camera fields.
void CDataSession::SendText(int camera, FILETIME time, std::uint32_t request,
                            std::uint16_t extraFlags, const QString& text) {
    const QByteArray bytes = CStringToAnsi(text, kMaxText);
    SendFrame(camera, time, request, static_cast<std::uint16_t>(wire::kFrameText | extraFlags),
              std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    m_encoder.Reset();  // the client drops its picture for a text
}

// Every video frame leaves through here, so framesSent counts texts as well as pictures. Live
// frames carry request 0.
void CDataSession::SendFrame(int camera, FILETIME time, std::uint32_t request, std::uint16_t flags,
                             const std::vector<std::uint8_t>& data) {
    ++m_context.framesSent;
    m_wire->Send(wire::VideoFrame{.header = {.time = time,
                                             .request = request,
                                             .camera = static_cast<std::uint8_t>(camera),
                                             .flags = flags},
                                  .picture = data});
}

}  // namespace demo
