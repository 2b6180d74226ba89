/*
 * Draws the strip with the caption, the traffic and network icons and the close and minimise
 * buttons, and posts a notice to the parent for the slot the pen is lifted on. The setters store a
 * state or text and repaint. Paint draws the whole strip and ends with Tick, which the timer also
 * calls alone to refresh just the changing parts. Drawing and hit testing share the slots in
 * m_buttons, so LayOutButtons has to run before they are read.
 */
#include "ui/main/TitleBar.h"

#include "app/ClientApp.h"
#include "link/NetworkRoute.h"
#include "settings/Translation.h"
#include "ui/controls/ConnectingText.h"
#include "ui/controls/SkinColours.h"
#include "ui/main/BarsAccessible.h"
#include "video/IconDrawing.h"

#include <array>

namespace {

constexpr RECT kInitialRect{0, 0, 10, 10};
constexpr int kCaptionLeft = 10;
constexpr int kButtonRight = 5;
constexpr int kButtonGap = 2;
constexpr int kTrafficFromRight = 60;
constexpr QChar kEllipsis = u'\u2026';

// DT_CALCRECT draws nothing and only grows the rectangle to the text's size.
int TextWidth(CDC& dc, const CString& text) {
    RECT measured{0, 0, 0, 0};
    dc.DrawText(text, &measured, DT_CALCRECT | DT_SINGLELINE);
    return measured.Width();
}

// The text as it fits the room: whole, or cut with an ellipsis.
CString FitText(CDC& dc, const CString& text, int room) {
    if (TextWidth(dc, text) <= room) {
        return text;
    }
    CString cut = text;
    // Measures exactly the string that is returned, trimmed so that no blank stands before the
    // ellipsis. If even the ellipsis is too wide, the loop ends on the empty text and the ellipsis
    // alone is returned.
    while (!cut.isEmpty() && TextWidth(dc, cut.trimmed() + kEllipsis) > room) {
        cut.chop(1);
    }
    return cut.trimmed() + kEllipsis;
}

// Icons of the sheet.
constexpr int kIconClose = 9;
constexpr int kIconClosePressed = 10;
constexpr int kIconMinimise = 23;
constexpr int kIconMinimisePressed = 24;
constexpr int kIconTrafficIdle = 33;
constexpr int kIconReceiving = 34;
constexpr int kIconSending = 35;
constexpr int kIconBoth = 36;
constexpr int kIconNetworkDown = 48;
constexpr int kIconNetworkUp = 49;

}  // namespace

constexpr CMessageEntry<CTitleBar> CTitleBar::kMessageMap[] = {
    {kCurrentCameraChanged, &CTitleBar::OnCurrentCameraChanged},
};

CTitleBar::CTitleBar(CWnd* parent, UINT notifyMessage)
    : CWnd(parent), m_notifyMessage(notifyMessage), m_parent(parent) {
    InstallBarsAccessibility();
    EnableSurface();
    MoveWindow(kInitialRect, false);
    show();
    // Registered last, when the window exists and its handle can receive the message.
    theApp.m_cameraList.SetSecondCurrentTarget(GetSafeHwnd(), kCurrentCameraChanged);
}

CTitleBar::~CTitleBar() {
    // Withdraws the handle first, so the camera list does not keep the handle of a window that is
    // going away.
    theApp.m_cameraList.SetSecondCurrentTarget(nullptr, 0);
    KillTimer(kTimer);
    KillTimer(kNoticeTimer);
}

void CTitleBar::SetState(int state) {
    m_state = state;
    if (state == kConnecting || state == kConnected) {
        // Going from connecting to connected leaves the running timer alone, so its interval does
        // not start afresh.
        if (!m_timerRunning) {
            SetTimer(kTimer, kTimerMs);
            m_timerRunning = true;
        }
    } else {
        KillTimer(kTimer);
        m_timerRunning = false;
    }
    Paint();
}

void CTitleBar::ShowNotice(const CString& text) {
    m_notice = text;
    SetTimer(kNoticeTimer, kNoticeMs);  // a second notice restarts the count
    Paint();
}

