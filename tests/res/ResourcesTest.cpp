// The shipped pictures: the icon sheet's layout and cells, the logo and icon groups, and that
// the committed files are what tools/artwork draws today.
#include "Artwork.h"
#include "res/Resources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <set>

namespace {

// Cells are square, so a row of the sheet holds 64 / 16 = 4 of them.
constexpr int kCell = 16;
constexpr int kSheetWidth = 64;
// Not a multiple of the cell size: 14 full rows take 14 × 16 = 224 pixels, and a strip of 7 pixels
// is left at the bottom.
constexpr int kSheetHeight = 231;
constexpr int kNamedCells = 54;
// A COLORREF stores blue in its high byte and a QRgb stores red there, so 0x808000 becomes red 00,
// green 80, blue 80. The alpha must be FF, because pixels are compared as whole 32-bit values.
constexpr QRgb kKey = 0xFF008080;  // COLORREF 0x808000
constexpr int kEmptyCell = 47;     // named "empty": an invisible tap spot

// The conversion makes pixel() report alpha FF whatever format the PNG was loaded in; without it
// the comparisons with kKey could fail on alpha alone.
QImage LoadSheet() {
    return QImage(BitmapResourcePath(kIconSheetBitmap)).convertToFormat(QImage::Format_RGB32);
}

// Icon numbers start at 1 and run row by row. Icon 47 is column 46 % 4 = 2 and row 46 / 4 = 11, so
// its cell starts at (32, 176); icon 54 starts at (16, 208).
QRect CellRect(int icon) {
    return {((icon - 1) % 4) * kCell, ((icon - 1) / 4) * kCell, kCell, kCell};
}

QImage Cell(const QImage& sheet, int icon) {
    return sheet.copy(CellRect(icon));
}

// Everything that is not exactly the key colour counts as drawn, so the image must come from
// LoadSheet() or be a copy of a part of it.
int DrawnPixels(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            drawn += image.pixel(x, y) != kKey ? 1 : 0;
        }
    }
    return drawn;
}

// One index walks all four edges at once, so the corners are looked at twice. A clear ring leaves
// 14 x 14 pixels for the picture itself.
bool RingIsClear(const QImage& cell) {
    for (int i = 0; i < kCell; ++i) {
        for (const QPoint p :
             {QPoint(i, 0), QPoint(i, kCell - 1), QPoint(0, i), QPoint(kCell - 1, i)}) {
            if (cell.pixel(p) != kKey) {
                return false;
            }
        }
    }
    return true;
}

TEST(ResourcesTest, PicturesLoadAtTheirSizes) {
    struct Case {
        QString path;
        QSize size;
    };
    const Case cases[] = {
        {QStringLiteral(":/bitmaps/191"), {kSheetWidth, kSheetHeight}},
        {QStringLiteral(":/bitmaps/156"), {100, 100}},
        {QStringLiteral(":/icons/137/16"), {16, 16}},
        {QStringLiteral(":/icons/137/32"), {32, 32}},
        {QStringLiteral(":/icons/137/48"), {48, 48}},
        {QStringLiteral(":/icons/128/16"), {16, 16}},
        {QStringLiteral(":/icons/128/32"), {32, 32}},
        {QStringLiteral(":/icons/128/48"), {48, 48}},
    };
    for (const Case& c : cases) {
        // A path that cannot be loaded gives a null image of size 0 x 0. The checks do not stop
        // the test, so one run names each bad path.
        const QImage image(c.path);
        EXPECT_FALSE(image.isNull()) << c.path.toStdString();
        EXPECT_EQ(image.size(), c.size) << c.path.toStdString();
    }
    EXPECT_EQ(BitmapResourcePath(156), QStringLiteral(":/bitmaps/156"));
    EXPECT_EQ(IconResourcePath(128, 32), QStringLiteral(":/icons/128/32"));
}

TEST(ResourcesTest, NamedCellsAreDrawnInsideAClearRingAndTheRestIsTransparent) {
    const QImage sheet = LoadSheet();
    // Fatal on purpose: with another size, the cell rectangles below would cut out the wrong
    // pixels and every later message would mislead.
    ASSERT_EQ(sheet.size(), QSize(kSheetWidth, kSheetHeight));
    for (int icon = 1; icon <= kNamedCells; ++icon) {
        const QImage cell = Cell(sheet, icon);
        // The empty cell has a number like the others but must hold nothing except the key colour,
        // so the minimum of drawn pixels does not apply to it.
        if (icon == kEmptyCell) {
            EXPECT_EQ(DrawnPixels(cell), 0) << "icon " << icon;
            continue;
        }
        // A picture of a few pixels would not be legible at 16 x 16.
        EXPECT_GE(DrawnPixels(cell), 24) << "icon " << icon;
        EXPECT_TRUE(RingIsClear(cell)) << "icon " << icon;
    }
    // The cells after the last named one and the short strip under the last full row.
    const int lastRowTop = CellRect(kNamedCells).top();
    // QRect::right() is the last column inside the rectangle, hence the + 1. Icon 54 covers
    // columns 16 to 31, so the unused part of its row starts at 32.
    const int afterLast = CellRect(kNamedCells).right() + 1;
    // With lastRowTop = 208 these are a 32 x 16 piece at (32, 208) and a 64 x 7 strip at (0, 224).
    const QImage rest[] = {
        sheet.copy(afterLast, lastRowTop, kSheetWidth - afterLast, kCell),
        sheet.copy(0, lastRowTop + kCell, kSheetWidth, kSheetHeight - lastRowTop - kCell),
    };
    for (const QImage& part : rest) {
        // A null image has no pixels and would pass the count below, so it is ruled out first.
        EXPECT_FALSE(part.isNull());
        EXPECT_EQ(DrawnPixels(part), 0);
    }
}

