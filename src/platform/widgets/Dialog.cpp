#include "platform/widgets/Dialog.h"

#include "platform/Keys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

CDialog::CDialog(CWnd* parent) : CWnd(parent) {
    setWindowFlag(Qt::Dialog);
    setWindowTitle(QString::fromLatin1(kProgramCaption));
    setFocusPolicy(Qt::StrongFocus);
}

CDialog::~CDialog() {
    EndDialog(IDCANCEL);
}

int CDialog::DoModal() {
    if (m_loop != nullptr) {
        return IDCANCEL;  // already running
    }
    QEventLoop loop;
    m_loop = &loop;
    m_result = IDCANCEL;
    setWindowModality(Qt::ApplicationModal);
    qApp->installEventFilter(this);
    if (m_fullScreen) {
        showFullScreen();
    } else {
        show();
    }
    if (OnInitDialog()) {
        setFocus();
    }
    // OnInitDialog may already have ended the dialog.
    if (m_loop != nullptr) {
        loop.exec();
    }
    m_loop = nullptr;
    qApp->removeEventFilter(this);
    OnDestroy();
    hide();
    return m_result;
}

void CDialog::EndDialog(int result) {
    m_result = result;
    if (m_loop != nullptr) {
        m_loop->exit(0);
        m_loop = nullptr;
    }
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool CDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key a child ignored travels on to its parent through this filter again; it was already
    // offered once. (A press and its release always alternate, so the next key differs in type.)
    const bool propagated = event == m_offered.event && type == m_offered.type &&
                            key->key() == m_offered.key && m_offered.receiver != nullptr &&
                            m_offered.receiver->parentWidget() == widget;
    m_offered = {event, type, key->key(), widget};
    if (propagated) {
        return false;
    }
    const UINT message = type == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
    return PreTranslateMessage(message, VirtualKeyFromQtKey(key->key()));
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    switch (VirtualKeyFromQtKey(event->key())) {
        case VK_RETURN:
            event->accept();
            OnOK();
            return;
        case VK_ESCAPE:
            event->accept();
            OnCancel();
            return;
        default:
            CWnd::keyPressEvent(event);
    }
}

void CDialog::closeEvent(QCloseEvent* event) {
    // The dialog decides: the window manager only asks.
    event->ignore();
    OnClose();
}
