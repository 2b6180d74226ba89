/*
 * Runs the About page inside the whole main dialog: the page is opened through its tab, and taps
 * go to the top window so that Qt picks the child under the pen. Time comes from a counter the
 * tests move by hand, which makes the half-second limit on repeated taps exact. A tap on the
 * language name steps through three languages, and the tests follow that step into the page's
 * texts, the web address, other pages, the title bar and the stored setting. Language, language
 * folder and tick source are global, so the fixture sets them before each test and puts them back
 * afterwards.
 */
#include "ui/pages/AboutPanel.h"

#include "BuildSettings.h"
#include "core/LittleEndian.h"
#include "core/RegistryStore.h"
#include "platform/Gdi.h"
#include "platform/Time.h"
#include "settings/Translation.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScopedLocale.h"
#include "ui/controls/SkinColours.h"
#include "ui/main/MainDialogFixture.h"
#include "ui/main/TitleBar.h"
#include "ui/pages/StatusPanel.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

using Child = CAboutPanel::Child;

// The clock of the code under test once SetUp has installed Ticks. It stands still unless a test
// moves it, so two taps without a step between them happen at the same moment.
std::uint32_t g_ticks = 0;
std::uint32_t Ticks() {
    return g_ticks;
}

// What the page shows in each shipped language, and the path the shipped file adds to the web
// address for it.
struct LanguageCase {
    int language;
    const char* tag;      // of the screenshots
    const char* caption;  // UTF-8
    const char* name;
    const char* addressPath;
};
// The tests index this table by language number and walk it in the order the taps cycle, so entry
// i must describe language i.
constexpr LanguageCase kLanguages[] = {
    {0, "en", "Language :", "English", ""},
    {1, "pl", "J\u0119zyk :", "Polski", "/pl"},
    {2, "de", "Sprache :", "Deutsch", "/de"},
};

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// This is the text as shown, without a scheme. The opener is expected to receive it with the
// scheme put in front.
QString ShownAddress(const LanguageCase& c) {
    return QLatin1String(build_settings::kWebAddress) + QLatin1String(c.addressPath);
}

// The stored "Language" value; kNone when there is none.
constexpr int kNone = -1000;
// A store that does not open, a missing value and a value of another size all give kNone. That
// number lies outside all the languages these tests store, the odd ones from -2 to 7 included.
int StoredLanguage() {
    HKEY key = nullptr;
    if (!OpenStore(&key)) {
        return kNone;
    }
    std::uint8_t value[4] = {};
    // Goes in as the room available and comes back as the size read; anything but four bytes is
    // not taken for a number.
    DWORD size = sizeof value;
    const bool read = ReadBinary(key, QStringLiteral("Language"), value, &size);
    CloseStore(&key);
    return read && size == sizeof value ? ReadI32(value) : kNone;
}

// The bounding box of the pixels that differ from the fill colour.
QRect InkBox(const QImage& image, QRgb fill) {
    // Starts as a null rectangle, which adds nothing to a union, so the first differing pixel sets
    // the box. An image without ink gives back an empty rectangle, and callers have to check for
    // that.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != fill) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// Counts exact matches, alpha included, so softened edge pixels do not count. The tests therefore
// ask whether a colour occurs at all, not for an exact number.
int CountPixels(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// The runs of rows that hold ink: [first, last] per band.
std::vector<std::pair<int, int>> InkBands(const QImage& image, QRgb fill) {
    // A row with ink opens a band if the row before had none, and otherwise extends the last band.
    // Ink in rows 3 to 9 and 20 to 26 gives {3, 9} and {20, 26}. The inner loop stops at the first
    // pixel of ink, as one is enough for the row.
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) {
            ink = image.pixel(x, y) != fill;
        }
        if (ink && !inBand) {
            bands.emplace_back(y, y);
        } else if (ink) {
            bands.back().second = y;
        }
        inBand = ink;
    }
    return bands;
}

