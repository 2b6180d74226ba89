/*
 * Drives a real title bar inside a 240 pixel wide parent and checks its caption, its buttons, its
 * timer and its traffic marks. The caption is built from the global application object, so the
 * tests set camera names and mode flags there, and TearDown puts them back for the next test. What
 * is drawn is checked by grabbing the widget and comparing 16 x 16 spots with icons drawn
 * separately. Taps go in as mouse events and come out as messages posted to the parent, which
 * records them, so the message queue has to be pumped before the record is read.
 */
#include "ui/main/TitleBar.h"

#include "app/ClientApp.h"
#include "support/PostedMessages.h"
#include "support/Pump.h"
#include "video/IconDrawing.h"

#include <gtest/gtest.h>
#include <QTest>

#include <vector>

namespace {

// The bar is given this number when it is made and CParent filters by it, so both have to use the
// same constant.
constexpr UINT kTitleMessage = WM_USER + 0x67;

class CParent : public CPostedMessages<CWnd> {
public:
    // The buttons whose taps arrived.
    std::vector<WPARAM> Taps() const {
        // Keeps the order of arrival and repeats, so a comparison with a whole vector also catches
        // a tap posted twice.
        std::vector<WPARAM> taps;
        for (const PostedMessage& posted : Of(kTitleMessage)) {
            taps.push_back(posted.wParam);
        }
        return taps;
    }
};

class TitleBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent.resize(240, 100);
        m_bar = std::make_unique<CTitleBar>(&m_parent, kTitleMessage);
        m_bar->MoveWindow(RECT{0, 0, 240, CTitleBar::kHeight});
        m_parent.show();
    }
    // The bar goes first, while the state it reads is still as the test left it. The session's
    // traffic is not among the things put back, which is why the traffic test clears it for
    // itself.
    void TearDown() override {
        m_bar.reset();
        CClientApp& app = theApp;
        app.m_cameraList.Reset();
        app.m_domeMode = 0;
        app.m_autoFollow = 0;
        app.m_zoomedCameras[0] = 0;
    }

    // The pixels of one 16 x 16 spot of the bar.
    QImage Spot(int x, int y) {
        // QImage's comparison takes the format into account, so both this and Icon convert to
        // RGB32 before they are compared.
        return m_bar->grab().toImage().copy(x, y, 16, 16).convertToFormat(QImage::Format_RGB32);
    }
    static QImage Icon(int icon) {
        // The fill stands in for the bar's background: where an icon leaves pixels undrawn, this
        // colour has to match what the bar shows there.
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor(111, 118, 127));
        CDC dc(&image);
        DrawIcon16(icon, 0, 0, &dc);
        return dc.GetImage().copy().convertToFormat(QImage::Format_RGB32);
    }

    // Members are destroyed in reverse order, so the bar goes before the parent it was made for
    // even if TearDown has not reset it.
    CParent m_parent;
    std::unique_ptr<CTitleBar> m_bar;
};

TEST_F(TitleBarTest, CaptionNamesTheCameraAndItsModes) {
    CClientApp& app = theApp;
    EXPECT_EQ(m_bar->BuildCaption(), QStringLiteral("Kestro-C"));
    app.m_cameraList.SetMasks(0x1, 0x1);
    app.m_cameraList.SetCameraInfo(0, QStringLiteral("Lobby"), 1);
    m_bar->SetState(CTitleBar::kConnected);
    app.m_domeMode = 1;
    app.m_autoFollow = 1;
    EXPECT_EQ(m_bar->BuildCaption(), QStringLiteral("Lobby (dome:on) auto follow"));
    app.m_domeMode = 0;
    app.m_autoFollow = 0;
    app.m_zoomedCameras[0] = 1;
    EXPECT_EQ(m_bar->BuildCaption(), QStringLiteral("Lobby (dome:off) zoom"));
    // Clearing the camera's entry brings the program's name back although the state is still
    // kConnected.
    app.m_cameraList.SetCameraInfo(0, QString(), 0);
    app.m_zoomedCameras[0] = 0;
    EXPECT_EQ(m_bar->BuildCaption(), QStringLiteral("Kestro-C"));
}

