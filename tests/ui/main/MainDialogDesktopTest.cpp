// The main window on a desktop screen of 1280 x 800 pixels: a window or full screen, the keys a
// desktop expects, snapshots.
#include "MainDialogLive.h"

#include "core/LittleEndian.h"
#include "core/RegistryStore.h"
#include "session/CommandSender.h"
#include "settings/Translation.h"
#include "support/MessageBoxes.h"
#include "support/TestJpeg.h"
#include "ui/controls/ButtonGrid.h"
#include "ui/controls/SkinButton.h"
#include "ui/main/Snapshot.h"
#include "ui/main/WindowChoice.h"
#include "wire/WireMessages.h"

#include <turbojpeg.h>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

constexpr int W = 1280;
constexpr int H = 800;

RECT GeometryOf(const QWidget* widget) {
    const QRect g = widget->geometry();
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

// The stored choice as the registry file holds it: nothing, 0 or 1.
int StoredChoice() {
    HKEY key = nullptr;
    if (!OpenStore(&key)) {
        return -1;
    }
    std::uint8_t value = 0;
    DWORD size = sizeof value;
    const bool read = ReadBinary(key, QStringLiteral("Windowed"), &value, &size);
    CloseStore(&key);
    return read ? value : -1;
}

// The layout of a window of client size w x h with the bars collapsed, as on a screen that size.
void ExpectCollapsedLayout(const CTestMainDialog& dialog, int w, int h) {
    EXPECT_EQ(GeometryOf(dialog.GetTitleBar()), (RECT{0, 0, w, 17}));
    EXPECT_EQ(GeometryOf(dialog.GetTabBar()), (RECT{0, h - 20, 239, h - 1}));
    EXPECT_EQ(theApp.m_videoDisplay.GetVideoRect(), (RECT{0, 17, w - 1, h - 20}));
}

class MainDialogDesktopTest : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        // The pictures folder follows the configuration folder's user-dirs file.
        ASSERT_TRUE(m_pictures.isValid());
        QFile dirs(QDir(m_config.Folder()).filePath(QStringLiteral("user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + m_pictures.path().toUtf8() + "\"\n");
        // The window, its keys and snapshots at the handheld's layout, one layout pixel to a
        // pixel of the screen, as a user may choose; the grown layouts have cases of their own.
        StoreScaleChoice(100);
    }

    // Keys as the user types them, into the window that has the focus.
    static void Type(CTestMainDialog& dialog, Qt::Key key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &dialog;
        QTest::keyClick(target, key, modifiers);
        PumpPosted();
    }

    // Sends one picture on the data connection as the current request's.
    void SendPicture(const JpegBytes& jpeg, std::uint16_t flags, FILETIME time) {
        wire::VideoFrameHeader header;
        header.time = time;
        header.request = theApp.m_frameRouter.GetCurrentRequest();
        header.camera = 0;
        header.flags = static_cast<std::uint16_t>(wire::kFrameJpeg | flags);
        header.pictureLength = static_cast<std::uint32_t>(jpeg.size());
        const auto built = header.Build();
        Bytes payload(built.size() + jpeg.size());
        std::copy(built.begin(), built.end(), payload.begin());
        std::copy(jpeg.begin(), jpeg.end(),
                  payload.begin() + static_cast<std::ptrdiff_t>(built.size()));
        const std::uint64_t before = theApp.m_videoDisplay.GetPictureSerial();
        m_server->Send(CScriptedServer::kData, wire::kVideoFrame, payload);
        ASSERT_TRUE(PumpUntil([&] { return theApp.m_videoDisplay.GetPictureSerial() > before; }));
        PumpPosted();
    }

    QStringList Snapshots() const {
        return QDir(QDir(m_pictures.path()).filePath(QStringLiteral("PocketKestro-C")))
            .entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir m_pictures;
};

TEST_F(MainDialogDesktopTest, TheScreenOfThisTestIsADesktops) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(W, H));
}

