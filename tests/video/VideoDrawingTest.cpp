// The video display's painting, read back from a window surface: the picture upright and
// turned, text frames, the logo, the PTZ overlay, the full-screen buttons and the hot-spots.
#include "app/ClientApp.h"
#include "platform/Gdi.h"
#include "platform/WindowSurface.h"
#include "support/HostWindow.h"
#include "support/RecordingFeedback.h"
#include "video/IconDrawing.h"
#include "video/VideoDisplay.h"

#include "support/TestJpeg.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QImage>
#include <QRegion>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A flat area survives quality 100 without chroma subsampling within a few steps.
constexpr int kTolerance = 6;
constexpr QRgb kUntouched = qRgb(10, 200, 30);  // what the surface holds before a test draws
constexpr QRgb kGrey = qRgb(128, 128, 128);
constexpr QRgb kRed = qRgb(230, 20, 20);
constexpr QRgb kGreen = qRgb(20, 230, 20);
constexpr QRgb kBlue = qRgb(20, 20, 230);
constexpr QRgb kYellow = qRgb(230, 230, 20);
// Differs from kUntouched, kBlack and kMarker by far more than kTolerance in at least one channel,
// so Near can tell a drawn picture from a blank, cleared or overlaid area.
constexpr QRgb kPictureColour = qRgb(40, 90, 160);
constexpr QRgb kBlack = qRgb(0, 0, 0);
// The icon sheet's transparent colour. It is compared exactly, alpha included, so a sheet pixel
// must be made opaque before it is tested against it.
constexpr QRgb kSheetKey = qRgb(0, 128, 128);

// Asks colourAt for each pixel row by row and packs the answers as three bytes, red first, with no
// padding between rows. TJSAMP_444 keeps the chroma at full resolution; with subsampling,
// neighbouring pixels would share colour and the corner squares and one-pixel stripes would bleed
// into each other.
Bytes EncodeJpeg(int width, int height, const std::function<QRgb(int, int)>& colourAt) {
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = colourAt(x, y);
            pixels.insert(pixels.end(),
                          {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                           static_cast<std::uint8_t>(qBlue(c))});
        }
    }
    Bytes out = EncodeTestJpeg(pixels, width, height, TJPF_RGB, TJSAMP_444);
    // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
    // that returns one. A failed encode therefore marks the test as failed but still hands the
    // empty bytes on to the caller.
    EXPECT_FALSE(out.empty()) << "the test's encoder failed";
    return out;
}

// A grey picture with a 16 x 16 square of its own colour in each corner.
constexpr int kCornerSquare = 16;
// The squares need a picture at least 32 pixels wide and high to stay apart. At 320 x 240 the
// right-hand squares begin at x = 304 and the lower ones at y = 224. Four different colours make
// each turn or mirroring of the picture visible from its corner pixels alone.
Bytes CornerPicture(int width, int height) {
    return EncodeJpeg(width, height, [width, height](int x, int y) {
        const bool left = x < kCornerSquare;
        const bool right = x >= width - kCornerSquare;
        const bool top = y < kCornerSquare;
        const bool bottom = y >= height - kCornerSquare;
        if (top && left) {
            return kRed;
        }
        if (top && right) {
            return kGreen;
        }
        if (bottom && right) {
            return kBlue;
        }
        if (bottom && left) {
            return kYellow;
        }
        return kGrey;
    });
}

// One colour all over stays that colour however the picture is stretched or turned, so tests of
// the buttons, the overlay or redrawing can use a small picture in any host rectangle and still
// know what each uncovered pixel must be.
Bytes FlatPicture(int width, int height) {
    return EncodeJpeg(width, height, [](int, int) { return kPictureColour; });
}

// Compares channel by channel and ignores alpha. Against kGrey each channel may lie between 122
// and 134; a single channel at 135 is enough to fail.
bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= kTolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

std::string Describe(QRgb c) {
    return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " +
           std::to_string(qBlue(c)) + ")";
}

// Larger than every host rectangle used here, so the pixel just past a host's right and bottom
// edge still lies on the surface and can be checked for overdrawing.
constexpr int kSurfaceWidth = 330;
constexpr int kSurfaceHeight = 350;
// The main window's video area below its 17 pixel title bar.
constexpr RECT kPortraitVideo{0, 17, 239, 300};
// Not 0, which is the camera Show uses by default, so a test of this camera has to pass its number
// on purpose. It is also the index into theApp.m_zoomedCameras.
constexpr int kPtzCamera = 3;

// Ties a window, a surface registered under that window's handle and a display together. The
// display is only given the handle and has to find the surface through it; the tests keep the
// surface itself, to paint on it behind the display's back and to read the result.
class VideoDrawingTest : public ::testing::Test {
protected:
    // theApp outlives each test, so the cameras, PTZ state and zoom flags are cleared here as well
    // as in TearDown; a test then does not depend on what ran before it. The members, m_display
    // among them, are already built when this runs.
    void SetUp() override {
        RegisterWindowSurface(m_host.GetSafeHwnd(), m_surface);
        Fill(RECT{0, 0, kSurfaceWidth, kSurfaceHeight}, kUntouched);
        theApp.m_cameraList.Reset();
        theApp.m_ptzState.Reset();
        std::fill(std::begin(theApp.m_zoomedCameras), std::end(theApp.m_zoomedCameras), 0);
    }
    // Runs before the members are destroyed, so the handle passed here still belongs to a live
    // window when its surface is taken away.
    void TearDown() override {
        RegisterWindowSurface(m_host.GetSafeHwnd(), nullptr);
        theApp.m_cameraList.Reset();
        theApp.m_ptzState.Reset();
        std::fill(std::begin(theApp.m_zoomedCameras), std::end(theApp.m_zoomedCameras), 0);
    }

    // Paints straight onto the surface without telling the display. Whatever the display believes
    // is on screen stays as it was, and that is how the tests find out which pixels a later call
    // really redraws.
    void Fill(const RECT& r, QRgb colour) {
        CSurfaceDC dc(*m_surface);
        dc->FillRect(r, RGB(static_cast<std::uint8_t>(qRed(colour)),
                            static_cast<std::uint8_t>(qGreen(colour)),
                            static_cast<std::uint8_t>(qBlue(colour))));
    }

    // The current camera, its PTZ flag and its digital zoom.
    void ChooseCamera(int camera, bool ptz, bool zoomed) {
        theApp.m_cameraList.SetCameraInfo(camera, QStringLiteral("cam"), ptz ? 1 : 0);
        theApp.m_cameraList.SetCurrentCamera(camera);
        theApp.m_zoomedCameras[camera] = zoomed ? 1 : 0;
        // The application's camera list and the display each hold a selection of their own. Both
        // must name the same camera, or the display would go by one camera while the list reports
        // another as current.
        m_display.SetSelectedCamera(camera);
    }

    // Delivers a frame as if it came from the given camera but does not select that camera. A
    // frame for a camera that is not selected is kept without being shown, so tests of another
    // camera call ChooseCamera first.
    void Show(const Bytes& jpeg, int camera = 0) {
        m_display.SetFrame(camera, false, jpeg.data(), static_cast<int>(jpeg.size()),
                           FramePayload::kJpeg, true);
    }
    void ShowText(const char* text) {
        // Copies by length, so the terminating zero is not part of the frame.
        const Bytes bytes(text, text + std::char_traits<char>::length(text));
        m_display.SetFrame(0, false, bytes.data(), static_cast<int>(bytes.size()),
                           FramePayload::kText, true);
    }

    // Each call takes a new snapshot, measured in device pixels. Loops take one image first and
    // read from that, both for speed and so that all their pixels come from the same moment.
    QImage Screen() const { return m_surface->Snapshot(); }

