// Pictures per second the whole client shows when a server that costs nothing (a replay of the
// demo server's 640 x 480 picture, sent from its own thread as fast as the client takes it)
// streams whole pictures: the data connection's thread receives, decodes and draws, this thread
// is the user-interface thread that paints the window. Against the bare decode rate of the same
// picture in the same run. This thread runs its event loop as the client's does, asleep until a
// post arrives, and counts the pictures only at the end of each slice: a reader that polled the
// display's lock would make the drawing thread wake it for every picture, which the client's
// own user-interface thread never asks for. Beside the rate, the processor time of the data
// connection's thread and of this one per picture: a data thread busy all the time is the bound,
// and its time per picture against the bare decode says how much goes elsewhere than decoding.
#include "BenchFrames.h"
#include "app/ClientApp.h"
#include "link/DataConnection.h"
#include "platform/WindowSurface.h"
#include "session/SessionState.h"
#include "support/ScriptedServer.h"
#include "widgets/Window.h"
#include "wire/WireMessages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include "QtBenchMain.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kSliceMs = 20;       // one iteration: the event loop runs this long
constexpr int kFloodMs = 600'000;  // longer than any run; the session's end stops it
constexpr int kWaitMs = 5000;
constexpr int kVideoTop = 17;
constexpr double kNsPerUs = 1e3;

// Nanoseconds a thread of this process has run, by its name (the first one of that name) or, for
// an empty name, of the process's first thread; -1 when the system does not tell.
double ThreadRunNs(const std::string& name) {
    std::filesystem::path task =
        std::filesystem::path("/proc/self/task") / std::to_string(getpid());
    if (!name.empty()) {
        task.clear();
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(entry.path() / "comm");
            std::string line;
            if (std::getline(comm, line) && line == name) {
                task = entry.path();
                break;
            }
        }
    }
    std::ifstream stat(task / "schedstat");
    double ns = -1;
    if (task.empty() || !(stat >> ns)) {
        return -1;
    }
    return ns;
}

void Pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename Done>
bool PumpUntil(Done done) {
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < kWaitMs) {
        Pump();
    }
    return done();
}

Bytes FrameOf(const bench::Bytes& jpeg) {
    const auto header =
        wire::VideoFrameHeader{.flags = wire::kFrameJpeg,
                               .pictureLength = static_cast<std::uint32_t>(jpeg.size())}
            .Build();
    Bytes payload(header.size() + jpeg.size());
    std::memcpy(payload.data(), header.data(), header.size());
    std::memcpy(payload.data() + header.size(), jpeg.data(), jpeg.size());
    return payload;
}

void BM_ClientFromReplay(benchmark::State& state) {
    const bench::Frame& frame = bench::StreamFrame("640x480");
    CWnd window;
    window.resize(frame.width, kVideoTop + frame.height);
    window.EnableSurface();
    window.show();
    CClientApp& app = theApp;
    app.m_autoFollow = 0;
    app.m_videoDisplay.SetHost(window.GetSafeHwnd(),
                               RECT{0, kVideoTop, frame.width, kVideoTop + frame.height},
                               CVideoDisplay::kUpright);
    CScriptedServer server;
    app.m_commandSender.StartSession(
        CAddressItem(QStringLiteral("replay"), QStringLiteral("demo"), QStringLiteral("demo"),
                     QStringLiteral("127.0.0.1"), QString::number(server.GetDataPort())));
    if (!server.WaitForMessages(CScriptedServer::kData, 1) ||
        !server.WaitForMessages(CScriptedServer::kControl, 1)) {
        state.SkipWithError("the client never logged in");
        return;
    }
    server.Send(CScriptedServer::kData, wire::kDataLoginReply,
                CScriptedServer::DataLoginReply(1, 0, 0, 0, "replay"));
    server.Send(CScriptedServer::kControl, wire::kControlLoginReply,
                CScriptedServer::ControlLoginReply());
    if (!PumpUntil([&] { return app.m_session.IsConnected(); })) {
        state.SkipWithError("the session never connected");
        app.m_commandSender.StopSession();
        return;
    }
    server.Flood(CScriptedServer::kData, wire::kVideoFrame, FrameOf(frame.jpeg), kFloodMs);
    if (!PumpUntil([&] { return app.m_videoDisplay.GetPictureWidth() == frame.width; })) {
        state.SkipWithError("no pictures from the replay");
        app.m_commandSender.StopSession();
        return;
    }
    const std::uint64_t first = app.m_videoDisplay.GetPictureSerial();
    const double dataBefore = ThreadRunNs(CDataConnection::kThreadName);
    const double windowBefore = ThreadRunNs({});
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer slice;
    slice.setTimerType(Qt::PreciseTimer);
    slice.setInterval(kSliceMs);
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        slice.start();
        loop.exec();
    }
    const std::uint64_t pictures = app.m_videoDisplay.GetPictureSerial() - first;
    const auto wallNs = static_cast<double>(elapsed.nsecsElapsed());
    const double dataNs = ThreadRunNs(CDataConnection::kThreadName) - dataBefore;
    const double windowNs = ThreadRunNs({}) - windowBefore;
    if (pictures == 0) {
        state.SkipWithError("the stream stopped");
    }
    state.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
    if (dataBefore >= 0 && windowBefore >= 0 && pictures > 0) {
        const auto perPicture = static_cast<double>(pictures) * kNsPerUs;
        state.counters["data_thread_busy"] = dataNs / wallNs;
        state.counters["data_thread_us_per_picture"] = dataNs / perPicture;
        state.counters["window_thread_us_per_picture"] = windowNs / perPicture;
    }
    app.m_commandSender.StopSession();
    app.m_videoDisplay.SetHost(nullptr, RECT{}, CVideoDisplay::kUpright);
}
BENCHMARK(BM_ClientFromReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareDecode(benchmark::State& state) {
    const bench::Frame& frame = bench::StreamFrame("640x480");
    bench::BareDecode(state, frame.jpeg, frame.width, frame.height);
    state.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks<QApplication>(argc, argv);
}
