/*
 * Drives the status panel as a user and a server would, then checks what it shows, stores and
 * sends. The fixture gives the tests a clock they move by hand, a recorder that answers message
 * boxes from a queue, and a scripted server that the real command sender connects to. A test taps
 * a child or calls OnTimer itself, pumps the posted events so that the panel hears of the
 * session's change, and then reads labels, settings or received messages. StartConnecting must
 * come before AnswerLogins, because the replies need logins to answer. The session, settings,
 * clock and language are shared by the tests, so whatever a test changes has to be put back.
 */
#include "ui/pages/StatusPanel.h"

#include "app/ClientApp.h"
#include "platform/Gdi.h"
#include "platform/Time.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "support/ScriptedServer.h"
#include "support/TempConfig.h"
#include "ui/addressbook/ConnectDlg.h"
#include "ui/controls/SkinColours.h"
#include "ui/main/PageTabBar.h"
#include "widgets/DialogControl.h"
#include "widgets/Edit.h"
#include "wire/WireProtocol.h"

#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

using Child = CStatusPanel::Child;
using Connection = CScriptedServer::Connection;

// All four texts are padded to fourteen characters, so the trailing blanks are part of what the
// tests compare.
constexpr std::array kConnectingTexts{u"Connecting    ", u"Connecting .  ", u"Connecting .. ",
                                      u"Connecting ..."};
// The text of each max fps level, and the frames per four seconds it asks the server for.
constexpr std::array kMaxFpsTexts{u"1/4", u"1/2", u" 1 ", u" 2 ", u" 4 ", u"Max"};
// Indexed by the same level as the texts above: "1/4" is one frame in four seconds, so 1, and " 2
// " is eight, so 8. Max has no such count and pairs with 0.
constexpr std::array<std::uint8_t, 6> kRateCodes{1, 2, 4, 8, 16, 0};
// Data messages of a fresh session: the login, then the after-login batch.
constexpr std::size_t kLoginBatch = 12;

// The time in milliseconds that the code under test sees; it moves only when a test changes it.
std::uint32_t g_ticks = 0;
// A plain function, because SetTickSource is given its address.
std::uint32_t Ticks() {
    return g_ticks;
}

// Stands in for the connect dialog: answers with the server it was given, or cancels.
class CTestStatusPanel : public CStatusPanel {
public:
    using CStatusPanel::CStatusPanel;
    using CStatusPanel::OnTimer;

    // Cancelling is the default, so a dialog that a test did not expect starts no session but
    // still shows in dialogRuns.
    bool answerOk = false;
    CAddressItem answer;
    int dialogRuns = 0;
    int stateAtDialog = -1;  // the session's state when the dialog last opened

protected:
    // Replaces the dialog at the point where the panel asks for a server, so that the panel's own
    // handling before and after it still runs. The item is written only when the answer is OK.
    bool RunConnectDialog(CAddressItem* item) override {
        ++dialogRuns;
        // Taken while the dialog would be open, which lets a test prove that the old session had
        // ended before a new server was asked for.
        stateAtDialog = theApp.m_session.GetState();
        if (answerOk) {
            *item = answer;
        }
        return answerOk;
    }
};

// Turns the UTF-16 literals of the tables into a QString for comparison.
QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Intervals of the timers the object has running.
std::vector<int> TimerIntervals(QObject* object) {
    std::vector<int> intervals;
    // Asks the event dispatcher of the calling thread, so it sees the timers really registered
    // with Qt and not just what the panel reports about itself.
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(object)) {
        intervals.push_back(timer.interval);
    }
    return intervals;
}

