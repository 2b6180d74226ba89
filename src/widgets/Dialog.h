// A top-level window run modally: DoModal shows it, runs its own event loop until EndDialog and
// returns the result. Enter and Escape go to OnOK and OnCancel; PreTranslateMessage sees every key
// of the dialog and its children before they do.
//
// A dialog made from a template takes the template's font, caption and size, and creates its
// controls when DoModal starts, each at its rectangle converted from dialog units. Controls are
// found by id; their texts are exchanged with members through DoDataExchange. Clicks and choices
// reach OnCommand, list notices OnNotify. RelayoutDialog moves the controls to the rectangles of
// another template, as a turned screen needs.
//
// A template that offers neither OK nor Cancel (a bare list, the address book) gets a caption
// strip along the top on a handheld, where its dialogs had their OK: the caption, OK (as Enter)
// and a cross (as Escape). Without a window manager or a keyboard nothing else could end such a
// dialog; a desktop's window manager draws a caption of its own. The template's controls then
// lie in the client area below the strip.
#pragma once

#include "platform/Feedback.h"
#include "platform/Geometry.h"
#include "platform/Screen.h"
#include "widgets/DialogControl.h"
#include "widgets/Window.h"

#include <QEventLoop>
#include <QFont>
#include <QPointer>
#include <map>
#include <vector>

inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;

class CDialog;
class CCaptionStrip;

// One direction of a data exchange: from the controls into the members when saving, the other
// way otherwise.
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate)
        : m_dialog(dialog), m_saveAndValidate(saveAndValidate) {}
    CDialog* m_dialog;
    bool m_saveAndValidate;
};

// The font's base units: average character width (of the 52 Latin letters, rounded) and height.
SIZE GetDialogBaseUnits(const QFont& font);
// Dialog units to pixels: x · cx / 4 and y · cy / 8, rounded, for each edge.
RECT MapDialogRect(const RECT& units, SIZE baseUnits);
// The template chosen for the screen's orientation.
int TemplateForOrientation(Orientation orientation, int portrait, int landscape, int square);

class CDialog : public CWnd {
public:
    explicit CDialog(CWnd* parent = nullptr);
    explicit CDialog(int templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // The words of the dialog base's own buttons in the chosen language (English while none is
    // set): the program gives its translation.
    using ButtonText = CString (*)(const char* english);
    static void SetButtonText(ButtonText text);

    // Shows the dialog (full screen when asked), calls OnInitDialog and returns the value given to
    // EndDialog. The dialog stays alive afterwards so that its data can be read.
    int DoModal();
    void EndDialog(int result);
    bool IsRunning() const { return m_loop != nullptr; }
    void SetFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }

    // The window a modal one opened now belongs over: the innermost dialog running, or null.
    // (Not the active window: that may be a window of its own beside the program's.)
    static QWidget* ModalOwner();
    // Makes a top-level window modal to its owner's line of windows only, as the handheld's
    // dialogs disabled their owner: windows of their own beside it (an X11 tray's icon is one)
    // keep taking clicks.
    static void MakeModalOver(QWidget& window, QWidget* owner);

    // Font, caption, size and controls from the template, once; DoModal calls it first.
    void CreateFromTemplate();
    SIZE GetDialogBaseUnits() const { return ::GetDialogBaseUnits(font()); }
    void MapDialogRect(RECT& rect) const;

    // Null for an id the dialog has no control for.
    CDlgControl* GetDlgItem(int id) const;
    template <class T>
    T* GetDlgItemAs(int id) const {
        return dynamic_cast<T*>(GetDlgItem(id));
    }
    CString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const CString& text);
    // saveAndValidate: controls to members; otherwise members to controls.
    void UpdateData(bool saveAndValidate = true);

    // Moves and sizes every control that the template names to the template's rectangle, in one
    // batch. Buttons and static texts take the template's text again; edits, lists and combo
    // boxes keep their content and selection. Controls the template does not name stay put.
    // A template other than the one the dialog is laid out from now gives the frame its size
    // too (not for a full-screen dialog), so that nothing of it lies outside the window.
    bool RelayoutDialog(int templateId);
    // The template the controls are laid out from now, and the frame size a template asks for.
    int GetLayoutTemplateId() const { return m_layoutTemplateId; }
    QSize TemplateFrameSize(int templateId) const;
    // Whether the dialog has the caption strip, and the area its controls share (the client area
    // less the strip), in the controls' coordinates.
    bool HasCaptionStrip() const { return m_strip != nullptr; }
    RECT GetControlArea() const;

protected:
    // Template dialogs: fills the controls from the members (UpdateData(false)).
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* /*exchange*/) {}
    virtual void OnOK();
    virtual void OnCancel();
    // The window manager's close button.
    virtual void OnClose() { OnCancel(); }
    // Called once, after the modal loop ended and before the window is hidden.
    virtual void OnDestroy() {}
    // message is WM_KEYDOWN or WM_KEYUP; virtualKey 0 for a key without a code. True consumes it.
    virtual bool PreTranslateMessage(UINT /*message*/, unsigned /*virtualKey*/) { return false; }
    // A button clicked (BN_CLICKED) or a choice made (CBN_SELCHANGE); true when handled. The
    // dialog's own: IDOK goes to OnOK, IDCANCEL to OnCancel.
    virtual bool OnCommand(int id, int code);
    // A notice from a list (LVN_KEYDOWN with the virtual key as detail); true when handled.
    virtual bool OnNotify(int /*id*/, int /*code*/, unsigned /*detail*/) { return false; }

    // Makes the control of that id a T instead of the template kind's class. Call it before the
    // controls exist, in the constructor.
    template <class T>
    void SubclassDlgItem(int id) {
        m_classes[id] = &MakeDlgControl<T>;
    }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct OfferedKey {
        const QEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        int key = 0;
        QPointer<QWidget> receiver;
    };

    bool OnControl(int id, int code, unsigned detail);
    void FocusFirstControl();
    // Once the dialog has its words: controls that nothing names yet take the dialog's caption.
    void NameUnnamedControls();
    // The strip for a template of controls without OK and Cancel (not for a full-screen dialog,
    // which draws its own), and the client area the controls go into below it.
    void CreateCaptionStrip(const DialogTemplate& dialog);
    int StripHeight() const;
    QWidget* ControlParent() { return m_client != nullptr ? m_client : this; }
    // The window it opened over: its parent's, else ModalOwner() when it started.
    QWidget* Owner() const;
    // Centred over its owner, kept on its screen.
    void PlaceOverOwner();

    QEventLoop* m_loop = nullptr;
    CDialog* m_outer = nullptr;  // the dialog that ran when this one started
    OfferedKey m_offered;
    int m_result = IDCANCEL;
    bool m_fullScreen = false;
    int m_templateId = 0;
    int m_layoutTemplateId = 0;
    bool m_created = false;
    std::map<int, ControlFactory> m_classes;
    std::vector<CDlgControl*> m_controls;  // in template order, which is the tab order
    CCaptionStrip* m_strip = nullptr;      // owned by the dialog, as its children are
    QWidget* m_client = nullptr;
};

// Text exchange between a member and the control of that id.
void DDX_Text(CDataExchange* exchange, int id, CString& value);
// Points the member at the control of that id (null when it is of another class).
template <class T>
void DDX_Control(CDataExchange* exchange, int id, T*& control) {
    control = exchange->m_dialog->GetDlgItemAs<T>(id);
}