    // The host's surface again, at scale device pixels per layout pixel, as on a screen of that
    // resolution.
    void UseScale(double scale) {
        // Replaces the surface instead of resizing it, so nothing drawn earlier survives. The
        // tests call this before SetHost, because the picture size the display asks for depends on
        // the scale. Fill still takes layout pixels and so covers the whole of the larger surface.
        m_surface = std::make_shared<CWindowSurface>(kSurfaceWidth, kSurfaceHeight, scale);
        RegisterWindowSurface(m_host.GetSafeHwnd(), m_surface);
        Fill(RECT{0, 0, kSurfaceWidth, kSurfaceHeight}, kUntouched);
    }

    // Whether every pixel of r on the screen is near colour.
    ::testing::AssertionResult AreaIs(const RECT& r, QRgb colour) const {
        // Coordinates index the snapshot directly, so r equals layout pixels only at scale 1. The
        // search stops at the first pixel that differs and names it; an empty rectangle succeeds.
        const QImage screen = Screen();
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (!Near(screen.pixel(x, y), colour)) {
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is " << Describe(screen.pixel(x, y))
                           << ", not " << Describe(colour);
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Whether the icon's cell, scaled by size / 16, lies at (x, y) over a background colour.
    ::testing::AssertionResult IconAt(int icon, int x, int y, int size, QRgb background) const {
        // Reads the sheet from the resources itself, so the expected pixels do not come from the
        // icon code under test.
        const QImage sheet(QStringLiteral(":/bitmaps/191"));
        const QImage screen = Screen();
        // Icons count from 1, four to a row. Icon 13 gives 12 % 4 = 0 and 12 / 4 = 3, which is the
        // cell at (0, 48).
        const int cellX = (icon - 1) % 4 * 16;
        const int cellY = (icon - 1) / 4 * 16;
        for (int j = 0; j < size; ++j) {
            for (int i = 0; i < size; ++i) {
                // Nearest-pixel scaling in whole numbers. The multiplication has to come first: at
                // size 32, i = 31 gives 496 / 32 = 15, the cell's last column, while 16 / size
                // would be 0. The alpha bits are set so that the comparison with kSheetKey can
                // succeed.
                const QRgb ink =
                    sheet.pixel(cellX + i * 16 / size, cellY + j * 16 / size) | 0xFF000000;
                const QRgb expected = ink == kSheetKey ? background : ink;
                const QRgb seen = screen.pixel(x + i, y + j);
                if (!Near(seen, expected)) {
                    return ::testing::AssertionFailure()
                           << "icon " << icon << " pixel (" << i << ", " << j << ") at (" << x + i
                           << ", " << y + j << ") is " << Describe(seen) << ", not "
                           << Describe(expected);
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    CHostWindow m_host;
    // Shared, because the surface is also handed to the registration and UseScale may put another
    // one in its place during a test.
    std::shared_ptr<CWindowSurface> m_surface =
        std::make_shared<CWindowSurface>(kSurfaceWidth, kSurfaceHeight);
    // Declared last and therefore destroyed first, while the window and the surface it draws into
    // still exist.
    CVideoDisplay m_display{&theApp.GetModels()};
};

// --- hot-spots ---

struct HotSpotCase {
    RECT host;
    // Indexed by the numeric value of HotSpot: the two full-screen buttons, the bottom, left,
    // right and top arrows, the five places of the column from the top down, and the restore
    // corner. A change in the order of that enumeration has to be made here too.
    RECT expected[12];
};

// The second rectangle does not start at the left edge, which catches an offset left out of a
// formula. For the first one the arrows' centre is (0 + 239) / 2 = 119, so they start at 119 - 15
// = 104; down the side it is (17 + 300) / 2 = 158 and 158 - 15 = 143. The restore corner starts at
// (239 - 20, 300 - 20).
TEST_F(VideoDrawingTest, HotSpotsFollowTheHostRectangle) {
    // Worked out from the layout: R - 40 / R - 80 buttons, arrows 30 x 23 at the edge centres,
    // the column 24 x 24 stepping 21 down from the top-left, the restore corner 20 x 20.
    const HotSpotCase cases[] = {
        {kPortraitVideo,
         {{199, 27, 231, 59},
          {159, 27, 191, 59},
          {104, 277, 134, 300},
          {0, 143, 23, 173},
          {216, 143, 239, 173},
          {104, 17, 134, 40},
          {0, 17, 24, 41},
          {0, 38, 24, 62},
          {0, 59, 24, 83},
          {0, 80, 24, 104},
          {0, 101, 24, 125},
          {219, 280, 239, 300}}},
        {RECT{10, 20, 250, 340},
         {{210, 30, 242, 62},
          {170, 30, 202, 62},
          {115, 317, 145, 340},
          {10, 165, 33, 195},
          {227, 165, 250, 195},
          {115, 20, 145, 43},
          {10, 20, 34, 44},
          {10, 41, 34, 65},
          {10, 62, 34, 86},
          {10, 83, 34, 107},
          {10, 104, 34, 128},
          {230, 320, 250, 340}}},
    };
    // A PTZ camera without digital zoom, shown turned, is the combination that has both the arrows
    // and the column, so the whole overlay is in use.
    ChooseCamera(kPtzCamera, true, false);
    for (const HotSpotCase& c : cases) {
        m_display.SetHost(m_host.GetSafeHwnd(), c.host, CVideoDisplay::kRotated);
        m_display.SetFullScreenButtonsShown(true);
        // No frame has been sent, so this also shows that the overlay is placed over the logo and
        // does not wait for a picture.
        m_display.Redraw(true);
        EXPECT_TRUE(m_display.IsOverlayShown());
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(m_display.GetHotSpot(static_cast<HotSpot>(i)), c.expected[i])
                << "hot-spot " << i;
        }
    }
}

// --- the picture ---

struct CornerCase {
    const char* name;
    int mode;
    RECT host;
    // Colours seen at the host's top-left, top-right, bottom-right and bottom-left pixels.
    QRgb corners[4];
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages in place of the struct's raw bytes.
void PrintTo(const CornerCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureCornerTest : public VideoDrawingTest,
                          public ::testing::WithParamInterface<CornerCase> {};

TEST_P(PictureCornerTest, EachCornerLandsWhereTheModePutsIt) {
    const CornerCase& c = GetParam();
    m_display.SetHost(m_host.GetSafeHwnd(), c.host, c.mode);
    Show(CornerPicture(320, 240));
    const RECT& h = c.host;
    // The right and bottom of a RECT are exclusive, so the last pixels inside lie one before them.
    // Even in the smallest stretched host a 16 pixel square keeps about 12 pixels, which leaves
    // the corner pixel well inside its colour.
    const POINT at[4] = {
        {h.left, h.top}, {h.right - 1, h.top}, {h.right - 1, h.bottom - 1}, {h.left, h.bottom - 1}};
    const QImage screen = Screen();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Near(screen.pixel(at[i].x, at[i].y), c.corners[i]))
            << "corner " << i << " is " << Describe(screen.pixel(at[i].x, at[i].y));
    }
    // The picture fills the host rectangle and nothing else.
    EXPECT_TRUE(Near(screen.pixel((h.left + h.right) / 2, (h.top + h.bottom) / 2), kGrey));
    // Compared exactly, since this colour was filled in directly and never went through the JPEG
    // encoder.
    EXPECT_EQ(screen.pixel(h.right, h.bottom), kUntouched);
    EXPECT_FALSE(m_display.IsLogoShown());
}

// Turned clockwise, the picture's top-left goes to the top-right, its top-right to the
// bottom-right, its bottom-right to the bottom-left and its bottom-left to the top-left.
INSTANTIATE_TEST_SUITE_P(Modes, PictureCornerTest,
                         ::testing::Values(CornerCase{"UprightOneToOne",
                                                      CVideoDisplay::kUpright,
                                                      RECT{0, 0, 320, 240},
                                                      {kRed, kGreen, kBlue, kYellow}},
                                           CornerCase{"UprightStretched",
                                                      CVideoDisplay::kUpright,
                                                      RECT{5, 17, 245, 197},
                                                      {kRed, kGreen, kBlue, kYellow}},
                                           CornerCase{"TurnedOneToOne",
                                                      CVideoDisplay::kRotated,
                                                      RECT{0, 0, 240, 320},
                                                      {kYellow, kRed, kGreen, kBlue}},
                                           CornerCase{"TurnedStretched",
                                                      CVideoDisplay::kRotated,
                                                      kPortraitVideo,
                                                      {kYellow, kRed, kGreen, kBlue}}),
                         [](const ::testing::TestParamInfo<CornerCase>& test) {
                             // Becomes part of the test's name, so each case needs a distinct name
                             // made of letters and digits only.
                             return std::string(test.param.name);
                         });

TEST_F(VideoDrawingTest, TheTurnedScreenIsTheRotatedPicture) {
    // The picture's 320 x 240 with its sides exchanged, so nothing is scaled and each screen pixel
    // has exactly one source pixel.
    m_display.SetHost(m_host.GetSafeHwnd(), RECT{0, 0, 240, 320}, CVideoDisplay::kRotated);
    Show(CornerPicture(320, 240));
    FrameImage picture;
    ASSERT_TRUE(m_display.CopyPicture(&picture.bitmap));
    FrameImage turned;
    // The expected image comes from the separate rotation routine, applied to the same decoded
    // picture the display holds. Drawing turned and rotating first must give the same result.
    CVideoDisplay::RotateImage(picture, &turned);
    ASSERT_EQ(turned.bitmap.GetWidth(), 240);
    ASSERT_EQ(turned.bitmap.GetHeight(), 320);
    const QImage screen = Screen();
    for (int y = 0; y < 320; ++y) {
        const std::uint8_t* row =
            turned.bitmap.GetPixels() + static_cast<std::size_t>(y) * turned.bitmap.GetStride();
        for (int x = 0; x < 240; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * CDib::kBytesPerPixel;
            // Equality without tolerance is right here: both sides start from the same decoded
            // pixels, so the losses of JPEG cancel out. The bitmap stores blue first, hence the
            // reversed indices.
            ASSERT_EQ(screen.pixel(x, y), qRgb(p[2], p[1], p[0])) << x << ", " << y;
        }
    }
}

TEST_F(VideoDrawingTest, RotationMapsEverySourcePixelClockwise) {
    // 3 x 2, every pixel its own colour: source (x, y) must land at (H - 1 - y, x).
    CDib source(3, 2);
    // Gives the three channels v, v + 1 and v + 2, so a swapped channel shows up as well as a
    // misplaced pixel. The values of v run from 10 to 60 in steps of 10, so no two pixels share a
    // channel value and nothing overflows a byte.
    const auto put = [](CDib& dib, int x, int y, std::uint8_t v) {
        std::uint8_t* p = dib.GetPixels() + static_cast<std::size_t>(y) * dib.GetStride() +
                          static_cast<std::size_t>(x) * CDib::kBytesPerPixel;
        p[0] = v;
        p[1] = static_cast<std::uint8_t>(v + 1);
        p[2] = static_cast<std::uint8_t>(v + 2);
    };
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            put(source, x, y, static_cast<std::uint8_t>(10 * (y * 3 + x + 1)));
        }
    }
    FrameImage picture;
    picture.bitmap = std::move(source);
    FrameImage turned;
    CVideoDisplay::RotateImage(picture, &turned);
    ASSERT_EQ(turned.bitmap.GetWidth(), 2);
    ASSERT_EQ(turned.bitmap.GetHeight(), 3);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // With H = 2, source (0, 0) lands at (1, 0), the top-right, and source (2, 1) at (0,
            // 2), the bottom-left.
            const int dx = 2 - 1 - y;
            const int dy = x;
            const std::uint8_t* p = turned.bitmap.GetPixels() +
                                    static_cast<std::size_t>(dy) * turned.bitmap.GetStride() +
                                    static_cast<std::size_t>(dx) * CDib::kBytesPerPixel;
            const int v = 10 * (y * 3 + x + 1);
            EXPECT_EQ(p[0], v) << "source (" << x << ", " << y << ")";
            EXPECT_EQ(p[1], v + 1);
            EXPECT_EQ(p[2], v + 2);
        }
    }
}

// Turned 1:1, sides that are neither whole tiles nor whole vector quads: every shown pixel is
// the stored picture's by the rule, and nothing beside the host rectangle is drawn.
TEST_F(VideoDrawingTest, AnOddTurnedPictureShowsEveryPixelByTheRule) {
    for (const SIZE size : {SIZE{37, 23}, SIZE{1, 1}, SIZE{5, 33}, SIZE{71, 9}}) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        // The sizes share one surface and the hosts overlap, so the last size's picture must go
        // before the margin of the next one can be checked.
        Fill(RECT{0, 0, kSurfaceWidth, kSurfaceHeight}, kUntouched);
        // Turned, the picture's height becomes the host's width: 37 x 23 gives a host 23 wide and
        // 37 high, from (3, 17) to (26, 54). The offset leaves room for the one-pixel margin that
        // is checked on each side.
        const RECT host{3, 17, 3 + size.cy, 17 + size.cx};
        m_display.SetHost(m_host.GetSafeHwnd(), host, CVideoDisplay::kRotated);
        // Each channel follows a different pattern, so a shifted or exchanged pixel is likely to
        // differ from its neighbours. Encoding alters these colours, which is why the screen is
        // compared with the stored picture and not with this formula.
        Show(EncodeJpeg(size.cx, size.cy, [](int x, int y) {
            return qRgb((x * 37) % 256, (y * 53) % 256, (x * y) % 256);
        }));
        CDib stored;
        ASSERT_TRUE(m_display.CopyPicture(&stored));
        ASSERT_EQ(stored.GetWidth(), size.cx);
        ASSERT_EQ(stored.GetHeight(), size.cy);
        const QImage screen = Screen();
        for (int y = host.top - 1; y <= host.bottom; ++y) {
            for (int x = host.left - 1; x <= host.right; ++x) {
                const bool inside =
                    x >= host.left && x < host.right && y >= host.top && y < host.bottom;
                // The rotation read backwards: the column on screen picks the source row, counted
                // from the bottom, and the row on screen picks the source column. For 37 x 23 the
                // host's first pixel shows source (0, 22), the picture's bottom-left.
                const QRgb expected =
                    inside ? stored.Row(size.cy - 1 - (x - host.left))[y - host.top] : kUntouched;
                ASSERT_EQ(screen.pixel(x, y), expected) << x << ", " << y;
            }
        }
    }
}

