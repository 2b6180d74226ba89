/*
 * Checks the pacer that spaces out pictures by rate code, using made-up millisecond times instead
 * of a real clock. A caller asks for the delay, sends when it is 0 and then reports the send, from
 * which the next delay is counted.
 */
#include "FramePacer.h"

#include <gtest/gtest.h>

namespace {

// Sends whenever allowed over a simulated span and counts what went out.
int FramesIn(demo::CFramePacer& pacer, int spanMs) {
    int frames = 0;
    for (std::int64_t now = 0; now < spanMs; ++now) {
        if (pacer.GetDelayMs(now) == 0) {
            pacer.FrameSent(now);
            ++frames;
        }
    }
    return frames;
}

TEST(FramePacerTest, RateCodeIsPicturesPerFourSeconds) {
    struct Case {
        int rateCode;
        int framesIn20s;
    };
    // Code 1 sends at 0, 4000, 8000, 12000 and 16000 ms, hence 5; code 0 gives 500, one every 40
    // ms.
    const Case cases[] = {{1, 5}, {2, 10}, {4, 20}, {8, 40}, {16, 80}, {0, 500}};
    for (const Case& c : cases) {
        demo::CFramePacer pacer;
        pacer.SetRateCode(c.rateCode);
        EXPECT_EQ(FramesIn(pacer, 20'000), c.framesIn20s) << "rate code " << c.rateCode;
    }
}

TEST(FramePacerTest, UnpacedSendsAtOnceAndFirstPictureNeverWaits) {
    demo::CFramePacer pacer;
    pacer.SetRateCode(1);
    EXPECT_EQ(pacer.GetDelayMs(1'000), 0);
    pacer.FrameSent(1'000);
    // The next picture is due at 1000 + 4000 = 5000 ms, 3500 after 1500.
    EXPECT_EQ(pacer.GetDelayMs(1'500), 3'500);
    pacer.SetPaced(false);
    EXPECT_EQ(pacer.GetDelayMs(1'500), 0);
}

}  // namespace
