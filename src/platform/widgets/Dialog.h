// A top-level window run modally: DoModal shows it, runs its own event loop until EndDialog and
// returns the result. Enter and Escape go to OnOK and OnCancel; PreTranslateMessage sees every key
// of the dialog and its children before they do.
#pragma once

#include "platform/Feedback.h"
#include "platform/widgets/Window.h"

#include <QEventLoop>
#include <QPointer>

inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;

class CDialog : public CWnd {
public:
    explicit CDialog(CWnd* parent = nullptr);
    ~CDialog() override;

    // Shows the dialog (full screen when asked), calls OnInitDialog and returns the value given to
    // EndDialog. The dialog stays alive afterwards so that its data can be read.
    int DoModal();
    void EndDialog(int result);
    bool IsRunning() const { return m_loop != nullptr; }
    void SetFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK();
    virtual void OnCancel();
    // The window manager's close button.
    virtual void OnClose() { OnCancel(); }
    // Called once, after the modal loop ended and before the window is hidden.
    virtual void OnDestroy() {}
    // message is WM_KEYDOWN or WM_KEYUP; virtualKey 0 for a key without a code. True consumes it.
    virtual bool PreTranslateMessage(UINT /*message*/, unsigned /*virtualKey*/) { return false; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct OfferedKey {
        const QEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        int key = 0;
        QPointer<QWidget> receiver;
    };

    QEventLoop* m_loop = nullptr;
    OfferedKey m_offered;
    int m_result = IDCANCEL;
    bool m_fullScreen = false;
};
