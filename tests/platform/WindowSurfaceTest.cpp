/*
 * Tests a drawing surface that threads draw into through device contexts and that a window copies
 * to the screen. Drawing gathers in a context, and releasing it reports the touched area through
 * the callback and adds it to the dirty area, which stays until TakeDirty collects it. Paint then
 * copies a given part of the image, with the overlay on top. Contexts must be released before a
 * resize, and coordinates are layout pixels even when the image holds more device pixels. The last
 * tests reach surfaces through window handles.
 */
#include "platform/WindowSurface.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

// Records every report with the thread it came from.
struct CRepaintLog {
    std::mutex mutex;
    std::vector<RECT> rects;
    std::vector<std::thread::id> threads;

    // The callback keeps a pointer to this log, so the log must be alive whenever a context is
    // released. The mutex is needed because reports arrive on whichever thread does the releasing.
    CWindowSurface::RepaintCallback Hook() {
        return [this](const RECT& r) {
            const std::scoped_lock lock(mutex);
            rects.push_back(r);
            threads.push_back(std::this_thread::get_id());
        };
    }
};

TEST(WindowSurface, ReportsWhatEachContextDrewOnTheReleasingThread) {
    CWindowSurface surface(40, 30);
    CRepaintLog log;
    surface.SetRepaintCallback(log.Hook());
    // Empties the dirty area, so the check at the end sees only what the contexts below drew.
    surface.TakeDirty();
    std::thread::id drawer;
    std::thread thread([&] {
        drawer = std::this_thread::get_id();
        CDC* dc = surface.GetDC();
        dc->FillRect({2, 3, 7, 9}, kRed);
        dc->SetPixel(20, 4, kRed);
        surface.ReleaseDC(dc);
    });
    // After the join the log can be read without its mutex, as no other thread reports any more.
    thread.join();
    {
        // The guard releases its context at the closing brace, so the report has been made before
        // the checks below.
        const CSurfaceDC dc(surface);
        dc->FillRect({30, 20, 35, 25}, kRed);
    }
    {
        const CSurfaceDC dc(surface);  // draws nothing: no report
    }
    ASSERT_EQ(log.rects.size(), 2u);
    // One report per context, holding the box around all its drawing: {2, 3, 7, 9} joined with the
    // single pixel {20, 4, 21, 5} gives {2, 3, 21, 9}.
    EXPECT_EQ(log.rects[0], (RECT{2, 3, 21, 9}));
    EXPECT_EQ(log.threads[0], drawer);
    EXPECT_EQ(log.rects[1], (RECT{30, 20, 35, 25}));
    EXPECT_EQ(log.threads[1], std::this_thread::get_id());
    // The dirty area joins both reports into one box, {2, 3, 21, 9} with {30, 20, 35, 25}. Taking
    // it clears it, so the second call returns an empty rectangle.
    EXPECT_EQ(surface.TakeDirty(), (RECT{2, 3, 35, 25}));
    EXPECT_EQ(surface.TakeDirty(), RECT{});
}

TEST(WindowSurface, PaintCopiesOnlyTheDirtyPart) {
    CWindowSurface surface(20, 20);
    {
        const CSurfaceDC dc(surface);
        dc->FillRect({0, 0, 20, 20}, kRed);
    }
    QImage window(20, 20, QImage::Format_RGB32);
    window.fill(Qt::white);
    {
        QPainter painter(&window);
        surface.Paint(painter, {5, 6, 9, 8});
    }
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Right and bottom are exclusive: {5, 6, 9, 8} covers columns 5 to 8 and rows 6 and 7,
            // so eight pixels turn red.
            const bool dirty = x >= 5 && x < 9 && y >= 6 && y < 8;
            ASSERT_EQ(window.pixel(x, y), dirty ? qRgb(255, 0, 0) : qRgb(255, 255, 255))
                << x << "," << y;
        }
    }
}

