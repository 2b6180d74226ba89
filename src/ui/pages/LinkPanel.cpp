#include "ui/pages/LinkPanel.h"

#include "BuildSettings.h"
#include "platform/Shell.h"
#include "platform/Time.h"
#include "settings/Translation.h"
#include "ui/controls/SkinColours.h"

namespace {

constexpr RECT kInitialRect{0, 0, 10, 10};

}  // namespace

CLinkPanel::CLinkPanel(QWidget* parent) : CWnd(parent) {
    MoveWindow(kInitialRect, false);
    show();
}

CString CLinkPanel::GetShownAddress() {
    return Translate(build_settings::kWebAddress);
}

CString CLinkPanel::GetUrl() {
    return QLatin1String(kScheme) + GetShownAddress();
}

CFont CLinkPanel::GetFont() {
    CFont font;
    font.height = kFontHeight;
    font.underline = true;
    return font;
}

void CLinkPanel::OnPaint(CDC& dc) {
    RECT rect = GetClientRect();
    dc.FillRect(rect, skin::kFill);
    const CFont oldFont = dc.SelectFont(GetFont());
    dc.SetBkMode(TRANSPARENT);  // an opaque box would hide the white text in white
    dc.SetTextColor(m_pressed ? kPressedText : kText);
    // Vertical centring needs the single-line format.
    dc.DrawText(GetShownAddress(), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectFont(oldFont);
}

void CLinkPanel::OnLButtonDown(POINT /*point*/) {
    SetCapture();
    m_pressed = true;
    UpdateWindow();
}

void CLinkPanel::OnLButtonUp(POINT point) {
    ReleaseCapture();
    const bool wasPressed = m_pressed;
    m_pressed = false;
    UpdateWindow();
    if (!wasPressed || !PtInRect(GetClientRect(), point)) {
        return;
    }
    // A double tap opens the page once, as a double tap on a button counts once.
    if (!m_tapGuard.Take(GetTickCount())) {
        return;
    }
    ShellOpenUrl(GetUrl());  // a browser that cannot start is not reported
}