TEST(ResourcesTest, TurnedCellsAreTheirSourcesTurnedClockwise) {
    // Turned the way the video is turned: destination (x, y) = source (y, size - 1 - x).
    const std::pair<int, int> turned[] = {{50, 16}, {51, 17}, {52, 43}, {53, 44}, {54, 45}};
    const QImage sheet = LoadSheet();
    // Each pair is the turned icon and its source. For example, the source's top left pixel (0, 0)
    // must appear at (15, 0), the top right of the turned cell.
    for (const auto& [icon, source] : turned) {
        const QImage cell = Cell(sheet, icon);
        const QImage from = Cell(sheet, source);
        // Guards against a plain copy, and against a source so symmetrical that turning it shows
        // no difference.
        EXPECT_NE(cell, from) << "icon " << icon << " is not turned at all";
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                ASSERT_EQ(cell.pixel(x, y), from.pixel(y, kCell - 1 - x))
                    << "icon " << icon << " at " << x << "," << y;
            }
        }
    }
}

TEST(ResourcesTest, NoTwoNamedCellsLookTheSame) {
    const QImage sheet = LoadSheet();
    // Starting b at a + 1 compares each pair once. The empty cell takes part too, so no second
    // named cell may be blank.
    for (int a = 1; a <= kNamedCells; ++a) {
        for (int b = a + 1; b <= kNamedCells; ++b) {
            EXPECT_NE(Cell(sheet, a), Cell(sheet, b)) << "icons " << a << " and " << b;
        }
    }
}

TEST(ResourcesTest, NoDrawnPixelHasTheTransparentColour) {
    // Drawn on another background, a cell shows the transparent colour only where a picture
    // wrongly uses it; and the sheet holds exactly that drawing on the transparent colour.
    constexpr QRgb kProbe = 0xFFFF00FF;
    const QImage sheet = LoadSheet();
    for (int icon = 1; icon <= kNamedCells; ++icon) {
        // The probe colour stands for background: where the fresh drawing shows it, the sheet must
        // hold the key colour, and elsewhere the very colour drawn.
        const QImage probe = artwork::DrawIconCell(icon, kProbe);
        const QImage cell = Cell(sheet, icon);
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                const QRgb drawn = probe.pixel(x, y);
                ASSERT_NE(drawn, kKey) << "icon " << icon << " at " << x << "," << y;
                ASSERT_EQ(cell.pixel(x, y), drawn == kProbe ? kKey : drawn)
                    << "icon " << icon << " at " << x << "," << y;
            }
        }
    }
}

TEST(ResourcesTest, CommittedPicturesAreWhatTheProgramDraws) {
    const QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    QProcess program;
    program.start(QStringLiteral(KESTRO_ARTWORK_PROGRAM), {output.path()});
    // The limit is in milliseconds. The wait also returns false when the program could not be
    // started.
    ASSERT_TRUE(program.waitForFinished(60'000));
    // Checked before the exit code, which means something only after a normal exit.
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    const QStringList pngs = {QStringLiteral("*.png")};
    const QDir drawn(output.path());
    const QDir committed(QStringLiteral(KESTRO_SOURCE_DIR "/src/res"));
    // Both lists come sorted by name, so a file that is missing or extra on either side fails
    // here, and the loop below can use one list for both directories.
    ASSERT_EQ(drawn.entryList(pngs, QDir::Files), committed.entryList(pngs, QDir::Files))
        << "run the kestro_artwork_regenerate target";
    for (const QString& name : drawn.entryList(pngs, QDir::Files)) {
        const QImage now(drawn.filePath(name));
        const QImage file(committed.filePath(name));
        ASSERT_FALSE(now.isNull()) << name.toStdString();
        // Converting both sides to one format compares the pictures, not the way each PNG happens
        // to be encoded.
        EXPECT_EQ(now.convertToFormat(QImage::Format_ARGB32),
                  file.convertToFormat(QImage::Format_ARGB32))
            << name.toStdString() << " differs; run the kestro_artwork_regenerate target";
    }

    // And the resources are built from those files.
    const std::map<QString, QString> aliases = {
        {QStringLiteral(":/bitmaps/191"), QStringLiteral("icon_sheet_191.png")},
        {QStringLiteral(":/bitmaps/156"), QStringLiteral("logo_156.png")},
        {QStringLiteral(":/icons/137/16"), QStringLiteral("icon_137_16.png")},
        {QStringLiteral(":/icons/137/32"), QStringLiteral("icon_137_32.png")},
        {QStringLiteral(":/icons/137/48"), QStringLiteral("icon_137_48.png")},
        {QStringLiteral(":/icons/128/16"), QStringLiteral("icon_128_16.png")},
        {QStringLiteral(":/icons/128/32"), QStringLiteral("icon_128_32.png")},
        {QStringLiteral(":/icons/128/48"), QStringLiteral("icon_128_48.png")},
    };
    // A PNG added to the directory without an entry in this table fails here.
    EXPECT_EQ(aliases.size(), static_cast<std::size_t>(committed.entryList(pngs).size()));
    for (const auto& [alias, name] : aliases) {
        EXPECT_EQ(QImage(alias).convertToFormat(QImage::Format_ARGB32),
                  QImage(committed.filePath(name)).convertToFormat(QImage::Format_ARGB32))
            << alias.toStdString();
    }
}

}  // namespace