// A caption longer than the room before the icons is cut with an ellipsis there: nothing of it
// is drawn under the icons.
TEST_F(TitleBarTest, ALongCaptionEndsWithAnEllipsisBeforeTheIcons) {
    CClientApp& app = theApp;
    app.m_cameraList.SetMasks(0x1, 0x1);
    app.m_cameraList.SetCameraInfo(0, QStringLiteral("Yard"), 1);
    m_bar->SetState(CTitleBar::kConnected);
    m_bar->Paint();
    const QImage shortOne = m_bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(m_bar->GetShownCaption(), QStringLiteral("Yard (dome:off)"));

    app.m_cameraList.SetCameraInfo(0, QStringLiteral("Yard PTZ"), 1);
    app.m_domeMode = 1;
    app.m_autoFollow = 1;
    ASSERT_EQ(m_bar->BuildCaption(), QStringLiteral("Yard PTZ (dome:on) auto follow"));
    m_bar->Paint();
    const QImage longOne = m_bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const CString shown = m_bar->GetShownCaption();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // chopped(1) drops the ellipsis; what is left has to be an unchanged beginning of the full
    // caption.
    EXPECT_TRUE(QStringLiteral("Yard PTZ (dome:on) auto follow").startsWith(shown.chopped(1)))
        << shown.toStdString();
    // The icons' part of the bar is the same as under a short caption.
    const int icons = m_bar->GetButtonRect(CTitleBar::kNetwork).left;
    // Starts two pixels before the leftmost icon, so text that just touches it is caught too. The
    // ASSERT stops at the first wrong pixel instead of reporting hundreds.
    for (int y = 0; y < longOne.height(); ++y) {
        for (int x = icons - 2; x < longOne.width(); ++x) {
            ASSERT_EQ(longOne.pixel(x, y), shortOne.pixel(x, y))
                << "caption under the icons at " << x << "," << y;
        }
    }
}

TEST_F(TitleBarTest, TheTimerRunsOnlyWhileConnectingOrConnected) {
    EXPECT_FALSE(m_bar->IsTimerRunning());
    m_bar->SetState(CTitleBar::kConnecting);
    EXPECT_TRUE(m_bar->IsTimerRunning());
    m_bar->SetState(CTitleBar::kConnected);
    EXPECT_TRUE(m_bar->IsTimerRunning());
    m_bar->SetState(CTitleBar::kIdle);
    EXPECT_FALSE(m_bar->IsTimerRunning());
}

TEST_F(TitleBarTest, LaysOutItsButtonsFromTheRight) {
    // Each button is 17 pixels wide and 19 from the next: 218 - 19 = 199, then 180 and 161. Index
    // 0 is the rightmost, so the index grows towards the left.
    const RECT expected[] = {
        {218, 1, 235, 18}, {199, 1, 216, 18}, {180, 1, 197, 18}, {161, 1, 178, 18}};
    m_bar->Paint();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_bar->GetButtonRect(i), expected[i]) << "button " << i;
    }
}

TEST_F(TitleBarTest, ButtonsPressReleaseAndPost) {
    // If the icon sheet were missing, both icons would be the bare fill and the comparisons below
    // would pass without showing anything.
    ASSERT_NE(Icon(9), Icon(10)) << "the icon sheet did not load";
    m_bar->Paint();
    EXPECT_EQ(Spot(218, 1), Icon(9));
    QTest::mousePress(m_bar.get(), Qt::LeftButton, {}, QPoint(225, 8));
    PumpPosted();
    EXPECT_EQ(Spot(218, 1), Icon(10));
    QTest::mouseRelease(m_bar.get(), Qt::LeftButton, {}, QPoint(100, 8));  // outside
    PumpPosted();
    EXPECT_EQ(Spot(218, 1), Icon(9));
    // The queue was pumped after the release, so a tap posted for it would be in the record by
    // now.
    EXPECT_TRUE(m_parent.Taps().empty());
    // The network indicator draws nothing pressed but still posts its index.
    QTest::mousePress(m_bar.get(), Qt::LeftButton, {}, QPoint(165, 8));
    QTest::mouseRelease(m_bar.get(), Qt::LeftButton, {}, QPoint(165, 8));
    ASSERT_TRUE(m_parent.WaitFor(kTitleMessage));
    // Exactly one entry, so the press that was let go outside has not been posted late either.
    EXPECT_EQ(m_parent.Taps(), std::vector<WPARAM>{3});
    const PostedMessage tap = m_parent.Of(kTitleMessage).front();
    EXPECT_EQ(CTitleBar::Notice::Unpack(tap.wParam, tap.lParam).button, CTitleBar::kNetwork);
}

TEST_F(TitleBarTest, TrafficShowsWhatMovedSinceTheLastTick) {
    CClientApp& app = theApp;
    app.m_session.ClearTraffic();
    // The bytes have to be counted before the first Paint, which then shows them as moved. The
    // second Paint finds nothing new and goes back to the other icon.
    app.m_session.AddBytesIn(100);
    m_bar->Paint();
    EXPECT_EQ(Spot(240 - 60, 0), Icon(34));
    m_bar->Paint();  // the marks were cleared by the last tick
    EXPECT_EQ(Spot(240 - 60, 0), Icon(33));
}

}  // namespace