// Whether a text lies inside its field, measured as the field lays it out to paint it.
bool FitsIn(const CString& text, const QWidget* field, const CFont& font, unsigned format) {
    // A context of one pixel will do, because DT_CALCRECT makes DrawText measure and not draw. The
    // rectangle goes in as the size of the field and comes back as the space the text needs. The
    // font and format must be those the field paints with, or the answer is about another layout.
    CDC dc(1, 1);
    dc.SelectFont(font);
    RECT needed{0, 0, field->width(), field->height()};
    dc.DrawText(text, &needed, format | DT_CALCRECT);
    return needed.right <= field->width() && needed.bottom <= field->height();
}

class AboutPageTest : public MainDialogTest {
protected:
    // The base fixture comes first and is taken down last. The language files are the shipped ones
    // from the source tree, and each test starts in language 0.
    void SetUp() override {
        MainDialogTest::SetUp();
        SetTickSource(&Ticks);
        g_ticks = 100'000;
        SetLanguageFolder(QStringLiteral(KESTRO_SOURCE_DIR "/src/res"));
        LoadLanguage(0);
    }
    void TearDown() override {
        SetLanguageFolder(QString());
        LoadLanguageFile(QString(), 0);
        SetTickSource(nullptr);
        MainDialogTest::TearDown();
    }

    // The pen on the main window's screen at a point of one of its children: Qt finds the child
    // under it, and the child that took the pen-down gets the pen-up wherever it is.
    static void PenDown(QWidget* widget, QPoint at) {
        // The event goes to the top window with the point mapped into it, not straight to the
        // widget. This way the test also covers which child lies under the pen and who holds the
        // pen until it is lifted. Pumping lets posted messages take effect before the caller
        // checks anything.
        QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(widget->window(), at));
        PumpPosted();
    }
    // The point may lie outside the widget, with negative coordinates too, for a pen lifted
    // elsewhere.
    static void PenUp(QWidget* widget, QPoint at) {
        QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, {},
                            widget->mapTo(widget->window(), at));
        PumpPosted();
    }
    static void TapAt(QWidget* widget, QPoint at) {
        PenDown(widget, at);
        PenUp(widget, at);
    }
    static QPoint Middle(const QWidget* widget) { return widget->rect().center(); }

    // Opens page 6 by its tab.
    static CAboutPanel* OpenAboutPage(CTestMainDialog& dialog) {
        // Returns null if the page shown is of another class, so every caller checks the result
        // first. The mode is checked with EXPECT because GoogleTest's ASSERT can be used only in
        // functions that return void.
        CPageTabBar* tabs = dialog.GetTabBar();
        const RECT tab = tabs->GetTabRect(static_cast<int>(Page::kAbout));
        TapAt(tabs, QPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
        EXPECT_EQ(tabs->GetMode(), Page::kAbout);
        return dynamic_cast<CAboutPanel*>(tabs->GetPage());
    }
    static void OpenPage(CTestMainDialog& dialog, Page page) {
        CPageTabBar* tabs = dialog.GetTabBar();
        const RECT tab = tabs->GetTabRect(static_cast<int>(page));
        TapAt(tabs, QPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
        // This leaves OpenPage but not the test that called it; the caller's own check of the page
        // stops it there.
        ASSERT_EQ(tabs->GetMode(), page);
    }
    // A tap on the language name well after the last one.
    static void TapLanguage(CAboutPanel* page) {
        // A full second is beyond the half-second limit, so this tap is always taken as a new one.
        g_ticks += 1000;
        CSkinButton* name = page->GetChild(Child::kLanguageName);
        TapAt(name, Middle(name));
    }
    static QString TextOf(const CAboutPanel* page, Child child) {
        return page->GetChild(child)->GetText();
    }

    CRecordingUrlOpener m_opener;
};

TEST_F(AboutPageTest, TabSixOpensThePageWithItsChildrenInPlace) {
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        // QRect built from two points includes both. The last column is width - 1, so ending at
        // width - 2 leaves a border one pixel wide. The rows end at 69 and 95 and go on at 71 and
        // 97, with one free pixel between the children.
        const int right = page->width() - 2;
        const int bottom = page->height() - 2;
        EXPECT_EQ(page->GetChild(Child::kAboutText)->geometry(),
                  QRect(QPoint(1, 1), QPoint(right, 69)));
        EXPECT_EQ(page->GetLink()->geometry(), QRect(QPoint(1, 71), QPoint(right, 95)));
        EXPECT_EQ(page->GetChild(Child::kLanguageCaption)->geometry(),
                  QRect(QPoint(1, 97), QPoint(93, bottom)));
        EXPECT_EQ(page->GetChild(Child::kLanguageName)->geometry(),
                  QRect(QPoint(95, 97), QPoint(right, bottom)));
        EXPECT_EQ(TextOf(page, Child::kLanguageCaption), u"Language :");
        EXPECT_EQ(TextOf(page, Child::kLanguageName), u"English");
        // Another page and back: a new page, with the same texts.
        OpenPage(dialog, Page::kStatus);
        EXPECT_EQ(dynamic_cast<CAboutPanel*>(dialog.GetTabBar()->GetPage()), nullptr);
        // The page is fetched again rather than reached through the first pointer, as opening
        // another tab has replaced it.
        CAboutPanel* again = OpenAboutPage(dialog);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(TextOf(again, Child::kLanguageName), u"English");
    });
}