// An ASSERT that fails inside one of the void helpers below leaves only that helper, and the
// calling test goes on. The first failure reported is therefore the one to read.
class StatusPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is in place before the session and the panel are touched, so that they read
        // test time from the start.
        SetTickSource(&Ticks);
        g_ticks = 100'000;
        // The session belongs to the global application object, so one left by an earlier test is
        // ended before the panel is made.
        theApp.m_commandSender.StopSession();
        // The stepper tests overwrite the stored levels. They are put back before NewPanel,
        // because a fresh panel shows them in its value labels.
        theApp.m_settings.StoreQuality(CSettings::kDefaultQuality);
        theApp.m_settings.StoreMaxFps(CSettings::kDefaultMaxFps);
        m_panel = NewPanel();
        // Drops whatever was recorded during the set-up, so a test's beeps and boxes start from
        // nothing.
        m_feedback->Clear();
    }
    void TearDown() override {
        // The panel goes first, so it is no longer there when the session stops and its last
        // events are delivered.
        m_panel.reset();
        theApp.m_commandSender.StopSession();
        // Delivers what the stop has posted now, while this fixture still exists, and not in the
        // middle of the next test.
        PumpPosted();
        SetTickSource(nullptr);
    }

    static std::unique_ptr<CTestStatusPanel> NewPanel() {
        // Without a parent the panel is a top-level window, owned by the returned pointer alone.
        auto panel = std::make_unique<CTestStatusPanel>(nullptr);
        panel->MoveWindow(RECT{0, 0, 240, 140});
        // Qt calls a child visible only while its ancestors are shown, and the placement test
        // checks that.
        panel->show();
        return panel;
    }

    CSkinButton* ChildOf(Child child) const { return m_panel->GetChild(child); }
    QString TextOf(Child child) const { return ChildOf(child)->GetText(); }

    // A tap well after the last, so that the button's half-second guard never swallows it.
    void Tap(Child child) {
        g_ticks += 1000;
        // The point is relative to the child and lies inside even the smallest of them, which is
        // 20 by 19 pixels.
        QTest::mouseClick(ChildOf(child), Qt::LeftButton, {}, QPoint(5, 5));
        PumpPosted();
    }
    // The next tick on which the rate label is rewritten.
    void TickEven() {
        // Ticks count from 0 and the label is rewritten on even ones. With a count of 3, the first
        // call runs tick 3 and the second runs tick 4; with a count of 4, one call is enough.
        if (m_panel->GetTicks() % 2 != 0) {
            m_panel->OnTimer(CStatusPanel::kTimer);
        }
        m_panel->OnTimer(CStatusPanel::kTimer);
    }
    // Renders the panel with its children into an image, so x and y are panel coordinates
    // whichever child lies there.
    QRgb PanelPixel(int x, int y) const { return m_panel->grab().toImage().pixel(x, y); }

    // The login and address must agree with ConnectionText below, which spells out what the server
    // label makes of them.
    CAddressItem Server() const {
        return {QStringLiteral("test"), QStringLiteral("admin"), QStringLiteral("secret"),
                QStringLiteral("127.0.0.1"), QString::number(m_server.GetDataPort())};
    }
    QString ConnectionText() const {
        return QStringLiteral("admin@127.0.0.1:") + QString::number(m_server.GetDataPort());
    }

    // A session whose logins the server has received but not answered.
    void StartConnecting() {
        // Goes straight to the command sender, without the connect button, so no dialog or
        // question is involved.
        theApp.m_commandSender.StartSession(Server());
        ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 1));
        ASSERT_TRUE(m_server.WaitForMessages(Connection::kControl, 1));
        // The messages reaching the server do not mean that the panel has heard of the session
        // yet; its label changes only once the events are pumped.
        ASSERT_TRUE(PumpUntil([&] { return TextOf(Child::kServerLabel) == ConnectionText(); }));
    }
    // The server accepts both logins; returns once the after-login batch has arrived.
    void AnswerLogins() {
        // The last argument is the name that the server label later shows on its first line.
        m_server.Send(Connection::kData, wire::kDataLoginReply,
                      CScriptedServer::DataLoginReply(0x5, 0x7, 0x3, 0x1, "Recorder"));
        m_server.Send(Connection::kControl, wire::kControlLoginReply,
                      CScriptedServer::ControlLoginReply());
        // Compared through Translate and not with the English word, because the language test also
        // connects in Polish and German.
        ASSERT_TRUE(
            PumpUntil([&] { return TextOf(Child::kStateLabel) == Translate("Connected"); }));
        // Tests that count commands start from here. Without this wait, late messages of the batch
        // would be mistaken for the commands of a stepper.
        ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, kLoginBatch));
    }
    void Connect() {
        StartConnecting();
        AnswerLogins();
    }

    // Declared first, so it is built before the other members and destroyed after them.
    CTempConfig m_config;
    CScopedFeedback m_feedback;
    CScriptedServer m_server;
    std::unique_ptr<CTestStatusPanel> m_panel;
};

// One row of the table that the placement test walks through.
struct ChildPlace {
    Child child{};
    QRect rect;
    const char16_t* text{};  // before any session
    QRgb corner{};           // top-left pixel: a button's frame or a label's fill
};

// The rectangles are left, top, width and height in panel coordinates. The connect button, for
// example, covers columns 1 to 23, so column 24 is a gap.
TEST_F(StatusPanelTest, PlacesEveryChildWithItsInitialText) {
    const QRgb frame = ToQColor(skin::kLight).rgb();
    const QRgb fill = ToQColor(skin::kFill).rgb();
    const ChildPlace places[] = {
        {Child::kConnectButton, {1, 1, 23, 23}, u"", frame},
        {Child::kStateLabel, {25, 1, 151, 18}, u"\u00AB click here to connect    ", fill},
        {Child::kRateLabel, {172, 1, 64, 18}, u"", fill},
        {Child::kServerLabel, {1, 20, 235, 54}, u"", fill},
        {Child::kQualityCaption, {1, 75, 139, 19}, u"Quality : ", fill},
        {Child::kQualityDown, {141, 75, 20, 19}, u"", fill},
        {Child::kQualityValue, {162, 75, 50, 19}, u"2", fill},  // the stored level
        {Child::kQualityUp, {213, 75, 23, 19}, u"", fill},
        {Child::kMaxFpsCaption, {1, 95, 139, 19}, u"Max fps :", fill},
        {Child::kMaxFpsDown, {141, 95, 20, 19}, u"", fill},
        {Child::kMaxFpsValue, {162, 95, 50, 19}, u"Max", fill},  // the stored level
        {Child::kMaxFpsUp, {213, 95, 23, 19}, u"", fill},
    };
    // Fails when a child is added to the panel without a row here, since the loop checks only what
    // the table names.
    ASSERT_EQ(std::size(places), std::size_t{CStatusPanel::kChildCount});
    for (const ChildPlace& place : places) {
        SCOPED_TRACE(static_cast<int>(place.child));
        const CSkinButton* child = ChildOf(place.child);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->parentWidget(), m_panel.get());
        EXPECT_EQ(child->geometry(), place.rect);
        EXPECT_TRUE(child->isVisible());
        EXPECT_EQ(child->GetText(), Text(place.text));
        EXPECT_EQ(PanelPixel(place.rect.left(), place.rect.top()), place.corner);
    }
    // Between the children the panel's own background shows.
    const QRgb background = ToQColor(skin::kBackground).rgb();
    // The points lie left of and above the first child, between the button and the state label,
    // between the quality caption and its stepper at column 140, and below the last row, which
    // ends at 113.
    EXPECT_EQ(PanelPixel(0, 0), background);
    EXPECT_EQ(PanelPixel(24, 10), background);
    EXPECT_EQ(PanelPixel(140, 80), background);
    EXPECT_EQ(PanelPixel(100, 130), background);
}

