/*
 * Checks dialogs in two halves: how a modal dialog runs, takes keys and blocks other windows, and
 * how a dialog is built from a template. In the first half each test hands its actions to the
 * dialog before DoModal, because that call returns only after one of those actions has ended the
 * dialog. The second half mostly creates the controls directly, without a modal loop, and compares
 * them with the template data scaled to pixels. The overridden screen size is shared by the whole
 * program, so a scoped guard sets and clears it.
 */
#include "widgets/Dialog.h"

#include "platform/Keys.h"
#include "platform/Screen.h"
#include "res/DialogTemplates.h"
#include "widgets/ComboBox.h"
#include "widgets/Edit.h"
#include "widgets/ListCtrl.h"
#include "widgets/MessageBoxSink.h"
#include "widgets/MonthCalCtrl.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Records what its handlers are given, so a test can compare counts and sequences after DoModal
// has returned. The edit is a Qt child of the dialog, which therefore deletes it.
class CTestDialog : public CDialog {
public:
    std::function<void(CTestDialog&)> onInit;
    std::vector<std::pair<UINT, unsigned>> offered;
    // The answer given for each offered key: true swallows it, so neither the edit nor the
    // dialog's own Enter and Escape handling sees it.
    bool consumeKeys = false;
    int destroyed = 0;
    int presses = 0;
    QLineEdit* edit = nullptr;

    explicit CTestDialog(CWnd* parent = nullptr) : CDialog(parent) {
        edit = new QLineEdit(this);
        edit->setGeometry(0, 0, 100, 20);
        // Leaves the lower right free of the edit, so that a press there lands on the dialog
        // itself.
        resize(200, 100);
    }

protected:
    bool OnInitDialog() override {
        if (onInit) {
            // Runs once the modal loop is going, as a person's input would.
            QTimer::singleShot(0, this, [this] { onInit(*this); });
        }
        return true;
    }
    void OnDestroy() override { ++destroyed; }
    void OnLButtonDown(POINT /*point*/) override { ++presses; }
    bool PreTranslateMessage(UINT message, unsigned key) override {
        offered.emplace_back(message, key);
        return consumeKeys;
    }
};

