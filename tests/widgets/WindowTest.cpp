/*
 * Exercises a window class from both sides: Qt events, posts and timers coming in through its
 * virtual handlers, and drawing going out through its paint handler or through a surface that
 * other threads may draw into. Small subclasses record what they are told, and an event filter
 * counts posts and painted regions. Surface drawing takes one path throughout: a thread gets a
 * device context by handle, fills and releases it, and a post to the window's own thread then
 * leads to the repaint. The tests therefore join the painter first and pump events afterwards.
 */
#include "widgets/Window.h"

#include "platform/Keys.h"
#include "support/PostedMessages.h"
#include "support/Pump.h"

#include <gtest/gtest.h>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Posted messages go to the recorder's log.
class CTestWindow : public CPostedMessages<CWnd> {
public:
    std::vector<std::uintptr_t> timers;
    // Each entry is d, m or u for down, move or up, with the position the handler was given.
    std::vector<std::pair<char, POINT>> pen;
    std::vector<unsigned> keys;
    bool paintRed = false;

protected:
    void OnTimer(std::uintptr_t id) override { timers.push_back(id); }
    void OnLButtonDown(POINT p) override { pen.emplace_back('d', p); }
    void OnMouseMove(POINT p) override { pen.emplace_back('m', p); }
    void OnLButtonUp(POINT p) override { pen.emplace_back('u', p); }
    bool OnKeyDown(unsigned key) override {
        keys.push_back(key);
        return true;
    }
    void OnPaint(CDC& dc) override {
        if (paintRed) {
            dc.FillRect(RECT{0, 0, 10, 10}, RGB(255, 0, 0));
        }
    }
};

TEST(Window, DispatchesPostsTimersPenAndKeys) {
    CTestWindow window;
    window.resize(100, 80);
    window.show();
    PostMessage(window.GetSafeHwnd(), WM_USER + 0x65, 0, 0);
    window.SetTimer(7, 5);
    // Waiting for two ticks shows that the timer repeats rather than firing once.
    ASSERT_TRUE(PumpUntil([&] { return window.timers.size() >= 2 && !window.Received().empty(); }));
    EXPECT_EQ(window.Received(), (std::vector<PostedMessage>{{WM_USER + 0x65, 0, 0}}));
    EXPECT_TRUE(window.KillTimer(7));
    // The first call removed the timer, so the second finds none and says so.
    EXPECT_FALSE(window.KillTimer(7));
    for (const std::uintptr_t id : window.timers) {
        EXPECT_EQ(id, 7u);
    }

    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(&window, QPoint(30, 40));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(35, 45));
    // At least three, as the number of moves between press and release is left open; only the
    // first and last entries are pinned down.
    ASSERT_GE(window.pen.size(), 3u);
    EXPECT_EQ(window.pen.front().first, 'd');
    EXPECT_EQ(window.pen.front().second, (POINT{10, 20}));
    EXPECT_EQ(window.pen.back().first, 'u');
    EXPECT_EQ(window.pen.back().second, (POINT{35, 45}));

    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return,
                              Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyClick(&window, key);
    }
    // Seven keys give seven codes, but Return and the keypad's Enter both arrive as VK_RETURN.
    EXPECT_EQ(window.keys, (std::vector<unsigned>{VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN,
                                                  VK_RETURN, VK_SPACE}));
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_F13), 0u);
}

TEST(Window, PaintsThroughTheDrawingContext) {
    CTestWindow window;
    window.resize(40, 30);
    window.paintRed = true;
    const QImage shown = window.grab().toImage();
    EXPECT_EQ(shown.pixel(5, 5), qRgb(255, 0, 0));
    // Outside the 10 by 10 square, so the fill must have kept to its rectangle.
    EXPECT_NE(shown.pixel(20, 20), qRgb(255, 0, 0));
}