// --- screens of more device pixels than layout pixels ---

struct ScaleCase {
    const char* name;
    double scale;
    int mode;
    SIZE picture;  // what the server is asked for
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureScaleTest : public VideoDrawingTest,
                         public ::testing::WithParamInterface<ScaleCase> {};

// Columns of one device pixel in two colours far apart: a picture drawn at layout resolution
// and doubled could not show them.
Bytes StripedPicture(int width, int height) {
    // Red jumps by 200 from one column to the next, while green climbs by one per row and wraps
    // after 100. The first shows whether single columns survive, the second gives away a shift
    // along the stripes.
    return EncodeJpeg(width, height, [](int x, int y) {
        return x % 2 == 0 ? qRgb(230, 40 + y % 100, 40) : qRgb(30, 40 + y % 100, 220);
    });
}

TEST_P(PictureScaleTest, APictureOfTheAskedSizeIsDrawnDevicePixelForDevicePixel) {
    const ScaleCase& c = GetParam();
    UseScale(c.scale);
    m_display.SetHost(m_host.GetSafeHwnd(), kPortraitVideo, c.mode);
    // The size to ask for is that of the device rectangle, with the sides exchanged when the
    // picture is turned. Only a picture of exactly this size can be drawn without scaling, and the
    // rest of the test relies on that.
    ASSERT_EQ(m_display.GetPictureSize(), c.picture);
    Show(StripedPicture(c.picture.cx, c.picture.cy));
    FrameImage stored;
    ASSERT_TRUE(m_display.CopyPicture(&stored.bitmap));
    ASSERT_EQ(stored.bitmap.GetWidth(), c.picture.cx);
    ASSERT_EQ(stored.bitmap.GetHeight(), c.picture.cy);
    FrameImage shown;  // the picture as the screen must show it
    if (c.mode == CVideoDisplay::kRotated) {
        CVideoDisplay::RotateImage(stored, &shown);
    } else {
        // The stored picture is not needed again, so its bitmap is moved instead of copied. From
        // here on, shown holds the expected screen in both modes.
        shown.bitmap = std::move(stored.bitmap);
    }
    const CDib& dib = shown.bitmap;
    const QImage screen = Screen();
    // The edges are rounded, not the size. At 1.5 the height is 450 - 26 = 424, while 283 * 1.5
    // would give 424.5; computing the size on its own could be one pixel off.
    const RECT device = ToDevicePixels(kPortraitVideo, c.scale);
    // Checked before the loop, which uses the bitmap's size to walk over the screen.
    ASSERT_EQ(device.Width(), dib.GetWidth());
    ASSERT_EQ(device.Height(), dib.GetHeight());
    // Upright the stripes run down the screen, turned across it: neighbours across them.
    const bool upright = c.mode == CVideoDisplay::kUpright;
    const QPoint across = upright ? QPoint(1, 0) : QPoint(0, 1);
    int fine = 0;  // neighbouring device pixels far apart
    for (int y = 0; y < dib.GetHeight(); ++y) {
        const std::uint8_t* row = dib.GetPixels() + static_cast<std::size_t>(y) * dib.GetStride();
        for (int x = 0; x < dib.GetWidth(); ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * CDib::kBytesPerPixel;
            const QRgb seen = screen.pixel(device.left + x, device.top + y);
            ASSERT_EQ(seen, qRgb(p[2], p[1], p[0])) << "device pixel " << x << ", " << y;
            const QPoint before = QPoint(device.left + x, device.top + y) - across;
            // The first column, or the first row when turned, has no neighbour inside the picture
            // and is left out. The limit of 100 lies halfway to the jump of 200 between stripes,
            // so blurred or doubled columns are not counted.
            if ((upright ? x : y) > 0 && std::abs(qRed(seen) - qRed(screen.pixel(before))) > 100) {
                ++fine;
            }
        }
    }
    // The number of neighbouring pairs across the stripes. Upright at scale 1 that is 283 * (239 -
    // 1) = 67354. Asking for more than half leaves room for coding losses, yet doubled columns
    // would lose every second jump and fail.
    const int features =
        upright ? dib.GetHeight() * (dib.GetWidth() - 1) : (dib.GetHeight() - 1) * dib.GetWidth();
    EXPECT_GT(fine, features / 2) << "the picture's one-pixel columns were lost";
    EXPECT_EQ(screen.pixel(device.right, device.bottom), kUntouched);
}

// The video rectangle (0, 17, 239, 300) is 239 x 283 layout pixels.
INSTANTIATE_TEST_SUITE_P(
    Screens, PictureScaleTest,
    ::testing::Values(ScaleCase{"UprightAtOne", 1.0, CVideoDisplay::kUpright, {239, 283}},
                      ScaleCase{"TurnedAtOne", 1.0, CVideoDisplay::kRotated, {283, 239}},
                      ScaleCase{"UprightAtTwo", 2.0, CVideoDisplay::kUpright, {478, 566}},
                      ScaleCase{"TurnedAtTwo", 2.0, CVideoDisplay::kRotated, {566, 478}},
                      // (0, 25.5, 358.5, 450) rounds to (0, 26, 359, 450).
                      ScaleCase{"UprightAtOneAndAHalf", 1.5, CVideoDisplay::kUpright, {359, 424}},
                      ScaleCase{"TurnedAtOneAndAHalf", 1.5, CVideoDisplay::kRotated, {424, 359}}),
    [](const ::testing::TestParamInfo<ScaleCase>& test) { return std::string(test.param.name); });

TEST_F(VideoDrawingTest, AtTwiceTheResolutionAllButThePictureIsTheLayoutsDrawingDoubled) {
    // The same state drawn on a plain screen and on one of twice the resolution: logo, overlay,
    // speed frame and full-screen buttons land on the same layout pixels, each a 2 x 2 block,
    // and the hot-spots are the same. A flat picture is the same colour at any size.
    struct Case {
        const char* name;
        int mode;
        RECT host;
        bool picture;
    };
    const Case cases[] = {
        {"logo", CVideoDisplay::kUpright, RECT{0, 17, 240, 197}, false},
        {"overlay", CVideoDisplay::kRotated, kPortraitVideo, true},
    };
    constexpr int kScale = 2;
    // This prepares the application's state, and m_display as a side effect. The displays under
    // test are created in the loop and have to be told the selected camera themselves.
    ChooseCamera(kPtzCamera, true, false);
    theApp.m_ptzState.SetSpeedLevel(1);
    const Bytes picture = FlatPicture(64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QImage> screens;
        std::vector<std::vector<RECT>> spots;
        for (const double scale : {1.0, 2.0}) {
            // Called for scale 1 as well, so both runs start on a newly filled surface.
            UseScale(scale);
            // A new display for each run, so that neither a stored picture nor a record of what is
            // on screen carries over from the other scale or case.
            CVideoDisplay display{&theApp.GetModels()};
            display.SetSelectedCamera(kPtzCamera);
            display.SetHost(m_host.GetSafeHwnd(), c.host, c.mode);
            display.SetFullScreenButtonsShown(true);
            if (c.picture) {
                display.SetFrame(kPtzCamera, false, picture.data(),
                                 static_cast<int>(picture.size()), FramePayload::kJpeg, true);
            } else {
                display.Redraw(true);
            }
            EXPECT_EQ(display.IsLogoShown(), !c.picture);
            screens.push_back(Screen());
            std::vector<RECT> placed;
            for (int i = 0; i < 12; ++i) {
                placed.push_back(display.GetHotSpot(static_cast<HotSpot>(i)));
            }
            spots.push_back(placed);
        }
        EXPECT_EQ(spots[0], spots[1]);
        const QImage& plain = screens[0];
        const QImage& doubled = screens[1];
        ASSERT_EQ(doubled.size(), plain.size() * kScale);
        for (int y = 0; y < doubled.height(); ++y) {
            for (int x = 0; x < doubled.width(); ++x) {
                // Integer division maps device pixels 0 and 1 to layout pixel 0, 2 and 3 to 1, and
                // so on. The loop covers the whole surface, so drawing outside the host at only
                // one of the scales would fail too.
                ASSERT_EQ(doubled.pixel(x, y), plain.pixel(x / kScale, y / kScale))
                    << "device pixel " << x << ", " << y;
            }
        }
    }
}

// --- text frames ---

TEST_F(VideoDrawingTest, TextFramesAreCentredInWhiteOnBlack) {
    struct Case {
        const char* text;
        bool wraps;
    };
    const Case cases[] = {
        {"NO SIGNAL", false},
        {"The camera is not connected to the recorder at the moment", true},
    };
    m_display.SetHost(m_host.GetSafeHwnd(), kPortraitVideo, CVideoDisplay::kRotated);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ShowText(c.text);
        const QImage screen = Screen();
        // The bounds of the ink start inside out, so the first lit pixel sets all four. If nothing
        // is lit, right stays at -1, which is what the check after the loop looks for.
        int left = kSurfaceWidth;
        int right = -1;
        int top = kSurfaceHeight;
        int bottom = -1;
        int brightest = 0;
        for (int y = kPortraitVideo.top; y < kPortraitVideo.bottom; ++y) {
            for (int x = kPortraitVideo.left; x < kPortraitVideo.right; ++x) {
                const QRgb p = screen.pixel(x, y);
                // Grey edges from smoothing are allowed, but the channels must agree; smoothing by
                // subpixels would leave coloured fringes.
                ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p))
                    << "a coloured pixel at (" << x << ", " << y << ")";
                if (p != kBlack) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    brightest = std::max(brightest, qRed(p));
                }
            }
        }
        ASSERT_GE(right, 0) << "no text drawn";
        EXPECT_EQ(brightest, 255);
        // Inside the box 20 in from the sides and 10 from the top, centred on the host's middle.
        EXPECT_GE(left, kPortraitVideo.left + 20);
        EXPECT_LT(right, kPortraitVideo.right - 20);
        EXPECT_GE(top, kPortraitVideo.top + 10);
        // Twice the centre, which avoids halves: ink centred in columns 0 to 238 has left + right
        // = 238. The allowed difference of 6 is therefore 3 pixels off centre, as letters seldom
        // fill their advance evenly.
        const int middle = kPortraitVideo.left + kPortraitVideo.right - 1;
        EXPECT_LE(std::abs(left + right - middle), 6) << left << " .. " << right;
        // The ink of a single line is lower than the font's height, while a second line pushes it
        // to that height or beyond. The height of the ink thus tells whether the text was wrapped.
        EXPECT_EQ(bottom - top >= kDefaultFontHeight, c.wraps)
            << "ink from " << top << " to " << bottom;
        EXPECT_EQ(screen.pixel(kPortraitVideo.right, kPortraitVideo.top), kUntouched);
        EXPECT_FALSE(m_display.IsLogoShown());
    }
}