TEST_F(MainDialogDesktopTest, F11SwitchesBetweenFullScreenAndAWindowAndIsRemembered) {
    ASSERT_EQ(StoredChoice(), -1);
    QRect window;
    Run([&](CTestMainDialog& dialog) {
        EXPECT_TRUE(dialog.isFullScreen()) << "the first start is full screen";
        EXPECT_EQ(dialog.size(), QSize(W, H));
        Type(dialog, Qt::Key_F11);
        EXPECT_TRUE(dialog.IsWindowed());
        EXPECT_FALSE(dialog.isFullScreen());
        window = dialog.geometry();
        EXPECT_LT(window.width(), W);
        EXPECT_LT(window.height(), H);
        EXPECT_TRUE(QRect(0, 0, W, H).contains(window));
        // The same rules, with the window's size for the screen's.
        ExpectCollapsedLayout(dialog, window.width(), window.height());
        EXPECT_TRUE(dialog.IsRunning());
    });
    EXPECT_EQ(StoredChoice(), 1);
    Run([&](CTestMainDialog& dialog) {
        EXPECT_TRUE(dialog.IsWindowed()) << "the choice outlives the program";
        EXPECT_FALSE(dialog.isFullScreen());
        EXPECT_EQ(dialog.size(), window.size());
        Type(dialog, Qt::Key_F11);
        EXPECT_FALSE(dialog.IsWindowed());
        EXPECT_TRUE(dialog.isFullScreen());
        EXPECT_EQ(dialog.size(), QSize(W, H));
        ExpectCollapsedLayout(dialog, W, H);
    });
    EXPECT_EQ(StoredChoice(), 0);
    Run([&](CTestMainDialog& dialog) { EXPECT_TRUE(dialog.isFullScreen()); });
}

// Where the window was left, as a window, is where it comes back: after the program ends by its
// key, and after a turn in full screen.
TEST_F(MainDialogDesktopTest, TheWindowComesBackWhereItWasLeft) {
    const QRect left(51, 60, 1000, 650);
    Run([&](CTestMainDialog& dialog) {
        Type(dialog, Qt::Key_F11);
        ASSERT_TRUE(dialog.IsWindowed());
        dialog.setGeometry(left);  // as the window manager places it when the user drags it
        PumpPosted();
        Type(dialog, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(dialog.IsRunning());
    });
    Run([&](CTestMainDialog& dialog) {
        ASSERT_TRUE(dialog.IsWindowed());
        EXPECT_EQ(dialog.geometry(), left) << "after the program ended";
        Type(dialog, Qt::Key_F11);
        ASSERT_TRUE(dialog.isFullScreen());
        Type(dialog, Qt::Key_F11);
        EXPECT_EQ(dialog.geometry(), left) << "after a turn in full screen";
    });
}

// A stored place that no screen shows enough of to take hold of (the screen it was on is gone),
// or a value that is not a place, is ignored: the window comes centred, three quarters of the
// screen each way, as when nothing was stored.
TEST_F(MainDialogDesktopTest, AStoredPlaceOffEveryScreenIsIgnored) {
    const QRect centred(W / 8, H / 8, W * 3 / 4, H * 3 / 4);
    const struct {
        const char* what;
        std::vector<std::int32_t> fields;
    } cases[] = {
        {"right of the screen", {W + 100, 60, 1000, 650}},
        {"above the screen", {51, -2000, 1000, 650}},
        {"a corner only in sight", {W - 20, H - 10, 1000, 650}},
        {"empty", {51, 60, 0, 0}},
        {"too short a value", {51, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes(c.fields.size() * 4);
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            WriteI32(&bytes[i * 4], c.fields[i]);
        }
        HKEY key = nullptr;
        ASSERT_TRUE(OpenStore(&key));
        const std::uint8_t windowed = 1;
        ASSERT_TRUE(WriteBinary(key, QStringLiteral("Windowed"), &windowed, 1));
        ASSERT_TRUE(WriteBinary(key, QStringLiteral("WindowGeometry"), bytes.data(),
                                static_cast<DWORD>(bytes.size())));
        CloseStore(&key);
        Run([&](CTestMainDialog& dialog) {
            ASSERT_TRUE(dialog.IsWindowed());
            EXPECT_EQ(dialog.geometry(), centred);
            dialog.EndDialog(IDOK);
        });
    }
}

// A tray host that starts after the program gets its icon, with the menu, and the icon's click
// hides the window and brings it back.
TEST_F(MainDialogDesktopTest, ATrayThatAppearsLaterGetsTheIconAndItsMenu) {
    static std::atomic<bool> trayUp{false};
    trayUp = false;
    const auto desktopsTray = CMainDialog::s_isTrayAvailable;
    CMainDialog::s_isTrayAvailable = [] { return trayUp.load(); };
    Run([&](CTestMainDialog& dialog) {
        EXPECT_FALSE(dialog.HasTrayIcon());
        trayUp = true;
        ASSERT_TRUE(PumpUntil([&] { return dialog.HasTrayIcon(); }, 10 * CMainDialog::kTrayLookMs));
        QSystemTrayIcon* tray = dialog.GetTrayIcon();
        EXPECT_TRUE(tray->isVisible());
        EXPECT_EQ(tray->contextMenu(), dialog.GetTrayMenu());
        Q_EMIT tray->activated(QSystemTrayIcon::Trigger);  // as the tray reports a click
        PumpPosted();
        EXPECT_TRUE(dialog.IsPaused());
        EXPECT_TRUE(dialog.isHidden()) << "with a tray to bring it back, the window hides";
        Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
        PumpPosted();
        EXPECT_FALSE(dialog.IsPaused());
        EXPECT_TRUE(dialog.isVisible());
    });
    CMainDialog::s_isTrayAvailable = desktopsTray;
}

// A window of its own beside the program's (an X11 tray's icon is one) takes its clicks while
// the program runs: the main window blocks nothing.
TEST_F(MainDialogDesktopTest, AWindowBesideTheMainWindowTakesClicks) {
    class CPresses : public QWidget {
    public:
        int m_presses = 0;

    protected:
        void mousePressEvent(QMouseEvent* /*event*/) override { ++m_presses; }
    };
    Run([&](CTestMainDialog& /*dialog*/) {
        CPresses icon;
        icon.resize(22, 22);
        icon.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&icon));
        // Through the window system, where a modal window holds clicks back.
        QTest::mouseClick(icon.windowHandle(), Qt::LeftButton, {}, QPoint(11, 11));
        PumpPosted();
        EXPECT_EQ(icon.m_presses, 1);
    });
}

