// The maker's web address as an underlined, centred link under the about text; a tap opens it in
// the browser.
#pragma once

#include "ui/controls/TapGuard.h"
#include "widgets/Window.h"

class CLinkPanel : public CWnd {
public:
    static constexpr int kFontHeight = 15;
    static constexpr COLORREF kText = 0xFFFFFF;
    static constexpr COLORREF kPressedText = 0x000080;  // dark red
    // The scheme a tap puts before the address.
    static constexpr const char* kScheme = "http://";

    explicit CLinkPanel(QWidget* parent);

    // The address as the link shows it: translated, so a language may point at its own pages.
    static CString GetShownAddress();
    // What a tap opens: the scheme and the address the user sees.
    static CString GetUrl();
    static CFont GetFont();
    bool IsPressed() const { return m_pressed; }

protected:
    void OnPaint(CDC& dc) override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonUp(POINT point) override;

private:
    bool m_pressed = false;
    CTapGuard m_tapGuard;  // the taps that opened the browser
};
