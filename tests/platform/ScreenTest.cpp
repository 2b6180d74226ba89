/*
 * Checks how width and height map to an orientation, and that an overridden size shows up in both
 * the metrics and the orientation.
 */
#include "platform/Screen.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>

namespace {

TEST(Screen, OrientationFollowsTheLongerSide) {
    EXPECT_EQ(OrientationOf(320, 240), Orientation::kLandscape);
    EXPECT_EQ(OrientationOf(240, 320), Orientation::kPortrait);
    EXPECT_EQ(OrientationOf(240, 240), Orientation::kSquare);
}

TEST(Screen, AnOverriddenSizeStandsInForTheScreenUntilCleared) {
    OverrideScreenSize(240, 320);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
    EXPECT_EQ(GetScreenOrientation(), Orientation::kPortrait);
    // Zero by zero drops the override, so the metrics match Qt's primary screen again.
    OverrideScreenSize(0, 0);
    const QSize real = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), real.width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), real.height());
}

}  // namespace
