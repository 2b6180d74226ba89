/*
 * Opens real message boxes and answers them from a timer, checking both the words on the buttons
 * and the ID that comes back. ShowMessageBox does not return until its box is closed, so a Clicker
 * has to be armed before the call; its timer then fires inside the box's own event loop, notes
 * every button and clicks one. The sink takes its button words from a function passed to it, and
 * the tests pass functions that change the case so that untranslated words stand out.
 */
#include "widgets/MessageBoxSink.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Stands in for a translation: upper case is easy to tell from the English words passed in.
CString Shout(const char* english) {
    return QString::fromLatin1(english).toUpper();
}

// The words on the buttons of the next box, and a click on the one that reads label.
struct Clicker {
    QString label;
    std::vector<QString> seen;

    void ArmFor(QObject* context) {
        // A zero timeout runs once the event loop is entered, which here is the box's own. The
        // lambda holds this, so the Clicker must outlive the box; the context object cancels the
        // timer if it is destroyed first.
        QTimer::singleShot(0, context, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Without the mnemonic marks a standard button may carry.
            const auto words = [](const QAbstractButton* button) {
                return button->text().remove(QLatin1Char('&'));
            };
            // Notes all the buttons before any click, because the click ends the box.
            for (const QAbstractButton* button : box->buttons()) {
                seen.push_back(words(button));
            }
            for (QAbstractButton* button : box->buttons()) {
                if (words(button) == label) {
                    button->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button reads " << label.toStdString();
            // Closes the box when no button matches; otherwise ShowMessageBox would wait forever
            // and the test would hang instead of failing.
            box->reject();
        });
    }
};

// The box of a broken session: three buttons, the two of its own in the caller's words, and each
// answers with its own ID.
TEST(MessageBoxSinkTest, TheRetryBoxAnswersWithTheButtonClickedInTheCallersWords) {
    struct Case {
        const char* label;
        int answer;
    };
    const Case cases[] = {{"RETRY", IDRETRY}, {"ALWAYS RETRY", IDALWAYSRETRY}, {"OK", IDOK}};
    CMessageBoxSink sink(&Shout);
    QObject context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new Clicker for each case starts with an empty list, so the count of three below
        // belongs to this box alone.
        Clicker clicker{QString::fromLatin1(c.label), {}};
        clicker.ArmFor(&context);
        EXPECT_EQ(sink.ShowMessageBox(QStringLiteral("Connection broken"), MB_OKRETRYALWAYS),
                  c.answer);
        ASSERT_EQ(clicker.seen.size(), 3U);
        EXPECT_NE(std::find(clicker.seen.begin(), clicker.seen.end(), QStringLiteral("RETRY")),
                  clicker.seen.end());
        EXPECT_NE(
            std::find(clicker.seen.begin(), clicker.seen.end(), QStringLiteral("ALWAYS RETRY")),
            clicker.seen.end());
    }
}

// Every box's buttons read in the caller's words, the standard ones too.
TEST(MessageBoxSinkTest, EveryButtonReadsInTheCallersWords) {
    struct Case {
        UINT type;
        std::vector<QString> buttons;
        const char* clicked;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, {QStringLiteral("OK")}, "OK", IDOK},
        {MB_YESNO, {QStringLiteral("YES"), QStringLiteral("NO")}, "NO", IDNO},
        {MB_YESNO, {QStringLiteral("YES"), QStringLiteral("NO")}, "YES", IDYES},
        {MB_OKCANCEL, {QStringLiteral("OK"), QStringLiteral("CANCEL")}, "CANCEL", IDCANCEL},
    };
    const auto lower = [](const QString& text) { return text.toLower(); };
    // Lower case this time, so that standard buttons keeping their own text, such as OK, would not
    // match.
    CMessageBoxSink sink([](const char* english) { return Shout(english).toLower(); });
    QObject context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        Clicker clicker{lower(QString::fromLatin1(c.clicked)), {}};
        clicker.ArmFor(&context);
        EXPECT_EQ(sink.ShowMessageBox(QStringLiteral("Remove item ?"), c.type), c.answer);
        std::vector<QString> expected;
        for (const QString& button : c.buttons) {
            expected.push_back(lower(button));
        }
        // Both lists are sorted because the order of the buttons is not under test; the comparison
        // still catches a missing, extra or wrongly worded one.
        std::sort(clicker.seen.begin(), clicker.seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(clicker.seen, expected);
    }
}

}  // namespace