// --- the logo ---

TEST_F(VideoDrawingTest, TheLogoIsCentredUprightAndOnlyBlackWhenTurned) {
    const QImage logo(QStringLiteral(":/bitmaps/156"));
    ASSERT_EQ(logo.size(), QSize(100, 100));
    m_display.SetHost(m_host.GetSafeHwnd(), RECT{0, 17, 240, 197}, CVideoDisplay::kUpright);
    m_display.Redraw(true);
    EXPECT_TRUE(m_display.IsLogoShown());
    // Left (240 - 100) / 2 = 70, top 17 + (180 - 100) / 2 = 57.
    const QImage screen = Screen();
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // The surface is opaque, so the logo's alpha bits are set before the exact comparison.
            ASSERT_EQ(screen.pixel(70 + x, 57 + y), logo.pixel(x, y) | 0xFF000000)
                << "logo pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_TRUE(AreaIs(RECT{0, 17, 70, 197}, kBlack));
    EXPECT_TRUE(AreaIs(RECT{170, 17, 240, 197}, kBlack));
    EXPECT_TRUE(AreaIs(RECT{70, 17, 170, 57}, kBlack));
    EXPECT_EQ(screen.pixel(0, 16), kUntouched);

    m_display.SetHost(m_host.GetSafeHwnd(), kPortraitVideo, CVideoDisplay::kRotated);
    m_display.Redraw(true);
    EXPECT_TRUE(AreaIs(kPortraitVideo, kBlack));
}