// While a message box is up over the main window, the window beside it (the tray's icon) still
// takes its clicks and the tray's menu its choice; the main window takes none.
TEST_F(MainDialogDesktopTest, WhileABoxIsUpTheTraysWindowAndMenuTakeClicks) {
    class CPresses : public QWidget {
    public:
        int m_presses = 0;

    protected:
        void mousePressEvent(QMouseEvent* /*event*/) override { ++m_presses; }
    };
    const CScopedMessageBoxes boxes;
    Run([&](CTestMainDialog& dialog) {
        CPresses icon;
        icon.resize(22, 22);
        icon.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&icon));
        bool shown = false;
        QObject context;
        WhenBoxShown(&context, [&](QMessageBox& box) {
            shown = true;
            QTest::mouseClick(icon.windowHandle(), Qt::LeftButton, {}, QPoint(11, 11));
            PumpPosted();
            EXPECT_EQ(icon.m_presses, 1) << "the icon beside the main window takes its click";
            // The menu, as the tray opens it on a right click, and its entry chosen by the pen.
            QMenu* menu = dialog.GetTrayMenu();
            ASSERT_NE(menu, nullptr);
            menu->popup(QPoint(40, 40));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            const QRect entry = menu->actionGeometry(menu->actions().at(0));
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, entry.center());
            PumpPosted();
            EXPECT_TRUE(dialog.GetTitleBar()->IsNoticeShown()) << "no picture to save";
            // The main window under the box takes nothing: its status tab stays closed.
            CPageTabBar* tabs = dialog.GetTabBar();
            const RECT tab = tabs->GetTabRect(static_cast<int>(Page::kStatus));
            QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {},
                              tabs->mapTo(&dialog, QPoint((tab.left + tab.right) / 2,
                                                          (tab.top + tab.bottom) / 2)));
            PumpPosted();
            EXPECT_NE(tabs->GetMode(), Page::kStatus);
            box.reject();
        });
        AfxMessageBox(QStringLiteral("Connection broken"), MB_OK | MB_ICONHAND);
        EXPECT_TRUE(shown);
    });
}