TEST(WindowSurface, ResizeRecreatesTheImageAndReportsAllOfIt) {
    CWindowSurface surface;
    EXPECT_EQ(surface.GetDC(), nullptr);  // no image yet: nothing to draw into
    CRepaintLog log;
    surface.SetRepaintCallback(log.Hook());
    surface.Resize(30, 10);
    {
        const CSurfaceDC dc(surface);
        dc->FillRect({0, 0, 30, 10}, kRed);
    }
    surface.Resize(12, 16);
    const QImage image = surface.Snapshot();
    EXPECT_EQ(image.size(), QSize(12, 16));
    // The new bottom right corner lies below the ten rows of the old image and must start out
    // black.
    EXPECT_EQ(image.pixel(11, 15), qRgb(0, 0, 0));
    EXPECT_EQ(surface.GetClientRect(), (RECT{0, 0, 12, 16}));
    // The three reports are the first resize, the fill and the second resize. A resize reports the
    // whole new area although nobody drew.
    ASSERT_EQ(log.rects.size(), 3u);
    EXPECT_EQ(log.rects.back(), (RECT{0, 0, 12, 16}));

    CDC* dc = surface.GetDC();
    // A context still refers to the current image, so a resize is refused while one is out. The
    // context stays usable for its release afterwards.
    EXPECT_THROW(surface.Resize(5, 5), std::logic_error);
    surface.ReleaseDC(dc);
}

TEST(WindowSurface, SameThreadMayNestContexts) {
    CWindowSurface surface(8, 8);
    CDC* outer = surface.GetDC();
    // Must not block although this thread already has a context out. The inner one is released
    // first, and the outer one has to keep working after that.
    CDC* inner = surface.GetDC();
    inner->SetPixel(1, 1, kRed);
    surface.ReleaseDC(inner);
    outer->SetPixel(2, 2, kRed);
    surface.ReleaseDC(outer);
    const QImage image = surface.Snapshot();
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 0, 0));
}

TEST(WindowSurface, AtAScaleHoldsDevicePixelsButSpeaksLayoutPixels) {
    constexpr int kScale = 2;
    CWindowSurface surface(30, 10, kScale);
    CRepaintLog log;
    surface.SetRepaintCallback(log.Hook());
    EXPECT_EQ(surface.GetClientRect(), (RECT{0, 0, 30, 10}));
    EXPECT_EQ(surface.GetScale(), kScale);
    {
        const CSurfaceDC dc(surface);
        EXPECT_EQ(dc->GetWidth(), 30);
        EXPECT_EQ(dc->GetHeight(), 10);
        dc->FillRect({2, 3, 7, 9}, kRed);
    }
    ASSERT_EQ(log.rects.size(), 1u);
    // Reports are in layout pixels like the drawing calls, so the scale does not show here; only
    // the snapshot has the doubled size of 60 by 20.
    EXPECT_EQ(log.rects[0], (RECT{2, 3, 7, 9}));
    const QImage image = surface.Snapshot();
    EXPECT_EQ(image.size(), QSize(60, 20));
    EXPECT_EQ(image.devicePixelRatio(), kScale);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The layout rectangle {2, 3, 7, 9} times 2 gives device columns 4 to 13 and rows 6 to
            // 17, with hard edges and no blended pixels.
            const bool red = x >= 4 && x < 14 && y >= 6 && y < 18;
            ASSERT_EQ(image.pixel(x, y), red ? qRgb(255, 0, 0) : qRgb(0, 0, 0)) << x << "," << y;
        }
    }
    // Back to one device pixel each, as on a screen of the layout's resolution.
    surface.Resize(30, 10);
    EXPECT_EQ(surface.Snapshot().size(), QSize(30, 10));
    EXPECT_EQ(surface.GetScale(), 1.0);
}