TEST_F(VideoDrawingTest, TheLogoIsRepaintedOnlyWhenGoneOrForced) {
    m_display.SetHost(m_host.GetSafeHwnd(), kPortraitVideo, CVideoDisplay::kRotated);
    m_display.Redraw(true);
    ASSERT_TRUE(AreaIs(kPortraitVideo, kBlack));
    // The display still has the logo on record as shown, although its pixels are gone. An unforced
    // redraw goes by that record and must leave the grey alone; a forced one must paint
    // regardless.
    Fill(kPortraitVideo, kGrey);
    m_display.Redraw(false);
    EXPECT_TRUE(AreaIs(kPortraitVideo, kGrey)) << "an unforced redraw repainted the logo";
    m_display.Redraw(true);
    EXPECT_TRUE(AreaIs(kPortraitVideo, kBlack));
}

TEST_F(VideoDrawingTest, ResetReplacesThePictureWithTheLogo) {
    m_display.SetHost(m_host.GetSafeHwnd(), kPortraitVideo, CVideoDisplay::kRotated);
    Show(FlatPicture(64, 48));
    ASSERT_TRUE(AreaIs(kPortraitVideo, kPictureColour));
    // No Redraw follows: Reset has to put the logo on screen by itself.
    m_display.Reset();
    EXPECT_TRUE(m_display.IsLogoShown());
    EXPECT_TRUE(AreaIs(kPortraitVideo, kBlack));
}

TEST_F(VideoDrawingTest, AnotherCamerasPictureNeverReachesTheScreen) {
    m_display.SetHost(m_host.GetSafeHwnd(), kPortraitVideo, CVideoDisplay::kRotated);
    // Camera 0 is the one selected here. The frame from camera 5 must leave the logo's black
    // background and none of the picture's colour.
    Show(FlatPicture(64, 48), 5);
    EXPECT_TRUE(AreaIs(kPortraitVideo, kBlack));
}

// --- a picture drawn while it is decoded ---

struct DecodeDrawCase {
    const char* name;
    int mode;
    RECT host;
};