// Four ways out of the loop, with closing by the window manager counting as Cancel. OnDestroy must
// have run exactly once by the time DoModal returns, while the object itself is still alive to be
// asked.
TEST(DialogTest, ModalLoopEndsWithTheResultOfEndDialogOrTheKeys) {
    struct Case {
        const char* what;
        std::function<void(CTestDialog&)> act;
        int expected;
    };
    const Case cases[] = {
        {"EndDialog", [](CTestDialog& d) { d.EndDialog(42); }, 42},
        {"Enter", [](CTestDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, IDOK},
        {"Escape", [](CTestDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL},
        {"window manager", [](CTestDialog& d) { d.close(); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so the count of destructions starts at zero.
        CTestDialog dialog;
        dialog.onInit = c.act;
        EXPECT_EQ(dialog.DoModal(), c.expected) << c.what;
        EXPECT_EQ(dialog.destroyed, 1) << c.what;
        EXPECT_FALSE(dialog.isVisible()) << c.what;
        EXPECT_FALSE(dialog.IsRunning()) << c.what;
    }
}

// With all keys consumed, Enter can no longer end the dialog, so the result 7 shows that the
// explicit EndDialog did it.
TEST(DialogTest, EveryKeyOfTheDialogAndItsChildrenIsOfferedOnceBeforeDelivery) {
    CTestDialog dialog;
    dialog.consumeKeys = true;
    dialog.onInit = [](CTestDialog& d) {
        // A child that ignores Enter would pass it on to the dialog: offered once all the same.
        QTest::keyClick(d.edit, Qt::Key_Left);
        QTest::keyClick(&d, Qt::Key_Return);  // consumed: does not end the dialog
        QTest::keyClick(d.edit, Qt::Key_A);
        d.EndDialog(7);
    };
    EXPECT_EQ(dialog.DoModal(), 7);
    // A click is a press and a release, so three clicks make six entries. Left and Return carry
    // their VK codes; the letter A is expected with key 0.
    const std::vector<std::pair<UINT, unsigned>> expected = {
        {WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}, {WM_KEYDOWN, VK_RETURN},
        {WM_KEYUP, VK_RETURN}, {WM_KEYDOWN, 0},     {WM_KEYUP, 0}};
    EXPECT_EQ(dialog.offered, expected);
    EXPECT_TRUE(dialog.edit->text().isEmpty()) << "a consumed key never reaches the child";
}

// Here consumeKeys stays false, so Enter travels from the edit up to the dialog. Offering it at
// both stops would give four entries instead of two.
TEST(DialogTest, AKeyAChildIgnoresIsOfferedOnlyOnce) {
    CTestDialog dialog;
    dialog.onInit = [](CTestDialog& d) {
        QTest::keyClick(d.edit, Qt::Key_Return);  // the edit ignores Enter; the dialog takes it
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The release is still expected although the press has already ended the dialog: keyClick
    // sends both before control goes back to the loop.
    const std::vector<std::pair<UINT, unsigned>> expected = {{WM_KEYDOWN, VK_RETURN},
                                                             {WM_KEYUP, VK_RETURN}};
    EXPECT_EQ(dialog.offered, expected);
}

// A window of the program's own beside its dialogs, as an X11 tray's icon is.
class CPresses : public QWidget {
public:
    int m_presses = 0;

protected:
    void mousePressEvent(QMouseEvent* /*event*/) override { ++m_presses; }
};

// A press through the window system, where a modal window holds presses back, off any child.
void PressThroughTheWindowSystem(QWidget& window) {
    // The click goes to the native window handle, not to the widget, which would receive it
    // directly whatever is modal. The handle exists only once the window has been created, so show
    // it first. The point is 5 pixels in from the lower right: (195, 95) in the 200 by 100 test
    // dialog, well clear of its edit.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      QPoint(window.width() - 5, window.height() - 5));
    // Delivers whatever the click left queued before the caller compares its counts.
    QApplication::processEvents();
}

// While a box or a dialog is up over a running dialog, the dialog under it takes no press but a
// window beside it does (the tray's icon, whose clicks must come through whenever there is one).
TEST(DialogTest, AModalWindowBlocksTheWindowsItIsOverAndNoOther) {
    CPresses beside;
    beside.resize(22, 22);
    beside.show();
    // Without an exposed window the presses might not arrive, and a missing one would look like
    // blocking.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beside));
    using Check = std::function<void()>;
    // Each entry brings up its window over the owner, calls whileUp once while it is there, and
    // takes it down again before returning.
    const struct {
        const char* what;
        std::function<void(CTestDialog& owner, const Check& whileUp)> open;
    } cases[] = {
        {"nothing", [](CTestDialog& /*owner*/, const Check& whileUp) { whileUp(); }},
        {"a message box",
         [](CTestDialog& owner, const Check& whileUp) {
             // Posted before the box opens, since ShowMessageBox has to block until the box is
             // answered. The lambda runs inside the box's own loop, and its reference to whileUp
             // holds only while this call lasts.
             QTimer::singleShot(0, &owner, [&whileUp] {
                 auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                 ASSERT_NE(box, nullptr);
                 whileUp();
                 // Answers the box, so that its loop ends and the owner can go on.
                 box->button(QMessageBox::Ok)->click();
             });
             CMessageBoxSink().ShowMessageBox(QStringLiteral("Connection broken"), MB_OK);
         }},
        {"a dialog opened without a parent",
         [](CTestDialog& /*owner*/, const Check& whileUp) {
             // Given no parent, so the owner's being blocked cannot rest on a parent link between
             // the two.
             CTestDialog inner;
             inner.onInit = [&whileUp](CTestDialog& d) {
                 whileUp();
                 d.EndDialog(IDOK);
             };
             inner.DoModal();
         }},
        {"a dialog opened by it",
         [](CTestDialog& owner, const Check& whileUp) {
             CTestDialog inner(&owner);
             inner.onInit = [&whileUp](CTestDialog& d) {
                 whileUp();
                 d.EndDialog(IDOK);
             };
             inner.DoModal();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestDialog owner;
        // The first case is the control: with nothing on top, the owner must get its press. That
        // shows the helper does reach the owner, so a missing press in the other cases means
        // blocking.
        const bool blocked = std::string_view(c.what) != "nothing";
        // Counts the checks made. Expectations in a callback that never ran would pass unnoticed.
        int checked = 0;
        owner.onInit = [&](CTestDialog& d) {
            c.open(d, [&] {
                // The window beside is shared by the cases and its count keeps growing, so only
                // the difference is compared.
                const int before = beside.m_presses;
                PressThroughTheWindowSystem(beside);
                EXPECT_EQ(beside.m_presses, before + 1) << "the window beside takes its press";
                const int ownerBefore = d.presses;
                PressThroughTheWindowSystem(d);
                EXPECT_EQ(d.presses, ownerBefore + (blocked ? 0 : 1));
                ++checked;
            });
            // Reached once the upper window is gone; ends the owner so that its DoModal returns.
            d.EndDialog(IDOK);
        };
        EXPECT_EQ(owner.DoModal(), IDOK);
        EXPECT_EQ(checked, 1);
    }
}

}  // namespace

// Dialogs made from templates.
namespace {

// Template texts are plain char strings; Latin-1 turns each byte into one character, whatever the
// locale.
CString Latin1(const char* text) {
    return QString::fromLatin1(text);
}

// A screen of that size for as long as it lives.
class CScreenSize {
public:
    // Guards must not be nested: the destructor clears the override and does not bring back an
    // earlier one. Copying is deleted because a copy's end would clear the size while the first
    // guard is still in use.
    CScreenSize(int width, int height) { OverrideScreenSize(width, height); }
    ~CScreenSize() { OverrideScreenSize(0, 0); }
    CScreenSize(const CScreenSize&) = delete;
    CScreenSize& operator=(const CScreenSize&) = delete;
};

// Turns position and size into edges before scaling, because each edge is rounded by itself. At a
// base width of 6, an item at 7 that is 7 wide runs from 11 to 21, ten pixels, although 7 units
// alone would give 11.
RECT Pixels(const CDialog& dialog, const DialogUnitRect& units) {
    RECT rect{units.x, units.y, units.x + units.cx, units.y + units.cy};
    dialog.MapDialogRect(rect);
    return rect;
}

// QRect::right() and bottom() name the last pixel inside, while a RECT's edges lie just outside. A
// widget at 10 with width 200 has right() 209 and needs 210 here.
RECT GeometryOf(CDlgControl* control) {
    const QRect g = control->GetWidget()->geometry();
    return RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

// A template dialog whose protected parts a test may reach.
class CTemplateDialog : public CDialog {
public:
    explicit CTemplateDialog(int templateId) : CDialog(templateId) {}
    using CDialog::SubclassDlgItem;
    using CDialog::UpdateData;

    // Tied to IDC_ADDRESS by DoDataExchange: UpdateData(false) writes it to the control and
    // UpdateData(true) reads it back.
    CString address;

protected:
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Text(exchange, IDC_ADDRESS, address);
    }
};

// Horizontal units are quarters of the base width and vertical ones eighths of the base height. In
// the first case 160·6/4 = 240 and 170·13/8 = 276.25, which rounds down to 276.
TEST(DialogUnits, MapDialogRectScalesEachEdgeByTheBaseUnitsRounded) {
    struct Case {
        RECT units;
        SIZE base;
        RECT pixels;
    };
    const Case cases[] = {
        {{0, 0, 160, 170}, {6, 13}, {0, 0, 240, 276}},
        // Halves round up: 7·6/4 = 10.5, 12·13/8 = 19.5.
        {{7, 12, 21, 23}, {6, 13}, {11, 20, 32, 37}},
        {{10, 10, 20, 20}, {8, 16}, {20, 20, 40, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapDialogRect(c.units, c.base), c.pixels);
    }
}

TEST(DialogUnits, BaseUnitsAreTheAverageLetterWidthAndTheFontHeight) {
    // In a fixed-pitch font every letter has the average width.
    QFont mono(QStringLiteral("DejaVu Sans Mono"), 10);
    mono.setStyleHint(QFont::Monospace);
    const QFontMetrics metrics(mono);
    // A precondition, not the thing tested: if the system substitutes a proportional font, the
    // width of x is no longer the average, so the test stops here.
    ASSERT_EQ(metrics.horizontalAdvance(QLatin1Char('W')),
              metrics.horizontalAdvance(QLatin1Char('i')));
    EXPECT_EQ(GetDialogBaseUnits(mono),
              (SIZE{metrics.horizontalAdvance(QLatin1Char('x')), metrics.height()}));
}

// Three different ids, in the order portrait, landscape, square, so a mix-up of two arguments
// would show.
TEST(DialogUnits, TheOrientationChoosesTheTemplate) {
    EXPECT_EQ(TemplateForOrientation(Orientation::kPortrait, 131, 203, 204), 131);
    EXPECT_EQ(TemplateForOrientation(Orientation::kLandscape, 131, 203, 204), 203);
    EXPECT_EQ(TemplateForOrientation(Orientation::kSquare, 131, 203, 204), 204);
}

// Walks through all the templates that GetDialogTemplates returns, so a new one is checked without
// being added here.
TEST(TemplateDialog, CreatesEveryControlOfItsTemplateAtItsRectangle) {
    const CScreenSize handheld(240, 320);  // where a bare template gets the caption strip
    using Check = bool (*)(CDlgControl*);
    // Pairs each kind with a cast to the class expected for it. A kind without a row gets no class
    // check, so a new kind needs one.
    const std::pair<ControlKind, Check> classes[] = {
        {ControlKind::kButton, [](CDlgControl* c) { return dynamic_cast<CButton*>(c) != nullptr; }},
        {ControlKind::kStatic, [](CDlgControl* c) { return dynamic_cast<CStatic*>(c) != nullptr; }},
        {ControlKind::kEdit, [](CDlgControl* c) { return dynamic_cast<CEdit*>(c) != nullptr; }},
        {ControlKind::kComboBox,
         [](CDlgControl* c) { return dynamic_cast<CComboBox*>(c) != nullptr; }},
        {ControlKind::kListView,
         [](CDlgControl* c) { return dynamic_cast<CListCtrl*>(c) != nullptr; }},
        {ControlKind::kMonthCalendar,
         [](CDlgControl* c) { return dynamic_cast<CMonthCalCtrl*>(c) != nullptr; }},
    };
    for (const DialogTemplate& shipped : GetDialogTemplates()) {
        CDialog dialog(shipped.id);
        dialog.CreateFromTemplate();
        // A template with an empty caption takes the program's caption as its title.
        EXPECT_EQ(dialog.windowTitle(),
                  *shipped.caption != '\0' ? Latin1(shipped.caption) : Latin1(kProgramCaption));
        const RECT client = Pixels(dialog, {0, 0, shipped.cx, shipped.cy});
        // A template of controls that offers neither OK nor Cancel gets the caption strip above
        // them; the controls keep the template's client area.
        const bool ownButtons = FindDialogItem(shipped, IDOK) != nullptr ||
                                FindDialogItem(shipped, IDCANCEL) != nullptr;
        EXPECT_EQ(dialog.HasCaptionStrip(), !ownButtons && !shipped.items.empty()) << shipped.id;
        const RECT area = dialog.GetControlArea();
        // Only the sizes are compared, since a strip above the controls may shift where the area
        // begins.
        EXPECT_EQ(QSize(area.Width(), area.Height()), QSize(client.Width(), client.Height()))
            << shipped.id;
        EXPECT_EQ(dialog.width(), client.Width()) << shipped.id;
        if (dialog.HasCaptionStrip()) {
            // The strip must be at least 14 units high, which is 23 pixels at a base height of 13
            // (22.75 rounded).
            EXPECT_GE(dialog.height() - client.Height(), Pixels(dialog, {0, 0, 0, 14}).Height())
                << "a strip lower than the template's buttons, " << shipped.id;
        } else {
            EXPECT_EQ(dialog.height(), client.Height()) << shipped.id;
        }
        for (const DialogItemTemplate& item : shipped.items) {
            CDlgControl* control = dialog.GetDlgItem(item.id);
            // Stops the test before the null pointer would be used below.
            ASSERT_NE(control, nullptr) << shipped.id << " " << item.id;
            for (const auto& [kind, check] : classes) {
                if (kind == item.kind) {
                    EXPECT_TRUE(check(control)) << shipped.id << " " << item.id;
                }
            }
            const RECT expected = Pixels(dialog, item.rect);
            const RECT actual = GeometryOf(control);
            EXPECT_EQ(actual.left, expected.left) << item.id;
            EXPECT_EQ(actual.top, expected.top) << item.id;
            EXPECT_EQ(actual.right, expected.right) << item.id;
            // The edges are compared one by one because a combo box differs in its bottom edge
            // alone.
            if (item.kind == ControlKind::kComboBox) {
                // The template's height is that of the open list.
                EXPECT_LT(actual.bottom, expected.bottom) << item.id;
            } else {
                EXPECT_EQ(actual.bottom, expected.bottom) << item.id;
            }
            // Only these two kinds are compared with the template's text.
            if (item.kind == ControlKind::kButton || item.kind == ControlKind::kStatic) {
                EXPECT_EQ(control->GetWindowText(), Latin1(item.text)) << item.id;
            }
        }
    }
}

// The strip stands in for the caption and close that a window manager draws: on a handheld's
// screen, which has none, and not on a desktop's, where the caption would show twice.
TEST(TemplateDialog, TheCaptionStripShowsOnlyWhereNoWindowManagerDecoratesTheDialog) {
    // The last size with a strip is 800 by 600 and the first without is 1280 by 800, so the switch
    // lies between them. Both upright and sideways handhelds are covered.
    const struct {
        int width;
        int height;
        bool strip;
    } screens[] = {
        {240, 320, true},   {320, 240, true},    {800, 600, true},
        {1280, 800, false}, {1920, 1080, false},
    };
    for (const auto& screen : screens) {
        // Lives for one turn of the loop, so each override is cleared before the next is set.
        const CScreenSize size(screen.width, screen.height);
        int bare = 0;
        for (const DialogTemplate& shipped : GetDialogTemplates()) {
            // Skips the templates that get no strip on a screen of any size: those without
            // controls and those with their own OK or Cancel.
            if (shipped.items.empty() || FindDialogItem(shipped, IDOK) != nullptr ||
                FindDialogItem(shipped, IDCANCEL) != nullptr) {
                continue;
            }
            ++bare;
            CDialog dialog(shipped.id);
            dialog.CreateFromTemplate();
            EXPECT_EQ(dialog.HasCaptionStrip(), screen.strip)
                << screen.width << "x" << screen.height << " " << shipped.id;
            const RECT client = Pixels(dialog, {0, 0, shipped.cx, shipped.cy});
            EXPECT_EQ(dialog.height() > client.Height(), screen.strip) << shipped.id;
            // The strip's OK and cross come on top of the template's own buttons.
            const auto templateButtons = std::count_if(
                shipped.items.begin(), shipped.items.end(),
                [](const DialogItemTemplate& item) { return item.kind == ControlKind::kButton; });
            // The search also covers nested children, so the strip's two buttons are found even if
            // they sit in a widget of their own.
            EXPECT_EQ(dialog.findChildren<QPushButton*>().size(),
                      templateButtons + (screen.strip ? 2 : 0))
                << shipped.id;
        }
        // If no template were left after the skipping, the loop would check nothing and still
        // pass.
        EXPECT_GT(bare, 0);
    }
}

TEST(TemplateDialog, TheFontKeepsTheHandheldMeasureWhereItsFaceIsMissing) {
    // The layouts were drawn for a font of about 6 × 13 pixels; much wider, and a landscape
    // address book no longer fits a 320 pixel screen.
    CDialog dialog(IDD_ADDRESS_BOOK_LANDSCAPE);
    dialog.CreateFromTemplate();
    EXPECT_LE(dialog.width(), 320);
    EXPECT_LE(dialog.height(), 240);
}

TEST(TemplateDialog, RunsModallyAndEndsByItsButtonsWithTheFirstTabStopFocused) {
    for (const int button : {IDOK, IDCANCEL}) {
        CDialog dialog(IDD_CALENDAR);
        QWidget* focused = nullptr;
        // Posted before DoModal, which creates the controls and then blocks. By the time this runs
        // the buttons exist and the first focus has been set.
        QTimer::singleShot(0, &dialog, [&] {
            focused = dialog.focusWidget();
            dialog.GetDlgItemAs<CButton>(button)->click();
        });
        EXPECT_EQ(dialog.DoModal(), button);
        // The controls are looked up after DoModal has returned, so they must last as long as the
        // dialog object and not just as long as the loop.
        ASSERT_NE(dialog.GetDlgItem(IDC_CALENDAR), nullptr);
        const QWidget* calendar = dialog.GetDlgItem(IDC_CALENDAR)->GetWidget();
        // The calendar hands its focus to its own day table.
        EXPECT_TRUE(focused == calendar || calendar->isAncestorOf(focused));
    }
}

TEST(TemplateDialog, DataExchangeCarriesTextsBothWays) {
    CTemplateDialog dialog(IDD_CONNECT);
    dialog.CreateFromTemplate();
    dialog.address = QStringLiteral("recorder.example");
    // The text is changed on one side before each transfer, so each direction is proved by a value
    // that the other side did not have.
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_ADDRESS), QStringLiteral("recorder.example"));
    dialog.SetDlgItemText(IDC_ADDRESS, QStringLiteral("other.example"));
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.address, QStringLiteral("other.example"));
    // An id that the template lacks gives a null control and an empty text.
    EXPECT_EQ(dialog.GetDlgItem(4242), nullptr);
    EXPECT_TRUE(dialog.GetDlgItemText(4242).isEmpty());
}

TEST(TemplateDialog, ASubclassedControlIsMadeOfItsOwnClass) {
    CTemplateDialog dialog(IDD_CONNECT);
    // Comes before CreateFromTemplate, because it chooses the class that the control is built
    // with.
    dialog.SubclassDlgItem<CSelectAllEdit>(IDC_PORT);
    dialog.CreateFromTemplate();
    EXPECT_NE(dialog.GetDlgItemAs<CSelectAllEdit>(IDC_PORT), nullptr);
    EXPECT_TRUE(dialog.GetDlgItemAs<CEdit>(IDC_PORT)->IsDigitsOnly()) << "the template's style";
    // The neighbouring edit keeps its ordinary class; asking for a control as a class it is not
    // gives null.
    EXPECT_EQ(dialog.GetDlgItemAs<CSelectAllEdit>(IDC_ADDRESS), nullptr);
}

TEST(TemplateDialog, RelayoutMovesTheNamedControlsAndGivesOnlyButtonsAndStaticsTheirText) {
    CDialog dialog(IDD_CONNECT);
    dialog.CreateFromTemplate();
    auto* servers = dialog.GetDlgItemAs<CComboBox>(IDC_SERVER_LIST);
    servers->AddString(QStringLiteral("first"));
    servers->AddString(QStringLiteral("second"));
    servers->SetCurSel(1);
    // Taken before the relayout, to show afterwards that a control the new template does not name
    // stays where it was.
    const RECT serversBefore = GeometryOf(servers);
    dialog.SetDlgItemText(IDC_ADDRESS, QStringLiteral("typed.example"));
    // Both texts differ from the template's on purpose. The form names the label, so its text goes
    // back to the form's; it does not name Connect, so that text must survive.
    dialog.SetDlgItemText(IDC_ADDRESS_LABEL, QStringLiteral("Adresse :"));
    dialog.SetDlgItemText(IDC_CONNECT, QStringLiteral("Verbinden"));

    // The item form names the edits, labels and Cancel, but neither the list nor Connect.
    ASSERT_TRUE(dialog.RelayoutDialog(IDD_EDIT_ADDRESS));
    const DialogTemplate& form = *FindDialogTemplate(IDD_EDIT_ADDRESS);
    for (const int id : {IDC_ADDRESS, IDC_ADDRESS_LABEL, IDCANCEL, IDC_PASSWORD}) {
        EXPECT_EQ(GeometryOf(dialog.GetDlgItem(id)), Pixels(dialog, FindDialogItem(form, id)->rect))
            << id;
    }
    // An edit is moved but keeps what was typed, as its content belongs to the user and not to the
    // template.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_ADDRESS), QStringLiteral("typed.example"));
    EXPECT_EQ(dialog.GetDlgItemText(IDC_ADDRESS_LABEL), QStringLiteral("Address :"));
    EXPECT_EQ(GeometryOf(servers), serversBefore);
    EXPECT_EQ(servers->GetCurSel(), 1);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CONNECT), QStringLiteral("Verbinden"));
    // An unknown template id is refused with false.
    EXPECT_FALSE(dialog.RelayoutDialog(4242));
}

TEST(TemplateDialog, RelayoutKeepsTheRowsAndSelectionOfAList) {
    CDialog dialog(IDD_ADDRESS_BOOK);
    dialog.CreateFromTemplate();
    auto* list = dialog.GetDlgItemAs<CListCtrl>(IDC_ADDRESS_LIST);
    list->InsertColumn(0, QStringLiteral("heading"));
    for (int n = 0; n < 3; ++n) {
        list->InsertItem(n, QStringLiteral("row %1").arg(n));
    }
    // The third argument is the mask of the state bits to change, here the selection alone. The
    // last row is chosen so that a selection reset to the top would be noticed.
    list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_TRUE(dialog.RelayoutDialog(IDD_ADDRESS_BOOK_LANDSCAPE));
    const DialogTemplate& landscape = *FindDialogTemplate(IDD_ADDRESS_BOOK_LANDSCAPE);
    EXPECT_EQ(GeometryOf(list), Pixels(dialog, FindDialogItem(landscape, IDC_ADDRESS_LIST)->rect));
    // The count is asserted first, as the lines after it read rows 1 and 2.
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("row 1"));
    EXPECT_EQ(list->GetItemState(2, LVIS_SELECTED), LVIS_SELECTED);
}

}  // namespace
