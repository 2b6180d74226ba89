/*
 * Runs the program's start-up through the global theApp and checks what the user meets: the main
 * dialog, the message boxes and the language. InitInstance, given RunMainDialog, stays in that
 * modal dialog until it is closed, so each test arms a timer beforehand that acts inside the event
 * loop. CTempConfig gives a test its own store, and CScopedFeedback records the boxes. What was
 * seen is checked after InitInstance has returned. theApp and the language outlive a test, so
 * tests set or restore what they depend on.
 */
#include "app/ClientApp.h"
#include "ui/addressbook/SelectAdressDlg.h"

#include "link/ErrorText.h"
#include "platform/Registry.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "support/RecordingFeedback.h"
#include "support/ScopedLocale.h"
#include "support/TempConfig.h"
#include "ui/main/MainDialog.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

// Runs start-up and closes the main window as soon as it is up.
void StartAndClose() {
    // An interval of 0 fires on every pass of the event loop, so the lambda polls until a modal
    // widget exists and then closes it. It keeps running, so a second modal window would be closed
    // too.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialog->close();
        }
    });
    watch.start(0);
    EXPECT_FALSE(theApp.InitInstance(&RunMainDialog));
}

// The second argument of InitInstance replaces the socket start-up, here with one that fails. The
// box count is asserted before Boxes()[0] is read, as an empty list has no first element.
TEST(ClientApp, FailingSocketStartUpShowsItsMessageAndOpensNoWindow) {
    CScopedFeedback feedback;
    bool windowOpened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != nullptr) {
            // Closing the window that must not appear lets InitInstance return, so the last check
            // fails instead of the test hanging.
            windowOpened = true;
            QApplication::activeModalWidget()->close();
        }
    });
    watch.start(0);
    EXPECT_FALSE(theApp.InitInstance(&RunMainDialog, [] { return false; }));
    ASSERT_EQ(feedback->Boxes().size(), 1u);
    EXPECT_EQ(feedback->Boxes()[0].text,
              QStringLiteral("Windows CE sockets initialization failed."));
    EXPECT_FALSE(windowOpened);
}

TEST(ClientApp, RunsTheMainDialogUntilItIsClosed) {
    const CTempConfig config;
    CScopedFeedback feedback;
    // Filled inside the dialog's event loop, checked after it has ended. The defaults all fail
    // their checks, so a callback that never ran cannot pass: even band, whose 0 has alpha 0 while
    // qRgb gives 255.
    struct Seen {
        bool mainDialog = false;
        bool fullScreen = false;
        bool survivedKeys = false;
        bool selection = false;
        QRgb band = 0;
    } seen;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CMainDialog*>(QApplication::activeModalWidget());
        seen.mainDialog = dialog != nullptr;
        if (dialog == nullptr) {
            return;
        }
        seen.fullScreen = dialog->isFullScreen();
        // Right of the tab bar, the band along the bottom of the window.
        seen.band = dialog->grab().toImage().pixel(dialog->width() - 5, dialog->height() - 10);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Enter while not connected asks for a server: that dialog is cancelled.
        WhenRunning<CSelectAdressDlg>(dialog, [&](CSelectAdressDlg& selection) {
            seen.selection = true;
            selection.EndDialog(IDCANCEL);
        });
        QTest::keyClick(dialog, Qt::Key_Return);
        seen.survivedKeys = dialog->isVisible();
        dialog->close();  // as the window manager does
    });
    EXPECT_FALSE(theApp.InitInstance(&RunMainDialog));
    EXPECT_TRUE(seen.mainDialog);
    EXPECT_TRUE(seen.fullScreen);
    EXPECT_TRUE(seen.survivedKeys) << "Escape or Enter closed the main window";
    EXPECT_TRUE(seen.selection);
    EXPECT_EQ(seen.band, qRgb(0x6F, 0x76, 0x7F));
    // A first start: the address book holds the two demo items.
    EXPECT_EQ(theApp.m_addressBook.GetCount(), 2);
    EXPECT_TRUE(feedback->Boxes().empty());
}

// make puts an unreadable store at the given path and returns whether that worked; code is the
// error whose text the message box must contain.
struct UnreadableStoreCase {
    const char* name;
    std::function<bool(const QString& file)> make;
    LONG code;
};