// Every drawn button and grid cell of the pages opened by their tabs reads to assistive
// technology as a button (or a label) with the name it shows.
TEST_F(MainDialogDesktopTest, TheDrawnControlsHaveTheirNamesAndRoles) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0x3);
        CPageTabBar* tabs = dialog.GetTabBar();
        int buttons = 0;
        int cells = 0;
        for (const Page page : {Page::kStatus, Page::kCameras, Page::kOutputs, Page::kInputs,
                                Page::kPtz, Page::kAbout}) {
            SCOPED_TRACE(static_cast<int>(page));
            QTest::mouseClick(tabs, Qt::LeftButton, {}, [&] {
                const RECT r = tabs->GetTabRect(static_cast<int>(page));
                return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            }());
            PumpPosted();
            ASSERT_EQ(tabs->GetMode(), page);
            for (QWidget* child : dialog.findChildren<QWidget*>()) {
                if (!child->isVisible()) {
                    continue;
                }
                QAccessibleInterface* control = QAccessible::queryAccessibleInterface(child);
                ASSERT_NE(control, nullptr);
                if (auto* button = dynamic_cast<CSkinButton*>(child);
                    button != nullptr && !button->GetText().isEmpty()) {
                    ++buttons;
                    EXPECT_EQ(control->text(QAccessible::Name), button->GetText());
                    EXPECT_EQ(control->role(), button->IsLabelOnly() ? QAccessible::StaticText
                                                                     : QAccessible::Button);
                }
                if (auto* grid = dynamic_cast<CButtonGrid*>(child)) {
                    EXPECT_EQ(control->role(), QAccessible::List);
                    ASSERT_EQ(control->childCount(), grid->GetCount());
                    for (int i = 0; i < grid->GetCount(); ++i) {
                        const CButtonGrid::Cell cell = grid->GetCell(i);
                        QAccessibleInterface* item = control->child(i);
                        ASSERT_NE(item, nullptr);
                        EXPECT_EQ(item->role(), QAccessible::Button);
                        // Named by the text it shows; a cell that shows only an icon by what
                        // it stands for.
                        if (!cell.text.isEmpty()) {
                            EXPECT_EQ(item->text(QAccessible::Name), cell.text);
                        } else if (cell.shown) {
                            EXPECT_FALSE(item->text(QAccessible::Name).isEmpty()) << i;
                        }
                        EXPECT_EQ(item->parent(), control);
                        EXPECT_EQ(control->indexOfChild(item), i);
                        cells += cell.shown && !cell.text.isEmpty() ? 1 : 0;
                    }
                }
            }
        }
        EXPECT_GT(buttons, 0);
        EXPECT_GT(cells, 0);
    });
}

// The bars' drawn parts, the tabs and the title bar's buttons, in the language chosen: each
// part where it is drawn, the open page's tab checked.
TEST_F(MainDialogDesktopTest, TheBarsPartsAreNamedInTheChosenLanguage) {
    const struct {
        int language;
        std::vector<const char*> tabs;
        std::vector<const char*> titleButtons;
    } languages[] = {
        {kLanguageEnglish,
         {"Status", "Cameras", "Outputs", "Inputs", "PTZ", "Archive", "About", "Hide the bars"},
         {"Close", "Minimise", "Data rate", "Network"}},
        {kLanguageGerman,
         {"Status", "Kameras", "Ausgänge", "Eingänge", "PTZ", "Archiv", "Info",
          "Leisten ausblenden"},
         {"Schließen", "Minimieren", "Datenrate", "Netzwerk"}},
        {kLanguagePolish,
         {"Stan", "Kamery", "Wyjścia", "Wejścia", "PTZ", "Archiwum", "O programie", "Ukryj paski"},
         {"Zamknij", "Minimalizuj", "Przepływność", "Sieć"}},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.language);
        ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                     language.language));
        Run([&](CTestMainDialog& dialog) {
            const struct {
                QWidget* bar;
                QAccessible::Role role;
                QAccessible::Role partRole;
                const std::vector<const char*>& names;
            } bars[] = {
                {dialog.GetTabBar(), QAccessible::PageTabList, QAccessible::PageTab, language.tabs},
                {dialog.GetTitleBar(), QAccessible::TitleBar, QAccessible::Button,
                 language.titleButtons},
            };
            for (const auto& bar : bars) {
                QAccessibleInterface* control = QAccessible::queryAccessibleInterface(bar.bar);
                ASSERT_NE(control, nullptr);
                EXPECT_EQ(control->role(), bar.role);
                ASSERT_EQ(control->childCount(), static_cast<int>(bar.names.size()));
                for (int i = 0; i < control->childCount(); ++i) {
                    QAccessibleInterface* part = control->child(i);
                    ASSERT_NE(part, nullptr);
                    EXPECT_EQ(part->role(), bar.partRole);
                    EXPECT_EQ(part->text(QAccessible::Name),
                              QString::fromUtf8(bar.names[static_cast<std::size_t>(i)]));
                    EXPECT_EQ(part->parent(), control);
                }
            }
            CPageTabBar* tabs = dialog.GetTabBar();
            const RECT closed = tabs->GetTabRect(static_cast<int>(Page::kInputs));
            QTest::mouseClick(
                tabs, Qt::LeftButton, {},
                QPoint((closed.left + closed.right) / 2, (closed.top + closed.bottom) / 2));
            PumpPosted();
            const RECT inputs = tabs->GetTabRect(static_cast<int>(Page::kInputs));
            QAccessibleInterface* tabList = QAccessible::queryAccessibleInterface(tabs);
            QAccessibleInterface* tab = tabList->child(static_cast<int>(Page::kInputs));
            EXPECT_TRUE(tab->state().checked);
            EXPECT_FALSE(tabList->child(static_cast<int>(Page::kStatus))->state().checked);
            const QRect drawn(tabs->mapToGlobal(QPoint(inputs.left, inputs.top)),
                              QSize(inputs.right - inputs.left, inputs.bottom - inputs.top));
            EXPECT_EQ(tab->rect(), drawn);
        });
    }
    ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                 kLanguageEnglish));
}

