#include "session/PtzController.h"

#include "app/ClientApp.h"

#include <gtest/gtest.h>

namespace {

class PtzControllerTest : public ::testing::Test {
protected:
    void SetUp() override { theApp.m_commandSender.StopSession(); }
    void TearDown() override { theApp.m_commandSender.StopSession(); }

    static CPtzController& Controller() { return theApp.m_ptzController; }
};

TEST_F(PtzControllerTest, SteersTheSelectedCameraUntilReset) {
    EXPECT_EQ(Controller().GetCamera(), 0);
    Controller().SetCamera(7);
    EXPECT_EQ(Controller().GetCamera(), 7);
    theApp.m_commandSender.SelectCamera(12);
    EXPECT_EQ(Controller().GetCamera(), 12);
    Controller().Reset();
    EXPECT_EQ(Controller().GetCamera(), 0);
}

TEST_F(PtzControllerTest, OneCommandIsInFlightAtATime) {
    Controller().Move(0.4, 0, 0);
    EXPECT_TRUE(theApp.m_ptzState.IsBusy());
    Controller().Move(0, -0.4, 0);  // dropped: no PTZ_DONE yet
    Controller().GotoPreset(2);     // dropped as well
    EXPECT_TRUE(theApp.m_ptzState.IsBusy());

    theApp.m_ptzState.SetBusy(false);  // PTZ_DONE
    Controller().GotoPreset(2);
    EXPECT_TRUE(theApp.m_ptzState.IsBusy());
}

TEST_F(PtzControllerTest, TheEndOfASessionOpensTheGateAndForgetsTheCamera) {
    Controller().SetCamera(3);
    Controller().Move(0, 0, 1.0);
    theApp.m_commandSender.StopSession();
    EXPECT_FALSE(theApp.m_ptzState.IsBusy());
    EXPECT_EQ(Controller().GetCamera(), 0);
}

}  // namespace