void CTitleBar::SetRetryText(const CString& text) {
    // Setting the same text again costs no repaint, so callers may repeat it freely.
    if (text != m_retryText) {
        m_retryText = text;
        Paint();
    }
}

void CTitleBar::SetPausedText(const CString& text) {
    if (text != m_pausedText) {
        m_pausedText = text;
        Paint();
    }
}

// The first match wins: a notice, then the paused text, then the retry text, which counts only
// while idle. While connected, the mode text replaces the camera's name and its additions. A PTZ
// camera "Gate" with dome mode off and its zoom flag set reads "Gate (dome:off) zoom". Whatever
// stays empty shows the program's name.
CString CTitleBar::BuildCaption() const {
    if (!m_notice.isEmpty()) {
        return m_notice;
    }
    if (!m_pausedText.isEmpty()) {
        return m_pausedText;
    }
    if (!m_retryText.isEmpty() && m_state == kIdle) {
        return m_retryText;
    }
    CString caption;
    if (m_state == kConnected && !m_modeText.isEmpty()) {
        caption = m_modeText;
    } else if (m_state == kConnected) {
        CClientApp& app = theApp;
        const int camera = app.m_cameraList.GetCurrentCamera();
        caption = app.m_cameraList.GetCameraName(camera);
        if (app.m_cameraList.GetPtzFlag(camera) != 0) {
            caption +=
                app.m_domeMode != 0 ? QStringLiteral(" (dome:on)") : QStringLiteral(" (dome:off)");
        }
        // The range is checked before the index is used, as the current camera may be none of the
        // array's entries.
        if (camera >= 0 && camera < kCameraCount && app.m_zoomedCameras[camera] != 0) {
            caption += QStringLiteral(" zoom");
        }
        if (app.m_autoFollow != 0) {
            caption += QStringLiteral(" auto follow");
        }
    }
    return caption.isEmpty() ? QStringLiteral("Kestro-C") : caption;
}

// Slots are as wide as the strip is high and are laid from the right edge leftwards. In a client
// area 240 wide and 20 high the first spans 215 to 235 and the next 193 to 213, a step of 22.
void CTitleBar::LayOutButtons() {
    const RECT client = GetClientRect();
    const int h = client.Height();
    RECT button{client.right - h - kButtonRight, client.top + 1, client.right - kButtonRight,
                client.bottom + 1};
    for (RECT& slot : m_buttons) {
        slot = button;
        button.left -= h + kButtonGap;
        button.right -= h + kButtonGap;
    }
}

void CTitleBar::DrawButton(CDC& dc, int index, bool pressed) {
    const RECT& rect = m_buttons[static_cast<std::size_t>(index)];
    // Any index other than kClose gets the minimise icon, so the network slot must not be drawn
    // through here.
    const int icon = index == kClose ? (pressed ? kIconClosePressed : kIconClose)
                                     : (pressed ? kIconMinimisePressed : kIconMinimise);
    DrawIcon16(icon, rect.left, rect.top, &dc);
}

void CTitleBar::Paint() {
    const CClientDC scope(GetSafeHwnd());
    CDC* dc = scope.Get();
    if (dc == nullptr) {
        return;
    }
    const RECT client = GetClientRect();
    dc->FillRect(client, skin::kFill);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(skin::kLight);
    // Has to come before the caption and the buttons, since the caption's right edge and the
    // icons' places are read from the slots.
    LayOutButtons();
    // The leftmost icon ends the caption's room.
    RECT text{client.left + kCaptionLeft, client.top, m_buttons[kNetwork].left - kButtonGap,
              client.bottom};
    m_shownCaption = FitText(*dc, BuildCaption(), text.Width());
    dc->DrawText(m_shownCaption, &text, DT_VCENTER | DT_SINGLELINE);
    DrawButton(*dc, kClose, m_pressed == kClose);
    DrawButton(*dc, kMinimise, m_pressed == kMinimise);
    Tick(*dc);
}

