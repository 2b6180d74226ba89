#include "PtzDome.h"

#include "DeviceState.h"
#include "SceneRenderer.h"

#include <gtest/gtest.h>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {

using demo::CPtzDome;

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kDomeCamera = 2;
constexpr FILETIME kTime = 133'545'168'000'000'000;  // one moment: the objects stand still
constexpr double kRootTwo = 1.4142135623730951;

// A picture's brightness, pixel by pixel.
struct Picture {
    std::vector<int> grey;
    int At(int x, int y) const {
        return grey[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
    }
};

// What the dome shows, as the data connection renders it (no name, so that only the clock
// stays put).
Picture PictureOf(const CPtzDome& dome) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    demo::CSceneRenderer().Render(kDomeCamera, QString(), kTime, demo::CSceneView{dome.GetView()},
                                  false, false, &image);
    Picture picture;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            picture.grey.push_back(qGray(image.pixel(x, y)));
        }
    }
    return picture;
}

// How far after differs from before moved by (dx, dy) pixels and scaled by k about the centre:
// the mean difference over the points of after that come from inside before, below the name and
// above the clock.
double Mismatch(const Picture& before, const Picture& after, double dx, double dy, double k) {
    const double cx = kWidth / 2.0;
    const double cy = kHeight / 2.0;
    double sum = 0;
    int count = 0;
    for (int y = kHeight / 8; y < kHeight * 7 / 8; y += 2) {
        for (int x = 0; x < kWidth; x += 2) {
            const int sx = static_cast<int>(std::lround(cx + (x - cx - dx) / k));
            const int sy = static_cast<int>(std::lround(cy + (y - cy - dy) / k));
            if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) {
                continue;
            }
            sum += std::abs(after.At(x, y) - before.At(sx, sy));
            ++count;
        }
    }
    return count > kWidth * kHeight / 16 ? sum / count : 1e9;
}

struct Change {
    double dx = 0;
    double dy = 0;
    double k = 1;
};

// The move and scale of the picture that best explains after from before.
Change Estimate(const Picture& before, const Picture& after) {
    Change best;
    double least = 1e9;
    for (const double k : {1 / kRootTwo, 1.0, kRootTwo}) {
        for (int dy = -40; dy <= 40; dy += 2) {
            for (int dx = -50; dx <= 50; dx += 2) {
                const double m = Mismatch(before, after, dx, dy, k);
                if (m < least) {
                    least = m;
                    best = {static_cast<double>(dx), static_cast<double>(dy), k};
                }
            }
        }
    }
    return best;
}

struct MoveCase {
    const char* name;
    double pan;
    double tilt;
    double zoom;
    Change seen;  // what the picture does, in pixels of a 160 x 120 picture
};

// One step moves by a share kStep of the speed; the picture follows the other way: a turn
// towards the left brings the scene in from the left, so it slides right.
const MoveCase kMoves[] = {
    {"left at 0.2", 0.2, 0, 0, {0.1 * kWidth, 0, 1}},
    {"right at 0.4", -0.4, 0, 0, {-0.2 * kWidth, 0, 1}},
    {"up at 0.2", 0, -0.2, 0, {0, 0.1 * kHeight, 1}},
    {"down at 0.4", 0, 0.4, 0, {0, -0.2 * kHeight, 1}},
    {"zoom in", 0, 0, -1.0, {0, 0, kRootTwo}},
};

TEST(PtzDomeTest, EachMoveTurnsThePictureItsWay) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        CPtzDome dome;
        const Picture before = PictureOf(dome);
        dome.Move(c.pan, c.tilt, c.zoom);
        const Picture after = PictureOf(dome);
        const Change seen = Estimate(before, after);
        EXPECT_NEAR(seen.dx, c.seen.dx, 2.0);
        EXPECT_NEAR(seen.dy, c.seen.dy, 2.0);
        EXPECT_DOUBLE_EQ(seen.k, c.seen.k);
        // And the picture did change: unmoved it would not fit.
        EXPECT_GT(Mismatch(before, after, 0, 0, 1),
                  2 * Mismatch(before, after, seen.dx, seen.dy, seen.k));
    }
}

TEST(PtzDomeTest, ZoomingOutUndoesZoomingIn) {
    CPtzDome dome;
    dome.Move(0, 0, -1.0);
    dome.Move(0, 0, -1.0);
    const Picture close = PictureOf(dome);
    dome.Move(0, 0, 1.0);
    const Change seen = Estimate(close, PictureOf(dome));
    EXPECT_DOUBLE_EQ(seen.k, 1 / kRootTwo);
    EXPECT_NEAR(seen.dx, 0, 2.0);
    EXPECT_NEAR(seen.dy, 0, 2.0);
    dome.Move(0, 0, 1.0);
    EXPECT_DOUBLE_EQ(dome.GetAim().zoom, 1.0);
}

