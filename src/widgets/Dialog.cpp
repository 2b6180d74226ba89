#include "widgets/Dialog.h"

#include "platform/Keys.h"
#include "res/DialogTemplates.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <functional>

namespace {

// Where the template's face is missing, a narrow sans of the same measure keeps the layout.
const char* const kFontFallbacks[] = {"Tahoma", "DejaVu Sans Condensed", "Liberation Sans Narrow",
                                      "Arial Narrow", "Sans Serif"};

QFont TemplateFont(const DialogTemplate& dialog) {
    QStringList families{QString::fromLatin1(dialog.fontName)};
    for (const char* fallback : kFontFallbacks) {
        families << QString::fromLatin1(fallback);
    }
    QFont font;
    font.setFamilies(families);
    font.setPointSize(dialog.fontPoints);
    return font;
}

// a · b / c rounded to the nearest, halves away from zero.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = c / 2;
    return static_cast<std::int32_t>(product >= 0 ? (product + half) / c : (product - half) / c);
}

RECT ItemRect(const DialogUnitRect& units) {
    return RECT{units.x, units.y, units.x + units.cx, units.y + units.cy};
}

// The strip is as high as the templates' buttons, so that its own are as easy to tap.
constexpr int kStripUnits = 14;
constexpr int kStripPadding = 4;
constexpr const char* kOkText = "OK";
constexpr const char* kCloseText = "Close";
constexpr char16_t kCloseSign = u'\u00D7';

CDialog::ButtonText g_buttonText = nullptr;
// The innermost dialog whose modal loop runs.
CDialog* g_running = nullptr;

CString ButtonWords(const char* english) {
    return g_buttonText != nullptr ? g_buttonText(english) : QString::fromLatin1(english);
}

}  // namespace

// The caption at the left, cut with an ellipsis where it does not fit; OK and the cross at the
// right, each a button of the strip's height.
class CCaptionStrip : public QWidget {
public:
    CCaptionStrip(QWidget* parent, std::function<void()> ok, std::function<void()> close)
        : QWidget(parent),
          m_caption(new QLabel(this)),
          m_ok(new QPushButton(ButtonWords(kOkText), this)),
          m_close(new QPushButton(QString(QChar(kCloseSign)), this)) {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Highlight);
        m_caption->setForegroundRole(QPalette::HighlightedText);
        // The cross says what it does: a sign alone is read as its character's name.
        m_close->setAccessibleName(ButtonWords(kCloseText));
        for (QPushButton* button : {m_ok, m_close}) {
            // Enter and Escape stay the dialog's, whatever has the focus.
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoDefault(false);
        }
        QObject::connect(m_ok, &QPushButton::clicked, this, std::move(ok));
        QObject::connect(m_close, &QPushButton::clicked, this, std::move(close));
    }

    void SetCaption(const QString& caption) {
        m_text = caption;
        Layout();
    }
    QString GetCaption() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Layout();
    }

private:
    void Layout() {
        const int h = height();
        const int w = width();
        const int okWidth = std::max(
            2 * h, m_ok->fontMetrics().horizontalAdvance(m_ok->text()) + 4 * kStripPadding);
        m_close->setGeometry(w - h, 0, h, h);
        m_ok->setGeometry(w - h - okWidth, 0, okWidth, h);
        const int captionWidth = std::max(0, w - h - okWidth - 2 * kStripPadding);
        m_caption->setGeometry(kStripPadding, 0, captionWidth, h);
        m_caption->setText(
            m_caption->fontMetrics().elidedText(m_text, Qt::ElideRight, captionWidth));
    }

    QLabel* m_caption;
    QPushButton* m_ok;
    QPushButton* m_close;
    QString m_text;
};

// The area the template's controls lie in, below the strip.
class CControlArea : public QWidget {
public:
    using QWidget::QWidget;
};

