// One data connection: login, the camera and table descriptions, the live stream of the selected
// camera, archive index replies and playback.
#pragma once

#include "FrameEncoder.h"
#include "FramePacer.h"
#include "SessionContext.h"
#include "WireSocket.h"
#include "wire/WireMessages.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <deque>

namespace demo {

class CDataSession : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultWidth = 320;
    static constexpr int kDefaultHeight = 240;
    static constexpr int kMaxWidth = 1920;
    static constexpr int kMaxHeight = 1080;
    static constexpr int kMinSide = 8;
    static constexpr int kDefaultQuality = 70;
    static constexpr int kZoomUnits = 10'000;
    static constexpr int kPlaybackIntervalMs = 125;   // archive pictures at 8 a second
    static constexpr int kEndOfArchiveDelayMs = 500;  // keeps a client at the archive's end calm
    static constexpr int kNoSignalIntervalMs = 1000;
    static constexpr int kMaxText = 99;  // the client shows at most this many bytes
    static constexpr int kMaxPlaybackAmount = 100;
    static constexpr qint64 kMaxBacklog = 1 << 20;  // bytes waiting in the socket

    CDataSession(QTcpSocket* socket, const CSessionContext& context, QObject* parent);

Q_SIGNALS:
    void Finished();

private:
    struct Picture {
        FILETIME time = 0;
        bool last = false;
    };

    bool OnMessage(std::uint32_t code, const std::uint8_t* p, int length);
    bool OnLogin(const wire::DataLogin& login);
    void SendDescriptions();
    void SendIndex(const wire::IndexRequest& request);
    void StartPlayback(const wire::Playback& playback);
    void ScheduleLive();
    void SendLivePicture();
    void SendNextArchivePicture();
    // Renders, encodes and sends one picture; false when nothing went out.
    bool SendPicture(int camera, FILETIME time, std::uint32_t request, std::uint16_t extraFlags,
                     bool archive, bool mustSend);
    void SendText(int camera, FILETIME time, std::uint32_t request, std::uint16_t extraFlags,
                  const QString& text);
    void SendFrame(int camera, FILETIME time, std::uint32_t request, std::uint16_t flags,
                   const std::vector<std::uint8_t>& data);
    QImage& ImageFor(int camera);
    CSceneView ViewFor(int camera) const;

    const CSessionContext& m_context;
    CWireSocket* m_wire;
    CFrameEncoder m_encoder;
    CFramePacer m_pacer;
    QElapsedTimer m_clock;
    QTimer m_liveTimer;
    QTimer m_playTimer;
    QImage m_image;
    bool m_loggedIn = false;
    bool m_streamOn = false;
    bool m_archiveMode = false;
    bool m_waitingForDrain = false;
    int m_camera = -1;
    int m_quality = kDefaultQuality;
    std::array<QSize, 32> m_sizes;
    std::array<QRect, 32> m_zoom;  // in 1/10,000 of the picture
    std::int64_t m_lastTextMs = -kNoSignalIntervalMs;
    // Playback of the current request.
    std::uint32_t m_request = 0;
    int m_playCamera = 0;
    std::deque<Picture> m_pending;
};

}  // namespace demo