TEST(PtzDomeTest, NeverLooksPastThePanorama) {
    for (const auto& [pan, tilt, zoom] :
         {std::tuple{1.0, 0.0, 0.0}, std::tuple{-1.0, 0.0, 0.0}, std::tuple{0.0, 1.0, 0.0},
          std::tuple{0.0, -1.0, 0.0}, std::tuple{0.0, 0.0, -1.0}, std::tuple{0.0, 0.0, 1.0}}) {
        SCOPED_TRACE(testing::Message() << pan << " " << tilt << " " << zoom);
        CPtzDome dome;
        for (int i = 0; i < 40; ++i) {
            dome.Move(pan, tilt, zoom);
            const QRectF view = dome.GetView();
            ASSERT_GE(view.left(), 0.0);
            ASSERT_GE(view.top(), 0.0);
            ASSERT_LE(view.right(), demo::CSceneRenderer::kPanoramaWidth + 1e-9);
            ASSERT_LE(view.bottom(), demo::CSceneRenderer::kPanoramaHeight + 1e-9);
            ASSERT_GE(dome.GetAim().zoom, CPtzDome::kMinZoom);
            ASSERT_LE(dome.GetAim().zoom, CPtzDome::kMaxZoom);
        }
    }
    CPtzDome dome;
    const QRectF home = dome.GetView();
    dome.Move(std::nan(""), 0.2, 0);
    EXPECT_EQ(dome.GetView(), home) << "a move that is not a number moves nothing";
}

TEST(PtzDomeTest, EveryPresetHasAPictureOfItsOwnReachedFromAnywhere) {
    std::vector<Picture> pictures;
    for (int n = 0; n < CPtzDome::kPresets; ++n) {
        SCOPED_TRACE(n);
        CPtzDome fromHome;
        ASSERT_TRUE(fromHome.GotoPreset(n));
        CPtzDome fromElsewhere;
        fromElsewhere.Move(0.7, -0.7, -1.0);
        ASSERT_TRUE(fromElsewhere.GotoPreset(n));
        EXPECT_EQ(fromHome.GetView(), fromElsewhere.GetView());
        const CPtzDome::Aim aim = CPtzDome::GetPresetAim(n);
        const double side = 1 / aim.zoom;
        EXPECT_EQ(fromHome.GetView(), QRectF(aim.x - side / 2, aim.y - side / 2, side, side))
            << "the stored aim lies inside the panorama";
        pictures.push_back(PictureOf(fromHome));
    }
    // No two presets show the same: each picture differs from every other one clearly.
    for (int a = 0; a < CPtzDome::kPresets; ++a) {
        for (int b = a + 1; b < CPtzDome::kPresets; ++b) {
            EXPECT_GT(Mismatch(pictures[static_cast<std::size_t>(a)],
                               pictures[static_cast<std::size_t>(b)], 0, 0, 1),
                      8.0)
                << "presets " << a << " and " << b;
        }
    }
}

TEST(PtzDomeTest, APresetThatIsNotStoredLeavesTheDome) {
    CPtzDome dome;
    dome.Move(0.4, 0.2, 0);
    const QRectF view = dome.GetView();
    for (const int preset : {-1, CPtzDome::kPresets, 1000}) {
        EXPECT_FALSE(dome.GotoPreset(preset)) << preset;
        EXPECT_EQ(dome.GetView(), view) << preset;
    }
}

TEST(PtzDomeTest, OnlyTheDomeCamerasOfTheRecorderMove) {
    const demo::CArchiveHistory history(demo::CDeviceState::ArchiveMaskFor(8));
    demo::CDeviceState devices(8, history);
    for (int camera = 0; camera < devices.GetCameraCount(); ++camera) {
        SCOPED_TRACE(camera);
        const QRectF before = devices.GetView(camera).rect;
        devices.MovePtz(camera, 0.4, 0, 0);
        EXPECT_EQ(devices.GetView(camera).rect != before, devices.GetCamera(camera).ptz);
    }
    devices.GotoPreset(kDomeCamera, 12);
    const CPtzDome::Aim aim = CPtzDome::GetPresetAim(12);
    EXPECT_EQ(devices.GetView(kDomeCamera).rect.center(), QPointF(aim.x, aim.y));
}

}  // namespace