TEST(WindowSurface, PaintAtTheSurfacesScaleKeepsEveryDevicePixel) {
    constexpr int kScale = 2;
    constexpr int kSide = 20;
    CWindowSurface surface(kSide, kSide, kScale);
    {
        // A picture whose neighbouring device pixels all differ.
        CDib dib(kSide * kScale, kSide * kScale);
        // Side by side pixels differ in the first and third byte, pixels above each other in the
        // second and third, so a shift or smoothing by a single device pixel would be seen. The
        // largest value is 39 * 5 = 195, which fits a byte. Rows are found by the stride, not by
        // the width.
        for (int row = 0; row < dib.GetHeight(); ++row) {
            std::uint8_t* p = dib.GetPixels() + static_cast<std::size_t>(row) * dib.GetStride();
            for (int x = 0; x < dib.GetWidth(); ++x) {
                p[4 * x] = static_cast<std::uint8_t>(x * 5);
                p[4 * x + 1] = static_cast<std::uint8_t>(row * 5);
                p[4 * x + 2] = static_cast<std::uint8_t>((x + row) % 2 * 200);
            }
        }
        const CSurfaceDC dc(surface);
        // The target is 20 by 20 layout pixels, which is 40 by 40 device pixels at scale 2, the
        // size of the picture; it is therefore copied without resampling.
        dc->StretchDib({0, 0, kSide, kSide}, dib);
    }
    // The window's backing store on that screen.
    QImage window(kSide * kScale, kSide * kScale, QImage::Format_RGB32);
    // Makes the painter work in layout pixels too, so the rectangle {5, 6, 9, 8} lands on device
    // columns 10 to 17 and rows 12 to 15.
    window.setDevicePixelRatio(kScale);
    window.fill(Qt::white);
    {
        QPainter painter(&window);
        surface.Paint(painter, {5, 6, 9, 8});
    }
    const QImage drawn = surface.Snapshot();
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            const bool dirty = x >= 10 && x < 18 && y >= 12 && y < 16;
            // Compares with the surface's own image, so this checks the copying by Paint apart
            // from how the picture got into the surface.
            ASSERT_EQ(window.pixel(x, y), dirty ? drawn.pixel(x, y) : qRgb(255, 255, 255))
                << x << "," << y;
        }
    }
}

// Two threads fill the whole surface in two halves per context; the painter must only ever see
// one colour, whichever thread drew last.
TEST(WindowSurface, PainterNeverSeesAHalfDrawnContext) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    constexpr int kRounds = 300;
    CWindowSurface surface(kWidth, kHeight);
    std::atomic<int> reports{0};
    surface.SetRepaintCallback([&](const RECT& r) {
        // Both halves belong to one context, so they must arrive as one report of the full area,
        // never as two.
        EXPECT_EQ(r, (RECT{0, 0, kWidth, kHeight}));
        ++reports;
    });
    // Discards anything reported while the callback was being set, so the count at the end covers
    // only the drawing threads.
    reports = 0;
    std::atomic<int> drawersDone{0};
    const auto draw = [&](std::uint8_t blue) {
        for (int i = 0; i < kRounds; ++i) {
            const CSurfaceDC dc(surface);
            // Blue tells the thread, red and green hold the low and high byte of the round, so no
            // two contexts share a colour. Round 299 gives red 43 and green 1.
            const COLORREF colour =
                RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), blue);
            dc->FillRect({0, 0, kWidth, kHeight / 2}, colour);
            dc->FillRect({0, kHeight / 2, kWidth, kHeight}, colour);
        }
        ++drawersDone;
    };
    std::thread first(draw, std::uint8_t{1});
    std::thread second(draw, std::uint8_t{2});

    int torn = 0;
    int paints = 0;
    QImage window(kWidth, kHeight, QImage::Format_RGB32);
    // The second condition guarantees at least one paint even if both threads finish before this
    // loop starts.
    while (drawersDone.load() < 2 || paints == 0) {
        {
            QPainter painter(&window);
            surface.Paint(painter, {0, 0, kWidth, kHeight});
        }
        const QRgb corner = window.pixel(0, 0);
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(window.constScanLine(y));
            // Adds one for each row that has a pixel unlike the top left corner. A copy taken
            // between the two fills would add 24, the rows of the lower half.
            torn += std::count_if(row, row + kWidth, [&](QRgb p) { return p != corner; }) > 0;
        }
        ++paints;
    }
    first.join();
    second.join();
    EXPECT_EQ(torn, 0);
    // Read after both joins: two threads with 300 contexts each make 600 reports, none merged or
    // lost.
    EXPECT_EQ(reports.load(), 2 * kRounds);
    // Whichever thread finished last, the image ends on its last round.
    const QRgb last = surface.Snapshot().pixel(kWidth - 1, kHeight - 1);
    // 299 & 0xFF is 43. Blue is not checked, since either thread may be the last.
    EXPECT_EQ(qRed(last), (kRounds - 1) & 0xFF);
}

