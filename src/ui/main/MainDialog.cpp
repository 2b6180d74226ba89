#include "ui/main/MainDialog.h"

#include "platform/Feedback.h"

#include <QKeyEvent>
#include <QPalette>

namespace {

QColor FromColorRef(unsigned colour) {
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

}  // namespace

CMainDialog::CMainDialog(QWidget* parent) : QDialog(parent), m_handle(this) {
    setWindowTitle(QString::fromLatin1(kProgramCaption));
    QPalette background = palette();
    background.setColor(QPalette::Window, FromColorRef(kBackgroundColour));
    setPalette(background);
    setAutoFillBackground(true);
}

int CMainDialog::DoModal() {
    setWindowState(windowState() | Qt::WindowFullScreen);
    return exec();
}

void CMainDialog::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape never end the program; only closing the window does.
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