TEST_F(MainDialogDesktopTest, EscapeLeavesFullScreenButNeverTheProgram) {
    Run([&](CTestMainDialog& dialog) {
        for (const Page page : {Page::kCollapsed, Page::kStatus}) {
            SCOPED_TRACE(static_cast<int>(page));
            dialog.SetWindowed(false);
            PumpPosted();
            dialog.GetTabBar()->SelectPage(page);
            PumpPosted();
            ASSERT_TRUE(dialog.isFullScreen());
            Type(dialog, Qt::Key_Escape);
            EXPECT_TRUE(dialog.IsWindowed());
            EXPECT_FALSE(dialog.isFullScreen());
            Type(dialog, Qt::Key_Escape);
            EXPECT_TRUE(dialog.IsWindowed()) << "a window stays one";
            EXPECT_TRUE(dialog.IsRunning());
            EXPECT_EQ(dialog.GetTabBar()->GetMode(), page);
        }
    });
}

TEST_F(MainDialogDesktopTest, ATallWindowIsLaidOutAsAPortraitScreen) {
    Run([&](CTestMainDialog& dialog) {
        Type(dialog, Qt::Key_F11);
        ASSERT_TRUE(dialog.IsWindowed());
        constexpr int w = 400;
        constexpr int h = 700;
        dialog.resize(w, h);
        PumpPosted();
        ASSERT_EQ(dialog.size(), QSize(w, h));
        EXPECT_EQ(theApp.m_videoDisplay.GetDisplayMode(), 2) << "turned while collapsed";
        dialog.GetTabBar()->SelectPage(Page::kStatus);
        PumpPosted();
        EXPECT_EQ(GeometryOf(dialog.GetTabBar()), (RECT{0, h - 140, w - 1, h - 1}));
        EXPECT_EQ(theApp.m_videoDisplay.GetVideoRect(), (RECT{0, 17, w - 1, h - 141}));
        EXPECT_EQ(theApp.m_videoDisplay.GetDisplayMode(), 1);
    });
}

