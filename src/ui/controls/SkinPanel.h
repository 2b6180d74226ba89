// The page base: a child window in the dark scheme whose arrow keys switch cameras, or pan the
// digital zoom window of a zoomed camera.
#pragma once

#include "platform/Screen.h"
#include "widgets/Window.h"

class CSkinPanel : public CWnd {
public:
    explicit CSkinPanel(QWidget* parent);

    // Keys that arrive while the panel's page is open.
    virtual void OnKey(unsigned virtualKey);

protected:
    void OnPaint(CDC& dc) override;
};
