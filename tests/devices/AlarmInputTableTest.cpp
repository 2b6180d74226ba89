/*
 * Tests the table of alarm inputs through its getters and through the notices it posts to three
 * windows: main, list and alarm list. The fixture registers one recording listener for each, and
 * ExpectNotices takes what the first two received and checks that the third got nothing. Taking
 * empties a listener, so each check covers what came since the last one. A notice still waiting in
 * the queue also stands for later changes of the same kind, so some tests pump between two changes
 * to see both. The last tests run a table without windows and check how notices are packed.
 */
#include "devices/AlarmInputTable.h"

#include "support/PostedMessages.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The wParam of a notice about the whole table instead of one input.
constexpr WPARAM kAll = static_cast<WPARAM>(-1);
constexpr UINT kMainMessage = WM_USER + 0x6B;
constexpr UINT kListMessage = WM_USER + 0x65;
// The same number as kListMessage, so what tells the two apart is the listener that receives them,
// not the message.
constexpr UINT kAlarmListMessage = WM_USER + 0x65;

using Post = PostedMessage;
using CListener = CPostedMessages<>;

class AlarmInputTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_table.SetMainTarget(m_main.GetSafeHwnd(), kMainMessage);
        m_table.SetListTarget(m_list.GetSafeHwnd(), kListMessage);
        m_table.SetAlarmListTarget(m_alarms.GetSafeHwnd(), kAlarmListMessage);
    }
    // Checks that the main and list windows both received exactly these notices (wParam,
    // lParam) and the alarm list window nothing.
    void ExpectNotices(const std::vector<std::pair<WPARAM, LPARAM>>& notices) {
        // The same notices are expected at both windows, in order, and differ only in the message
        // number.
        std::vector<Post> main;
        std::vector<Post> list;
        for (const auto& [wParam, lParam] : notices) {
            main.push_back({kMainMessage, wParam, lParam});
            list.push_back({kListMessage, wParam, lParam});
        }
        EXPECT_EQ(m_main.Take(), main);
        EXPECT_EQ(m_list.Take(), list);
        EXPECT_TRUE(m_alarms.Take().empty());
    }

    CListener m_main;
    CListener m_list;
    CListener m_alarms;
    // Declared after the listeners, so the table is destroyed first, while its target windows
    // still exist.
    CAlarmInputTable m_table;
};

