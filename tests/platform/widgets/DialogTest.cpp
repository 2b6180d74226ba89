/*
 * Runs real modal dialogs and feeds them input from inside their own loop. Each test sets a
 * callback that OnInitDialog schedules; DoModal then blocks until that callback, or a key it
 * sends, ends the dialog, and its return value is checked. The test dialog records keys offered to
 * PreTranslateMessage, which can also consume them.
 */
#include "platform/widgets/Dialog.h"

#include "platform/Keys.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

namespace {

class CTestDialog : public CDialog {
public:
    std::function<void(CTestDialog&)> onInit;
    // Offers in the order they came, recorded whether or not the key is then consumed.
    std::vector<std::pair<UINT, unsigned>> offered;
    bool consumeKeys = false;
    int destroyed = 0;
    QLineEdit* edit = nullptr;

    CTestDialog() {
        // The dialog is the parent and deletes the edit with itself.
        edit = new QLineEdit(this);
        edit->setGeometry(0, 0, 100, 20);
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
    bool PreTranslateMessage(UINT message, unsigned key) override {
        offered.emplace_back(message, key);
        return consumeKeys;
    }
};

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
        CTestDialog dialog;
        dialog.onInit = c.act;
        // Keys are not consumed here, so Enter and Escape reach the dialog's own handling. Closing
        // the window counts as a cancel.
        EXPECT_EQ(dialog.DoModal(), c.expected) << c.what;
        EXPECT_EQ(dialog.destroyed, 1) << c.what;
        EXPECT_FALSE(dialog.isVisible()) << c.what;
        EXPECT_FALSE(dialog.IsRunning()) << c.what;
    }
}

TEST(DialogTest, EveryKeyOfTheDialogAndItsChildrenIsOfferedOnceBeforeDelivery) {
    CTestDialog dialog;
    dialog.consumeKeys = true;
    dialog.onInit = [](CTestDialog& d) {
        // A child that ignores Enter would pass it on to the dialog: offered once all the same.
        QTest::keyClick(d.edit, Qt::Key_Left);
        QTest::keyClick(&d, Qt::Key_Return);  // consumed: does not end the dialog
        QTest::keyClick(d.edit, Qt::Key_A);
        // Needed because the consumed Enter no longer ends the loop; DoModal would not return
        // otherwise.
        d.EndDialog(7);
    };
    EXPECT_EQ(dialog.DoModal(), 7);
    // Each click is a press and a release, so three clicks make six offers. The letter is offered
    // with key 0, and still counts as consumed.
    const std::vector<std::pair<UINT, unsigned>> expected = {
        {WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}, {WM_KEYDOWN, VK_RETURN},
        {WM_KEYUP, VK_RETURN}, {WM_KEYDOWN, 0},     {WM_KEYUP, 0}};
    EXPECT_EQ(dialog.offered, expected);
    EXPECT_TRUE(dialog.edit->text().isEmpty()) << "a consumed key never reaches the child";
}

TEST(DialogTest, AKeyAChildIgnoresIsOfferedOnlyOnce) {
    CTestDialog dialog;
    dialog.onInit = [](CTestDialog& d) {
        QTest::keyClick(d.edit, Qt::Key_Return);  // the edit ignores Enter; the dialog takes it
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The release is offered too, although the press has already ended the dialog with IDOK.
    const std::vector<std::pair<UINT, unsigned>> expected = {{WM_KEYDOWN, VK_RETURN},
                                                             {WM_KEYUP, VK_RETURN}};
    EXPECT_EQ(dialog.offered, expected);
}

}  // namespace