TEST_F(MainDialogDesktopTest, CtrlQEndsTheProgramAsTheCloseButtonDoes) {
    struct Case {
        const char* name;
        bool windowed;
        Page page;
    };
    const Case cases[] = {
        {"full screen", false, Page::kCollapsed},
        {"window", true, Page::kCollapsed},
        {"window, a page open", true, Page::kInputs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_feedback->Clear();
        const int result = Run([&](CTestMainDialog& dialog) {
            dialog.SetWindowed(c.windowed);
            dialog.GetTabBar()->SelectPage(c.page);
            PumpPosted();
            Type(dialog, Qt::Key_Q);  // without Ctrl a camera key, which ends nothing
            EXPECT_TRUE(dialog.IsRunning());
            m_feedback->Clear();
            Type(dialog, Qt::Key_Q, Qt::ControlModifier);
            EXPECT_FALSE(dialog.IsRunning());
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});
    }
}

// A picture of four coloured quarters, so that a turn, a mirror or swapped channels show.
struct TestPicture {
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static QRgb ColourAt(int x, int y) {
        const bool right = x >= kWidth / 2;
        const bool bottom = y >= kHeight / 2;
        return bottom ? (right ? qRgb(240, 240, 30) : qRgb(30, 30, 220))
                      : (right ? qRgb(30, 200, 40) : qRgb(220, 30, 30));
    }
    static JpegBytes Jpeg() {
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const QRgb c = ColourAt(x, y);
                pixels.insert(pixels.end(), {static_cast<std::uint8_t>(qRed(c)),
                                             static_cast<std::uint8_t>(qGreen(c)),
                                             static_cast<std::uint8_t>(qBlue(c))});
            }
        }
        return EncodeTestJpeg(pixels, kWidth, kHeight, TJPF_RGB, TJSAMP_444);
    }
};

// Whether the file holds the test picture at the size it was sent, pixel for pixel within the
// JPEG's error (the quarters' inner parts).
void ExpectTestPicture(const QString& path) {
    const QImage image(path, "PNG");
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    ASSERT_EQ(image.size(), QSize(TestPicture::kWidth, TestPicture::kHeight));
    constexpr int kTolerance = 12;
    for (const QPoint p : {QPoint(4, 4), QPoint(60, 4), QPoint(4, 44), QPoint(60, 44),
                           QPoint(20, 20), QPoint(40, 30)}) {
        const QRgb got = image.pixel(p);
        const QRgb want = TestPicture::ColourAt(p.x(), p.y());
        SCOPED_TRACE(::testing::Message() << p.x() << "," << p.y());
        EXPECT_NEAR(qRed(got), qRed(want), kTolerance);
        EXPECT_NEAR(qGreen(got), qGreen(want), kTolerance);
        EXPECT_NEAR(qBlue(got), qBlue(want), kTolerance);
    }
}

TEST_F(MainDialogDesktopTest, CtrlSSavesThePictureAsReceivedAndTheTitleSaysWhere) {
    Run([&](CTestMainDialog& dialog) {
        m_feedback->Clear();
        Type(dialog, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Snapshots().empty()) << "no picture yet";
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_OK});
        Type(dialog, Qt::Key_F11);  // in a window, the picture is drawn larger than it came
        Connect(0b1);
        SendPicture(TestPicture::Jpeg(), 0, 0);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        m_feedback->Clear();
        Type(dialog, Qt::Key_S, Qt::ControlModifier);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});
        const QStringList saved = Snapshots();
        ASSERT_EQ(saved.size(), 1);
        // Named by the camera and the time it was taken.
        ASSERT_TRUE(theApp.m_cameraList.GetCameraName(0).isEmpty()) << "the script names none";
        const QString camera = QStringLiteral("Camera 1");
        ASSERT_TRUE(saved[0].startsWith(camera + u' ')) << saved[0].toStdString();
        const QDateTime taken = QDateTime::fromString(saved[0].mid(camera.size() + 1).chopped(4),
                                                      QStringLiteral("yyyy-MM-dd HH-mm-ss"));
        ASSERT_TRUE(taken.isValid()) << saved[0].toStdString();
        EXPECT_LE(before, taken);
        EXPECT_LE(taken, after);
        EXPECT_TRUE(saved[0].endsWith(QLatin1String(".png")));
        const QString path = QDir(SnapshotFolder()).filePath(saved[0]);
        ExpectTestPicture(path);

        // The title bar says where, for two seconds.
        QElapsedTimer shown;
        shown.start();
        EXPECT_EQ(dialog.GetTitleBar()->BuildCaption(), QStringLiteral("Saved to ") + path);
        EXPECT_TRUE(PumpUntil([&] { return !dialog.GetTitleBar()->IsNoticeShown(); }, 3000));
        EXPECT_GE(shown.elapsed(), 1500) << "not before its two seconds";
        EXPECT_FALSE(dialog.GetTitleBar()->BuildCaption().startsWith(QStringLiteral("Saved")));

        // A second one in the same second does not overwrite the first.
        Type(dialog, Qt::Key_S, Qt::ControlModifier);
        Type(dialog, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(Snapshots().size(), 3);
    });
}

