// A server that floods the running main window with messages, each kind that changes a model
// the window shows: the notices waiting for the windows stay few whatever the rate, the memory
// stays put, and a key pressed after the flood is answered behind only those few.
#include "MainDialogFixture.h"
#include "platform/Feedback.h"
#include "platform/Messages.h"
#include "platform/Notification.h"
#include "support/Sanitizers.h"
#include "wire/WireMessages.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Connection = CScriptedServer::Connection;

// The committed run is short; KESTRO_FLOOD_MS makes it as long as a measurement needs.
int FloodMs() {
    const char* value = std::getenv("KESTRO_FLOOD_MS");
    return value != nullptr ? static_cast<int>(std::strtol(value, nullptr, 10)) : 1500;
}

// Messages of all kinds that may wait at once: one per window, message and parameter that can
// merge (33 cameras for three windows, 33 inputs and outputs for two), and the few that never
// merge. Without merging a flood leaves hundreds of thousands.
constexpr std::size_t kMostWaiting = 400;
constexpr std::int64_t kMostGrowthBytes = 10 * 1024 * 1024;

std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0;
    std::int64_t resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Sanitizers keep freed memory aside, so the resident size says nothing there; and they make
// every message many times dearer, so how soon the client is idle again is the plain build's
// to bound (a states flood took over 30 s to drain under the address sanitizer).
constexpr bool kMeasuresMemory = !kAddressSanitizer && !kThreadSanitizer;
constexpr bool kMeasuresIdle = !kAddressSanitizer && !kThreadSanitizer;

template <class Message>
WireMessage Make(const Message& message) {
    const auto payload = message.Build();
    return {Message::kCode, Bytes(payload.begin(), payload.end())};
}

CString Name(int n) {
    return QStringLiteral("Name %1").arg(n % 2 == 0 ? 100 + n : 900 - n);
}

struct FloodCase {
    const char* name;
    Connection connection;
    Page page;  // open while the server floods, so that its lists are told too
    std::vector<WireMessage> cycle;
};

