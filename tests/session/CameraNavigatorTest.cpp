/*
 * Checks how the navigator picks a camera and what a successful pick sets in motion. The fixture
 * writes session state and camera masks straight into the models; the navigator reads them and
 * returns 1 when it selected a camera and 0 when it did nothing. The effects are read from the
 * camera list, the recorded beeps and, in archive mode, the request counter and the play state.
 */
#include "session/CameraNavigator.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "support/RecordingFeedback.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CameraNavigatorTest : public ::testing::Test {
protected:
    // Models of its own for every case: nothing carries over from the one before.
    CClientApp m_app;

    void SetUp() override {
        m_app.m_commandSender.StopSession();
        // The session is taken by hand through connecting and both logins, 0 and 1, because next
        // and previous refuse to work without a connected session.
        m_app.m_session.BeginConnecting();
        m_app.m_session.SetLoggedIn(0);
        m_app.m_session.SetLoggedIn(1);
    }
    void TearDown() override { m_app.m_commandSender.StopSession(); }

    CCameraNavigator& Navigator() { return m_app.m_cameraNavigator; }
    // Works on the list directly, not through the sender, so preparing a case adds no beep and no
    // request to what it counts.
    void Live(std::uint32_t mask, int current) {
        m_app.m_cameraList.SetMasks(mask, 0);
        m_app.m_cameraList.SetCurrentCamera(current);
    }
    int Current() { return m_app.m_cameraList.GetCurrentCamera(); }
    std::uint32_t Requests() { return m_app.m_commandSender.GetRequestCounter(); }

    CScopedFeedback m_feedback;
};

TEST_F(CameraNavigatorTest, WithOnlyTheCurrentCameraPresentNextAndPreviousDoNothing) {
    Live(1U << 5, 5);
    EXPECT_EQ(Navigator().SelectNextCamera(), 0);
    EXPECT_EQ(Navigator().SelectPreviousCamera(), 0);
    EXPECT_EQ(Current(), 5);
    EXPECT_TRUE(m_feedback->Beeps().empty());
}

TEST_F(CameraNavigatorTest, NextAndPreviousWrapAroundTheThirtyTwoCameras) {
    // From 30, next passes 31 and wraps through 0 and 1 to 2.
    Live((1U << 2) | (1U << 30), 30);
    EXPECT_EQ(Navigator().SelectNextCamera(), 1);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(m_app.m_ptzController.GetCamera(), 2);

    // Puts the starting point back without a beep, so the three beeps expected at the end belong
    // to the three navigator calls.
    m_app.m_cameraList.SetCurrentCamera(30);
    EXPECT_EQ(Navigator().SelectPreviousCamera(), 1);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(Navigator().SelectPreviousCamera(), 1);
    EXPECT_EQ(Current(), 30);
    // Live mode: the selection is all, and it is confirmed with the hand sound.
    EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>(3, MB_ICONHAND));
}

TEST_F(CameraNavigatorTest, NextSkipsAbsentCameras) {
    Live((1U << 0) | (1U << 9) | (1U << 31), 0);
    EXPECT_EQ(Navigator().SelectNextCamera(), 1);
    EXPECT_EQ(Current(), 9);
    EXPECT_EQ(Navigator().SelectNextCamera(), 1);
    EXPECT_EQ(Current(), 31);
    EXPECT_EQ(Navigator().SelectNextCamera(), 1);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(Navigator().SelectPreviousCamera(), 1);
    EXPECT_EQ(Current(), 31);
}

TEST_F(CameraNavigatorTest, NextAndPreviousNeedAConnectedSession) {
    // Eight cameras are present, so only the ended session can be the reason for the refusals.
    Live(0xFF, 0);
    m_app.m_session.EndSession();
    EXPECT_EQ(Navigator().SelectNextCamera(), 0);
    EXPECT_EQ(Navigator().SelectPreviousCamera(), 0);
    EXPECT_EQ(Current(), 0);
}