TEST_F(AlarmInputTableTest, PresentFieldsHoldEachInputsOwnBit) {
    // 5 is binary 101, so inputs 0 and 2 are present. IsPresent gives the input's bit in place, 4
    // for input 2, and not a plain 1.
    m_table.SetPresentMask(5);
    EXPECT_EQ(m_table.IsPresent(0), 1U);
    EXPECT_EQ(m_table.IsPresent(1), 0U);
    EXPECT_EQ(m_table.IsPresent(2), 4U);
    EXPECT_EQ(m_table.IsPresent(3), 0U);
    ExpectNotices({{kAll, 0}});

    // The highest of the 32 bits has to come back unsigned and unshifted.
    m_table.SetPresentMask(0x8000'0000);
    EXPECT_EQ(m_table.IsPresent(31), 0x8000'0000U);
    EXPECT_EQ(m_table.IsPresent(0), 0U);
    ExpectNotices({{kAll, 0}});
}

TEST_F(AlarmInputTableTest, IndexesOutsideTheTableAreNotPresent) {
    m_table.SetPresentMask(0xFFFF'FFFF);
    // Takes the mask's own notice out of the way; this test is about the return values.
    m_main.Take();
    // 31 is the last valid index, so 32 is the first one outside.
    EXPECT_EQ(m_table.IsPresent(32), 0U);
    EXPECT_EQ(m_table.IsPresent(-1), 0U);
    EXPECT_EQ(m_table.IsPresent(1000), 0U);
}

TEST_F(AlarmInputTableTest, AnAlarmSetsTheMarkAndASecondIdenticalAlarmPostsNothing) {
    m_table.SetState(3, 1);
    EXPECT_EQ(m_table.GetState(3), 1);
    EXPECT_EQ(m_table.IsUnacknowledged(3), 1);
    ExpectNotices({{3, 1}});

    // The first notice has been taken by now, so the silence comes from the unchanged state and
    // not from a notice still waiting.
    m_table.SetState(3, 1);
    ExpectNotices({});
}

TEST_F(AlarmInputTableTest, GoingQuietKeepsTheMarkUntilAcknowledged) {
    m_table.SetState(6, 1);
    PumpPosted();  // taken: the next change is told again
    m_table.SetState(6, 0);
    EXPECT_EQ(m_table.GetState(6), 0);
    EXPECT_EQ(m_table.IsUnacknowledged(6), 1);
    // Both changes of state post the same pair. They arrive as two because the first was delivered
    // before the second was made.
    ExpectNotices({{6, 1}, {6, 1}});

    m_table.Acknowledge(6);
    EXPECT_EQ(m_table.IsUnacknowledged(6), 0);
    // lParam is 0 here: the mark changed, but the state did not.
    ExpectNotices({{6, 0}});
    m_table.Acknowledge(6);  // nothing to acknowledge
    ExpectNotices({});
}

TEST_F(AlarmInputTableTest, AStatusReportLeavesNoMark) {
    // What the TABLE_STATES handler does for input 3's bit: set the state, acknowledge at once.
    m_table.SetState(3, 1 << 3);
    m_table.Acknowledge(3);
    // The state is kept as it was given, 1 << 3 = 8, and not reduced to 1.
    EXPECT_EQ(m_table.GetState(3), 8);
    EXPECT_EQ(m_table.IsUnacknowledged(3), 0);
    // The two notices differ in lParam, so the second is posted although the first still waits.
    ExpectNotices({{3, 1}, {3, 0}});
}

TEST_F(AlarmInputTableTest, NamesNotifyEveryTime) {
    m_table.SetName(4, QStringLiteral("Door"));
    PumpPosted();  // taken: the next change is told again
    m_table.SetName(4, QStringLiteral("Door"));
    EXPECT_EQ(m_table.GetName(4), QStringLiteral("Door"));
    EXPECT_TRUE(m_table.GetName(5).isEmpty());
    // Setting the same name again is told too, unlike setting the same state.
    ExpectNotices({{4, 0}, {4, 0}});
}

// A server that sends faster than the windows read: what changes while a notice of the same
// input waits is told by that notice, which the window reads after the change.
TEST_F(AlarmInputTableTest, AChangeWhileItsNoticeWaitsIsToldByTheWaitingOne) {
    // No messages are pumped inside the loop, so the first notice of each kind waits through all
    // the rounds. The last round has i = 99, which is odd and leaves "Gate" and state 1.
    for (int i = 0; i < 100; ++i) {
        m_table.SetName(4, i % 2 == 0 ? QStringLiteral("Door") : QStringLiteral("Gate"));
        m_table.SetState(6, i % 2);
        m_table.Acknowledge(6);
    }
    EXPECT_EQ(m_table.GetName(4), QStringLiteral("Gate"));
    EXPECT_EQ(m_table.GetState(6), 1);
    // Three notices stand for 300 calls: one for the name, one for the state and one for the mark.
    ExpectNotices({{4, 0}, {6, 1}, {6, 0}});
}

TEST_F(AlarmInputTableTest, AlarmTimesGoOnlyToTheAlarmList) {
    CAlarmInputTable::AlarmTimes times{};
    for (int k = 0; k < CAlarmInputTable::kAlarmTimes; ++k) {
        // Each entry gets a different time, one second after the one before, so swapped entries
        // would show.
        times[static_cast<std::size_t>(k)] = 133'000'000'000'000'000 + k * kTicksPerSecond;
    }
    m_table.SetAlarmTimes(9, times);
    for (int k = 0; k < CAlarmInputTable::kAlarmTimes; ++k) {
        EXPECT_EQ(m_table.GetAlarmTime(9, k), times[static_cast<std::size_t>(k)]);
        // The neighbouring input must stay untouched.
        EXPECT_EQ(m_table.GetAlarmTime(8, k), 0);
    }
    EXPECT_EQ(m_alarms.Take(), (std::vector<Post>{{kAlarmListMessage, 9, 0}}));
    EXPECT_TRUE(m_main.Take().empty());
    EXPECT_TRUE(m_list.Take().empty());

    m_table.ClearAlarmTimes(9);
    for (int k = 0; k < CAlarmInputTable::kAlarmTimes; ++k) {
        EXPECT_EQ(m_table.GetAlarmTime(9, k), 0);
    }
    // Clearing the times is silent, even for the alarm list that was told when they were set.
    ExpectNotices({});
}

TEST_F(AlarmInputTableTest, ResetClearsEveryRecordAndSkipsTheAlarmList) {
    m_table.SetPresentMask(0xFF);
    m_table.SetName(1, QStringLiteral("Fence"));
    m_table.SetState(1, 1);
    CAlarmInputTable::AlarmTimes times{};
    times[0] = 42;
    m_table.SetAlarmTimes(1, times);
    // The notice of SetPresentMask has the same values as the one Reset posts. Left waiting, it
    // would stand for Reset's, and the check below could not tell them apart.
    m_main.Take();
    m_list.Take();
    m_alarms.Take();

    m_table.Reset();
    EXPECT_EQ(m_table.IsPresent(1), 0U);
    EXPECT_TRUE(m_table.GetName(1).isEmpty());
    EXPECT_EQ(m_table.GetState(1), 0);
    EXPECT_EQ(m_table.IsUnacknowledged(1), 0);
    EXPECT_EQ(m_table.GetAlarmTime(1, 0), 0);
    ExpectNotices({{kAll, 0}});
}

TEST_F(AlarmInputTableTest, UnregisteredOrDestroyedWindowsReceiveNothing) {
    m_table.SetMainTarget(nullptr, 0);
    // The table keeps this window's handle after the window is destroyed, so the calls below post
    // to a target that no longer exists.
    auto gone = std::make_unique<CListener>();
    m_table.SetListTarget(gone->GetSafeHwnd(), kListMessage);
    gone.reset();
    m_table.SetState(2, 1);
    m_table.Reset();
    EXPECT_TRUE(m_main.Take().empty());
    // Delivers whatever is still queued, so trouble with the destroyed window would appear in this
    // test.
    PumpPosted();
}

TEST(AlarmInputTableAlone, WithoutWindowsEveryOperationStillUpdatesTheTable) {
    CAlarmInputTable table;
    // 0x10 is bit 4, the input that the calls below use.
    table.SetPresentMask(0x10);
    table.SetName(4, QStringLiteral("Gate"));
    table.SetState(4, 1);
    EXPECT_EQ(table.IsPresent(4), 0x10U);
    EXPECT_EQ(table.GetName(4), QStringLiteral("Gate"));
    EXPECT_EQ(table.GetState(4), 1);
    EXPECT_EQ(table.IsUnacknowledged(4), 1);
    table.Acknowledge(4);
    EXPECT_EQ(table.IsUnacknowledged(4), 0);
}

}  // namespace

namespace {

TEST(AlarmInputTableNotices, PackAsTheWindowsReadThem) {
    using Notice = CAlarmInputTable::Notice;
    struct Case {
        Notice notice;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The cases cover a notice with the state flag, the last input without it, and the value for
    // all inputs, which has to become a wParam with all bits set.
    const Case cases[] = {
        {{3, true}, 3, 1},
        {{31, false}, 31, 0},
        {{CAlarmInputTable::kAllInputs, false}, kAll, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.notice.Pack(), std::make_pair(c.wParam, c.lParam)) << c.notice.input;
        // Unpacking must give back what was packed, kAllInputs included, although it passes
        // through the unsigned WPARAM.
        const Notice back = Notice::Unpack(c.wParam, c.lParam);
        EXPECT_EQ(back.input, c.notice.input);
        EXPECT_EQ(back.stateChanged, c.notice.stateChanged);
    }
    // This notice carries only the input, so lParam is always 0.
    const auto times = CAlarmInputTable::AlarmTimesNotice{9}.Pack();
    EXPECT_EQ(times, std::make_pair(WPARAM{9}, LPARAM{0}));
    EXPECT_EQ(CAlarmInputTable::AlarmTimesNotice::Unpack(times.first, times.second).input, 9);
}

}  // namespace