// Walks one panel through idle, connecting, connected and idle again, so that anything left over
// from the previous state shows up as a wrong label, latch or timer.
TEST_F(StatusPanelTest, ShowsEachStateOfTheSession) {
    const QRgb fill = ToQColor(skin::kFill).rgb();
    const QRgb white = qRgb(255, 255, 255);
    const auto expectView = [&](const QString& state, const QString& server, bool latched,
                                bool timer) {
        EXPECT_EQ(TextOf(Child::kStateLabel), state);
        EXPECT_EQ(TextOf(Child::kServerLabel), server);
        EXPECT_EQ(ChildOf(Child::kConnectButton)->IsLatched(), latched);
        // This point is inside the connect button, past its frame, where a latched button is white
        // and a released one has the fill colour.
        EXPECT_EQ(PanelPixel(3, 3), latched ? white : fill);
        EXPECT_EQ(m_panel->IsTimerRunning(), timer);
        // Comparing the whole list also catches a second timer started by mistake, or one that
        // keeps running once the session is idle.
        EXPECT_EQ(TimerIntervals(m_panel.get()),
                  timer ? std::vector<int>{1000} : std::vector<int>{});
    };
    {
        SCOPED_TRACE("idle");
        // The idle text starts with a left-pointing double angle quotation mark.
        EXPECT_EQ(TextOf(Child::kStateLabel).front(), QChar(0x00AB));
        expectView(Text(u"\u00AB click here to connect    "), QString(), false, false);
    }
    {
        SCOPED_TRACE("connecting");
        StartConnecting();
        expectView(Text(u"Connecting    "), ConnectionText(), false, true);
    }
    {
        SCOPED_TRACE("connected");
        m_panel->OnTimer(CStatusPanel::kTimer);  // puts a rate up
        AnswerLogins();
        // The name from the login reply is put on a line of its own above the connection text.
        expectView(Text(u"Connected"), QStringLiteral("Recorder\r\n") + ConnectionText(), true,
                   true);
        // The levels the session asked for at login, from the settings.
        EXPECT_EQ(TextOf(Child::kQualityValue), u"2");
        EXPECT_EQ(TextOf(Child::kMaxFpsValue), u"Max");
        EXPECT_TRUE(TextOf(Child::kRateLabel).isEmpty());  // every refresh empties it
    }
    {
        SCOPED_TRACE("idle again");
        theApp.m_commandSender.StopSession();
        // The panel learns of the stop through the event queue, so the labels are read only after
        // the button has been released.
        ASSERT_TRUE(PumpUntil([&] { return !ChildOf(Child::kConnectButton)->IsLatched(); }));
        expectView(Text(u"\u00AB click here to connect    "), QString(), false, false);
        // The levels the next session will ask for, not a session's that is gone.
        EXPECT_EQ(TextOf(Child::kQualityValue), u"2");
        EXPECT_EQ(TextOf(Child::kMaxFpsValue), u"Max");
    }
}

TEST_F(StatusPanelTest, ConnectingCyclesThroughItsFourTextsOnePerTick) {
    StartConnecting();
    // The texts below are tied to the tick number, so the count must still be 0 after the pumping
    // in StartConnecting.
    ASSERT_EQ(m_panel->GetTicks(), 0u);
    EXPECT_EQ(TimerIntervals(m_panel.get()), std::vector<int>{CStatusPanel::kTimerMs});
    // Eight ticks make two rounds: tick 3 shows the fourth text and tick 4 the first again, which
    // proves that the cycle wraps.
    for (std::size_t tick = 0; tick < 2 * kConnectingTexts.size(); ++tick) {
        m_panel->OnTimer(CStatusPanel::kTimer);
        EXPECT_EQ(TextOf(Child::kStateLabel), Text(kConnectingTexts[tick % 4])) << tick;
    }
    m_panel->OnTimer(CStatusPanel::kTimer + 1);  // another timer: nothing
    // The foreign timer id has changed neither the count nor the text, which is still that of tick
    // 7 (7 % 4 = 3).
    EXPECT_EQ(m_panel->GetTicks(), 8u);
    EXPECT_EQ(TextOf(Child::kStateLabel), Text(kConnectingTexts[3]));
}

// The same ticks that animate the label while connecting must not overwrite "Connected".
TEST_F(StatusPanelTest, ConnectedTicksLeaveTheStateLabelAlone) {
    Connect();
    for (int tick = 0; tick < 4; ++tick) {
        m_panel->OnTimer(CStatusPanel::kTimer);
        EXPECT_EQ(TextOf(Child::kStateLabel), u"Connected");
    }
}

struct RateCase {
    const char* name;
    // The expected value of GetRateMode: 0 for the frame rate, 1 for the byte rate.
    int mode;
    std::uint32_t frames;
    std::uint32_t bytesIn;
    std::uint32_t bytesOut;
    std::uint32_t now;  // milliseconds since the window opened at the session's start
    const char16_t* shown;
};