void PrintTo(const FloodCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<FloodCase> Cases() {
    std::vector<FloodCase> cases;
    {
        FloodCase c{"CameraInfoOfTheCurrentCamera", Connection::kData, Page::kCameras, {}};
        for (int n = 0; n < 2; ++n) {
            c.cycle.push_back(Make(wire::CameraInfo{.camera = 0, .ptz = 0, .name = Name(n)}));
        }
        cases.push_back(c);
    }
    {
        FloodCase c{"CameraInfoOfEveryCamera", Connection::kData, Page::kCameras, {}};
        for (int n = 0; n < 64; ++n) {
            c.cycle.push_back(Make(wire::CameraInfo{.camera = static_cast<std::uint8_t>(n % 32),
                                                    .ptz = static_cast<std::uint32_t>(n / 32),
                                                    .name = Name(n)}));
        }
        cases.push_back(c);
    }
    {
        FloodCase c{"InputAndOutputStates", Connection::kData, Page::kInputs, {}};
        for (const std::uint32_t states : {0xFFFFFFFFU, 0x0U, 0x55555555U, 0xAAAAAAAAU}) {
            c.cycle.push_back(
                Make(wire::TableStates{.inputStates = states, .outputStates = ~states}));
        }
        cases.push_back(c);
    }
    {
        FloodCase c{"InputNames", Connection::kData, Page::kInputs, {}};
        for (int n = 0; n < 64; ++n) {
            c.cycle.push_back(Make(
                wire::AlarmInputText{.index = static_cast<std::uint8_t>(n % 32), .text = Name(n)}));
        }
        cases.push_back(c);
    }
    {
        FloodCase c{"OutputNames", Connection::kData, Page::kOutputs, {}};
        for (int n = 0; n < 64; ++n) {
            c.cycle.push_back(Make(
                wire::OutputText{.index = static_cast<std::uint8_t>(n % 32), .text = Name(n)}));
        }
        cases.push_back(c);
    }
    {
        FloodCase c{"EndsOfTheCurrentRequest", Connection::kData, Page::kStatus, {}};
        const auto header =
            wire::VideoFrameHeader{.request = 0, .camera = 0, .flags = wire::kFrameLast}.Build();
        c.cycle.push_back({wire::kVideoFrame, Bytes(header.begin(), header.end())});
        cases.push_back(c);
    }
    {
        FloodCase c{"OutputAndInputEvents", Connection::kControl, Page::kOutputs, {}};
        for (int n = 0; n < 64; ++n) {
            const auto index = static_cast<std::uint32_t>(n % 32);
            c.cycle.push_back(Make(wire::Event{
                .kind = n < 32 ? wire::kEventOutputOn : wire::kEventOutputOff, .value = index}));
            c.cycle.push_back(Make(
                wire::Event{.kind = n < 32 ? wire::kEventInputRaised : wire::kEventInputCleared,
                            .value = index}));
        }
        cases.push_back(c);
    }
    {
        FloodCase c{"CameraActivity", Connection::kControl, Page::kCameras, {}};
        std::uint32_t mask = 1;
        for (int n = 0; n < 97; ++n) {
            mask = mask * 1664525U + 1013904223U;  // every camera's bit changes now and then
            c.cycle.push_back(Make(wire::Event{.kind = wire::kEventActiveCameras, .value = mask}));
        }
        cases.push_back(c);
    }
    {
        FloodCase c{"AlarmTimes", Connection::kControl, Page::kInputs, {}};
        for (int n = 0; n < 32; ++n) {
            wire::AlarmList list{.input = static_cast<std::uint8_t>(n), .times = {}};
            list.times.fill(FILETIME{n + 1});
            c.cycle.push_back(Make(list));
        }
        cases.push_back(c);
    }
    return cases;
}

// When a key reaches the window it was posted to.
class CKeyWatch : public QObject {
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            m_pressedNs = m_clock.nsecsElapsed();
        }
        return false;
    }
    // Posts a press and a release of the key behind everything already waiting, as the window
    // system's events come; the milliseconds until the window had the press, or -1.
    double PressAndWait(QWidget* window, Qt::Key key, const std::function<bool()>& answered) {
        m_pressedNs = -1;
        m_clock.start();
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
        if (!PumpUntil([&] { return m_pressedNs >= 0 && answered(); }, 30'000)) {
            return -1;
        }
        return static_cast<double>(m_pressedNs) / 1e6;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_pressedNs = -1;
};

// Counts the desktop notifications of risen alarms instead of showing them: the tray's cost
// is not the notices'.
class CCountedNotifications : public INotificationSink {
public:
    void ShowNotification(const CString& /*title*/, const CString& /*text*/, HWND /*target*/,
                          UINT /*clickMessage*/) override {
        ++m_count;
    }
    int m_count = 0;
};

// Counts beeps instead of keeping each: an event flood beeps millions of times.
class CCountedBeeps : public IFeedbackSink {
public:
    void Beep(UINT /*type*/) override { m_count.fetch_add(1, std::memory_order_relaxed); }
    int ShowMessageBox(const CString& /*text*/, UINT /*type*/) override { return IDOK; }
    std::atomic<int> m_count{0};
};

class MainDialogFloodTest : public MainDialogTest, public testing::WithParamInterface<FloodCase> {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        m_previousSink = SetNotificationSink(&m_notifications);
        m_previousFeedback = SetFeedbackSink(&m_beeps);
    }
    void TearDown() override {
        SetFeedbackSink(m_previousFeedback);
        SetNotificationSink(m_previousSink);
        MainDialogTest::TearDown();
    }

    // Every camera, input and output present, so that each message changes what a window shows.
    void ConnectWithEverything() {
        m_server = std::make_unique<CScriptedServer>();
        theApp.m_commandSender.StartSession(CAddressItem(
            QStringLiteral("scripted"), QStringLiteral("user"), QStringLiteral("secret"),
            QStringLiteral("127.0.0.1"), QString::number(m_server->GetDataPort())));
        ASSERT_TRUE(m_server->WaitConnected(Connection::kData));
        ASSERT_TRUE(m_server->WaitConnected(Connection::kControl));
        m_server->Send(Connection::kData, wire::kDataLoginReply,
                       CScriptedServer::DataLoginReply(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                       0xFFFFFFFF, "Flooding"));
        m_server->Send(Connection::kControl, wire::kControlLoginReply,
                       CScriptedServer::ControlLoginReply());
        ASSERT_TRUE(PumpUntil([] { return theApp.m_session.IsConnected(); }));
        PumpPosted();
    }

    // Runs the event loop with nothing to do for a while: the CPU the program spent meanwhile.
    static double IdleCpuSeconds(int ms) {
        const double before = CpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return CpuSeconds() - before;
    }

    CCountedNotifications m_notifications;
    INotificationSink* m_previousSink = nullptr;
    CCountedBeeps m_beeps;
    IFeedbackSink* m_previousFeedback = nullptr;
};