TEST_F(AboutPageTest, TheAboutTextKeepsItsLineBreaks) {
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        CSkinButton* about = page->GetChild(Child::kAboutText);
        const QString text = about->GetText();
        EXPECT_TRUE(text.startsWith(u"PocketKestro-C\r\nver. 3.11 \r\n\r\n")) << text.toStdString();
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // Stops the test on a wrong count, because the lines are read by index from here on.
        ASSERT_EQ(lines.size(), 4) << text.toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("ver. ") + QLatin1String(build_settings::kVersion) +
                                QLatin1Char(' '));
        EXPECT_TRUE(lines[2].isEmpty());
        EXPECT_FALSE(lines[3].trimmed().isEmpty());
        // On the screen: three lines of text, the last one a free line further down.
        const QImage image = about->grab().toImage();
        // The empty line has no ink, so four lines of text make three bands. The first two start
        // one line height apart and the last two start two line heights apart.
        const std::vector<std::pair<int, int>> bands = InkBands(image, ToQColor(skin::kFill).rgb());
        ASSERT_EQ(bands.size(), 3u);
        CDC measure(1, 1);
        RECT one{};
        // DrawText returns the height of the text it measured, here that of a single line.
        const int line = measure.DrawText(QStringLiteral("X"), &one, DT_CALCRECT);
        constexpr int kGlyphSlack = 3;  // glyph tops differ from line to line
        EXPECT_NEAR(bands[1].first - bands[0].first, line, kGlyphSlack);
        EXPECT_NEAR(bands[2].first - bands[1].first, 2 * line, kGlyphSlack);
        // Stays English whatever the language.
        TapLanguage(page);
        EXPECT_EQ(about->GetText(), text);
    });
}

TEST_F(AboutPageTest, PressingTheLinkAndLeavingOnlyFlashesIt) {
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        CLinkPanel* link = page->GetLink();
        const QRgb white = qRgb(255, 255, 255);
        const QRgb darkRed = qRgb(128, 0, 0);
        // Serves twice: it shows the colours at rest, and each round must end with exactly this
        // picture again.
        const QImage before = link->grab().toImage();
        EXPECT_GT(CountPixels(before, white), 0);
        EXPECT_EQ(CountPixels(before, darkRed), 0);
        // Lifted outside on each side: below, above, left and right of the link.
        const QPoint outside[] = {{link->width() / 2, link->height() + 10},
                                  {link->width() / 2, -10},
                                  {-1, link->height() / 2},
                                  {link->width() + 1, link->height() / 2}};
        for (const QPoint& away : outside) {
            // Packs the point into one number for the trace, x in the thousands.
            SCOPED_TRACE(away.x() * 1000 + away.y());
            // Keeps the rounds more than half a second apart, so the limit on repeated taps cannot
            // be what stops the link from opening.
            g_ticks += 1000;
            PenDown(link, Middle(link));
            EXPECT_TRUE(link->IsPressed());
            const QImage pressed = link->grab().toImage();
            EXPECT_GT(CountPixels(pressed, darkRed), 0);
            // The pressed colour replaces the white altogether, so the whole text and its
            // underline have changed.
            EXPECT_EQ(CountPixels(pressed, white), 0);
            PenUp(link, away);
            EXPECT_FALSE(link->IsPressed());
            EXPECT_EQ(link->grab().toImage(), before);
        }
        EXPECT_TRUE(m_opener.Opened().isEmpty());
    });
}