// Expected values divide by the time in seconds and round: 7 frames in 2 s are 3.5, shown as 4;
// 12,000 + 360 bytes in 1 s are 12.36 thousand, shown as 12.4; 3,000,000 bytes in 2 s are 1500.0.
// A kilobyte here is 1000 bytes.
TEST_F(StatusPanelTest, ShowsTheFrameRateOrTheByteRate) {
    const RateCase cases[] = {
        {"no frames", 0, 0, 0, 0, 1000, u"0 fps"},
        {"five frames in a second", 0, 5, 0, 0, 1000, u"5 fps"},
        {"3.5 per second shows 4", 0, 7, 0, 0, 2000, u"4 fps"},
        {"no bytes", 1, 0, 0, 0, 1000, u"0.0 Kbps"},
        {"both directions count", 1, 0, 12'000, 360, 1000, u"12.4 Kbps"},
        {"999 bytes round up to 1.0", 1, 0, 999, 0, 1000, u"1.0 Kbps"},
        {"one decimal only", 1, 0, 3'000'000, 0, 2000, u"1500.0 Kbps"},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_panel.reset();       // before the next registers: its end clears the registration
        m_panel = NewPanel();  // a fresh page counts frames per second again
        g_ticks = 0;
        // A fresh page starts with frames, so a single tap reaches the byte rate.
        if (c.mode == CStatusPanel::kKilobytesPerSecond) {
            Tap(Child::kRateLabel);
        }
        ASSERT_EQ(m_panel->GetRateMode(), c.mode);
        CSessionState& session = theApp.m_session;
        // Works on the session state directly, with no command sender or server, so no real
        // traffic is added to the counts of the case.
        session.EndSession();
        session.BeginConnecting();  // clears the traffic and opens the windows at tick 0
        for (std::uint32_t i = 0; i < c.frames; ++i) {
            session.CountFrame();
        }
        session.AddBytesIn(c.bytesIn);
        session.AddBytesOut(c.bytesOut);
        // Sets the clock outright instead of moving it on, which also drops the 1000 ms that Tap
        // may have added.
        g_ticks = c.now;
        TickEven();
        EXPECT_EQ(TextOf(Child::kRateLabel), Text(c.shown));
        session.EndSession();
        // Delivers the events of this case before the next one replaces the panel.
        PumpPosted();
    }
}

// A tap changes the mode at once but not the text, which waits for the next even tick. The three
// OnTimer calls run ticks 0, 1 and 2 to show both sides of that.
TEST_F(StatusPanelTest, TappingTheRateLabelSwitchesTheNextEvenTick) {
    theApp.m_session.BeginConnecting();
    PumpPosted();
    m_panel->OnTimer(CStatusPanel::kTimer);  // tick 0
    EXPECT_TRUE(TextOf(Child::kRateLabel).endsWith(u" fps"));
    m_feedback->Clear();

    // Two taps within half a second count once.
    Tap(Child::kRateLabel);
    // Clicks without Tap, because Tap would move the clock on by a second. At an unchanged time
    // the click falls within the button's guard.
    QTest::mouseClick(ChildOf(Child::kRateLabel), Qt::LeftButton, {}, QPoint(5, 5));
    PumpPosted();
    EXPECT_EQ(m_panel->GetRateMode(), CStatusPanel::kKilobytesPerSecond);
    // One beep for two clicks: the swallowed click makes no sound either.
    EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});

    m_panel->OnTimer(CStatusPanel::kTimer);  // tick 1: the label stays
    EXPECT_TRUE(TextOf(Child::kRateLabel).endsWith(u" fps"));
    m_panel->OnTimer(CStatusPanel::kTimer);  // tick 2
    EXPECT_TRUE(TextOf(Child::kRateLabel).endsWith(u" Kbps"));

    Tap(Child::kRateLabel);
    EXPECT_EQ(m_panel->GetRateMode(), CStatusPanel::kFramesPerSecond);
    TickEven();
    EXPECT_TRUE(TextOf(Child::kRateLabel).endsWith(u" fps"));
}

// One tap on a stepper, with the session's level before and after it.
struct StepCase {
    const char* name;
    Child stepper;
    int from;
    int to;  // equal to from when refused
};

// One of the two levels: the session's value, the stored setting, the text of its value label
// and the command that sends it.
struct Level {
    bool quality;  // else max fps
    // Changes the level of the session only, through its own setter, so a case can start anywhere
    // without tapping its way there.
    void Set(int level) const {
        if (quality) {
            theApp.m_session.SetQualityLevel(level);
        } else {
            theApp.m_session.SetMaxFpsLevel(level);
        }
    }
    int Get() const {
        return quality ? theApp.m_session.GetQualityLevel() : theApp.m_session.GetMaxFpsLevel();
    }
    // Takes the settings as a parameter, so the same reader serves the application's object and a
    // newly made one that has to load the value.
    static int Stored(const CSettings& settings, bool quality) {
        return quality ? settings.GetStoredQuality() : settings.GetStoredMaxFps();
    }
    // The level is an index into the texts for max fps, so it must lie between 0 and 5.
    QString ValueText(int level) const {
        return quality ? QString::number(level)
                       : QString::fromUtf16(kMaxFpsTexts[static_cast<std::size_t>(level)]);
    }
    // Builds the message a step should send. Quality goes out as 10 + 15 * level, written twice:
    // level 0 gives 10, level 3 gives 55 and level 5 gives 85. Max fps is one rate code followed
    // by four zero bytes, so level 2 gives code 4.
    WireMessage Command(int level) const {
        if (quality) {
            Bytes payload(8, 0);
            PutU32(payload, 0, static_cast<std::uint32_t>(10 + 15 * level));
            PutU32(payload, 4, static_cast<std::uint32_t>(10 + 15 * level));
            return {wire::kSetQuality, payload};
        }
        return {wire::kSetMaxFps, {kRateCodes[static_cast<std::size_t>(level)], 0, 0, 0, 0}};
    }
};