namespace {

// To assistive technology the strip is the dialog's title bar and the area below it its client
// pane, both named by the caption.
QAccessibleInterface* CreateDialogPartAccessible(const QString& /*className*/, QObject* object) {
    if (auto* strip = dynamic_cast<CCaptionStrip*>(object)) {
        class CStripAccessible : public QAccessibleWidget {
        public:
            explicit CStripAccessible(CCaptionStrip* strip)
                : QAccessibleWidget(strip, QAccessible::TitleBar), m_strip(strip) {}
            QString text(QAccessible::Text kind) const override {
                return kind == QAccessible::Name ? m_strip->GetCaption()
                                                 : QAccessibleWidget::text(kind);
            }

        private:
            CCaptionStrip* m_strip;
        };
        return new CStripAccessible(strip);
    }
    if (auto* area = dynamic_cast<CControlArea*>(object)) {
        class CAreaAccessible : public QAccessibleWidget {
        public:
            explicit CAreaAccessible(QWidget* area) : QAccessibleWidget(area, QAccessible::Pane) {}
            QString text(QAccessible::Text kind) const override {
                return kind == QAccessible::Name ? widget()->window()->windowTitle()
                                                 : QAccessibleWidget::text(kind);
            }
        };
        return new CAreaAccessible(area);
    }
    return nullptr;
}

void InstallDialogAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateDialogPartAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace

SIZE GetDialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return SIZE{(letters / 26 + 1) / 2, metrics.height()};
}

RECT MapDialogRect(const RECT& units, SIZE baseUnits) {
    return RECT{MulDiv(units.left, baseUnits.cx, 4), MulDiv(units.top, baseUnits.cy, 8),
                MulDiv(units.right, baseUnits.cx, 4), MulDiv(units.bottom, baseUnits.cy, 8)};
}

int TemplateForOrientation(Orientation orientation, int portrait, int landscape, int square) {
    switch (orientation) {
        case Orientation::kLandscape:
            return landscape;
        case Orientation::kSquare:
            return square;
        case Orientation::kPortrait:
            break;
    }
    return portrait;
}

CDialog::CDialog(CWnd* parent) : CWnd(parent) {
    InstallDialogAccessibility();
    setWindowFlag(Qt::Dialog);
    setWindowTitle(QString::fromLatin1(kProgramCaption));
    setFocusPolicy(Qt::StrongFocus);
}

CDialog::CDialog(int templateId, CWnd* parent) : CDialog(parent) {
    m_templateId = templateId;
}

CDialog::~CDialog() {
    EndDialog(IDCANCEL);
}

void CDialog::SetButtonText(ButtonText text) {
    g_buttonText = text;
}