TEST_F(AboutPageTest, ATapOpensTheShownAddressOnceInEveryLanguage) {
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        for (const LanguageCase& c : kLanguages) {
            SCOPED_TRACE(c.tag);
            // The table and the cycle move on together: each round ends with a tap on the language
            // name. If one tap were lost, the test would stop here instead of comparing against
            // the wrong language.
            ASSERT_EQ(GetLanguage(), c.language);
            CLinkPanel* link = page->GetLink();
            EXPECT_EQ(CLinkPanel::GetShownAddress(), ShownAddress(c));
            m_opener.Clear();
            g_ticks += 1000;
            TapAt(link, Middle(link));
            EXPECT_EQ(m_opener.Opened(), QStringList{QStringLiteral("http://") + ShownAddress(c)});
            // A second tap within half a second opens nothing more; one after it opens again.
            g_ticks += 400;
            TapAt(link, QPoint(2, 2));
            EXPECT_EQ(m_opener.Opened().size(), 1);
            // This is 400 + 101 = 501 ms after the tap that opened the address but only 101 ms
            // after the ignored one. The tap opens, so an ignored tap does not start the wait
            // anew.
            g_ticks += 101;
            TapAt(link, QPoint(link->width() - 2, link->height() - 2));
            EXPECT_EQ(m_opener.Opened().size(), 2);
            TapLanguage(page);
        }
    });
}

TEST_F(AboutPageTest, TheLinkIsUnderlinedAndCentred) {
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        const QImage image = page->GetLink()->grab().toImage();
        const QRect ink = InkBox(image, ToQColor(skin::kFill).rgb());
        ASSERT_FALSE(ink.isEmpty());
        // Compares the margins on the two sides. In an image 100 wide with ink from 20 to 79, both
        // are 20, as 99 - 79 = 20. One pixel is allowed across for an odd remainder, two down the
        // page.
        EXPECT_LE(std::abs(ink.left() - (image.width() - 1 - ink.right())), 1)
            << ink.left() << " " << ink.right();
        EXPECT_LE(std::abs(ink.top() - (image.height() - 1 - ink.bottom())), 2)
            << ink.top() << " " << ink.bottom();
        // The underline: a row of white across nearly all of the text.
        int longest = 0;
        // Looks for the longest unbroken run of white in any row. Letters leave gaps and set the
        // count back to zero, so only an underline gets near the full width: with ink 120 pixels
        // wide, the run has to reach 108.
        for (int y = ink.top(); y <= ink.bottom(); ++y) {
            int run = 0;
            for (int x = ink.left(); x <= ink.right(); ++x) {
                run = image.pixel(x, y) == qRgb(255, 255, 255) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        EXPECT_GE(longest, ink.width() * 9 / 10);
    });
}

TEST_F(AboutPageTest, TheLanguageNameCyclesTheShippedLanguagesAndEveryPageFollows) {
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        // 0 -> 1 -> 2 -> 0: the file's third column, then its second, then English.
        for (const int step : {1, 2, 0}) {
            const LanguageCase& c = kLanguages[step];
            SCOPED_TRACE(c.tag);
            // Emptied for each step, so the check below means exactly one beep per tap and not one
            // somewhere in the cycle.
            m_feedback->Clear();
            TapLanguage(page);
            EXPECT_EQ(GetLanguage(), c.language);
            EXPECT_EQ(StoredLanguage(), c.language);
            EXPECT_EQ(TextOf(page, Child::kLanguageCaption), Utf8(c.caption));
            EXPECT_EQ(TextOf(page, Child::kLanguageName), Utf8(c.name));
            EXPECT_EQ(CLinkPanel::GetShownAddress(), ShownAddress(c));
            EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});
        }
    });
}

