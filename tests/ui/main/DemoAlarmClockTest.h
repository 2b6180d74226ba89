// The main window against the demo recorder in this process on a clock the test moves, from
// a moment just before the front door's alarm rises with no other input raised in between.
#pragma once

#include "MainDialogLive.h"

#include <cstdint>
#include <vector>

class DemoAlarmClockTest : public MainDialogLiveTest {
protected:
    static constexpr int kFrontDoor = 0;
    static constexpr std::int64_t kFrontDoorPeriod = 70;  // seconds: raised for the first 8
    static constexpr std::int64_t kQuietAgain = 20;       // seconds into a period: quiet again
    static constexpr std::int64_t kSearchFrom = 13'400'000'000;  // seconds since 1601: late 2026
    static constexpr int kRises = 3;  // the front door's periods the moments cover

    static FILETIME At(std::int64_t seconds) { return seconds * kTicksPerSecond; }

    void SetUp() override {
        MainDialogLiveTest::SetUp();
        m_demo.reset();
        m_rise = FindRiseOfTheFrontDoorAlone();
        m_now = At(m_rise - 1);
        demo::CDemoOptions options;
        options.port = 0;
        options.serverName = QStringLiteral("Harbour office");
        m_demo = std::make_unique<demo::CDemoServer>(options, [this] { return m_now; });
        m_demo->SetLogSink([](const QString&) {});
        ASSERT_TRUE(m_demo->Listen()) << m_demo->GetError().toStdString();
    }

    // A start of the front door's period at which it alone rises: every other input is quiet
    // at each moment the test moves the clock to, so that no other alarm comes between.
    static std::int64_t FindRiseOfTheFrontDoorAlone() {
        std::int64_t rise = kSearchFrom - kSearchFrom % kFrontDoorPeriod;
        for (;; rise += kFrontDoorPeriod) {
            bool quiet = true;
            for (const std::int64_t at : Moments(rise)) {
                for (int input = kFrontDoor + 1; input < demo::CDeviceState::kInputs; ++input) {
                    quiet = quiet && !demo::CDeviceState::IsInputRaised(input, At(at));
                }
            }
            if (quiet) {
                return rise;
            }
        }
    }

    // The moments the test moves the recorder's clock to.
    static std::vector<std::int64_t> Moments(std::int64_t rise) {
        std::vector<std::int64_t> moments{rise - 1};
        for (int k = 0; k < kRises; ++k) {
            moments.push_back(rise + k * kFrontDoorPeriod);
            moments.push_back(rise + k * kFrontDoorPeriod + kQuietAgain);
        }
        return moments;
    }

    // Moves the recorder's clock and waits until the client has the front door's new state.
    void MoveClockTo(std::int64_t seconds, bool raised) {
        ASSERT_EQ(demo::CDeviceState::IsInputRaised(kFrontDoor, At(seconds)), raised);
        m_now = At(seconds);
        ASSERT_TRUE(
            PumpUntil([&] { return (theApp.m_alarmInputs.GetState(kFrontDoor) != 0) == raised; }));
        PumpPosted();
    }

    FILETIME m_now = 0;
    std::int64_t m_rise = 0;
};