// The overlay lies over the image where the window paints, inside its clip, and whatever is drawn
// into the image meanwhile stays beneath it.
TEST(WindowSurface, TheOverlayLiesOverWhatIsDrawnAndWithinItsClip) {
    constexpr QRgb kRedPixel = qRgb(255, 0, 0);
    constexpr QRgb kWhitePixel = qRgb(255, 255, 255);
    CWindowSurface surface(40, 30);
    CRepaintLog log;
    surface.SetRepaintCallback(log.Hook());
    surface.TakeDirty();
    // The line runs right along y = 5 and then down along x = 35. The clip ends at column 20, so
    // only columns 5 to 19 of the first stretch can be seen.
    const CSurfaceOverlay band{{{5, 5}, {35, 5}, {35, 25}}, RECT{0, 0, 20, 30}, RGB(255, 255, 255)};
    surface.SetOverlay(band);
    surface.SetOverlay(band);  // unchanged: no report
    ASSERT_EQ(log.rects.size(), 1u);
    // The points' box includes its last points, {5, 5, 36, 26}; cut to the clip it becomes {5, 5,
    // 20, 26}.
    EXPECT_EQ(log.rects[0], (RECT{5, 5, 20, 26}));  // the points' box within the clip
    EXPECT_EQ(surface.TakeDirty(), (RECT{5, 5, 20, 26}));
    {
        const CSurfaceDC dc(surface);  // a frame arrives
        dc->FillRect({0, 0, 40, 30}, kRed);
    }
    const auto paint = [&] {
        QImage window(40, 30, QImage::Format_RGB32);
        window.fill(Qt::black);
        QPainter painter(&window);
        surface.Paint(painter, {0, 0, 40, 30});
        return window;
    };
    const QImage shown = paint();
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool line = y == 5 && x >= 5 && x < 20;
            ASSERT_EQ(shown.pixel(x, y), line ? kWhitePixel : kRedPixel) << x << "," << y;
        }
    }
    EXPECT_EQ(surface.Snapshot().pixel(10, 5), kRedPixel) << "the overlay is no part of the image";

    // Drops the earlier reports, including the one for the frame drawn above, so that only the
    // removal is counted.
    log.rects.clear();
    surface.SetOverlay(CSurfaceOverlay{});
    ASSERT_EQ(log.rects.size(), 1u);
    // An empty overlay reports the area of the one it replaces, because the window has to repaint
    // there to uncover the image.
    EXPECT_EQ(log.rects[0], (RECT{5, 5, 20, 26}));
    EXPECT_EQ(paint().pixel(10, 5), kRedPixel);
}

}  // namespace

namespace {

TEST(WindowSurfaceHandles, GiveTheRegisteredSurfaceAndNothingAfterwards) {
    const CWindowHandle handle(nullptr);
    EXPECT_EQ(GetDC(handle.Get()), nullptr);
    auto surface = std::make_shared<CWindowSurface>(8, 8);
    RECT reported{};
    surface->SetRepaintCallback([&](const RECT& dirty) { reported = dirty; });
    RegisterWindowSurface(handle.Get(), surface);
    CDC* dc = GetDC(handle.Get());
    ASSERT_NE(dc, nullptr);
    dc->FillRect(RECT{1, 2, 3, 4}, RGB(255, 0, 0));
    // The window goes while a context is out: the drawing finishes into the old surface.
    RegisterWindowSurface(handle.Get(), nullptr);
    // The handle no longer leads to the surface, yet the release has to reach it: the callback
    // runs and the pixels are kept. The local shared pointer keeps the surface alive for the
    // checks.
    ReleaseDC(handle.Get(), dc);
    EXPECT_EQ(reported, (RECT{1, 2, 3, 4}));
    EXPECT_EQ(surface->Snapshot().pixel(2, 3), qRgb(255, 0, 0));
    EXPECT_EQ(GetDC(handle.Get()), nullptr);
}

TEST(WindowSurfaceHandles, TellTheScaleOfTheWindowsSurface) {
    const CWindowHandle handle(nullptr);
    EXPECT_EQ(GetDeviceScale(handle.Get()), 1.0);  // no surface: layout pixels are device pixels
    auto surface = std::make_shared<CWindowSurface>(8, 8, 2.0);
    RegisterWindowSurface(handle.Get(), surface);
    EXPECT_EQ(GetDeviceScale(handle.Get()), 2.0);
    surface->Resize(8, 8, 1.5);
    // The scale is read from the surface at each call rather than noted at registration, so a
    // resize shows without registering again.
    EXPECT_EQ(GetDeviceScale(handle.Get()), 1.5);
    RegisterWindowSurface(handle.Get(), nullptr);
    EXPECT_EQ(GetDeviceScale(handle.Get()), 1.0);
}

}  // namespace
