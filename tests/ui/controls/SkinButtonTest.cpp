/*
 * Checks when a skin button posts its message and what it draws. The fixture supplies a clock that
 * moves only when a test writes g_ticks, and a parent window that records posted messages; Tap
 * sends the mouse events and Taps reads the record. Colours and positions are read from grabbed
 * pictures of the button.
 */
#include "ui/controls/SkinButton.h"

#include "platform/Time.h"
#include "support/PostedMessages.h"
#include "support/Pump.h"
#include "ui/controls/SkinColours.h"
#include "video/IconDrawing.h"

#include <gtest/gtest.h>
#include <QTest>

#include <vector>

namespace {

constexpr UINT kTap = WM_USER + 0x64;
std::uint32_t g_ticks = 0;
std::uint32_t Ticks() {
    return g_ticks;
}

using CParent = CPostedMessages<CWnd>;

class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTickSource(&Ticks);
        // g_ticks is shared by the whole file and the double-tap test leaves it at 1050, so each
        // test starts again from one value.
        g_ticks = 100'000;
        m_parent.resize(200, 100);
        m_parent.show();
    }
    void TearDown() override { SetTickSource(nullptr); }

    void Tap(CSkinButton& button, QPoint at = QPoint(10, 10)) {
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, at);
    }
    // Pumps first, because a posted message is not yet delivered when Tap returns. The count runs
    // from the start of the test, so expected values add up.
    int Taps() {
        PumpPosted();
        return static_cast<int>(m_parent.Of(kTap).size());
    }

    CParent m_parent;
};

// The first taps come at 100'000 (passed on), 100'400 (ignored) and 100'901, which is 901 ms after
// the first and 501 ms after the ignored one.
TEST_F(SkinButtonTest, IgnoresASecondTapWithinHalfASecond) {
    CSkinButton button(&m_parent, kTap, false, 0);
    button.MoveWindow(RECT{0, 0, 60, 20});
    Tap(button);
    EXPECT_EQ(Taps(), 1);
    g_ticks += 400;
    Tap(button);
    EXPECT_EQ(Taps(), 1);
    g_ticks += 501;  // 501 ms after the tap that was passed on
    Tap(button);
    EXPECT_EQ(Taps(), 2);
    g_ticks = 50;  // the counter wrapped: the next tap is passed on
    Tap(button);
    EXPECT_EQ(Taps(), 3);
    // At 1050 the half second is over, so only the release outside the 60 x 20 button can hold the
    // message back.
    g_ticks += 1000;
    Tap(button, QPoint(100, 50));  // lifted outside
    EXPECT_EQ(Taps(), 3);
}

QRgb Pixel(CSkinButton& button, int x, int y) {
    return button.grab().toImage().pixel(x, y);
}

TEST_F(SkinButtonTest, DrawsPressedLatchedAndLabelColours) {
    const QRgb fill = ToQColor(skin::kFill).rgb();
    const QRgb frame = ToQColor(skin::kLight).rgb();
    const QRgb white = qRgb(255, 255, 255);
    CSkinButton button(&m_parent, kTap, false, 0);
    button.MoveWindow(RECT{0, 0, 60, 20});
    EXPECT_EQ(Pixel(button, 0, 0), frame);
    EXPECT_EQ(Pixel(button, 30, 2), fill);
    button.SetLatched(true);
    EXPECT_EQ(Pixel(button, 30, 2), white);
    button.SetLatched(false);

    CSkinButton label(&m_parent, kTap, true, 0);
    label.MoveWindow(RECT{0, 30, 60, 50});
    EXPECT_EQ(Pixel(label, 0, 0), fill);  // no frame
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Pixel(label, 30, 2), fill);  // never looks pressed
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Taps(), 1);  // but a label with a message still posts
}

TEST_F(SkinButtonTest, CentresItsTextVertically) {
    // A label has no frame, so a pixel that differs from the fill belongs to the text; a frame
    // would be taken for inked rows.
    CSkinButton button(&m_parent, 0, true, 0);
    button.MoveWindow(RECT{0, 0, 120, 40});
    button.SetText(QStringLiteral("Connect"));
    const QImage image = button.grab().toImage();
    const QRgb fill = ToQColor(skin::kFill).rgb();
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != fill) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    ASSERT_GE(top, 0) << "no text drawn";
    // At a height of 40 the middle of the inked rows must lie between 16 and 24.
    EXPECT_NEAR((top + bottom) / 2.0, image.height() / 2.0, 4.0);
}

}  // namespace

namespace {

TEST(SkinIconButton, DrawsItsIconInTheMiddleInsteadOfText) {
    CSkinButton button(nullptr, 0, false, 29);
    button.MoveWindow(RECT{0, 0, 40, 30});
    button.SetText(QStringLiteral("never shown"));
    // (40 - 16) / 2 + 1 = 13 and (30 - 16) / 2 + 1 = 8.
    QImage expected(16, 16, QImage::Format_RGB32);
    expected.fill(ToQColor(skin::kFill));
    {
        CDC dc(&expected);
        DrawIcon16(29, 0, 0, &dc);
    }
    const QImage shown =
        button.grab().toImage().copy(13, 8, 16, 16).convertToFormat(QImage::Format_RGB32);
    // QImage compares unequal when the formats differ, so both sides are brought to RGB32.
    EXPECT_EQ(shown, expected.convertToFormat(QImage::Format_RGB32));
}

}  // namespace