// Any other child counts as a max fps stepper, so only the four steppers may be passed.
bool IsQuality(Child stepper) {
    return stepper == Child::kQualityDown || stepper == Child::kQualityUp;
}

// Of the ten cases six move and four are refused at an end of the range 0 to 5. A move changes the
// session, the label, the stored setting and the server; a refusal changes none of them.
TEST_F(StatusPanelTest, SteppersMoveTheLevelsAndStopAtTheEnds) {
    Connect();
    const StepCase cases[] = {
        {"quality up at the top", Child::kQualityUp, 5, 5},
        {"quality down at the bottom", Child::kQualityDown, 0, 0},
        {"quality up", Child::kQualityUp, 2, 3},
        {"quality up to the top", Child::kQualityUp, 4, 5},
        {"quality down to the bottom", Child::kQualityDown, 1, 0},
        {"max fps up at the top", Child::kMaxFpsUp, 5, 5},
        {"max fps down at the bottom", Child::kMaxFpsDown, 0, 0},
        {"max fps up to the top", Child::kMaxFpsUp, 4, 5},
        {"max fps down to the bottom", Child::kMaxFpsDown, 1, 0},
        {"max fps down", Child::kMaxFpsDown, 3, 2},  // a command last: see below
    };
    // The commands are looked for behind the messages of the login, which Connect has waited for
    // in full.
    const std::size_t before = m_server.Received(Connection::kData).size();
    std::vector<WireMessage> expected;
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Level level{IsQuality(c.stepper)};
        level.Set(c.from);
        // Read after Set and just before the tap, so a refused step is measured against what the
        // earlier cases have left stored.
        const int storedBefore = Level::Stored(theApp.m_settings, level.quality);
        m_feedback->Clear();
        Tap(c.stepper);
        const bool moved = c.to != c.from;
        // The two outcomes differ in sound: MB_ICONHAND for a step taken, MB_OK for a refusal.
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{moved ? MB_ICONHAND : MB_OK});
        EXPECT_EQ(level.Get(), c.to);
        if (moved) {
            EXPECT_EQ(TextOf(level.quality ? Child::kQualityValue : Child::kMaxFpsValue),
                      level.ValueText(c.to));
            EXPECT_EQ(Level::Stored(theApp.m_settings, level.quality), c.to);
            EXPECT_EQ(Level::Stored(CSettings(), level.quality), c.to);  // in the registry
            expected.push_back(level.Command(c.to));
        } else {
            EXPECT_EQ(Level::Stored(theApp.m_settings, level.quality), storedBefore);
        }
    }
    // Messages arrive in the order they were queued, so once the last command is in, anything
    // a refusal had sent would be in as well.
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, before + expected.size()));
    const std::vector<WireMessage> received = m_server.Received(Connection::kData);
    // The exact count matters: one message too many would be a command sent by a refused step.
    ASSERT_EQ(received.size(), before + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(received[before + i].code, expected[i].code) << "command " << i;
        EXPECT_EQ(received[before + i].payload, expected[i].payload) << "command " << i;
    }
}

TEST_F(StatusPanelTest, SteppersRefuseWhileNotConnected) {
    // Idle comes first because the connecting round leaves its session open, and AnswerLogins
    // after the loop needs it.
    for (const bool connecting : {false, true}) {
        SCOPED_TRACE(connecting ? "connecting" : "idle");
        if (connecting) {
            StartConnecting();
        }
        // Level 2 has room on both sides, so a refusal below can come only from the missing
        // connection and not from an end of the range.
        theApp.m_session.SetQualityLevel(2);
        theApp.m_session.SetMaxFpsLevel(2);
        m_feedback->Clear();
        for (const Child stepper :
             {Child::kQualityDown, Child::kQualityUp, Child::kMaxFpsDown, Child::kMaxFpsUp}) {
            Tap(stepper);
        }
        // The parentheses make a list of four MB_OK, one for each stepper.
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>(4, MB_OK));
        EXPECT_EQ(theApp.m_session.GetQualityLevel(), 2);
        EXPECT_EQ(theApp.m_session.GetMaxFpsLevel(), 2);
        // Shows that a refused step does not reach the settings either, which would change what
        // the next login asks for.
        EXPECT_EQ(theApp.m_settings.GetStoredQuality(), CSettings::kDefaultQuality);
        EXPECT_EQ(theApp.m_settings.GetStoredMaxFps(), CSettings::kDefaultMaxFps);
    }
    // A refused command would go out before the after-login batch, on the same connection.
    AnswerLogins();
    const std::vector<WireMessage> received = m_server.Received(Connection::kData);
    EXPECT_EQ(received.size(), kLoginBatch);
    const auto count = [&](std::uint32_t code) {
        return std::count_if(received.begin(), received.end(),
                             [&](const WireMessage& m) { return m.code == code; });
    };
    // The batch itself holds one command for each level, so 1 is the count without any refused
    // command and 2 would mean that one had slipped out.
    EXPECT_EQ(count(wire::kSetQuality), 1);
    EXPECT_EQ(count(wire::kSetMaxFps), 1);
}