TEST(Window, ShowsWhatAnotherThreadDrewIntoItsSurface) {
    auto window = std::make_unique<CTestWindow>();
    window->resize(64, 48);
    window->EnableSurface();
    window->show();
    // The threads use this handle rather than the window pointer, so they can go on asking after
    // the window is destroyed.
    const HWND handle = window->GetSafeHwnd();
    std::thread painter([handle] {
        CDC* dc = GetDC(handle);
        // A failed ASSERT in here leaves only the lambda; the test itself carries on to the join.
        ASSERT_NE(dc, nullptr);
        dc->FillRect(RECT{8, 8, 24, 24}, RGB(0, 0, 255));
        ReleaseDC(handle, dc);
    });
    painter.join();
    PumpPosted();
    const QImage shown = window->grab().toImage();
    EXPECT_EQ(shown.pixel(10, 10), qRgb(0, 0, 255));
    // A part of the surface nobody drew shows as black.
    EXPECT_EQ(shown.pixel(40, 40), qRgb(0, 0, 0));

    // A window that is gone has no surface any more, and its late repaint posts are dropped.
    std::atomic<bool> drawing{true};
    std::thread late([&] {
        while (drawing.load()) {
            // Any pass may come before, during or after the destruction, so a null context is an
            // expected answer and just means another round.
            if (CDC* dc = GetDC(handle); dc != nullptr) {
                dc->FillRect(RECT{0, 0, 4, 4}, RGB(1, 2, 3));
                ReleaseDC(handle, dc);
            }
        }
    });
    window.reset();
    PumpPosted();
    // Cleared only after the window is gone, so the thread is drawing right through the
    // destruction. The join must follow before the flag goes out of scope.
    drawing = false;
    late.join();
    EXPECT_EQ(GetDC(handle), nullptr);
    PumpPosted();
}

// Counts the posts that reach a window and the regions it paints.
class CPaintLog : public QObject {
public:
    int posts = 0;
    std::vector<QRegion> painted;

protected:
    // Returns false so that each event still reaches the window; the log only looks on.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == CPostedMessage::Type()) {
            ++posts;
        } else if (event->type() == QEvent::Paint) {
            painted.push_back(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }
};

