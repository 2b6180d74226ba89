/*
 * Checks a picture encoder by running its output through the client's own display code. Synthetic
 * scenes are encoded, and the flags set by the encoder tell whether a whole JPEG, a block update
 * or nothing came out. The first test also delivers each payload to one display and compares the
 * result with the source. Encoder and display both carry state from picture to picture, so
 * payloads must be delivered in the order they were encoded.
 */
#include "FrameEncoder.h"

#include "video/VideoDisplay.h"
#include "wire/WireProtocol.h"

#include <gtest/gtest.h>
#include <QPainter>

#include <cstdlib>

namespace {

constexpr int kQuality = 90;
// Mean error of a quality 90 JPEG against its source, per channel.
constexpr double kMeanTolerance = 4.0;

// The gradient runs corner to corner and covers the whole image, which QImage leaves
// uninitialised; the red 20 x 12 box is the part that moves between scenes.
QImage Scene(int width, int height, QPoint box) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(30, 80, 160));
    g.setColorAt(1, QColor(200, 180, 60));
    p.fillRect(image.rect(), g);
    p.fillRect(QRect(box, QSize(20, 12)), QColor(250, 20, 20));
    return image;
}

// Mean absolute difference per channel between the client's picture and the source.
double MeanError(const CDib& client, const QImage& source) {
    EXPECT_EQ(client.GetWidth(), source.width());
    EXPECT_EQ(client.GetHeight(), source.height());
    double sum = 0;
    for (int y = 0; y < source.height(); ++y) {
        const std::uint8_t* row = client.GetPixels() + y * client.GetStride();
        const std::uint8_t* src = source.constScanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                // Format_RGB32 takes four bytes a pixel; the fourth carries no colour and is left
                // out.
                sum += std::abs(row[x * CDib::kBytesPerPixel + ch] - src[x * 4 + ch]);
            }
        }
    }
    // Three samples per pixel: a 320 x 240 picture divides the sum by 230400.
    return sum / (source.width() * source.height() * 3.0);
}

// Hands the payload to the client's display as the frame router would.
void Deliver(CVideoDisplay& display, const demo::CEncodedPicture& picture) {
    // Any flags other than kFrameJpeg count as a block update, so a result with flags 0 must not
    // be passed in.
    const FramePayload type =
        picture.flags == wire::kFrameJpeg ? FramePayload::kJpeg : FramePayload::kBlockUpdate;
    display.SetFrame(0, false, picture.data.data(), static_cast<int>(picture.data.size()), type,
                     true);
}

TEST(FrameEncoderTest, BlockUpdatesBringTheClientsPictureToEachNewPicture) {
    demo::CFrameEncoder encoder;
    CVideoDisplay display;
    demo::CEncodedPicture out;
    ASSERT_TRUE(encoder.Encode(Scene(320, 240, {4, 4}), kQuality, &out));
    EXPECT_EQ(out.flags, wire::kFrameJpeg);
    Deliver(display, out);
    // The box wanders to places in other block rows and columns, including the last block.
    const QPoint path[] = {{40, 30}, {150, 100}, {296, 224}, {300, 228}, {0, 0}};
    // Each step changes two places, the one the box leaves and the one it enters. At {300, 228}
    // the box ends exactly at the right and bottom edges, 320 and 240.
    for (QPoint at : path) {
        const QImage next = Scene(320, 240, at);
        ASSERT_TRUE(encoder.Encode(next, kQuality, &out));
        ASSERT_EQ(out.flags, wire::kFrameBlocks);
        EXPECT_LT(out.changedBlocks, 20);
        Deliver(display, out);
        CDib client;
        ASSERT_TRUE(display.CopyPicture(&client));
        EXPECT_LT(MeanError(client, next), kMeanTolerance) << "box at " << at.x() << "," << at.y();
        EXPECT_EQ(display.GetChangedBlockCount(), out.changedBlocks);
    }
}

TEST(FrameEncoderTest, WhenBlocksCannotDoItTheWholePictureGoes) {
    struct Case {
        const char* what;
        QImage first;
        QImage second;
        std::uint16_t flags;
    };
    const Case cases[] = {
        {"size not a multiple of 8", Scene(324, 240, {4, 4}), Scene(324, 240, {40, 40}),
         wire::kFrameJpeg},
        {"new size", Scene(320, 240, {4, 4}), Scene(640, 480, {4, 4}), wire::kFrameJpeg},
        {"most blocks changed", Scene(320, 240, {4, 4}), Scene(320, 240, {4, 4}).mirrored(),
         wire::kFrameJpeg},
        {"nothing changed", Scene(320, 240, {4, 4}), Scene(320, 240, {4, 4}), 0},
    };
    // A new encoder per case keeps one case's last picture from deciding how the next is encoded.
    for (const Case& c : cases) {
        demo::CFrameEncoder encoder;
        demo::CEncodedPicture out;
        ASSERT_TRUE(encoder.Encode(c.first, kQuality, &out));
        // The same out is reused, so the unchanged case also proves that data left from the first
        // picture is cleared.
        ASSERT_TRUE(encoder.Encode(c.second, kQuality, &out));
        EXPECT_EQ(out.flags, c.flags) << c.what;
        EXPECT_EQ(out.data.empty(), c.flags == 0) << c.what;
    }
}

TEST(FrameEncoderTest, ResetAndKeyIntervalForceAWholePicture) {
    demo::CFrameEncoder encoder;
    demo::CEncodedPicture out;
    ASSERT_TRUE(encoder.Encode(Scene(320, 240, {4, 4}), kQuality, &out));
    encoder.Reset();
    ASSERT_TRUE(encoder.Encode(Scene(320, 240, {40, 4}), kQuality, &out));
    EXPECT_EQ(out.flags, wire::kFrameJpeg);
    int whole = 0;
    // The box moves every time, so no picture is skipped as unchanged; i % 280 keeps its right
    // edge at 299 or less. Two intervals must hold exactly two whole pictures.
    for (int i = 0; i < demo::CFrameEncoder::kKeyInterval * 2; ++i) {
        ASSERT_TRUE(encoder.Encode(Scene(320, 240, {i % 280, 40}), kQuality, &out));
        whole += out.flags == wire::kFrameJpeg ? 1 : 0;
    }
    EXPECT_EQ(whole, 2);
}

}  // namespace
