/*
 * Types into edit fields with simulated keys and checks what their style bits, length limit and
 * selection calls leave behind. Each test builds its fields as children of a window on the stack,
 * sets them up through the calls named after Win32 ones, and reads the result back through those
 * or through the QLineEdit interface underneath. Only the focus test shows its window, since focus
 * has to move between two fields there.
 */
#include "widgets/Edit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

namespace {

TEST(Edit, StylesDecideWhatTheUserCanTypeAndSee) {
    QWidget window;
    CEdit digits(&window, ES_NUMBER | ES_AUTOHSCROLL);
    // Of the seven characters typed, the letter, the dash and the space are dropped one by one and
    // the digits around them still arrive: 9, 0, 0, 0.
    QTest::keyClicks(&digits, QStringLiteral("9a0-0 0"));
    EXPECT_EQ(digits.GetWindowText(), QStringLiteral("9000"));

    CEdit password(&window, ES_PASSWORD | ES_AUTOHSCROLL);
    QTest::keyClicks(&password, QStringLiteral("s3cret!"));
    EXPECT_EQ(password.GetWindowText(), QStringLiteral("s3cret!"));
    EXPECT_EQ(password.echoMode(), QLineEdit::Password);
    EXPECT_EQ(CEdit(&window, ES_AUTOHSCROLL).echoMode(), QLineEdit::Normal);
}

TEST(Edit, TheLimitStopsTypingButKeepsALongerTextThatCanStillShrink) {
    QWidget window;
    CEdit edit(&window, ES_AUTOHSCROLL);
    edit.LimitText(5);
    QTest::keyClicks(&edit, QStringLiteral("abcdefg"));
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("abcde"));

    // Setting the text from code is not held to the limit: all 11 characters stay although the
    // limit is 5.
    edit.SetWindowText(QStringLiteral("stored-long"));
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("stored-long"));
    // Moves the caret to the end without selecting; with a selection, Backspace would delete all
    // of it instead of the final g.
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("stored-long"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("stored-lon"));
}

TEST(Edit, SetSelClampsTheEndToTheText) {
    QWidget window;
    CEdit edit(&window, 0);
    edit.SetWindowText(QStringLiteral("recorder"));
    edit.SetSel(2, 4);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("co"));
    // An end far past the 8 characters selects up to the last one and leaves the caret at 8.
    edit.SetSel(0, 65535);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("recorder"));
    EXPECT_EQ(edit.cursorPosition(), 8);
}

TEST(SelectAllEdit, GainingTheFocusByKeyOrTapSelectsTheWholeText) {
    QWidget window;
    window.resize(200, 80);
    CEdit first(&window, 0);
    CSelectAllEdit edit(&window, 0);
    first.setGeometry(0, 0, 200, 20);
    edit.setGeometry(0, 40, 200, 20);
    edit.SetWindowText(QStringLiteral("recorder.example"));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    first.setFocus(Qt::TabFocusReason);
    edit.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("recorder.example"));
    EXPECT_EQ(edit.cursorPosition(), 16);

    // Takes the focus away again, so that the click below is what gives it back.
    first.setFocus();
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(edit.hasFocus());
    EXPECT_EQ(edit.selectedText(), QStringLiteral("recorder.example"));
    // A second tap, with the focus already there, places the caret as usual.
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(edit.selectedText().isEmpty());
}

}  // namespace
