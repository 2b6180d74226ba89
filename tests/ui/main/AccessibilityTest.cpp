// What assistive technology finds in the real windows, walked as a screen reader walks them:
// every control it can reach has a name, in the language chosen, and a role of its own; a press
// does what a tap does.
#include "MainDialogFixture.h"
#include "devices/UnnamedText.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxes.h"
#include "ui/addressbook/AddressBookDlg.h"
#include "ui/addressbook/ConnectDlg.h"
#include "ui/addressbook/SelectAdressDlg.h"
#include "ui/alarms/AlarmListDlg.h"
#include "ui/pages/PtzPanel.h"
#include "ui/pages/StatusPanel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <string>
#include <vector>

namespace {

constexpr int kLanguages[] = {kLanguageEnglish, kLanguageGerman, kLanguagePolish};

std::string RoleName(QAccessible::Role role) {
    return std::to_string(static_cast<int>(role));
}

// Every control under node that is in sight without a name or with the generic role, by its path.
void Walk(QAccessibleInterface* node, const std::string& path, std::vector<std::string>* faults,
          int* seen) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr) {
            faults->push_back(path + "/#" + std::to_string(i) + ": missing");
            continue;
        }
        if (child->state().invisible) {
            continue;
        }
        ++*seen;
        const QString name = child->text(QAccessible::Name);
        const std::string here =
            path + "/" + name.toStdString() + " (role " + RoleName(child->role()) + ")";
        if (name.trimmed().isEmpty()) {
            faults->push_back(here + ": no name");
        }
        if (child->role() == QAccessible::Client || child->role() == QAccessible::NoRole) {
            faults->push_back(here + ": the generic role");
        }
        EXPECT_EQ(child->parent(), node) << here;
        Walk(child, here, faults, seen);
    }
}

// The faults of the window's tree; and it has something in it.
std::vector<std::string> FaultsOf(QWidget* window) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    EXPECT_NE(root, nullptr);
    std::vector<std::string> faults;
    if (root == nullptr) {
        return faults;
    }
    if (root->text(QAccessible::Name).isEmpty()) {
        faults.emplace_back("the window has no name");
    }
    int seen = 0;
    Walk(root, root->text(QAccessible::Name).toStdString(), &faults, &seen);
    EXPECT_GT(seen, 2) << root->text(QAccessible::Name).toStdString();
    return faults;
}

// The child of node, at any depth, that has the name and is in sight; null when there is none.
QAccessibleInterface* Find(QAccessibleInterface* node, const QString& name) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr || child->state().invisible) {
            continue;
        }
        if (child->text(QAccessible::Name) == name) {
            return child;
        }
        if (QAccessibleInterface* below = Find(child, name)) {
            return below;
        }
    }
    return nullptr;
}

// Presses the control by assistive technology's press action, as a screen reader's user does.
void Press(QAccessibleInterface* control) {
    ASSERT_NE(control, nullptr);
    QAccessibleActionInterface* actions = control->actionInterface();
    ASSERT_NE(actions, nullptr) << control->text(QAccessible::Name).toStdString();
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        << control->text(QAccessible::Name).toStdString();
    actions->doAction(QAccessibleActionInterface::pressAction());
    PumpPosted();
}

class AccessibilityTest : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        CDialog::SetButtonText(&Translate);  // as the program does
    }
    void TearDown() override {
        CDialog::SetButtonText(nullptr);
        LoadLanguageFile(QString(), 0);
        MainDialogTest::TearDown();
    }
    static void Load(int language) {
        ASSERT_TRUE(
            LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"), language));
    }
};

// Each page opened by a press on its tab, in each language: the whole tree of the main window,
// bars, page, picture and all.
TEST_F(AccessibilityTest, EveryControlOfTheMainWindowHasANameAndARole) {
    const Page pages[] = {Page::kStatus, Page::kCameras, Page::kOutputs, Page::kInputs,
                          Page::kPtz,    Page::kArchive, Page::kAbout};
    for (const int language : kLanguages) {
        SCOPED_TRACE(language);
        Load(language);
        Run([&](CTestMainDialog& dialog) {
            Connect(0x3);
            QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&dialog);
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->role(), QAccessible::Window);
            QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(dialog.GetTabBar());
            for (const Page page : pages) {
                SCOPED_TRACE(static_cast<int>(page));
                const auto index = static_cast<int>(page);
                Press(tabs->child(index));
                ASSERT_EQ(dialog.GetTabBar()->GetMode(), page) << "the press opens the page";
                for (const std::string& fault : FaultsOf(&dialog)) {
                    ADD_FAILURE() << fault;
                }
                // The open page reads as its tab does, the picture by what it shows.
                QAccessibleInterface* open =
                    QAccessible::queryAccessibleInterface(dialog.GetTabBar()->GetPage());
                ASSERT_NE(open, nullptr);
                EXPECT_EQ(open->text(QAccessible::Name),
                          tabs->child(index)->text(QAccessible::Name));
                EXPECT_EQ(open->role(), QAccessible::PropertyPage);
            }
            // The scripted server names no camera: the picture of the first is read by its
            // default name.
            EXPECT_NE(
                Find(root,
                     FormatText(
                         Translate("Picture: %s"),
                         UnnamedText(theApp.m_cameraList.GetCurrentCamera()).toUtf8().constData())),
                nullptr);
        });
    }
}