void CDialog::CreateFromTemplate() {
    const DialogTemplate* dialog = FindDialogTemplate(m_templateId);
    if (m_created || dialog == nullptr) {
        return;
    }
    m_created = true;
    setFont(TemplateFont(*dialog));
    if (*dialog->caption != '\0') {
        setWindowTitle(QString::fromLatin1(dialog->caption));
    }
    m_layoutTemplateId = m_templateId;
    CreateCaptionStrip(*dialog);
    resize(TemplateFrameSize(m_templateId));
    QWidget* parent = ControlParent();
    QLabel* label = nullptr;  // a static text names the control that follows it
    for (const DialogItemTemplate& item : dialog->items) {
        const auto special = m_classes.find(item.id);
        CDlgControl* control = special != m_classes.end()
                                   ? special->second(parent, item.style)
                                   : CreateDlgControl(item.kind, parent, item.style);
        control->Attach(item.id, [this](int id, int code, unsigned detail) {
            return OnControl(id, code, detail);
        });
        QWidget* widget = control->GetWidget();
        if ((item.style & WS_TABSTOP) == 0 && (widget->focusPolicy() & Qt::TabFocus) != 0) {
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        RECT rect = ItemRect(item.rect);
        MapDialogRect(rect);
        control->MoveTo(rect);
        control->SetWindowText(QString::fromLatin1(item.text));
        m_controls.push_back(control);
        if (label != nullptr && item.kind != ControlKind::kButton &&
            item.kind != ControlKind::kStatic) {
            label->setBuddy(widget);  // assistive technology reads the label as its name
        }
        label = item.kind == ControlKind::kStatic ? dynamic_cast<QLabel*>(widget) : nullptr;
    }
}

void CDialog::CreateCaptionStrip(const DialogTemplate& dialog) {
    // A template without controls is a window that makes its own children. A desktop's window
    // manager gives the dialog a caption and a close of its own.
    if (m_fullScreen || IsDesktopScreen() || dialog.items.empty() ||
        FindDialogItem(dialog, IDOK) != nullptr || FindDialogItem(dialog, IDCANCEL) != nullptr) {
        return;
    }
    m_strip = new CCaptionStrip(
        this, [this] { OnOK(); }, [this] { OnCancel(); });
    m_strip->SetCaption(windowTitle());
    m_client = new CControlArea(this);
    m_strip->show();
    m_client->show();
}

int CDialog::StripHeight() const {
    if (m_strip == nullptr) {
        return 0;
    }
    RECT strip{0, 0, 0, kStripUnits};
    MapDialogRect(strip);
    return strip.Height();
}

RECT CDialog::GetControlArea() const {
    return RECT{0, 0, width(), height() - StripHeight()};
}

QSize CDialog::TemplateFrameSize(int templateId) const {
    const DialogTemplate* dialog = FindDialogTemplate(templateId);
    if (dialog == nullptr) {
        return size();
    }
    RECT client{0, 0, dialog->cx, dialog->cy};
    MapDialogRect(client);
    return {client.Width(), client.Height() + StripHeight()};
}

void CDialog::MapDialogRect(RECT& rect) const {
    rect = ::MapDialogRect(rect, GetDialogBaseUnits());
}

CDlgControl* CDialog::GetDlgItem(int id) const {
    for (CDlgControl* control : m_controls) {
        if (control->GetDlgCtrlID() == id) {
            return control;
        }
    }
    return nullptr;
}

CString CDialog::GetDlgItemText(int id) const {
    const CDlgControl* control = GetDlgItem(id);
    return control != nullptr ? control->GetWindowText() : CString();
}

void CDialog::SetDlgItemText(int id, const CString& text) {
    if (CDlgControl* control = GetDlgItem(id)) {
        control->SetWindowText(text);
    }
}

void CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
}

bool CDialog::RelayoutDialog(int templateId) {
    const DialogTemplate* dialog = FindDialogTemplate(templateId);
    if (dialog == nullptr || !m_created) {
        return false;
    }
    // One repaint for the whole move.
    setUpdatesEnabled(false);
    for (const DialogItemTemplate& item : dialog->items) {
        CDlgControl* control = GetDlgItem(item.id);
        if (control == nullptr) {
            continue;
        }
        RECT rect = ItemRect(item.rect);
        MapDialogRect(rect);
        control->MoveTo(rect);
        control->TakeTemplateText(QString::fromLatin1(item.text));
    }
    setUpdatesEnabled(true);
    if (templateId != m_layoutTemplateId) {
        m_layoutTemplateId = templateId;
        if (!m_fullScreen && !isFullScreen()) {
            resize(TemplateFrameSize(templateId));
            PlaceOverOwner();  // the screen turned: over its owner again
        }
    }
    return true;
}

int CDialog::DoModal() {
    if (m_loop != nullptr) {
        return IDCANCEL;  // already running
    }
    // A window that kept the pen would get every tap meant for the dialog.
    CancelCapture();
    CreateFromTemplate();
    QEventLoop loop;
    m_loop = &loop;
    m_result = IDCANCEL;
    QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : ModalOwner();
    m_outer = g_running;
    g_running = this;
    // Like the handheld's dialogs, which disable their owner even when opened without a parent.
    MakeModalOver(*this, owner != this ? owner : nullptr);
    qApp->installEventFilter(this);
    if (m_fullScreen) {
        showFullScreen();
    } else {
        PlaceOverOwner();
        show();
    }
    if (OnInitDialog()) {
        FocusFirstControl();
    }
    NameUnnamedControls();
    // OnInitDialog may already have ended the dialog.
    if (m_loop != nullptr) {
        loop.exec();
    }
    m_loop = nullptr;
    g_running = m_outer;
    m_outer = nullptr;
    qApp->removeEventFilter(this);
    OnDestroy();
    hide();
    return m_result;
}

