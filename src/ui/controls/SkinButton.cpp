/*
 * Paints a push button, an icon button or a label, and turns a finished tap into a notice to the
 * parent. Pressing captures the mouse, so the release arrives here even if the pen has moved off.
 * The release then decides: it must lie inside the button, a message must have been given, and the
 * tap guard must agree.
 */
#include "ui/controls/SkinButton.h"

#include "platform/Time.h"
#include "ui/controls/ControlsAccessible.h"
#include "ui/controls/SkinColours.h"
#include "video/IconDrawing.h"

namespace {

constexpr RECT kInitialRect{0, 0, 10, 10};
constexpr int kIconSize = 16;

}  // namespace

CSkinButton::CSkinButton(CWnd* parent, UINT notifyMessage, bool labelOnly, int icon)
    : CWnd(parent),
      m_notifyMessage(notifyMessage),
      m_labelOnly(labelOnly),
      m_icon(icon),
      m_parent(parent) {
    InstallControlsAccessibility();
    MoveWindow(kInitialRect, false);
    show();
}

void CSkinButton::SetLatched(bool latched) {
    // Setting the same state again costs no repaint, so callers can pass the state whenever they
    // like.
    if (latched != m_latched) {
        m_latched = latched;
        UpdateWindow();
    }
}

void CSkinButton::SetText(const CString& text) {
    m_text = text;
    Invalidate();
    UpdateWindow();
}

void CSkinButton::OnPaint(CDC& dc) {
    Draw(dc, m_pressed || m_latched);
}

void CSkinButton::Draw(CDC& dc, bool state) {
    const CPen oldPen = dc.SelectPen(CPen(skin::kLight, 0));
    const CBrush oldBrush = dc.SelectBrush(CBrush(state || m_latched ? skin::kWhite : skin::kFill));
    RECT rect = GetClientRect();
    dc.SetBkMode(TRANSPARENT);
    if (!m_labelOnly) {
        dc.Rectangle(rect.left, rect.top, rect.right, rect.bottom);
    } else {
        dc.FillRect(rect, skin::kFill);
    }
    if (m_icon == 0) {
        RECT measured = rect;
        dc.DrawText(m_text, &measured, DT_CENTER | DT_CALCRECT);
        // DT_CENTER centres only across, so the height is measured first: text 16 high in a button
        // 40 high moves down by 12.
        const int shift = (rect.Height() - measured.Height()) / 2;
        rect.top += shift;
        rect.bottom += shift;
        dc.SetTextColor(state && !m_labelOnly ? skin::kBlack : skin::kLight);
        dc.DrawText(m_text, &rect, DT_CENTER);
    } else {
        DrawIcon16(m_icon, rect.left + (rect.Width() - kIconSize) / 2 + 1,
                   rect.top + (rect.Height() - kIconSize) / 2 + 1, &dc);
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

void CSkinButton::OnLButtonDown(POINT /*point*/) {
    SetCapture();
    m_pressed = true;
    if (!m_labelOnly) {
        UpdateWindow();
    }
}

void CSkinButton::OnLButtonUp(POINT point) {
    ReleaseCapture();
    m_pressed = false;
    if (!m_labelOnly) {
        UpdateWindow();
    }
    if (!PtInRect(GetClientRect(), point) || m_notifyMessage == 0) {
        return;
    }
    // Asked last, so that a release outside the button does not start a new waiting time and block
    // the next real tap.
    if (!m_tapGuard.Take(GetTickCount())) {
        return;  // a second tap too soon after the last
    }
    if (m_parent != nullptr) {
        PostNotice(m_parent->GetSafeHwnd(), m_notifyMessage, Notice{});
    }
}