// First cancels and then accepts, on the same panel: a cancelled dialog must leave the session
// idle, and the next tap must offer the dialog again.
TEST_F(StatusPanelTest, TheConnectButtonStartsASessionWithTheChosenServer) {
    m_panel->answerOk = false;
    Tap(Child::kConnectButton);
    EXPECT_EQ(m_panel->dialogRuns, 1);
    EXPECT_FALSE(theApp.m_commandSender.HasSession());
    EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kIdle);

    m_panel->answerOk = true;
    m_panel->answer = Server();
    Tap(Child::kConnectButton);
    EXPECT_EQ(m_panel->dialogRuns, 2);
    EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kConnecting);
    EXPECT_EQ(theApp.m_session.GetServer(), Server());
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 1));
    // The first message on the new connection has to be the login.
    EXPECT_EQ(m_server.Received(Connection::kData)[0].code, wire::kDataLogin);
    ASSERT_TRUE(PumpUntil([&] { return TextOf(Child::kServerLabel) == ConnectionText(); }));
    EXPECT_EQ(TextOf(Child::kStateLabel), u"Connecting    ");
}

// While a session exists the button asks whether to end it. No leaves everything as it was, Yes
// only ends it, and neither opens the connect dialog.
TEST_F(StatusPanelTest, ThePlugButtonAsksBeforeItEndsAConnectingOrConnectedSession) {
    StartConnecting();  // the server accepts and never answers
    struct Question {
        int language;
        const char* text;
    };
    const Question questions[] = {
        {0, "Disconnect from the server ?"},
        {1, "Roz\u0142\u0105czy\u0107 z serwerem ?"},
        {2, "Verbindung zum Server trennen ?"},
    };
    for (const Question& q : questions) {
        SCOPED_TRACE(q.language);
        ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                     q.language));
        m_feedback->Clear();
        // Queued before the tap, because the question is asked and answered while the tap is being
        // handled.
        m_feedback->QueueAnswer(IDNO);
        Tap(Child::kConnectButton);
        const std::vector<RecordedBox> boxes = m_feedback->Boxes();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(q.text));
        // The mask keeps the bits that choose the buttons, so the icon is left out of the
        // comparison.
        EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_YESNO);
        // No keeps the session and offers no dialog.
        EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kConnecting);
        EXPECT_EQ(m_panel->dialogRuns, 0);
    }
    // The language applies to the whole program, and the comparisons further down expect English
    // texts.
    LoadLanguageFile(QString(), 0);
    // Here the wait is meant to run out: 100 ms without a close show that the answers No have kept
    // the connection.
    EXPECT_FALSE(m_server.WaitClosedByClient(Connection::kData, 100));

    AnswerLogins();
    m_feedback->Clear();
    m_feedback->QueueAnswer(IDNO);
    Tap(Child::kConnectButton);
    EXPECT_EQ(m_feedback->Boxes().size(), 1U);
    EXPECT_TRUE(theApp.m_session.IsConnected());
    EXPECT_EQ(m_panel->dialogRuns, 0);

    // Yes ends the session and offers nothing more: the page stays idle.
    m_feedback->QueueAnswer(IDYES);
    Tap(Child::kConnectButton);
    EXPECT_EQ(m_panel->dialogRuns, 0);
    EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kIdle);
    EXPECT_FALSE(theApp.m_commandSender.HasSession());
    EXPECT_TRUE(m_server.WaitClosedByClient(Connection::kData));
    EXPECT_TRUE(m_server.WaitClosedByClient(Connection::kControl));
    // The session is idle at once, but the button is released only when the panel handles the
    // posted change.
    ASSERT_TRUE(PumpUntil([&] { return !ChildOf(Child::kConnectButton)->IsLatched(); }));
    EXPECT_EQ(TextOf(Child::kStateLabel), Text(u"\u00AB click here to connect    "));

    // While idle the button goes straight to the dialog.
    m_feedback->Clear();
    Tap(Child::kConnectButton);
    EXPECT_TRUE(m_feedback->Boxes().empty());
    EXPECT_EQ(m_panel->dialogRuns, 1);
    EXPECT_EQ(m_panel->stateAtDialog, CSessionState::kIdle);
}

// Whether the program reconnects by itself, set for one test and cleared after it.
class CScopedAlwaysRetry {
public:
    // Switches the stored setting, which the destructor turns off again even when a failed ASSERT
    // leaves the test early.
    explicit CScopedAlwaysRetry(bool on) { theApp.m_settings.StoreAlwaysRetry(on); }
    ~CScopedAlwaysRetry() {
        theApp.m_settings.StoreAlwaysRetry(false);
        // Also drops a reconnection that is still armed, which could otherwise start a session
        // during a later test.
        theApp.m_retry.Reset();
    }
    // A copy would run the destructor a second time and switch the setting off too early.
    CScopedAlwaysRetry(const CScopedAlwaysRetry&) = delete;
    CScopedAlwaysRetry& operator=(const CScopedAlwaysRetry&) = delete;
};