TEST_P(MainDialogFloodTest, LeavesFewNoticesWaitingAndTheWindowAnswersAKeyBehindThem) {
    const FloodCase& c = GetParam();
    Run([&](CTestMainDialog& dialog) {
        ConnectWithEverything();
        CPageTabBar* tabs = dialog.GetTabBar();
        const RECT tab = tabs->GetTabRect(static_cast<int>(c.page));
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          QPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
        PumpPosted();
        ASSERT_EQ(tabs->GetMode(), c.page);
        CKeyWatch keys;
        dialog.installEventFilter(&keys);
        // Space closes the open page and opens it again: the window's answer shows.
        const auto pageIs = [tabs](Page page) {
            return [tabs, page] { return tabs->GetMode() == page; };
        };
        const double quietMs = keys.PressAndWait(&dialog, Qt::Key_Space, pageIs(Page::kCollapsed));
        ASSERT_GE(quietMs, 0);
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          QPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
        PumpPosted();
        ASSERT_EQ(tabs->GetMode(), c.page);
        IdleCpuSeconds(200);
        const std::size_t waitingBefore = CountWaitingMessages();
        const std::int64_t residentBefore = ResidentBytes();

        const int floodMs = FloodMs();
        m_server->Flood(c.connection, c.cycle, floodMs);
        std::size_t mostWaiting = 0;
        std::int64_t mostResident = residentBefore;
        QElapsedTimer sampled;
        sampled.start();
        ASSERT_TRUE(PumpUntil(
            [&] {
                mostWaiting = std::max(mostWaiting, CountWaitingMessages());
                if (sampled.elapsed() >= 20) {
                    mostResident = std::max(mostResident, ResidentBytes());
                    sampled.restart();
                }
                return !m_server->IsFlooding(c.connection);
            },
            floodMs + 30'000));
        const double cpuAtEnd = CpuSeconds();
        // The client may still be reading what its socket holds; the key comes behind it.
        const std::size_t waitingAtEnd = CountWaitingMessages();
        const double answerMs = keys.PressAndWait(&dialog, Qt::Key_Space, pageIs(Page::kCollapsed));
        const double cpuAfterKey = CpuSeconds() - cpuAtEnd;
        mostResident = std::max(mostResident, ResidentBytes());
        // What the sockets still held is read after the flood: the time until a tenth of a
        // second passes with under a hundredth of CPU.
        QElapsedTimer settling;
        settling.start();
        double idleCpu = 1;
        while (idleCpu >= 0.01 && settling.elapsed() < 30'000) {
            idleCpu = IdleCpuSeconds(100);
            mostResident = std::max(mostResident, ResidentBytes());
        }
        const double idleAfterMs = static_cast<double>(settling.elapsed()) + answerMs;
        dialog.removeEventFilter(&keys);

        std::printf(
            "%s: %d ms flood (%d stalls), at most %zu waiting (%zu before, %zu at its end), "
            "resident +%.1f MB, key answered in %.1f ms (%.1f ms before the flood), "
            "CPU %.3f s until then, idle %.0f ms after the flood, %d alarms told, %d beeps\n",
            c.name, floodMs, m_server->GetFloodStalls(c.connection), mostWaiting, waitingBefore,
            waitingAtEnd, static_cast<double>(mostResident - residentBefore) / (1024.0 * 1024.0),
            answerMs, quietMs, cpuAfterKey, idleAfterMs, m_notifications.m_count,
            m_beeps.m_count.load());
        RecordProperty("most_waiting", static_cast<int>(mostWaiting));
        RecordProperty("resident_growth_kb",
                       static_cast<int>((mostResident - residentBefore) / 1024));
        RecordProperty("key_answer_us", static_cast<int>(answerMs * 1000));
        RecordProperty("idle_after_ms", static_cast<int>(idleAfterMs));

        EXPECT_LE(mostWaiting, kMostWaiting);
        EXPECT_LE(waitingAtEnd, kMostWaiting);
        EXPECT_GE(answerMs, 0) << "the key never reached the window";
        // Everything posted before the key was taken before it, and once idle nothing waits
        // but what the idle window itself posts: the windows have read the latest state.
        if (kMeasuresIdle) {
            EXPECT_LE(CountWaitingMessages(), waitingBefore + 2);
        }
        if (kMeasuresMemory) {
            EXPECT_LE(mostResident - residentBefore, kMostGrowthBytes);
        }
        if (kMeasuresIdle) {
            EXPECT_LT(idleCpu, 0.01) << "still busy " << idleAfterMs << " ms after the flood";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Messages, MainDialogFloodTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<FloodCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
