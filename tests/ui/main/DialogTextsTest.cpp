// Every dialog on the handheld's screen in every shipped language: each word of its buttons and
// labels fits the control that shows it (none cut, none running under a neighbour), and the
// dialog lies on the screen. Pictures of each are saved for a person to look at.
#include "app/ClientApp.h"
#include "archive/TimeFormat.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "support/Pump.h"
#include "support/TempConfig.h"
#include "ui/addressbook/AddressBookDlg.h"
#include "ui/addressbook/ConnectDlg.h"
#include "ui/addressbook/EditAddressDlg.h"
#include "ui/addressbook/SelectAdressDlg.h"
#include "ui/alarms/AlarmListDlg.h"
#include "ui/archive/CalendarDlg.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <functional>
#include <memory>
#include <string>

namespace {

// What a push button keeps free round its text, at the least.
constexpr int kButtonPadding = 4;

struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<CDialog>()> make;
};

const DialogCase kDialogs[] = {
    {"connect", [] { return std::make_unique<CConnectDlg>(); }},
    {"address-book", [] { return std::make_unique<CAddressBookDlg>(); }},
    {"edit-address",
     [] { return std::make_unique<CEditAddressDlg>(CAddressItem(), Translate("Change item")); }},
    {"server-selection", [] { return std::make_unique<CSelectAdressDlg>(); }},
    {"alarm-list", [] { return std::make_unique<CAlarmListDlg>(0); }},
    {"calendar",
     [] { return std::make_unique<CCalendarDlg>(GetNowTime(), GetNowTime(), nullptr); }},
};

const struct {
    int number;
    const char* tag;
} kLanguages[] = {{0, "en"}, {2, "de"}, {1, "pl"}};

// The texts of the dialog's buttons and labels that do not fit their controls.
std::vector<std::string> TextsThatDoNotFit(QWidget& dialog) {
    std::vector<std::string> cut;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        const QString text = button->text().remove(QLatin1Char('&'));
        if (button->isVisible() && !text.isEmpty() &&
            button->fontMetrics().horizontalAdvance(text) + 2 * kButtonPadding > button->width()) {
            cut.push_back(text.toStdString());
        }
    }
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        const QString text = label->text();
        if (label->isVisible() && !label->wordWrap() &&
            (label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width() ||
             text.endsWith(QChar(0x2026)))) {
            cut.push_back(text.toStdString());
        }
    }
    return cut;
}

class DialogTextsTest : public ::testing::Test {
protected:
    void SetUp() override { theApp.m_commandSender.StopSession(); }
    void TearDown() override { LoadLanguageFile(QString(), 0); }

    const CTempConfig m_config;
};

TEST_F(DialogTextsTest, EveryDialogsWordsFitTheirControlsInEveryShippedLanguage) {
    const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/handheld");
    QDir().mkpath(folder);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& language : kLanguages) {
        ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                     language.number));
        for (const DialogCase& c : kDialogs) {
            SCOPED_TRACE(std::string(c.name) + " " + language.tag);
            const std::unique_ptr<CDialog> dialog = c.make();
            WhenRunning<CDialog>(dialog.get(), [&](CDialog& d) {
                PumpPosted();
                // The window itself fits: without a window manager no frame comes round it.
                EXPECT_LE(d.width(), screen.width()) << "the dialog is wider than the screen";
                EXPECT_LE(d.height(), screen.height()) << "the dialog is higher than the screen";
                const std::vector<std::string> cut = TextsThatDoNotFit(d);
                for (const std::string& text : cut) {
                    ADD_FAILURE() << "\"" << text << "\" does not fit its control";
                }
                EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/%1-%2.png")
                                                       .arg(QString::fromLatin1(c.name),
                                                            QString::fromLatin1(language.tag))));
                d.EndDialog(IDCANCEL);
            });
            dialog->DoModal();
        }
    }
}

}  // namespace