QWidget* CDialog::ModalOwner() {
    return g_running;
}

void CDialog::MakeModalOver(QWidget& window, QWidget* owner) {
    // Application-modal would block every other window of the program, the tray's included;
    // window-modal blocks the owner and the windows it in turn belongs over.
    window.setWindowModality(Qt::WindowModal);
    if (owner == nullptr || window.parentWidget() != nullptr) {
        return;  // a parent's window is its owner already
    }
    window.winId();  // the native window, to hang it under its owner's
    owner->winId();
    window.windowHandle()->setTransientParent(owner->windowHandle());
}

QWidget* CDialog::Owner() const {
    if (parentWidget() != nullptr) {
        return parentWidget()->window();
    }
    return m_outer != nullptr ? m_outer : QApplication::activeWindow();
}

void CDialog::PlaceOverOwner() {
    const QWidget* owner = Owner();
    if (owner == this) {
        owner = nullptr;
    }
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect room = screen->availableGeometry();
    const QRect over = owner != nullptr ? owner->frameGeometry() : room;
    // The client's geometry is the one to set; the decorations (none before the first show)
    // come round it.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    QRect frame(QPoint(), size().grownBy(margins));
    frame.moveCenter(over.center());
    // Kept on the screen: the top-left corner wins when the dialog is larger than the room.
    frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())));
    frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
    setGeometry(frame.marginsRemoved(margins));
}

void CDialog::NameUnnamedControls() {
    // A control without a label of its own (a list that fills the dialog) is what the dialog is.
    for (CDlgControl* control : m_controls) {
        QWidget* widget = control->GetWidget();
        const QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
        if (read != nullptr && read->text(QAccessible::Name).trimmed().isEmpty()) {
            widget->setAccessibleName(windowTitle());
        }
    }
}

void CDialog::FocusFirstControl() {
    for (CDlgControl* control : m_controls) {
        QWidget* widget = control->GetWidget();
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled()) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    setFocus();
}

void CDialog::EndDialog(int result) {
    m_result = result;
    if (m_loop != nullptr) {
        m_loop->exit(0);
        m_loop = nullptr;
    }
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool CDialog::OnCommand(int id, int code) {
    if (code != BN_CLICKED) {
        return false;
    }
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool CDialog::OnControl(int id, int code, unsigned detail) {
    return code < 0 ? OnNotify(id, code, detail) : OnCommand(id, code);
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

void CDialog::resizeEvent(QResizeEvent* event) {
    // The strip and the client area first: the size handling lays the controls out in it.
    if (m_strip != nullptr) {
        const int strip = StripHeight();
        m_strip->setGeometry(0, 0, width(), strip);
        m_client->setGeometry(0, strip, width(), std::max(0, height() - strip));
    }
    CWnd::resizeEvent(event);
}

void CDialog::changeEvent(QEvent* event) {
    CWnd::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange && m_strip != nullptr) {
        m_strip->SetCaption(windowTitle());
    }
}

void CDialog::closeEvent(QCloseEvent* event) {
    // The dialog decides: the window manager only asks.
    event->ignore();
    OnClose();
}

void DDX_Text(CDataExchange* exchange, int id, CString& value) {
    if (exchange->m_saveAndValidate) {
        value = exchange->m_dialog->GetDlgItemText(id);
    } else {
        exchange->m_dialog->SetDlgItemText(id, value);
    }
}
