#include "widgets/MessageBoxSink.h"

#include "widgets/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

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

// Qt keeps a box to half the screen's width, which on a handheld is a narrow column of a few
// words a line: there a box takes the whole width, up to that of a turned handheld.
constexpr int kFullWidthUpTo = 320;

// A box that keeps the width asked for: Qt sizes it again as it is shown.
class CScreenWideBox : public QMessageBox {
public:
    void SetWidth(int width) { m_width = width; }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        // The frame, where there is one, counts: the whole box is to fit the screen's width.
        const int frame = frameGeometry().width() - geometry().width();
        const int inner = m_width - frame;
        if (m_width <= 0 || layout() == nullptr || inner == width()) {
            return;
        }
        const int height =
            layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(inner) : this->height();
        setFixedSize(inner, height);
        if (const QScreen* shown = screen()) {
            const QRect room = shown->availableGeometry();
            move(room.left(),
                 std::max(room.top(), room.center().y() - frameGeometry().height() / 2));
        }
    }

private:
    int m_width = 0;
};

void WidenOnSmallScreens(CScreenWideBox& box) {
    const QScreen* screen = box.screen();
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (screen == nullptr || grid == nullptr) {
        return;
    }
    const int width = std::min(screen->availableGeometry().width(), kFullWidthUpTo);
    box.SetWidth(width);
    auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    // Less what the layout puts round it, so that the box comes out as wide as asked.
    const int over = grid->totalMinimumSize().width() - width;
    if (over > 0) {
        spacer->changeSize(std::max(0, width - over), 0, QSizePolicy::Minimum,
                           QSizePolicy::Minimum);
        grid->invalidate();
    }
}

}  // namespace

void CMessageBoxSink::Beep(UINT type) {
    // A carried-out action beeps once; a refusal (MB_OK) beeps twice, so the two can be told apart.
    QApplication::beep();
    if ((type & MB_ICONMASK) != MB_ICONHAND) {
        QTimer::singleShot(kSecondBeepDelayMs, [] { QApplication::beep(); });
    }
}

void CMessageBoxSink::NameForAssistiveTechnology(QMessageBox& box) const {
    // Qt's box leaves its icon and its row of buttons without names; they are read as what
    // kind of message it is and as its answers.
    struct IconName {
        QMessageBox::Icon icon;
        const char* english;
    };
    static constexpr IconName kIconNames[] = {
        {QMessageBox::Critical, "Error"},
        {QMessageBox::Question, "Question"},
        {QMessageBox::Warning, "Warning"},
        {QMessageBox::Information, "Information"},
    };
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        for (const IconName& name : kIconNames) {
            if (name.icon == box.icon()) {
                icon->setAccessibleName(Label(name.english));
            }
        }
    }
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
        buttons->setAccessibleName(Label("Answers"));
    }
}

CString CMessageBoxSink::Label(const char* english) const {
    return m_buttonText != nullptr ? m_buttonText(english) : QString::fromLatin1(english);
}

int CMessageBoxSink::ShowMessageBox(const CString& text, UINT type) {
    CScreenWideBox box;
    CDialog::MakeModalOver(box, CDialog::ModalOwner());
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
    NameForAssistiveTechnology(box);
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
            WidenOnSmallScreens(box);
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
    WidenOnSmallScreens(box);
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