// With automatic reconnecting on, a Yes to the first question brings a second one. Either answer
// to that cancels the pending attempt; only Yes also turns the setting off.
TEST_F(StatusPanelTest, ThePlugButtonsDisconnectOffersToStopReconnectingByItself) {
    const CScopedAlwaysRetry always(true);
    struct Case {
        bool waiting;    // a reconnection waits for its pause (the session is idle) or connects
        int stopAnswer;  // the answer to the offer
        bool stillOn;    // whether reconnecting by itself is on afterwards
    };
    const Case cases[] = {{false, IDYES, false}, {true, IDNO, true}, {true, IDYES, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.waiting << " " << c.stopAnswer);
        // Set afresh in each round, because a case answered with Yes has turned it off.
        theApp.m_settings.StoreAlwaysRetry(true);
        if (c.waiting) {
            // Arms a reconnection without starting a session, so the button must treat the pause
            // as something to disconnect from although the session is idle.
            theApp.m_retry.Arm(Server());
        } else {
            StartConnecting();
        }
        m_feedback->Clear();
        m_panel->dialogRuns = 0;
        // The answers are used in order: the first Yes disconnects, the second is the reply to the
        // offer.
        m_feedback->QueueAnswer(IDYES);
        m_feedback->QueueAnswer(c.stopAnswer);
        Tap(Child::kConnectButton);
        const std::vector<RecordedBox> boxes = m_feedback->Boxes();
        ASSERT_EQ(boxes.size(), 2U);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Disconnect from the server ?"));
        EXPECT_EQ(boxes[1].text, QStringLiteral("Stop reconnecting by itself ?"));
        EXPECT_EQ(boxes[1].type & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(theApp.m_settings.GetAlwaysRetry(), c.stillOn);
        // Nothing waits to connect behind the user's back, and no dialog follows.
        EXPECT_FALSE(theApp.m_retry.IsPending());
        EXPECT_FALSE(theApp.m_commandSender.HasSession());
        EXPECT_EQ(m_panel->dialogRuns, 0);
    }

    // Turned off, a disconnect asks only whether to disconnect.
    theApp.m_settings.StoreAlwaysRetry(false);
    StartConnecting();
    m_feedback->Clear();
    m_feedback->QueueAnswer(IDYES);
    Tap(Child::kConnectButton);
    EXPECT_EQ(m_feedback->Boxes().size(), 1U);
    EXPECT_FALSE(theApp.m_commandSender.HasSession());
}

// The new questions and the title bar's count read in both shipped languages.
TEST(RetryTexts, AreTranslatedInBothShippedLanguages) {
    // The "%d" has to survive in each translation, since the number of seconds is put in its
    // place.
    struct Row {
        const char* key;
        const char* german;
        const char* polish;
    };
    const Row rows[] = {
        {"Retry", "Wiederholen", "Pon\u00F3w"},
        {"Always retry", "Immer wiederholen", "Zawsze ponawiaj"},
        {"Reconnecting in %d s", "Neue Verbindung in %d s", "Ponowne \u0142\u0105czenie za %d s"},
        {"Stop reconnecting by itself ?", "Nicht mehr selbst neu verbinden ?",
         "Przesta\u0107 \u0142\u0105czy\u0107 ponownie samoczynnie ?"},
    };
    const QString file = QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt");
    // Language 1 is Polish and 2 is German, the reverse of the order of the columns in the table.
    for (const int language : {1, 2}) {
        ASSERT_TRUE(LoadLanguageFile(file, language));
        for (const Row& row : rows) {
            const char* expected = language == 1 ? row.polish : row.german;
            EXPECT_EQ(Translate(row.key), QString::fromUtf8(expected)) << row.key;
        }
    }
    // Goes back to language 0, because tests that run later compare English texts.
    LoadLanguageFile(QString(), 0);
}

TEST_F(StatusPanelTest, AServerThatNeverAnswersCanBeLeftForAnotherOne) {
    // The fixture's panel has to go before another page is made, since a panel clears the
    // registration with the session when it ends.
    m_panel.reset();
    CStatusPanel page(nullptr);  // with the real connect dialog
    page.MoveWindow(RECT{0, 0, 240, 140});
    page.show();
    theApp.m_commandSender.StartSession(Server());
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 1));
    PumpPosted();

    CScriptedServer other;
    const QString otherPort = QString::number(other.GetDataPort());
    // Registered before the taps, because the page gets the dialog's result within the click that
    // opens it; nothing after that click could still fill it in.
    WhenRunning<CConnectDlg>(&page, [&](CConnectDlg& d) {
        EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kIdle);
        for (const auto& [id, text] :
             {std::pair{IDC_ADDRESS, QStringLiteral("127.0.0.1")}, std::pair{IDC_PORT, otherPort},
              std::pair{IDC_LOGIN, QStringLiteral("admin")},
              std::pair{IDC_PASSWORD, QStringLiteral("secret")}}) {
            auto* edit = d.GetDlgItemAs<CEdit>(id);
            ASSERT_NE(edit, nullptr);
            // Empties the field first, so that text already in it does not mix with the typed
            // characters.
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(d.GetDlgItemAs<CButton>(IDC_CONNECT), Qt::LeftButton);
    });
    // The first tap disconnects (Yes); the next, on the idle page, offers the dialog.
    m_feedback->QueueAnswer(IDYES);
    // Moves the clock by hand, as Tap works on m_panel, which is gone here. Without this the
    // button's guard could swallow the second click.
    g_ticks += 1000;
    QTest::mouseClick(page.GetChild(Child::kConnectButton), Qt::LeftButton, {}, QPoint(5, 5));
    PumpPosted();
    ASSERT_EQ(m_feedback->Boxes().size(), 1U);
    EXPECT_TRUE(m_server.WaitClosedByClient(Connection::kData));
    EXPECT_TRUE(m_server.WaitClosedByClient(Connection::kControl));
    g_ticks += 1000;
    QTest::mouseClick(page.GetChild(Child::kConnectButton), Qt::LeftButton, {}, QPoint(5, 5));
    PumpPosted();
    EXPECT_EQ(m_feedback->Boxes().size(), 1U) << "an idle page asked again";
    ASSERT_TRUE(other.WaitForMessages(Connection::kData, 1));
    ASSERT_TRUE(other.WaitForMessages(Connection::kControl, 1));
    EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kConnecting);
    // Both servers share one address, so the port is what proves that the session went to the
    // other one.
    EXPECT_EQ(theApp.m_session.GetServer().m_port, otherPort);
}