TEST_F(AboutPageTest, PagesOpenedAfterASwitchAndTheNextStartShowTheNewLanguage) {
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        // Two taps are needed, since the cycle goes from English through Polish to German.
        TapLanguage(page);
        TapLanguage(page);  // German
        OpenPage(dialog, Page::kStatus);
        auto* status = dynamic_cast<CStatusPanel*>(dialog.GetTabBar()->GetPage());
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->GetChild(CStatusPanel::kQualityCaption)->GetText(),
                  Utf8("Qualit\u00e4t : "));
        page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(TextOf(page, Child::kLanguageName), u"Deutsch");
    });
    // The next start reads the stored choice.
    LoadLanguageFile(QString(), 0);
    // The language in memory was set back to 0 just before, so the German expected below can come
    // only from the stored value.
    LoadLanguageSetting();
    EXPECT_EQ(GetLanguage(), 2);
    EXPECT_EQ(Translate("English"), u"Deutsch");
}

TEST_F(AboutPageTest, TheTitleBarsConnectingTextFollowsALanguageChangeAtOnce) {
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        CTitleBar* title = dialog.GetTitleBar();
        // The left of the caption: the first letters of the word before the animated dots.
        constexpr int kWordWidth = 45;
        // Grabs the title bar anew at each call and cuts off the dots, which change all the time.
        // Two pictures therefore differ only if the word itself has changed.
        const auto word = [&] {
            return title->grab().toImage().copy(0, 0, kWordWidth, title->height());
        };
        theApp.m_session.BeginConnecting();
        PumpPosted();
        const QImage english = word();
        TapLanguage(page);
        TapLanguage(page);  // German, while the title bar animates
        // The bar redraws as it animates, so the test polls for the new word for up to three
        // seconds instead of looking once.
        EXPECT_TRUE(PumpUntil([&] { return word() != english; }, 3000));
        TapLanguage(page);  // English again
        EXPECT_TRUE(PumpUntil([&] { return word() == english; }, 3000));
        // The session belongs to the global application object, so it is ended here and does not
        // carry over into the next test.
        theApp.m_session.EndSession();
        PumpPosted();
    });
}

TEST_F(AboutPageTest, WithoutALanguageFileTheLanguageCyclesWhileTheNameStaysEnglish) {
    SetLanguageFolder(m_config.Folder());  // holds no language file
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        // The number moves on and is stored even though no text can be translated, so a language
        // file is no condition for switching. Both texts fall back to English in every round.
        for (const int language : {1, 2, 0}) {
            SCOPED_TRACE(language);
            TapLanguage(page);
            EXPECT_EQ(GetLanguage(), language);
            EXPECT_EQ(StoredLanguage(), language);
            EXPECT_EQ(TextOf(page, Child::kLanguageName), u"English");
            EXPECT_EQ(TextOf(page, Child::kLanguageCaption), u"Language :");
        }
    });
}

TEST_F(AboutPageTest, ADoubleTapWithinHalfASecondSwitchesOnce) {
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        CSkinButton* name = page->GetChild(Child::kLanguageName);
        m_feedback->Clear();
        TapLanguage(page);
        // Too early, so this tap is dropped completely: the language stays at 1 and there is no
        // second beep.
        g_ticks += 400;
        TapAt(name, Middle(name));
        EXPECT_EQ(GetLanguage(), 1);
        EXPECT_EQ(TextOf(page, Child::kLanguageName), u"Polski");
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});
        g_ticks += 101;  // 501 ms after the first
        TapAt(name, Middle(name));
        EXPECT_EQ(GetLanguage(), 2);
    });
}

