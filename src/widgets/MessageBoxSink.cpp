#include "widgets/MessageBoxSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kSecondBeepDelayMs = 150;

struct StandardLabel {
    QMessageBox::StandardButton button;
    const char* english;
};
constexpr StandardLabel kStandardLabels[] = {
    {QMessageBox::Ok, "OK"},
    {QMessageBox::Yes, "Yes"},
    {QMessageBox::No, "No"},
    {QMessageBox::Cancel, "Cancel"},
};

}  // namespace

void CMessageBoxSink::Beep(UINT type) {
    // A carried-out action beeps once; a refusal (MB_OK) beeps twice, so the two can be told apart.
    QApplication::beep();
    if ((type & MB_ICONMASK) != MB_ICONHAND) {
        QTimer::singleShot(kSecondBeepDelayMs, [] { QApplication::beep(); });
    }
}

CString CMessageBoxSink::Label(const char* english) const {
    return m_buttonText != nullptr ? m_buttonText(english) : QString::fromLatin1(english);
}

int CMessageBoxSink::ShowMessageBox(const CString& text, UINT type) {
    QMessageBox box;
    box.setWindowTitle(QString::fromLatin1(kProgramCaption));
    box.setText(text);
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONASTERISK:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    switch (type & MB_TYPEMASK) {
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_OKRETRYALWAYS: {
            box.setStandardButtons(QMessageBox::Ok);
            box.button(QMessageBox::Ok)->setText(Label("OK"));
            const QPushButton* retry = box.addButton(Label("Retry"), QMessageBox::AcceptRole);
            const QPushButton* always =
                box.addButton(Label("Always retry"), QMessageBox::AcceptRole);
            box.exec();
            const QAbstractButton* chosen = box.clickedButton();
            return chosen == retry ? IDRETRY : chosen == always ? IDALWAYSRETRY : IDOK;
        }
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    // The standard buttons' words too: Qt's own are English.
    for (const StandardLabel& label : kStandardLabels) {
        if (QAbstractButton* button = box.button(label.button)) {
            button->setText(Label(label.english));
        }
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        default:
            return IDOK;
    }
}