// The tab bar makes and owns its pages, and the casts tell by type which page is open.
TEST_F(StatusPanelTest, TheTabBarOpensItAsPageZero) {
    m_panel.reset();
    CPageTabBar bar(nullptr);
    EXPECT_NE(dynamic_cast<CStatusPanel*>(bar.GetPage()), nullptr);
    bar.SelectPage(Page::kInputs);
    EXPECT_EQ(dynamic_cast<CStatusPanel*>(bar.GetPage()), nullptr);
    // A page opened again starts over, and is the one the session tells of changes.
    bar.SelectPage(Page::kStatus);
    auto* page = dynamic_cast<CStatusPanel*>(bar.GetPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetRateMode(), CStatusPanel::kFramesPerSecond);
    // The page is a new object after the switch, so its tick count and rate mode are back at their
    // starting values.
    EXPECT_EQ(page->GetTicks(), 0u);
    theApp.m_session.BeginConnecting();
    PumpPosted();
    EXPECT_EQ(page->GetChild(Child::kStateLabel)->GetText(), u"Connecting    ");
    // Ends the session and delivers the change while the tab bar and its page still exist.
    theApp.m_session.EndSession();
    PumpPosted();
}

// Compares no pixels: it checks the size and that the images can be saved, and leaves their look
// to a person.
TEST_F(StatusPanelTest, SavesScreenshotsOfItsThreeStates) {
    const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/status");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto save = [&](const char* name) {
        const QImage image = m_panel->grab().toImage();
        EXPECT_EQ(image.size(), QSize(240, 140));
        EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QLatin1String(name)));
    };
    save("idle.png");
    StartConnecting();
    m_panel->OnTimer(CStatusPanel::kTimer);
    m_panel->OnTimer(CStatusPanel::kTimer);
    m_panel->OnTimer(CStatusPanel::kTimer);  // "Connecting .. ", "0 fps"
    save("connecting.png");
    AnswerLogins();
    // Connecting has emptied the rate label, so an even tick is needed to have a rate in the
    // picture.
    TickEven();
    save("connected.png");
}

// Whether a label's text lies inside it, measured as the label lays it out to paint it: a text
// wider than its label is centred and cut at both sides.
bool TextFits(const CSkinButton* label) {
    // The context serves only for measuring, so one pixel is enough: with DT_CALCRECT the text is
    // not painted, and the rectangle is set to the size it needs.
    CDC dc(1, 1);
    RECT needed{0, 0, label->width(), label->height()};
    dc.DrawText(label->GetText(), &needed, DT_CENTER | DT_CALCRECT);
    // The height counts too, because the server label holds two lines once connected.
    return needed.right <= label->width() && needed.bottom <= label->height();
}

// The children that show text.
constexpr std::array kTextChildren{
    Child::kStateLabel,   Child::kRateLabel,     Child::kServerLabel, Child::kQualityCaption,
    Child::kQualityValue, Child::kMaxFpsCaption, Child::kMaxFpsValue};

// Takes a panel through idle, connecting and connected in three languages, since a translation may
// be wider than the English text the labels were laid out with.
TEST_F(StatusPanelTest, InEveryShippedLanguageEveryTextFitsItsLabel) {
    struct Language {
        int number;
        const char* name;
    };
    const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/status");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Language language : {Language{0, "en"}, Language{1, "pl"}, Language{2, "de"}}) {
        SCOPED_TRACE(language.name);
        ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                     language.number));
        // The session of the previous language is stopped first, so the new panel starts idle.
        theApp.m_commandSender.StopSession();
        m_panel.reset();
        m_panel = NewPanel();  // its texts are translated when it is made
        const auto check = [&](const char* state) {
            for (const Child child : kTextChildren) {
                EXPECT_TRUE(TextFits(ChildOf(child)))
                    << state << ": " << TextOf(child).toStdString();
            }
            // Gives names such as "pl-idle.png". The four connecting ticks share one name, so the
            // picture that stays is the last one, with three dots.
            const QString name = QString::fromLatin1(language.name) + QLatin1Char('-') +
                                 QString::fromLatin1(state) + QStringLiteral(".png");
            EXPECT_TRUE(m_panel->grab().toImage().save(folder + QLatin1Char('/') + name));
        };
        check("idle");
        StartConnecting();
        for (int tick = 0; tick < 4; ++tick) {
            m_panel->OnTimer(CStatusPanel::kTimer);  // every text of the animation
            check("connecting");
        }
        AnswerLogins();
        // A stream of 30 frames a second, then of 98,700 bytes a second.
        CSessionState& session = theApp.m_session;
        TickEven();  // the windows start afresh
        for (int frame = 0; frame < 30; ++frame) {
            session.CountFrame();
        }
        // 30 frames in 1000 ms give "30 fps". The comparison ends with the blank, so 300 would not
        // pass, and leaves the unit out.
        g_ticks += 1000;
        TickEven();
        EXPECT_TRUE(TextOf(Child::kRateLabel).startsWith(u"30 "));
        check("connected-frames");
        Tap(Child::kRateLabel);
        // Runs an even tick after the switch and before the bytes are added, so that the measured
        // time starts here and not before the tap.
        TickEven();
        // 197,400 bytes over the 2000 ms below are 98,700 a second, shown as 98.7.
        session.AddBytesIn(197'400);
        g_ticks += 2000;
        TickEven();
        EXPECT_TRUE(TextOf(Child::kRateLabel).startsWith(u"98.7 "));
        check("connected-bytes");
    }
    // Returns the whole program to language 0 for the tests that follow.
    LoadLanguageFile(QString(), 0);
}

}  // namespace