TEST_F(AboutPageTest, AStoredLanguageOutsideTheThreeStartsTheCycleAtEnglish) {
    for (const int stored : {-2, -1, 3, 7}) {
        SCOPED_TRACE(stored);
        // Writes the odd number through the program's own save, then resets the language in memory
        // so that the load has to fetch it from the store. The number comes back as it was, not
        // brought into range.
        LoadLanguage(stored);
        SaveLanguageSetting();
        LoadLanguageFile(QString(), 0);
        LoadLanguageSetting();  // as the program starts
        ASSERT_EQ(GetLanguage(), stored);
        Run([&](CTestMainDialog& dialog) {
            CAboutPanel* page = OpenAboutPage(dialog);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(TextOf(page, Child::kLanguageName), u"English");
            TapLanguage(page);
            // The step is counted from English, not from the stored number: 7 leads to 1 just as
            // -2 does. The tap also replaces the odd value in the store.
            EXPECT_EQ(GetLanguage(), 1);
            EXPECT_EQ(StoredLanguage(), 1);
            EXPECT_EQ(TextOf(page, Child::kLanguageName), u"Polski");
        });
    }
}

TEST_F(AboutPageTest, AFirstStartSpeaksTheLocalesLanguageUntilOneIsPicked) {
    CScopedLocale locale(nullptr, nullptr, "de_DE.UTF-8");
    LoadLanguageFile(QString(), kLanguageEnglish);
    LoadLanguageSetting();  // as the program starts, with nothing stored
    Run([&](CTestMainDialog& dialog) {
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(TextOf(page, Child::kLanguageCaption), u"Sprache :");
        EXPECT_EQ(TextOf(page, Child::kLanguageName), u"Deutsch");
        // The language taken from the locale is used but not written, so until a tap the choice
        // stays open for the next start.
        EXPECT_EQ(StoredLanguage(), kNone);
        TapLanguage(page);  // the next after German: English, and now it is stored
        EXPECT_EQ(TextOf(page, Child::kLanguageName), u"English");
        EXPECT_EQ(StoredLanguage(), kLanguageEnglish);
    });
    // The next start keeps the pick, whatever the locale says by then.
    locale.Set(nullptr, nullptr, "pl_PL.UTF-8");
    LoadLanguageFile(QString(), kLanguagePolish);
    // Both the locale and the language in memory now say Polish, so English can come only from the
    // stored pick. A stored 0 thus counts as a choice and is not the same as nothing stored.
    LoadLanguageSetting();
    EXPECT_EQ(GetLanguage(), kLanguageEnglish);
    EXPECT_EQ(Translate("English"), u"English");
}

TEST_F(AboutPageTest, InEveryLanguageEveryTextFitsAndAScreenshotIsSaved) {
    const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/pages");
    ASSERT_TRUE(QDir().mkpath(folder));
    Run([&](CTestMainDialog& dialog) {
        const QSize screen = dialog.size();
        // The same test runs on either screen shape; the shape sets the size expected and goes
        // into the file name, so the two sets of pictures do not overwrite each other.
        const bool portrait = screen.height() > screen.width();
        EXPECT_EQ(screen, portrait ? QSize(240, 320) : QSize(320, 240));
        CAboutPanel* page = OpenAboutPage(dialog);
        ASSERT_NE(page, nullptr);
        for (const LanguageCase& c : kLanguages) {
            SCOPED_TRACE(c.tag);
            ASSERT_EQ(GetLanguage(), c.language);
            for (const Child child :
                 {Child::kAboutText, Child::kLanguageCaption, Child::kLanguageName}) {
                const CSkinButton* label = page->GetChild(child);
                // Measured centred and with line breaks, in the default font, for each of the
                // three labels in the language of the moment.
                EXPECT_TRUE(FitsIn(label->GetText(), label, CFont(), DT_CENTER))
                    << label->GetText().toStdString();
            }
            // A single line cannot wrap, so an address that is too long shows up as too wide.
            EXPECT_TRUE(FitsIn(CLinkPanel::GetShownAddress(), page->GetLink(),
                               CLinkPanel::GetFont(), DT_CENTER | DT_SINGLELINE));
            const QString name = QStringLiteral("/about-") +
                                 QLatin1String(portrait ? "portrait-" : "landscape-") +
                                 QLatin1String(c.tag) + QStringLiteral(".png");
            EXPECT_TRUE(dialog.grab().toImage().save(folder + name));
            // Moves on to the next entry of the table, and after the last one back to English.
            TapLanguage(page);
        }
    });
}

}  // namespace
