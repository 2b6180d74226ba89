/*
 * Drives a relay output table and checks both its contents and what it tells two listener windows,
 * which take the places of the main window and the list window. Every notice is a posted message:
 * wParam holds the output's index, or kAll for the whole table, and lParam is 1 when a state
 * changed and 0 otherwise. A test changes the table, then takes the posts from both listeners,
 * which must have received the same notices in the same order. The last test checks the packing of
 * a notice by itself.
 */
#include "devices/RelayOutputTable.h"

#include "support/PostedMessages.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr WPARAM kAll = static_cast<WPARAM>(-1);
constexpr UINT kMainMessage = WM_USER + 0x6C;
constexpr UINT kListMessage = WM_USER + 0x65;

using Post = PostedMessage;
using CListener = CPostedMessages<>;

class RelayOutputTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_table.SetMainTarget(m_main.GetSafeHwnd(), kMainMessage);
        m_table.SetListTarget(m_list.GetSafeHwnd(), kListMessage);
    }
    // Each window has its own message number, so the same notices are expanded into two lists.
    // Taking the posts also removes them, so a second call in a test sees only what came after the
    // first.
    void ExpectNotices(const std::vector<std::pair<WPARAM, LPARAM>>& notices) {
        std::vector<Post> main;
        std::vector<Post> list;
        for (const auto& [wParam, lParam] : notices) {
            main.push_back({kMainMessage, wParam, lParam});
            list.push_back({kListMessage, wParam, lParam});
        }
        EXPECT_EQ(m_main.Take(), main);
        EXPECT_EQ(m_list.Take(), list);
    }

    // The listeners are declared before the table, so they are destroyed after it and their
    // windows outlast it.
    CListener m_main;
    CListener m_list;
    CRelayOutputTable m_table;
};

TEST_F(RelayOutputTableTest, PresentFieldsHoldEachOutputsOwnBit) {
    // Bits 1, 3 and 31 are set. IsPresent gives back the bit itself and not 1, so output 3 yields
    // 8.
    m_table.SetPresentMask(0x8000'000A);
    EXPECT_EQ(m_table.IsPresent(0), 0U);
    EXPECT_EQ(m_table.IsPresent(1), 2U);
    EXPECT_EQ(m_table.IsPresent(3), 8U);
    EXPECT_EQ(m_table.IsPresent(31), 0x8000'0000U);
    // Indexes outside 0 to 31 have no bit in the mask and read as absent.
    EXPECT_EQ(m_table.IsPresent(32), 0U);
    EXPECT_EQ(m_table.IsPresent(-1), 0U);
    // Three outputs became present, yet one notice covers the whole table.
    ExpectNotices({{kAll, 0}});
}

TEST_F(RelayOutputTableTest, StateChangesNotifyOnlyWhenTheValueDiffers) {
    m_table.SetState(5, 1);
    m_table.SetState(5, 1);
    EXPECT_EQ(m_table.GetState(5), 1);
    ExpectNotices({{5, 1}});
    // A status report gives the output's bit, not 1: a different value, so a notice.
    m_table.SetState(5, 1 << 5);
    EXPECT_EQ(m_table.GetState(5), 32);
    PumpPosted();  // taken: the next change is told again
    m_table.SetState(5, 0);
    EXPECT_EQ(m_table.GetState(5), 0);
    // The second notice carries 1 although the state went to 0: lParam says that the state
    // changed, not what it is now.
    ExpectNotices({{5, 1}, {5, 1}});
}

TEST_F(RelayOutputTableTest, NamesNotifyWithoutAStateChange) {
    m_table.SetName(2, QStringLiteral("Siren"));
    EXPECT_EQ(m_table.GetName(2), QStringLiteral("Siren"));
    EXPECT_TRUE(m_table.GetName(3).isEmpty());
    ExpectNotices({{2, 0}});
}

TEST_F(RelayOutputTableTest, ResetClearsEveryRecord) {
    m_table.SetPresentMask(0xF);
    m_table.SetName(0, QStringLiteral("Lamp"));
    m_table.SetState(0, 1);
    // Discards the notices of the preparation, so that only the one from Reset remains to be
    // compared.
    m_main.Take();
    m_list.Take();

    m_table.Reset();
    EXPECT_EQ(m_table.IsPresent(0), 0U);
    EXPECT_TRUE(m_table.GetName(0).isEmpty());
    EXPECT_EQ(m_table.GetState(0), 0);
    ExpectNotices({{kAll, 0}});
}

TEST_F(RelayOutputTableTest, UnregisteredOrDestroyedWindowsReceiveNothing) {
    m_table.SetMainTarget(nullptr, 0);
    auto gone = std::make_unique<CListener>();
    m_table.SetListTarget(gone->GetSafeHwnd(), kListMessage);
    // Destroys the window while the table still holds its handle, so the changes below are aimed
    // at a window that is gone.
    gone.reset();
    m_table.SetState(1, 1);
    m_table.Reset();
    EXPECT_TRUE(m_main.Take().empty());
    EXPECT_EQ(m_table.GetState(1), 0);
}

TEST(RelayOutputTableAlone, WithoutWindowsEveryOperationStillUpdatesTheTable) {
    CRelayOutputTable table;
    table.SetPresentMask(0x1);
    table.SetName(0, QStringLiteral("Barrier"));
    table.SetState(0, 1);
    EXPECT_EQ(table.IsPresent(0), 1U);
    EXPECT_EQ(table.GetName(0), QStringLiteral("Barrier"));
    EXPECT_EQ(table.GetState(0), 1);
}

}  // namespace

namespace {

TEST(RelayOutputTableNotices, PackAsTheWindowsReadThem) {
    using Notice = CRelayOutputTable::Notice;
    struct Case {
        Notice notice;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Case cases[] = {
        {{5, true}, 5, 1},
        {{2, false}, 2, 0},
        {{CRelayOutputTable::kAllOutputs, false}, kAll, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.notice.Pack(), std::make_pair(c.wParam, c.lParam)) << c.notice.output;
        // The way back matters as much: kAll must unpack to kAllOutputs again, not to some large
        // index.
        const Notice back = Notice::Unpack(c.wParam, c.lParam);
        EXPECT_EQ(back.output, c.notice.output);
        EXPECT_EQ(back.stateChanged, c.notice.stateChanged);
    }
}

}  // namespace
