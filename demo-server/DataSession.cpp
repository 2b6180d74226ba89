#include "DataSession.h"

#include "core/LittleEndian.h"
#include "platform/Text.h"

#include <algorithm>
#include <bit>

namespace demo {

namespace {

// Offsets of the fields the server writes and reads.
constexpr int kReplyVersionAt = 4;
constexpr int kReplyLiveMaskAt = 8;
constexpr int kReplyArchiveMaskAt = 12;
constexpr int kReplyInputMaskAt = 16;
constexpr int kReplyOutputMaskAt = 20;
constexpr int kReplyResultAt = 28;
constexpr int kReplyNameAt = 36;
constexpr int kCameraInfoSize = 35;
constexpr int kCameraNameAt = 5;
constexpr int kNameTextSize = 31;
constexpr int kFrameRequestAt = 10;
constexpr int kFrameCameraAt = 14;
constexpr int kFrameFlagsAt = 15;
constexpr int kFrameLengthAt = 17;
constexpr std::uint32_t kBucketFlag = 0x8000'0000;
constexpr int kMaxCameras = 32;

int FirstCamera(std::uint32_t mask) {
    return mask == 0 ? -1 : std::countr_zero(mask);
}

}  // namespace

CDataSession::CDataSession(QTcpSocket* socket, const CSessionContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    const QString tag =
        QStringLiteral("data %1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    m_wire = new CWireSocket(socket, wire::DataClientRules(), tag, context.log, this);
    m_wire->SetHandler([this](std::uint32_t code, const std::uint8_t* p, int length) {
        return OnMessage(code, p, length);
    });
    connect(m_wire, &CWireSocket::Closed, this, &CDataSession::Finished);
    connect(m_wire, &CWireSocket::Drained, this, [this] {
        if (m_waitingForDrain) {
            m_waitingForDrain = false;
            ScheduleLive();
        }
    });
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

bool CDataSession::OnMessage(std::uint32_t code, const std::uint8_t* p, int length) {
    (void)length;  // the size rules fixed every length before this runs
    if (code == wire::kDataLogin) {
        return OnLogin(p);
    }
    if (!m_loggedIn) {
        m_wire->Close(QStringLiteral("command %1 before login").arg(code));
        return false;
    }
    switch (code) {
        case wire::kStreamEnable:
            m_streamOn = ReadU32(p) != 0;
            break;
        case wire::kSetQuality:
            m_quality = static_cast<int>(std::clamp<std::uint32_t>(ReadU32(p), 1, 100));
            break;
        case wire::kSelectCameras: {
            const int camera = FirstCamera(ReadU32(p));
            m_camera = camera < m_context.devices.GetCameraCount() ? camera : -1;
            break;
        }
        case wire::kSetArchiveMode:
            m_archiveMode = p[0] != 0;
            m_pending.clear();
            m_playTimer.stop();
            break;
        case wire::kIndexRequest:
            SendIndex(p);
            return true;
        case wire::kPlayback:
            StartPlayback(p);
            return true;
        case wire::kSetMaxFps:
            m_pacer.SetRateCode(p[0]);
            break;
        case wire::kVideoSize: {
            const std::uint32_t camera = ReadU32(p);
            if (camera < kMaxCameras) {
                const auto w = static_cast<int>(
                    std::clamp<std::uint32_t>(ReadU32(p + 4), kMinSide, kMaxWidth));
                const auto h = static_cast<int>(
                    std::clamp<std::uint32_t>(ReadU32(p + 8), kMinSide, kMaxHeight));
                m_sizes[camera] = QSize(w, h);
            }
            break;
        }
        case wire::kZoomWindow: {
            const std::uint32_t camera = ReadU32(p);
            if (camera < kMaxCameras) {
                const int x = std::clamp(ReadI32(p + 4), 0, kZoomUnits);
                const int y = std::clamp(ReadI32(p + 8), 0, kZoomUnits);
                const int w = std::clamp(ReadI32(p + 12), 0, kZoomUnits - x);
                const int h = std::clamp(ReadI32(p + 16), 0, kZoomUnits - y);
                // A window of no size means no zoom.
                m_zoom[camera] =
                    w == 0 || h == 0 ? QRect(0, 0, kZoomUnits, kZoomUnits) : QRect(x, y, w, h);
            }
            break;
        }
        default:  // SUBSCRIBE, CLIENT_MODE: everything is always sent
            return true;
    }
    ScheduleLive();
    return true;
}

bool CDataSession::OnLogin(const std::uint8_t* p) {
    const QString login = ReadTextField({p, wire::kTextFieldSize});
    const QString password = ReadTextField({p + wire::kTextFieldSize, wire::kTextFieldSize});
    const bool accepted = m_context.AcceptsAccount(login, password);
    std::uint8_t reply[wire::kLoginReplySize] = {};
    WriteU32(reply + kReplyVersionAt, wire::kProtocolVersion);
    WriteU32(reply + kReplyResultAt, accepted ? 0 : 1);
    if (!accepted) {
        m_wire->Send(wire::kDataLoginReply, reply, sizeof reply);
        m_wire->Close(QStringLiteral("login \"%1\" refused").arg(login), true);
        return false;
    }
    const CDeviceState& devices = m_context.devices;
    WriteU32(reply + kReplyLiveMaskAt, devices.GetLiveMask());
    WriteU32(reply + kReplyArchiveMaskAt, devices.GetArchiveMask());
    WriteU32(reply + kReplyInputMaskAt, devices.GetInputMask());
    WriteU32(reply + kReplyOutputMaskAt, devices.GetOutputMask());
    WriteTextField({reply + kReplyNameAt, wire::kTextFieldSize}, m_context.options.serverName);
    m_wire->Send(wire::kDataLoginReply, reply, sizeof reply);
    m_loggedIn = true;
    m_wire->Log(QStringLiteral("login \"%1\" accepted").arg(login));
    SendDescriptions();
    return true;
}

void CDataSession::SendDescriptions() {
    const CDeviceState& devices = m_context.devices;
    for (int c = 0; c < devices.GetCameraCount(); ++c) {
        std::uint8_t info[kCameraInfoSize] = {};
        info[0] = static_cast<std::uint8_t>(c);
        WriteU32(info + 1, devices.GetCamera(c).ptz ? 1 : 0);
        WriteTextField({info + kCameraNameAt, wire::kTextFieldSize}, devices.GetCamera(c).name);
        m_wire->Send(wire::kCameraInfo, info, sizeof info);
    }
    for (int i = 0; i < CDeviceState::kInputs; ++i) {
        std::uint8_t text[kNameTextSize] = {};
        text[0] = static_cast<std::uint8_t>(i);
        WriteTextField({text + 1, wire::kTextFieldSize}, devices.GetInputName(i));
        m_wire->Send(wire::kAlarmInputText, text, sizeof text);
    }
    for (int i = 0; i < CDeviceState::kOutputs; ++i) {
        std::uint8_t text[kNameTextSize] = {};
        text[0] = static_cast<std::uint8_t>(i);
        WriteTextField({text + 1, wire::kTextFieldSize}, devices.GetOutputName(i));
        m_wire->Send(wire::kOutputText, text, sizeof text);
    }
    std::uint8_t states[8];
    WriteU32(states, devices.GetInputStates());
    WriteU32(states + 4, devices.GetOutputStates());
    m_wire->Send(wire::kTableStates, states, sizeof states);
}

void CDataSession::SendIndex(const std::uint8_t* p) {
    const std::uint32_t buckets = ReadU32(p) & ~kBucketFlag;
    const FILETIME start = ReadI64(p + 4);
    const FILETIME end = ReadI64(p + 12);
    const auto reply = m_context.history.BuildIndexReply(
        start, end,
        static_cast<int>(std::min<std::uint32_t>(buckets, CArchiveHistory::kMaxBuckets)));
    m_wire->Send(wire::kIndexReply, reply.data(), static_cast<int>(reply.size()));
}

void CDataSession::StartPlayback(const std::uint8_t* p) {
    const std::uint8_t sub = p[0];
    const std::uint32_t request = ReadU32(p + 1);
    const std::uint32_t mask = ReadU32(p + 5);
    const std::uint32_t amountField = ReadU32(p + 9);
    FILETIME t = ReadI64(p + 13);
    // A new request replaces the one before, whatever it is.
    m_pending.clear();
    m_playTimer.stop();
    m_request = request;
    if (sub == wire::kPlayStop) {
        return;
    }
    int camera = FirstCamera(mask);
    if (camera < 0 && sub == wire::kPlayGoTo && amountField < kMaxCameras) {
        camera = static_cast<int>(amountField);
    }
    m_playCamera = std::max(camera, 0);
    const CArchiveHistory& history = m_context.history;
    const FILETIME now = history.Now();
    if (t <= 0) {
        t = now;
    }
    const int amount =
        std::clamp(static_cast<int>(std::min<std::uint32_t>(amountField, kMaxPlaybackAmount)), 1,
                   kMaxPlaybackAmount);
    std::vector<FILETIME> times;
    switch (sub) {
        case wire::kPlayGoTo: {
            FILETIME at = history.PictureAtOrAfter(m_playCamera, t);
            if (at == 0) {
                at = history.PictureBefore(m_playCamera, t);
            }
            times.push_back(at);
            break;
        }
        case wire::kPlayForward:
            for (FILETIME at = t; static_cast<int>(times.size()) < amount;) {
                at = history.PictureAtOrAfter(m_playCamera, at + 1);
                if (at == 0) {
                    break;
                }
                times.push_back(at);
            }
            break;
        case wire::kPlayBackward:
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
    m_pending.back().last = true;
    m_playTimer.start(0);
}

void CDataSession::SendNextArchivePicture() {
    if (m_pending.empty() || m_wire->IsClosed()) {
        return;
    }
    const Picture picture = m_pending.front();
    m_pending.pop_front();
    const auto flags =
        static_cast<std::uint16_t>(wire::kFrameArchive | (picture.last ? wire::kFrameLast : 0));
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
    if (!m_loggedIn || !m_streamOn || m_archiveMode || m_camera < 0) {
        return;
    }
    const FILETIME now = GetSystemTimeAsFileTime();
    const std::int64_t ms = m_clock.elapsed();
    if (m_context.devices.GetCamera(m_camera).noSignal) {
        if (ms - m_lastTextMs >= kNoSignalIntervalMs) {
            SendText(m_camera, now, 0, 0, QStringLiteral("No signal"));
            m_lastTextMs = ms;
            m_pacer.FrameSent(ms);
        }
        m_liveTimer.start(kNoSignalIntervalMs);
        return;
    }
    if (SendPicture(m_camera, now, 0, 0, false, false)) {
        m_pacer.FrameSent(ms);
    }
    ScheduleLive();
}

QImage& CDataSession::ImageFor(int camera) {
    const QSize size = m_sizes[static_cast<std::size_t>(camera)];
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_RGB32);
    }
    return m_image;
}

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
    if (!m_encoder.Encode(image, m_quality, &encoded)) {
        m_wire->Log(QStringLiteral("picture compression failed"));
        return false;
    }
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

void CDataSession::SendText(int camera, FILETIME time, std::uint32_t request,
                            std::uint16_t extraFlags, const QString& text) {
    const QByteArray bytes = CStringToAnsi(text, kMaxText);
    SendFrame(camera, time, request, static_cast<std::uint16_t>(wire::kFrameText | extraFlags),
              std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    m_encoder.Reset();  // the client drops its picture for a text
}

void CDataSession::SendFrame(int camera, FILETIME time, std::uint32_t request, std::uint16_t flags,
                             const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> payload(wire::kVideoFrameHeaderSize + data.size(), 0);
    WriteI64(payload.data(), time);
    WriteU32(payload.data() + kFrameRequestAt, request);
    payload[kFrameCameraAt] = static_cast<std::uint8_t>(camera);
    WriteU16(payload.data() + kFrameFlagsAt, flags);
    WriteU32(payload.data() + kFrameLengthAt, static_cast<std::uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), payload.begin() + wire::kVideoFrameHeaderSize);
    m_wire->Send(wire::kVideoFrame, payload.data(), static_cast<int>(payload.size()));
}

}  // namespace demo