// Picks the traffic icon from the session's byte counts and then clears them, so it shows what
// moved since the previous Tick. A Paint counts as a Tick too: it clears the counts and advances
// m_ticks.
void CTitleBar::Tick(CDC& dc) {
    const RECT client = GetClientRect();
    CSessionState& session = theApp.m_session;
    const bool sent = session.GetBytesOut() != 0;
    const bool received = session.GetBytesIn() != 0;
    const int traffic = sent && received ? kIconBoth
                        : sent           ? kIconSending
                        : received       ? kIconReceiving
                                         : kIconTrafficIdle;
    DrawIcon16(traffic, client.right - kTrafficFromRight, client.top, &dc);
    if (m_state == kConnecting) {
        // Timer ticks do not fill the strip first, so the text brings its own background to cover
        // the one drawn before.
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(skin::kFill);
        dc.SetTextColor(skin::kLight);
        RECT text{client.left + kCaptionLeft, client.top, client.right, client.bottom};
        dc.DrawText(ConnectingText(m_ticks), &text, DT_VCENTER | DT_SINGLELINE);
    }
    session.ClearTraffic();
    ++m_ticks;
    const RECT& network = m_buttons[kNetwork];
    // Clears the slot for the same reason, before the new icon goes on.
    dc.FillRect(network, skin::kFill);
    const bool up = IsRouteConnected(theApp.m_route);
    DrawIcon16(up ? kIconNetworkUp : kIconNetworkDown, network.left, network.top, &dc);
}

void CTitleBar::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CTitleBar>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CTitleBar::OnCurrentCameraChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Paint();
    return 0;
}

void CTitleBar::OnTimer(std::uintptr_t id) {
    if (id == kNoticeTimer) {
        // Timers repeat until killed; this one should fire once, and with the notice cleared the
        // caption falls back to the next text in BuildCaption.
        KillTimer(kNoticeTimer);
        m_notice.clear();
        Paint();
        return;
    }
    if (id != kTimer) {
        return;
    }
    // Tick reads the network slot, so the layout is renewed here as it is in Paint.
    LayOutButtons();
    if (const CClientDC dc(GetSafeHwnd()); dc.Get() != nullptr) {
        Tick(*dc.Get());
    }
}

void CTitleBar::OnSize(int /*width*/, int /*height*/) {
    // The slots hang on the right edge and the caption's room depends on them, so a new size needs
    // the full redraw.
    Paint();
}

void CTitleBar::OnLButtonDown(POINT point) {
    // With the capture the pen-up arrives here even when the pen has left the strip, so a pressed
    // icon is put back.
    SetCapture();
    LayOutButtons();
    for (const int index : {kClose, kMinimise}) {
        if (PtInRect(m_buttons[static_cast<std::size_t>(index)], point)) {
            if (const CClientDC dc(GetSafeHwnd()); dc.Get() != nullptr) {
                // A button still marked as pressed is drawn released first, so at most one looks
                // pressed.
                if (m_pressed >= 0) {
                    DrawButton(*dc.Get(), m_pressed, false);
                }
                DrawButton(*dc.Get(), index, true);
            }
            m_pressed = index;
            return;
        }
    }
}

void CTitleBar::OnLButtonUp(POINT point) {
    ReleaseCapture();
    if (m_pressed >= 0) {
        if (const CClientDC dc(GetSafeHwnd()); dc.Get() != nullptr) {
            DrawButton(*dc.Get(), m_pressed, false);
        }
        m_pressed = -1;
    }
    // The slot under the pen as it lifts decides what is posted; m_pressed serves the drawing
    // only. All slots are searched, so the network icon reports too, and a pen lifted outside them
    // posts nothing.
    for (int index = 0; index < static_cast<int>(m_buttons.size()); ++index) {
        if (PtInRect(m_buttons[static_cast<std::size_t>(index)], point) && m_parent != nullptr) {
            PostNotice(m_parent->GetSafeHwnd(), m_notifyMessage, Notice{index});
        }
    }
}