TEST_F(MainDialogDesktopTest, AFolderThatCannotBeMadeIsToldInABox) {
    // A file where the folder should be.
    QFile blocker(QDir(m_pictures.path()).filePath(QStringLiteral("PocketKestro-C")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Run([&](CTestMainDialog& dialog) {
        Connect(0b1);
        SendPicture(TestPicture::Jpeg(), 0, 0);
        m_feedback->Clear();
        Type(dialog, Qt::Key_S, Qt::ControlModifier);
        const std::vector<RecordedBox> boxes = m_feedback->Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  QStringLiteral("The snapshot could not be saved in ") + blocker.fileName());
        EXPECT_FALSE(dialog.GetTitleBar()->IsNoticeShown());
        EXPECT_TRUE(dialog.IsRunning());
    });
}

TEST_F(MainDialogDesktopTest, AnArchivePictureIsNamedByItsRecordingTime) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0b1);
        theApp.m_archiveState.SetArchiveMode(true);
        SYSTEMTIME recorded{};
        recorded.wYear = 2024;
        recorded.wMonth = 3;
        recorded.wDay = 9;
        recorded.wHour = 7;
        recorded.wMinute = 5;
        recorded.wSecond = 42;
        FILETIME time = 0;
        ASSERT_TRUE(SystemTimeToFileTime(recorded, &time));
        SendPicture(TestPicture::Jpeg(), wire::kFrameArchive, time);
        // From the tray icon's menu this time.
        QMenu* menu = dialog.GetTrayMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Save snapshot"));
        EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Size of the controls"));
        menu->actions()[0]->trigger();
        PumpPosted();
        const QString name = QStringLiteral("Camera 1 2024-03-09 07-05-42.png");
        EXPECT_EQ(Snapshots(), QStringList{name});
        ExpectTestPicture(QDir(SnapshotFolder()).filePath(name));
        theApp.m_archiveState.SetArchiveMode(false);
    });
}

TEST(SnapshotNameTest, KeepsWhatAFileNameCanHold) {
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 12;
    time.wDay = 1;
    time.wHour = 23;
    time.wMinute = 4;
    time.wSecond = 5;
    const struct {
        const char* camera;
        const char* name;
    } cases[] = {
        {"Lobby PTZ", "Lobby PTZ 2026-12-01 23-04-05.png"},
        {"Gate 1/2: \"east\"", "Gate 1_2_ _east_ 2026-12-01 23-04-05.png"},
        {"  ", "Camera 7 2026-12-01 23-04-05.png"},
        {"Ra\xc5\xbc\xc4\x85 \x01", "Ra\xc5\xbc\xc4\x85 _ 2026-12-01 23-04-05.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnapshotFileName(QString::fromUtf8(c.camera), 6, time), QString::fromUtf8(c.name))
            << c.camera;
    }
}

TEST_F(MainDialogLiveTest, SavesScreenshotsAsAWindowOnADesktop) {
    const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/desktop");
    ASSERT_TRUE(QDir().mkpath(folder));
    Run([&](CTestMainDialog& dialog) {
        dialog.SetWindowed(true);
        PumpPosted();
        ASSERT_FALSE(dialog.isFullScreen());
        ConnectToDemo();
        ASSERT_GE(WaitForPicture(), 0);
        EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/window.png")));
        // A snapshot, into a pictures folder of the test's own.
        QTemporaryDir pictures;
        ASSERT_TRUE(pictures.isValid());
        QFile dirs(QDir(m_config.Folder()).filePath(QStringLiteral("user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + pictures.path().toUtf8() + "\"\n");
        dirs.close();
        QTest::keyClick(&dialog, Qt::Key_S, Qt::ControlModifier);
        PumpPosted();
        ASSERT_TRUE(dialog.GetTitleBar()->IsNoticeShown());
        ASSERT_TRUE(SnapshotFolder().startsWith(pictures.path()));
        EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/window-snapshot.png")));
        dialog.GetTabBar()->SelectPage(Page::kInputs);
        PumpPosted();
        ASSERT_GE(WaitForPicture(), 0);
        EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/window-inputs.png")));
        dialog.resize(480, 760);
        dialog.GetTabBar()->SelectPage(Page::kCollapsed);
        PumpPosted();
        ASSERT_GE(WaitForPicture(), 0);
        EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/window-tall.png")));
    });
}

}  // namespace
