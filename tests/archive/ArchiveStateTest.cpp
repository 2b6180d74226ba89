/*
 * Checks which messages CArchiveState posts to its three targets, the bar, the main window and the
 * panel, and in what order. Three test windows write into one log, each registered with its own
 * message number, so a number in the log names its receiver. Tests change the mode or play state,
 * then compare the log, mostly through Delivered, which adds a Reset of its own and cuts that off
 * again.
 */
#include "archive/ArchiveState.h"

#include "support/PostedMessages.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr UINT kBarMsg = WM_USER + 0x64;
constexpr UINT kMainMsg = WM_USER + 0x6D;
constexpr UINT kPanelMsg = WM_USER + 0x67;

using CLoggingWindow = CPostedMessages<>;

class ArchiveStateTest : public ::testing::Test {
protected:
    ArchiveStateTest() {
        // Runs for each message in every test: none may carry parameters.
        m_log.OnEveryMessage([](const PostedMessage& posted) {
            EXPECT_EQ(posted.wParam, 0u);
            EXPECT_EQ(posted.lParam, 0);
        });
        m_state.SetBarTarget(m_bar.GetSafeHwnd(), kBarMsg);
        m_state.SetMainTarget(m_main->GetSafeHwnd(), kMainMsg);
        m_state.SetPanelTarget(m_panel.GetSafeHwnd(), kPanelMsg);
    }

    // Everything posted so far: a Reset, which tells all three targets, closes the log.
    std::vector<UINT> Delivered() {
        // Posted messages arrive in order, so the Reset's three come last and mark the end of what
        // the test caused. Two bar messages, for example, make a log of 5, and the cut leaves 2.
        // All three targets must be registered and alive.
        m_state.Reset();
        const std::size_t closing = m_log.Received().size() + 3;
        EXPECT_TRUE(m_log.WaitForCount(closing));
        PumpPosted();
        std::vector<UINT> log = Logged();
        log.resize(log.size() - 3);
        m_log.Clear();
        return log;
    }
    // The numbers received so far, in order.
    std::vector<UINT> Logged() const {
        std::vector<UINT> numbers;
        for (const PostedMessage& posted : m_log.Received()) {
            numbers.push_back(posted.message);
        }
        return numbers;
    }

    // Every window writes into one log, so the order across the three targets shows.
    CPostedLog m_log;
    // The windows keep a pointer to m_log, so it is declared before them and destroyed after them.
    CLoggingWindow m_bar{&m_log};
    std::unique_ptr<CLoggingWindow> m_main = std::make_unique<CLoggingWindow>(&m_log);
    CLoggingWindow m_panel{&m_log};
    CArchiveState m_state;
};

TEST_F(ArchiveStateTest, ModeChangesTellAllThreeAndStopPlayback) {
    m_state.SetPlayState(CArchiveState::kPlayingForward);
    m_state.SetArchiveMode(true);
    EXPECT_TRUE(m_state.IsArchiveMode());
    EXPECT_EQ(m_state.GetPlayState(), CArchiveState::kStopped);
    m_state.SetArchiveMode(true);  // unchanged: nobody hears of it
    m_state.SetPlayState(CArchiveState::kSteppingBackward);
    m_state.SetArchiveMode(false);
    EXPECT_EQ(m_state.GetPlayState(), CArchiveState::kStopped);
    // Each group of four is one SetPlayState and one SetArchiveMode. The stop that comes with the
    // mode change sends no second message to the bar.
    const std::vector<UINT> expected{kBarMsg, kBarMsg, kMainMsg, kPanelMsg,
                                     kBarMsg, kBarMsg, kMainMsg, kPanelMsg};
    EXPECT_EQ(Delivered(), expected);
}

TEST_F(ArchiveStateTest, PlayStateChangesTellOnlyTheBar) {
    m_state.SetArchiveMode(true);
    // Takes the mode change's three messages out of the log, so only the play state's are left to
    // compare.
    ASSERT_TRUE(m_log.WaitForCount(3));
    m_log.Clear();
    m_state.SetPlayState(CArchiveState::kPositioned);
    m_state.SetPlayState(CArchiveState::kPositioned);
    m_state.SetPlayState(CArchiveState::kJumpingBackward);
    EXPECT_EQ(m_state.GetPlayState(), CArchiveState::kJumpingBackward);
    EXPECT_TRUE(m_state.IsArchiveMode());
    EXPECT_EQ(Delivered(), (std::vector<UINT>{kBarMsg, kBarMsg}));
}

TEST_F(ArchiveStateTest, ResetTellsAllThreeEvenWhenNothingChanged) {
    m_state.Reset();
    m_state.SetArchiveMode(true);
    m_state.SetPlayState(CArchiveState::kPlayingBackward);
    m_state.Reset();
    EXPECT_FALSE(m_state.IsArchiveMode());
    EXPECT_EQ(m_state.GetPlayState(), CArchiveState::kStopped);
    const std::vector<UINT> all{kBarMsg, kMainMsg, kPanelMsg};
    std::vector<UINT> expected = all;
    expected.insert(expected.end(), all.begin(), all.end());  // SetArchiveMode
    expected.push_back(kBarMsg);                              // SetPlayState
    expected.insert(expected.end(), all.begin(), all.end());
    EXPECT_EQ(Delivered(), expected);
}

TEST_F(ArchiveStateTest, ClearedOrVanishedTargetsHearNothing) {
    m_state.SetBarTarget(m_bar.GetSafeHwnd(), 0);
    m_state.SetPanelTarget(nullptr, 0);
    m_main.reset();  // destroyed without clearing its registration
    m_state.SetArchiveMode(true);
    m_state.SetPlayState(CArchiveState::kPlayingForward);
    m_state.SetBarTarget(m_bar.GetSafeHwnd(), kBarMsg);
    m_state.SetPanelTarget(m_panel.GetSafeHwnd(), kPanelMsg);
    m_state.Reset();
    // Delivered cannot be used here, since it counts on three targets. The extra pump lets a
    // message too many arrive before the log is compared.
    ASSERT_TRUE(m_log.WaitForCount(2));
    PumpPosted();
    EXPECT_EQ(Logged(), (std::vector<UINT>{kBarMsg, kPanelMsg}));
}

}  // namespace
