/*
 * Exercises the PTZ controller inside a whole CClientApp, because its behaviour depends on state
 * shared with other members: the command sender also sets the camera it steers, and m_ptzState
 * holds the gate that a command closes. Stopping the session through the sender must restore both.
 */
#include "session/PtzController.h"

#include "app/ClientApp.h"

#include <gtest/gtest.h>

namespace {

class PtzControllerTest : public ::testing::Test {
protected:
    // Models of its own for every case: nothing carries over from the one before.
    CClientApp m_app;

    void SetUp() override { m_app.m_commandSender.StopSession(); }
    void TearDown() override { m_app.m_commandSender.StopSession(); }

    CPtzController& Controller() { return m_app.m_ptzController; }
};

TEST_F(PtzControllerTest, SteersTheSelectedCameraUntilReset) {
    EXPECT_EQ(Controller().GetCamera(), 0);
    Controller().SetCamera(7);
    EXPECT_EQ(Controller().GetCamera(), 7);
    // A selection made through the sender replaces the one made through the controller: there is
    // one current camera, and the last call wins.
    m_app.m_commandSender.SelectCamera(12);
    EXPECT_EQ(Controller().GetCamera(), 12);
    Controller().Reset();
    EXPECT_EQ(Controller().GetCamera(), 0);
}

TEST_F(PtzControllerTest, OneCommandIsInFlightAtATime) {
    Controller().Move(0.4, 0, 0);
    EXPECT_TRUE(m_app.m_ptzState.IsBusy());
    Controller().Move(0, -0.4, 0);  // dropped: no PTZ_DONE yet
    Controller().GotoPreset(2);     // dropped as well
    EXPECT_TRUE(m_app.m_ptzState.IsBusy());

    // Opens the gate by hand, so the second GotoPreset gets through where the first was dropped.
    m_app.m_ptzState.SetBusy(false);  // PTZ_DONE
    Controller().GotoPreset(2);
    EXPECT_TRUE(m_app.m_ptzState.IsBusy());
}

TEST_F(PtzControllerTest, TheEndOfASessionOpensTheGateAndForgetsTheCamera) {
    Controller().SetCamera(3);
    Controller().Move(0, 0, 1.0);
    m_app.m_commandSender.StopSession();
    EXPECT_FALSE(m_app.m_ptzState.IsBusy());
    EXPECT_EQ(Controller().GetCamera(), 0);
}

}  // namespace