TEST(ClientApp, AStoreThatCannotBeReadIsToldOnceWithItsFileAndKept) {
    const UnreadableStoreCase cases[] = {
        // A saved address book whose end was lost: the first item alone still parses.
        {"cut short",
         [](const QString& file) {
             // Save writes to the store of the test's CTempConfig, which is the path in file. The
             // text is then cut just before the second item's "Address1" key, so "First" stays
             // whole and "Second" is lost.
             CAddressBook book;
             book.RemoveAll();
             for (const char* title : {"First", "Second"}) {
                 book.SetAt(CAddressItem(QString::fromLatin1(title), QStringLiteral("login"),
                                         QStringLiteral("secret"), QStringLiteral("host"),
                                         QStringLiteral("9000")),
                            -1);
             }
             book.Save();
             const std::optional<QByteArray> whole = ReadRaw(file);
             return whole && WriteRaw(file, whole->left(whole->indexOf("\"Address1\"")));
         },
         ERROR_FILE_CORRUPT},
        {"damaged",
         [](const QString& file) {
             // The first byte is zero, so the length has to come from the array, less its closing
             // zero; taken as a C string it would be empty.
             static const char kBinary[] = "\x00\xff\xfe not text";
             return WriteRaw(file, QByteArray(kBinary, sizeof kBinary - 1));
         },
         ERROR_FILE_CORRUPT},
        {"a folder in its place", [](const QString& file) { return QDir().mkdir(file); },
         ERROR_GEN_FAILURE},
    };
    for (const UnreadableStoreCase& test : cases) {
        SCOPED_TRACE(test.name);
        const CTempConfig config;
        const QString file = config.RegistryFile();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(test.make(file));
        const std::optional<QByteArray> before = ReadRaw(file);
        // Whatever the book held before start-up, it must show the demo items.
        theApp.m_addressBook.RemoveAll();
        CScopedFeedback feedback;

        StartAndClose();

        const std::vector<RecordedBox> boxes = feedback->Boxes();
        ASSERT_EQ(boxes.size(), 1U);
        const QString& text = boxes[0].text;
        EXPECT_TRUE(text.contains(file)) << text.toStdString();
        EXPECT_TRUE(text.contains(GetErrorText(test.code))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("demo items are shown instead")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("file is kept as it is"))) << text.toStdString();
        EXPECT_EQ(boxes[0].type, MB_OK);
        ASSERT_EQ(theApp.m_addressBook.GetCount(), 2);
        EXPECT_EQ(theApp.m_addressBook.GetAt(0).m_title,
                  QStringLiteral("Tarnwick DEMO HD, EUROPE"));
        EXPECT_EQ(theApp.m_addressBook.GetAt(1).m_title, QStringLiteral("Tarnwick DEMO HD, USA"));

        // Closing the address book dialog saves the book: not over the file the user was told of.
        theApp.m_addressBook.Save();
        // For the folder both reads give no value, and the next line then demands that it is still
        // a folder. For the two file cases the bytes are compared.
        EXPECT_EQ(ReadRaw(file), before);
        EXPECT_TRUE(QFileInfo(file).isDir() == !before.has_value());
    }
}

TEST(ClientApp, WithNoLanguageStoredOrReadableTheStartSpeaksTheLocalesLanguage) {
    struct Case {
        const char* name;
        bool damaged;
    };
    const CScopedLocale locale(nullptr, nullptr, "de_DE.UTF-8");
    SetLanguageFolder(QStringLiteral(KESTRO_SOURCE_DIR "/src/res"));
    for (const Case& test : {Case{"first start", false}, Case{"damaged store", true}}) {
        SCOPED_TRACE(test.name);
        const CTempConfig config;
        if (test.damaged) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(config.RegistryFile()).path()));
            ASSERT_TRUE(WriteRaw(config.RegistryFile(), QByteArray("\xff\xfe not text")));
        }
        // The language is global: without this the second round would start with the German that
        // the first one loaded.
        LoadLanguageFile(QString(), kLanguageEnglish);
        CScopedFeedback feedback;

        StartAndClose();

        EXPECT_EQ(GetLanguage(), kLanguageGerman);
        EXPECT_EQ(Translate("English"), QStringLiteral("Deutsch"));
        const std::vector<RecordedBox> boxes = feedback->Boxes();
        // Only the damaged store brings a box, and its text is German already, so the language is
        // settled before the message is made.
        ASSERT_EQ(boxes.size(), test.damaged ? 1U : 0U);
        if (test.damaged) {
            EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Die Einstellungsdatei")))
                << boxes[0].text.toStdString();
        }
    }
    // Puts the global folder and language back, so the German texts do not reach later tests.
    SetLanguageFolder(QString());
    LoadLanguageFile(QString(), kLanguageEnglish);
}

}  // namespace