TEST(Window, DrawingsApartComeInOnePostAndArePaintedApart) {
    CTestWindow window;
    window.resize(64, 48);
    window.EnableSurface();
    window.show();
    // The first exposure brings a paint of its own. Waiting for it and pumping before the filter
    // goes in keeps that paint out of the log.
    ASSERT_TRUE(
        PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    PumpPosted();
    CPaintLog log;
    window.installEventFilter(&log);
    const HWND handle = window.GetSafeHwnd();
    std::thread painter([handle] {
        // The third rectangle lies inside the first, so three drawings make up only two separate
        // areas.
        for (const RECT& r : {RECT{2, 2, 10, 10}, RECT{40, 30, 60, 44}, RECT{4, 4, 8, 8}}) {
            CDC* dc = GetDC(handle);
            ASSERT_NE(dc, nullptr);
            dc->FillRect(r, RGB(0, 0, 255));
            ReleaseDC(handle, dc);
        }
    });
    painter.join();
    ASSERT_TRUE(PumpUntil([&] { return !log.painted.empty(); }));
    PumpPosted();
    // Nothing was pumped while the painter ran, so the first drawing's post was still pending and
    // served the other two as well.
    EXPECT_EQ(log.posts, 1);
    // RECT holds right and bottom edges while QRegion takes width and height: 2 to 10 becomes 8,
    // 40 to 60 becomes 20 and 30 to 44 becomes 14.
    const QRegion drawn = QRegion(2, 2, 8, 8) + QRegion(40, 30, 20, 14);
    ASSERT_EQ(log.painted.size(), 1u);
    EXPECT_EQ(log.painted[0], drawn);  // the two parts, not the box around both
    const QImage shown = window.grab().toImage();
    EXPECT_EQ(shown.pixel(50, 40), qRgb(0, 0, 255));

    // Drawn again after that post was taken: a new one.
    log.painted.clear();  // the grab painted all of it
    {
        CDC* dc = GetDC(handle);
        dc->FillRect(RECT{20, 20, 22, 22}, RGB(0, 0, 255));
        ReleaseDC(handle, dc);
    }
    ASSERT_TRUE(PumpUntil([&] { return !log.painted.empty(); }));
    // The count runs on from the first batch: one post then, one now.
    EXPECT_EQ(log.posts, 2);
    EXPECT_EQ(log.painted[0], QRegion(20, 20, 2, 2));
    window.removeEventFilter(&log);
}

// A block update's many small areas, each a put of its own if painted apart: one rectangle
// round them all, so that the window system gets one put.
TEST(Window, ManyDrawingsApartArePaintedAsTheBoxRoundThem) {
    CTestWindow window;
    window.resize(96, 64);
    window.EnableSurface();
    window.show();
    ASSERT_TRUE(
        PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    PumpPosted();
    CPaintLog log;
    window.installEventFilter(&log);
    const HWND handle = window.GetSafeHwnd();
    // Blocks of 8 in a checkerboard: no two touch, so no region joins them.
    const std::vector<RECT> blocks{{8, 8, 16, 16},   {24, 8, 32, 16},  {40, 16, 48, 24},
                                   {16, 32, 24, 40}, {56, 40, 64, 48}, {72, 48, 80, 56}};
    std::thread painter([handle, &blocks] {
        // All six fills share one context here, unlike the test above, which gets and releases one
        // for each rectangle.
        CDC* dc = GetDC(handle);
        ASSERT_NE(dc, nullptr);
        for (const RECT& r : blocks) {
            dc->FillRect(r, RGB(0, 0, 255));
        }
        ReleaseDC(handle, dc);
    });
    painter.join();
    ASSERT_TRUE(PumpUntil([&] { return !log.painted.empty(); }));
    PumpPosted();
    EXPECT_EQ(log.posts, 1);
    ASSERT_EQ(log.painted.size(), 1u);
    // The box runs from the smallest left and top, 8 and 8, to the largest right and bottom, 80
    // and 56, hence 72 by 48.
    EXPECT_EQ(log.painted[0], QRegion(8, 8, 72, 48));
    const QImage shown = window.grab().toImage();
    // The box covers the gaps as well, so each block's top left pixel is checked to show that its
    // own drawing arrived.
    for (const RECT& r : blocks) {
        EXPECT_EQ(shown.pixel(r.left, r.top), qRgb(0, 0, 255)) << r.left << "," << r.top;
    }
    window.removeEventFilter(&log);
}

// Records its sizes and its changes of place, in the order it is told of them.
class CPlacedWindow : public CWnd {
public:
    using CWnd::CWnd;
    std::vector<std::string> told;

protected:
    void OnSize(int width, int height) override {
        told.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    }
    void OnWindowPosChanged() override {
        // Reads the geometry at the moment of the call, so the entry also proves that the new
        // place and size are already in force by then.
        const QRect g = geometry();
        told.push_back("pos " + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
                       std::to_string(g.width()) + "x" + std::to_string(g.height()));
    }
};

TEST(Window, ToldOfEveryMoveOrSizingOnceAndAfterTheSize) {
    CWnd parent;
    parent.resize(200, 200);
    parent.show();
    CPlacedWindow child(&parent);
    // The edges 10, 10, 50, 40 make a size of 40 by 30 at 10, 10.
    child.MoveWindow(RECT{10, 10, 50, 40});
    child.show();  // a hidden window hears of its place as it is shown
    EXPECT_EQ(child.told, (std::vector<std::string>{"size 40x30", "pos 10,10 40x30"}));
    const struct {
        RECT rect;
        std::vector<std::string> told;
    } cases[] = {
        {{20, 10, 60, 40}, {"pos 20,10 40x30"}},                // moved
        {{20, 10, 70, 40}, {"size 50x30", "pos 20,10 50x30"}},  // sized
        {{0, 5, 30, 25}, {"size 30x20", "pos 0,5 30x20"}},      // both: once
        {{0, 5, 30, 25}, {}},                                   // neither
    };
    for (const auto& c : cases) {
        // Each case starts from the place the one before it left, so their order matters: the last
        // repeats the third's rectangle and must report nothing.
        child.told.clear();
        child.MoveWindow(c.rect);
        EXPECT_EQ(child.told, c.told) << c.rect.left << "," << c.rect.top;
    }
}

}  // namespace