// A press by assistive technology on a drawn button, a drawn cell and a stepper does what a tap
// on it does.
TEST_F(AccessibilityTest, APressDoesWhatATapDoes) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0x3);
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&dialog);
        QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(dialog.GetTabBar());
        Press(tabs->child(static_cast<int>(Page::kStatus)));
        const int quality = theApp.m_session.GetQualityLevel();
        Press(Find(root, QStringLiteral("Lower quality")));
        EXPECT_EQ(theApp.m_session.GetQualityLevel(), quality - 1);
        // The value the stepper shows, said as what it is.
        auto* panel = dynamic_cast<CStatusPanel*>(dialog.GetTabBar()->GetPage());
        ASSERT_NE(panel, nullptr);
        QAccessibleInterface* value =
            QAccessible::queryAccessibleInterface(panel->GetChild(CStatusPanel::kQualityValue));
        EXPECT_EQ(value->text(QAccessible::Name), QString::number(quality - 1));
        EXPECT_EQ(value->text(QAccessible::Description), QStringLiteral("Picture quality"));

        Press(tabs->child(static_cast<int>(Page::kPtz)));
        ASSERT_EQ(dialog.GetTabBar()->GetMode(), Page::kPtz);
        for (const auto& [name, level] : {std::pair{"Fast", 2}, std::pair{"Slow", 0}}) {
            Press(Find(root, QString::fromLatin1(name)));
            EXPECT_EQ(theApp.m_ptzState.GetSpeedLevel(), level) << name;
        }
        // A press on the open page's tab closes it, as a tap does.
        Press(tabs->child(static_cast<int>(Page::kPtz)));
        EXPECT_EQ(dialog.GetTabBar()->GetMode(), Page::kCollapsed);
    });
}

// The dialogs and a message box, each walked while it runs, in each language; on this handheld
// screen the bare dialogs have the caption strip, whose cross is named for what it does.
TEST_F(AccessibilityTest, EveryControlOfTheDialogsHasANameAndARole) {
    const CScopedMessageBoxes boxes;
    for (const int language : kLanguages) {
        SCOPED_TRACE(language);
        Load(language);
        const auto walk = [](QWidget& window) {
            for (const std::string& fault : FaultsOf(&window)) {
                ADD_FAILURE() << fault;
            }
        };
        {
            CConnectDlg dialog;
            WhenRunning<CConnectDlg>(&dialog, [&](CConnectDlg& d) {
                walk(d);
                d.EndDialog(IDCANCEL);
            });
            dialog.DoModal();
        }
        {
            CAddressBookDlg dialog;
            WhenRunning<CAddressBookDlg>(&dialog, [&](CAddressBookDlg& d) {
                walk(d);
                QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&d);
                if (d.HasCaptionStrip()) {
                    Press(Find(root, Translate("Close")));
                }
                if (d.IsRunning()) {
                    d.EndDialog(IDCANCEL);
                }
            });
            dialog.DoModal();
        }
        {
            CSelectAdressDlg dialog;
            WhenRunning<CSelectAdressDlg>(&dialog, [&](CSelectAdressDlg& d) {
                walk(d);
                d.EndDialog(IDCANCEL);
            });
            dialog.DoModal();
        }
        {
            CAlarmListDlg dialog(0);
            WhenRunning<CAlarmListDlg>(&dialog, [&](CAlarmListDlg& d) {
                walk(d);
                d.EndDialog(IDCANCEL);
            });
            dialog.DoModal();
        }
        QObject context;
        WhenBoxShown(&context, [&](QMessageBox& box) {
            walk(box);
            box.reject();
        });
        AfxMessageBox(Translate("Disconnect from the server ?"), MB_YESNO | MB_ICONQUESTION);
    }
}

}  // namespace
