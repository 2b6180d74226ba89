// The program's only top-level window: full screen, run modally for the whole session of use.
#pragma once

#include "platform/Messages.h"

#include <QDialog>

class CMainDialog : public QDialog {
public:
    static constexpr unsigned kBackgroundColour = 0x554F4A;  // COLORREF 0x00BBGGRR

    explicit CMainDialog(QWidget* parent = nullptr);

    // Shows the dialog full screen and returns when the window manager closes it.
    int DoModal();
    HWND GetSafeHwnd() const { return m_handle.Get(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CWindowHandle m_handle;
};