TEST_F(CameraNavigatorTest, NoCameraAtAllSelectsNothing) {
    // With no bit set, the search has to end by itself and return 0.
    Live(0, 0);
    EXPECT_EQ(Navigator().SelectNextCamera(), 0);
    EXPECT_EQ(Navigator().SelectPreviousCamera(), 0);
    EXPECT_EQ(Navigator().SelectFirstCamera(), 0);
}

TEST_F(CameraNavigatorTest, SelectCameraAtRefusesAbsentCamerasAndTheCurrentOneWithoutATime) {
    // Cameras 0 to 3 are present and 1 is current. So 4 is absent, 32 and -1 are outside the
    // range, and 1 is refused because a time of 0 asks for nothing new.
    Live(0x0F, 1);
    EXPECT_EQ(Navigator().SelectCameraAt(4, 0), 0);
    EXPECT_EQ(Navigator().SelectCameraAt(32, 0), 0);
    EXPECT_EQ(Navigator().SelectCameraAt(-1, 0), 0);
    EXPECT_EQ(Navigator().SelectCameraAt(1, 0), 0);
    EXPECT_TRUE(m_feedback->Beeps().empty());
    EXPECT_EQ(Navigator().SelectCameraAt(3, 0), 1);
    EXPECT_EQ(Current(), 3);
}

TEST_F(CameraNavigatorTest, InArchiveModeTheCurrentCameraAtATimeSendsANewGoTo) {
    m_app.m_cameraList.SetMasks(0, 1U << 4);
    // Switched through the sender so that the archive state, the timeline and the camera list
    // change together.
    m_app.m_commandSender.SetArchiveMode(true);
    m_app.m_cameraList.SetCurrentCamera(4);
    // Read after the preparation, so the difference below counts the navigator's request alone.
    const std::uint32_t before = Requests();

    EXPECT_EQ(Navigator().SelectCameraAt(4, 133'000'000'000'000'000), 1);
    EXPECT_EQ(Requests(), before + 1);
    // The frame router must expect the same number that the request was sent with.
    EXPECT_EQ(m_app.m_frameRouter.GetCurrentRequest(), before + 1);
    EXPECT_EQ(m_app.m_archiveState.GetPlayState(), CArchiveState::kPositioned);
    EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_OK});
}

TEST_F(CameraNavigatorTest, InArchiveModeAnotherCameraStartsAtTheCursor) {
    // Camera 0 is current but missing from the archive mask 0x6, so the search starts from an
    // absent camera and finds 1.
    m_app.m_cameraList.SetMasks(0x1, 0x6);
    m_app.m_commandSender.SetArchiveMode(true);
    const std::uint32_t before = Requests();
    EXPECT_EQ(Navigator().SelectNextCamera(), 1);  // camera 0 is live only
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Requests(), before + 1);
    EXPECT_EQ(m_app.m_archiveState.GetPlayState(), CArchiveState::kPositioned);
    EXPECT_EQ(Navigator().SelectCameraAt(0, 0), 0);  // not present in archive mode
}

TEST_F(CameraNavigatorTest, SelectFirstTakesTheLowestPresentCameraInAnySessionState) {
    Live((1U << 6) | (1U << 20), 20);
    // Unlike next and previous, selecting the first camera must still work once the session has
    // ended.
    m_app.m_session.EndSession();
    EXPECT_EQ(Navigator().SelectFirstCamera(), 1);
    EXPECT_EQ(Current(), 6);
    EXPECT_EQ(Navigator().SelectFirstCamera(), 0);  // already shown
}

TEST_F(CameraNavigatorTest, AfterAResetNoCameraIsPresent) {
    // All 32 cameras are present and the list is in archive mode before the reset, so both the
    // masks and the mode have something to lose.
    Live(0xFFFF'FFFF, 3);
    m_app.m_cameraList.SetArchiveMode(true);
    m_app.m_cameraList.Reset();
    EXPECT_FALSE(m_app.m_cameraList.IsArchiveMode());
    EXPECT_EQ(Navigator().SelectFirstCamera(), 0);
}

}  // namespace