void PrintTo(const DecodeDrawCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeDrawTest : public VideoDrawingTest,
                       public ::testing::WithParamInterface<DecodeDrawCase> {
protected:
    // Whether the host rectangle shows exactly the stored picture as one whole draw shows it.
    ::testing::AssertionResult ShowsTheStoredPicture() const {
        const DecodeDrawCase& c = GetParam();
        CDib stored;
        if (!m_display.CopyPicture(&stored)) {
            return ::testing::AssertionFailure() << "no picture stored";
        }
        // The reference is drawn off screen in a single call, from the stored picture into the
        // same rectangle. Scaling then picks the same source pixels, and the two can be compared
        // exactly even when the picture is stretched.
        CDC whole(kSurfaceWidth, kSurfaceHeight);
        whole.StretchDib(
            c.host, stored,
            c.mode == CVideoDisplay::kUpright ? EDibTurn::Upright : EDibTurn::Clockwise);
        const QImage screen = Screen();
        for (int y = c.host.top; y < c.host.bottom; ++y) {
            for (int x = c.host.left; x < c.host.right; ++x) {
                if (screen.pixel(x, y) != whole.GetImage().pixel(x, y)) {
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is " << Describe(screen.pixel(x, y))
                           << ", not " << Describe(whole.GetImage().pixel(x, y));
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_P(DecodeDrawTest, APictureCutShortShowsAllTheStoredPictureHolds) {
    const DecodeDrawCase& c = GetParam();
    m_display.SetHost(m_host.GetSafeHwnd(), c.host, c.mode);
    Show(CornerPicture(320, 240));
    ASSERT_TRUE(ShowsTheStoredPicture());
    // Wipes the first picture from the screen but not from the display's store. Without this, rows
    // that the second frame failed to draw would still look right.
    Fill(c.host, kUntouched);
    // The rows that did not arrive keep the last picture's pixels in the reused bitmap; the
    // screen must show them too, not what lay there before.
    const Bytes whole = FlatPicture(320, 240);
    // The first half of the bytes keeps the start of the file, so the decoder can begin and then
    // runs out of data part of the way down.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    Show(cut);
    EXPECT_TRUE(ShowsTheStoredPicture());
    EXPECT_FALSE(m_display.IsLogoShown());
}

TEST_P(DecodeDrawTest, APictureThatDoesNotDecodeLeavesTheLogo) {
    const DecodeDrawCase& c = GetParam();
    m_display.SetHost(m_host.GetSafeHwnd(), c.host, c.mode);
    // A good picture comes first, so the broken frame has something to replace; otherwise the logo
    // might simply never have left the screen.
    Show(CornerPicture(320, 240));
    Bytes broken{0xFF, 0xD8};  // a start marker, then no picture
    broken.resize(200, 0x5A);
    Show(broken);
    // A frame that fails to decode also drops the stored picture, so the old one cannot come back
    // with a later redraw.
    EXPECT_EQ(m_display.GetPictureWidth(), 0);
    EXPECT_TRUE(m_display.IsLogoShown());
    // Black around the logo; turned, black all over.
    EXPECT_TRUE(AreaIs(RECT{c.host.left, c.host.top, c.host.right, c.host.top + 10}, kBlack));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DecodeDrawTest,
    ::testing::Values(
        DecodeDrawCase{"UprightOneToOne", CVideoDisplay::kUpright, RECT{0, 0, 320, 240}},
        DecodeDrawCase{"UprightStretched", CVideoDisplay::kUpright, RECT{5, 17, 245, 197}},
        DecodeDrawCase{"TurnedOneToOne", CVideoDisplay::kRotated, RECT{0, 0, 240, 320}},
        DecodeDrawCase{"TurnedStretched", CVideoDisplay::kRotated, kPortraitVideo}),
    [](const ::testing::TestParamInfo<DecodeDrawCase>& test) {
        return std::string(test.param.name);
    });

// --- block updates ---

constexpr int kBlockSide = 8;
constexpr int kBlocksWidth = 64;
constexpr int kBlocksHeight = 48;
constexpr QRgb kMarker = qRgb(200, 0, 200);  // laid over the shown picture to see what is redrawn

// 8 columns by 6 rows, 48 blocks in all. The picture's sides are multiples of the block side, so
// there are no partial blocks to consider.
constexpr int kColumns = kBlocksWidth / kBlockSide;
constexpr int kRows = kBlocksHeight / kBlockSide;

// A block update of a 64 x 48 picture turning the blocks given (by number, row by row) red.
Bytes RedBlocksUpdate(const std::vector<int>& changed) {
    constexpr int kBlocks = kColumns * kRows;
    // An update starts with the number of blocks, low byte first, here 48 and 0. A bit mask
    // follows, and then a JPEG that holds only the changed blocks.
    Bytes update{static_cast<std::uint8_t>(kBlocks & 0xFF),
                 static_cast<std::uint8_t>(kBlocks >> 8)};
    // The mask takes one byte for every eight blocks and one more: 48 blocks give 6 + 1 = 7 bytes,
    // so the JPEG starts at byte 9. The zeros mean unchanged.
    update.resize(2 + (kBlocks >> 3) + 1, 0);
    for (int k : changed) {
        // The lowest bit comes first. Block 9 sets bit 1 of the mask's second byte, which is byte
        // 3 of the update. Block numbers must stay below 48.
        update[2 + static_cast<std::size_t>(k / 8)] |= static_cast<std::uint8_t>(1 << (k % 8));
    }
    // The changed blocks lie side by side in a strip one block high, so five blocks make 40 x 8
    // pixels. The strip's length has to match the number of bits set; a block listed twice would
    // set one bit but lengthen the strip by two.
    const Bytes packed = EncodeJpeg(kBlockSide * static_cast<int>(changed.size()), kBlockSide,
                                    [](int, int) { return kRed; });
    update.insert(update.end(), packed.begin(), packed.end());
    return update;
}

// The 2 x 2 blocks at (1, 1) and the block at (6, 3), in red.
Bytes RedBlocksUpdate() {
    // Blocks 9, 10, 17, 18 and 30, already in rising order.
    return RedBlocksUpdate(
        {1 * kColumns + 1, 1 * kColumns + 2, 2 * kColumns + 1, 2 * kColumns + 2, 3 * kColumns + 6});
}

struct BlockDrawCase {
    const char* name;
    int mode;
    bool overlay;             // a PTZ camera, whose overlay lies over the turned picture
    RECT host;                // the picture 1:1
    // Turned, the block at picture x 48 to 55 and y 24 to 31 appears in columns 47 - 31 = 16 to 47
    // - 24 = 23, and in rows 17 + 48 = 65 to 72. The list is empty for the overlay case, where no
    // single blocks are checked.
    std::vector<RECT> drawn;  // on the screen: the blocks only, or all of the picture
};

class BlockDrawTest : public VideoDrawingTest,
                      public ::testing::WithParamInterface<BlockDrawCase> {};

TEST_P(BlockDrawTest, AnUpdateOntoTheShownPictureDrawsAndRepaintsOnlyItsBlocks) {
    const BlockDrawCase& c = GetParam();
    ChooseCamera(0, c.overlay, false);
    m_display.SetHost(m_host.GetSafeHwnd(), c.host, c.mode);
    Show(FlatPicture(kBlocksWidth, kBlocksHeight));
    Fill(c.host, kMarker);
    // Discards the areas marked for repainting so far, so that the region taken at the end comes
    // from the update alone.
    m_surface->TakeDirty();

    const Bytes update = RedBlocksUpdate();
    m_display.SetFrame(0, false, update.data(), static_cast<int>(update.size()),
                       FramePayload::kBlockUpdate, true);
    ASSERT_EQ(m_display.GetChangedBlockCount(), 5);

    QRegion drawn;
    for (const RECT& r : c.drawn) {
        drawn += QRect(r.left, r.top, r.Width(), r.Height());
    }
    const QRegion blocks = c.overlay ? QRegion() : drawn;
    const QImage screen = Screen();
    for (int y = c.host.top; y < c.host.bottom; ++y) {
        for (int x = c.host.left; x < c.host.right; ++x) {
            if (c.overlay) {
                // With an overlay on top, the blocks cannot be drawn on their own without damaging
                // the icons, so the whole picture is drawn again. The test therefore only requires
                // that no marker pixel is left.
                ASSERT_FALSE(Near(screen.pixel(x, y), kMarker)) << x << ", " << y;
            } else {
                ASSERT_TRUE(
                    Near(screen.pixel(x, y), blocks.contains(QPoint(x, y)) ? kRed : kMarker))
                    << x << ", " << y << " is " << Describe(screen.pixel(x, y));
            }
        }
    }
    if (!c.overlay) {
        // Drawing the right pixels is not enough: the area handed on for repainting must be
        // exactly the blocks too, not a rectangle around them.
        EXPECT_EQ(m_surface->TakeDirtyRegion(), drawn);
    }
}

// Picture blocks (8..24, 8..24) and (48..56, 24..32); turned, picture (x, y) is shown at
// (H - 1 - y, x).
INSTANTIATE_TEST_SUITE_P(
    Modes, BlockDrawTest,
    ::testing::Values(
        BlockDrawCase{"upright",
                      CVideoDisplay::kUpright,
                      false,
                      RECT{0, 17, 64, 65},
                      {RECT{8, 25, 24, 41}, RECT{48, 41, 56, 49}}},
        BlockDrawCase{"turned",
                      CVideoDisplay::kRotated,
                      false,
                      RECT{0, 17, 48, 81},
                      {RECT{24, 25, 40, 41}, RECT{16, 65, 24, 73}}},
        BlockDrawCase{
            "turnedUnderTheOverlay", CVideoDisplay::kRotated, true, RECT{0, 17, 48, 81}, {}}),
    [](const ::testing::TestParamInfo<BlockDrawCase>& test) { return test.param.name; });

// Blocks on every edge of the picture, its corners among them, upright and turned: each lands
// where the mode puts that corner or edge, and nothing else is redrawn.
TEST_F(VideoDrawingTest, BlocksOnEveryEdgeOfThePictureLandWhereTheModePutsThem) {
    // The four corners and then one block inside each side, as column and row. Their numbers come
    // out as 0, 7, 40, 47, 3, 16, 31 and 44, which is why they are sorted before use.
    const std::vector<POINT> edges{
        {0, 0}, {kColumns - 1, 0}, {0, kRows - 1}, {kColumns - 1, kRows - 1}, {3, 0},
        {0, 2}, {kColumns - 1, 3}, {4, kRows - 1}};
    std::vector<int> changed;
    for (const POINT& b : edges) {
        changed.push_back(b.y * kColumns + b.x);
    }
    std::ranges::sort(changed);  // an update lists its blocks in order
    struct Case {
        int mode;
        RECT host;
    };
    for (const Case& c : {Case{CVideoDisplay::kUpright, RECT{0, 17, 64, 65}},
                          Case{CVideoDisplay::kRotated, RECT{0, 17, 48, 81}}}) {
        const bool turned = c.mode == CVideoDisplay::kRotated;
        SCOPED_TRACE(turned ? "turned" : "upright");
        m_display.SetHost(m_host.GetSafeHwnd(), c.host, c.mode);
        // Sent again for each mode, because the update of the previous round has turned blocks of
        // the stored picture red.
        Show(FlatPicture(kBlocksWidth, kBlocksHeight));
        Fill(c.host, kMarker);
        const Bytes update = RedBlocksUpdate(changed);
        m_display.SetFrame(0, false, update.data(), static_cast<int>(update.size()),
                           FramePayload::kBlockUpdate, true);
        ASSERT_EQ(m_display.GetChangedBlockCount(), static_cast<int>(changed.size()));
        QRegion blocks;
        for (const POINT& b : edges) {
            // Turned, picture (x, y) is shown at (H - 1 - y, x).
            const QRect picture(b.x * kBlockSide, b.y * kBlockSide, kBlockSide, kBlockSide);
            // QRect::bottom() is the last row inside, so one more is subtracted. A block in the
            // lowest row covers y 40 to 47 and gives 48 - 47 - 1 = 0, the left edge of the turned
            // picture.
            const QRect shown = turned ? QRect(kBlocksHeight - picture.bottom() - 1, picture.left(),
                                               kBlockSide, kBlockSide)
                                       : picture;
            blocks += shown.translated(c.host.left, c.host.top);
        }
        const QImage screen = Screen();
        for (int y = c.host.top; y < c.host.bottom; ++y) {
            for (int x = c.host.left; x < c.host.right; ++x) {
                ASSERT_TRUE(
                    Near(screen.pixel(x, y), blocks.contains(QPoint(x, y)) ? kRed : kMarker))
                    << x << ", " << y << " is " << Describe(screen.pixel(x, y));
            }
        }
    }
}

TEST_F(VideoDrawingTest, AnUpdateAfterTheButtonsWentRedrawsThePictureWhole) {
    const RECT video{0, 17, 64, 65};
    m_display.SetHost(m_host.GetSafeHwnd(), video, CVideoDisplay::kUpright);
    m_display.SetFullScreenButtonsShown(true);
    Show(FlatPicture(kBlocksWidth, kBlocksHeight));
    m_display.SetFullScreenButtonsShown(false);  // as the main window's timer does, no redraw
    Fill(video, kMarker);                        // stands for the buttons left on screen
    const Bytes update = RedBlocksUpdate();
    m_display.SetFrame(0, false, update.data(), static_cast<int>(update.size()),
                       FramePayload::kBlockUpdate, true);
    // This strip holds no changed block. Finding the picture's colour there and not the marker
    // shows that everything was redrawn, which is needed to remove buttons that are no longer
    // wanted.
    EXPECT_TRUE(AreaIs(RECT{0, 17, 8, 65}, kPictureColour));
    EXPECT_TRUE(AreaIs(RECT{8, 25, 24, 41}, kRed));
}

TEST_F(VideoDrawingTest, AnUpdateWhileTheScreenShowsSomethingElseRedrawsThePicture) {
    m_display.SetHost(m_host.GetSafeHwnd(), RECT{0, 17, 64, 65}, CVideoDisplay::kUpright);
    Show(FlatPicture(kBlocksWidth, kBlocksHeight));
    m_display.SetSelectedCamera(1);  // the logo
    m_display.SetSelectedCamera(0);  // the picture again, whole
    // No frame was sent in between: selecting the camera again draws the picture from the store.
    EXPECT_TRUE(AreaIs(RECT{0, 17, 64, 65}, kPictureColour));
    Show(FlatPicture(kBlocksWidth, kBlocksHeight), 1);  // stored, not shown: the logo
    const Bytes update = RedBlocksUpdate();
    m_display.SetFrame(0, false, update.data(), static_cast<int>(update.size()),
                       FramePayload::kBlockUpdate, true);
    // Camera 1's picture took the store; the update lands on it, and all of it is shown.
    EXPECT_TRUE(AreaIs(RECT{0, 17, 8, 65}, kPictureColour));
    EXPECT_TRUE(AreaIs(RECT{8, 25, 24, 41}, kRed));
}

// --- the overlay ---

struct OverlayCase {
    const char* name;
    int mode;
    bool ptz;
    bool zoomed;
    // The outcome expected from the two flags above and the mode, kept apart because a zoomed
    // picture needs arrows to move around in it but has no use for the column.
    bool arrows;
    bool column;
};

void PrintTo(const OverlayCase& c, std::ostream* os) {
    *os << c.name;
}

class OverlayTest : public VideoDrawingTest, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(OverlayTest, ArrowsAndColumnShowAsTheCameraAllows) {
    const OverlayCase& c = GetParam();
    ChooseCamera(kPtzCamera, c.ptz, c.zoomed);
    m_display.SetHost(m_host.GetSafeHwnd(), kPortraitVideo, c.mode);
    Show(FlatPicture(64, 48), kPtzCamera);
    EXPECT_EQ(m_display.IsOverlayShown(), c.arrows || c.column);

    // w = 239, h = 283: arrows at the edge centres, the column 5 in from the top-left.
    struct Placed {
        int icon;
        int x;
        int y;
    };
    // The icons are 16 wide: (239 - 16) / 2 = 111 across and 17 + (283 - 16) / 2 = 150 down; the
    // right and bottom ones start at 239 - 16 = 223 and 300 - 16 = 284. These are the places of
    // the drawn icons, not of the larger hot-spots around them.
    const Placed arrows[] = {{13, 0, 150}, {12, 111, 284}, {14, 223, 150}, {15, 111, 17}};
    const Placed column[] = {{51, 5, 22}, {50, 5, 43}, {52, 5, 64}, {53, 5, 85}, {54, 5, 106}};
    if (c.arrows) {
        for (const Placed& p : arrows) {
            EXPECT_TRUE(IconAt(p.icon, p.x, p.y, 16, kPictureColour));
        }
    } else {
        // Two strips that would contain the left and the top arrow if they were drawn.
        EXPECT_TRUE(AreaIs(RECT{0, 140, 17, 170}, kPictureColour));
        EXPECT_TRUE(AreaIs(RECT{100, 17, 140, 34}, kPictureColour));
    }
    if (c.column) {
        for (const Placed& p : column) {
            EXPECT_TRUE(IconAt(p.icon, p.x, p.y, 16, kPictureColour));
        }
    } else {
        // Ends at row 130, above the left arrow at 150, so it stays plain even in the cases that
        // show arrows without the column.
        EXPECT_TRUE(AreaIs(RECT{0, 40, 30, 130}, kPictureColour));
    }
    if (!c.arrows && !c.column) {
        EXPECT_TRUE(AreaIs(kPortraitVideo, kPictureColour));
    }
}

// Turned, the arrows appear if the camera has PTZ or is zoomed, and the column only with PTZ and
// no zoom. Upright, neither appears whatever the camera can do.
INSTANTIATE_TEST_SUITE_P(
    Cameras, OverlayTest,
    ::testing::Values(
        OverlayCase{"TurnedPtz", CVideoDisplay::kRotated, true, false, true, true},
        OverlayCase{"TurnedZoomedPtz", CVideoDisplay::kRotated, true, true, true, false},
        OverlayCase{"TurnedZoomedFixed", CVideoDisplay::kRotated, false, true, true, false},
        OverlayCase{"TurnedFixed", CVideoDisplay::kRotated, false, false, false, false},
        OverlayCase{"UprightPtz", CVideoDisplay::kUpright, true, false, false, false},
        OverlayCase{"UprightZoomedPtz", CVideoDisplay::kUpright, true, true, false, false}),
    [](const ::testing::TestParamInfo<OverlayCase>& test) { return std::string(test.param.name); });

TEST_F(VideoDrawingTest, TheSpeedLevelIsFramed) {
    // The top rows of hot-spots 8, 9 and 10 (y 59, 80, 101) hold no icon; inside the frames'
    // sides (x 0 and 23, which the overlapping spots share) only the framed one's row is dotted.
    ChooseCamera(kPtzCamera, true, false);
    m_display.SetHost(m_host.GetSafeHwnd(), kPortraitVideo, CVideoDisplay::kRotated);
    const Bytes picture = FlatPicture(64, 48);
    const int rows[] = {59, 80, 101};
    for (int level = 0; level < 3; ++level) {
        // The level lives in the application's PTZ state, so a picture is shown after each change
        // to have the overlay drawn with it.
        theApp.m_ptzState.SetSpeedLevel(level);
        Show(picture, kPtzCamera);
        for (int i = 0; i < 3; ++i) {
            // True means the row is plain picture, as it must be for the two levels not chosen.
            // The frame is recognised by the row failing AreaIs, so the result is used as a plain
            // bool and not as an expectation of its own.
            EXPECT_EQ(static_cast<bool>(AreaIs(RECT{1, rows[i], 23, rows[i] + 1}, kPictureColour)),
                      i != level)
                << "level " << level << ", row " << rows[i];
        }
    }
}

// --- full-screen buttons ---

TEST_F(VideoDrawingTest, FullScreenButtonsShowWhileTheFlagIsSet) {
    m_display.SetHost(m_host.GetSafeHwnd(), kPortraitVideo, CVideoDisplay::kRotated);
    const Bytes picture = FlatPicture(64, 48);
    Show(picture);
    // Covers both buttons and the 8 pixels between them, so a remnant of either one is found.
    EXPECT_TRUE(AreaIs(RECT{159, 27, 231, 59}, kPictureColour));
    m_display.SetFullScreenButtonsShown(true);
    Show(picture);
    // Close at (R - 40, T + 10), minimise at (R - 80, T + 10), 32 x 32.
    EXPECT_TRUE(IconAt(9, 199, 27, 32, kPictureColour));
    EXPECT_TRUE(IconAt(23, 159, 27, 32, kPictureColour));
    // Clearing the flag only affects what is drawn next; the picture that follows covers the old
    // buttons and must not bring them back.
    m_display.SetFullScreenButtonsShown(false);
    Show(picture);
    EXPECT_TRUE(AreaIs(RECT{159, 27, 231, 59}, kPictureColour));
}

// --- nothing to draw into ---

TEST_F(VideoDrawingTest, WithoutAHostOrASurfaceNothingIsDrawn) {
    const Bytes picture = FlatPicture(64, 48);
    m_display.SetHost(nullptr, kPortraitVideo, CVideoDisplay::kRotated);
    Show(picture);
    m_display.Redraw(true);
    // Called directly, since these drawing methods must cope with a missing host on their own and
    // not rely on their callers to check.
    m_display.ShowFullScreenButtons();
    m_display.DrawPicture();

    // Has a valid handle, unlike the null host above, so the display gets as far as looking for a
    // surface and finds none.
    CHostWindow bare;  // a window that never registered a surface
    m_display.SetHost(bare.GetSafeHwnd(), kPortraitVideo, CVideoDisplay::kRotated);
    ChooseCamera(0, true, false);
    Show(picture);
    m_display.SetFullScreenButtonsShown(true);
    m_display.Redraw(true);
    // The surface is still registered, but for m_host. It must stay blank all over, which shows
    // that the display did not fall back to another window's surface.
    EXPECT_TRUE(AreaIs(RECT{0, 0, kSurfaceWidth, kSurfaceHeight}, kUntouched));
}

// --- icons ---

TEST(IconDrawingTest, CellsAreNumberedFourToARowFromOne) {
    // The extra parentheses keep the preprocessor from splitting the braces at their comma. Icon
    // 54 is 53 counted from zero, that is 13 rows of four and one more: x = 16, y = 13 * 16 = 208.
    EXPECT_EQ(IconCellOrigin(1), (POINT{0, 0}));
    EXPECT_EQ(IconCellOrigin(4), (POINT{48, 0}));
    EXPECT_EQ(IconCellOrigin(6), (POINT{16, 16}));
    EXPECT_EQ(IconCellOrigin(54), (POINT{16, 208}));
}

TEST(IconDrawingTest, TheSheetLoadsOnceAndKeysOutItsTransparentColour) {
    // Records message boxes from here on, so the last check can show that loading the sheet
    // reported no error.
    CScopedFeedback feedback;
    const QImage sheet = CClientApp::GetIconStrip();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(sheet.size(), QSize(64, 231));
    // Qt gives images the same cache key only while they share their data, so equal keys mean that
    // the second call returned the sheet already loaded.
    EXPECT_EQ(CClientApp::GetIconStrip().cacheKey(), sheet.cacheKey());

    // Icon 54's cell (16, 208) over a magenta background: key pixels keep the background.
    CDC dc(20, 20);
    dc.FillRect(RECT{0, 0, 20, 20}, RGB(255, 0, 255));
    // Drawn away from the origin and with different offsets in x and y, so ignoring or exchanging
    // them would be noticed.
    DrawIcon16(54, 2, 3, &dc);
    const QImage file(QStringLiteral(":/bitmaps/191"));
    // Counts the transparent pixels met. Without any, the background check in the loop would never
    // run and the test would pass without testing the key.
    int keyed = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb ink = file.pixel(16 + x, 208 + y) | 0xFF000000;
            const QRgb seen = dc.GetImage().pixel(2 + x, 3 + y) | 0xFF000000;
            if (ink == kSheetKey) {
                ++keyed;
                EXPECT_EQ(seen, qRgb(255, 0, 255)) << x << ", " << y;
            } else {
                EXPECT_EQ(seen, ink) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(keyed, 0) << "the cell has no transparent pixel to test";
    // The pixel just left of the icon: drawing must not spill out of the 16 x 16 cell on that
    // side.
    EXPECT_EQ(dc.GetImage().pixel(1, 3) | 0xFF000000, qRgb(255, 0, 255));
    EXPECT_TRUE(feedback->Boxes().empty());
}

}  // namespace
