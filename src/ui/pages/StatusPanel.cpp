#include "ui/pages/StatusPanel.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "settings/Translation.h"
#include "ui/addressbook/ConnectDlg.h"
#include "ui/controls/ConnectingText.h"

namespace {

constexpr int kIconPlug = 11;
constexpr int kIconPlus = 40;
constexpr int kIconMinus = 41;

// The idle text points at the connect button to its left.
constexpr char16_t kPointLeft = u'\u00AB';

// The children, in the order of CStatusPanel::Child.
struct ChildEntry {
    bool labelOnly{};
    UINT message{};  // posted to the panel on a tap; 0 for none
    int icon{};
    RECT rect;
    const char* text{};  // initial text, translated; null for none
    // What it is to assistive technology where its text does not say; null for its text.
    const char* spoken{};
};

constexpr RECT Place(int x, int y, int width, int height) {
    return RECT{x, y, x + width, y + height};
}

constexpr std::array<ChildEntry, CStatusPanel::kChildCount> kChildren{{
    {false, CStatusPanel::kConnectTapped, kIconPlug, Place(1, 1, 23, 23), nullptr, "Connect"},
    {true, 0, 0, Place(25, 1, 151, 18), nullptr},
    {true, CStatusPanel::kRateTapped, 0, Place(172, 1, 64, 18), nullptr, "Data rate"},
    {true, 0, 0, Place(1, 20, 235, 54), nullptr},
    {true, 0, 0, Place(1, 75, 139, 19), "Quality : "},
    {true, CStatusPanel::kQualityDownTapped, kIconMinus, Place(141, 75, 20, 19), nullptr,
     "Lower quality"},
    {true, 0, 0, Place(162, 75, 50, 19), nullptr, "Picture quality"},
    {true, CStatusPanel::kQualityUpTapped, kIconPlus, Place(213, 75, 23, 19), nullptr,
     "Higher quality"},
    {true, 0, 0, Place(1, 95, 139, 19), "Max fps :"},
    {true, CStatusPanel::kMaxFpsDownTapped, kIconMinus, Place(141, 95, 20, 19), nullptr,
     "Fewer pictures per second"},
    {true, 0, 0, Place(162, 95, 50, 19), nullptr, "Maximum frame rate"},
    {true, CStatusPanel::kMaxFpsUpTapped, kIconPlus, Place(213, 95, 23, 19), nullptr,
     "More pictures per second"},
}};

void ApplyQuality(int level) {
    // The settings keep the user's choice for the next session; the command makes it the
    // session's.
    theApp.m_settings.StoreQuality(level);
    theApp.m_commandSender.SetQuality(level);
}

void ApplyMaxFps(int level) {
    theApp.m_commandSender.SetMaxFps(level);  // stores it in the settings too
}

}  // namespace

constexpr CMessageEntry<CStatusPanel> CStatusPanel::kMessageMap[] = {
    {kConnectTapped, &CStatusPanel::OnConnectButton},
    {kSessionChanged, &CStatusPanel::OnSessionChanged},
    {kRateTapped, &CStatusPanel::OnRateTapped},
    {kQualityDownTapped, &CStatusPanel::OnQualityDown},
    {kQualityUpTapped, &CStatusPanel::OnQualityUp},
    {kMaxFpsUpTapped, &CStatusPanel::OnMaxFpsUp},
    {kMaxFpsDownTapped, &CStatusPanel::OnMaxFpsDown},
};

CStatusPanel::CStatusPanel(QWidget* parent) : CSkinPanel(parent) {
    for (std::size_t i = 0; i < kChildren.size(); ++i) {
        const ChildEntry& entry = kChildren[i];
        m_children[i] =
            std::make_unique<CSkinButton>(this, entry.message, entry.labelOnly, entry.icon);
        m_children[i]->MoveWindow(entry.rect, true);
        if (entry.text != nullptr) {
            m_children[i]->SetText(Translate(entry.text));
        }
        m_children[i]->SetSpokenName(entry.spoken);
    }
    theApp.m_session.SetSecondTarget(GetSafeHwnd(), kSessionChanged);
    RefreshState();
}

CStatusPanel::~CStatusPanel() {
    theApp.m_session.SetSecondTarget(nullptr, 0);
    RunTimer(false);
}

CSkinButton* CStatusPanel::GetChild(Child child) const {
    return m_children[static_cast<std::size_t>(child)].get();
}

bool CStatusPanel::RunConnectDialog(CAddressItem* item) {
    CConnectDlg dialog(this);
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    *item = dialog.GetAddressItem();
    return true;
}

void CStatusPanel::RefreshState() {
    CSessionState& session = theApp.m_session;
    switch (session.GetState()) {
        case CSessionState::kIdle:
            ShowState(QChar(kPointLeft) + Translate(" click here to connect    "), CString(),
                      false);
            RunTimer(false);
            break;
        case CSessionState::kConnecting:
            ShowState(ConnectingText(0), session.GetServer().FormatConnectionText(), false);
            RunTimer(true);
            break;
        case CSessionState::kConnected:
            ShowState(Translate("Connected"),
                      session.GetServerName() + QStringLiteral("\r\n") +
                          session.GetServer().FormatConnectionText(),
                      true);
            RunTimer(true);
            break;
        default:
            break;  // not a state: what is shown stays
    }
    // Without a session, the levels the next one will ask for.
    const bool connected = session.IsConnected();
    const CSettings& settings = theApp.m_settings;
    GetChild(kMaxFpsValue)
        ->SetText(connected ? session.GetMaxFpsText()
                            : CSessionState::MaxFpsTextOf(settings.GetStoredMaxFps()));
    GetChild(kQualityValue)
        ->SetText(
            QString::number(connected ? session.GetQualityLevel() : settings.GetStoredQuality()));
    GetChild(kRateLabel)->SetText(CString());
    // A tap on the plug ends whatever session there is, one waiting to be tried again included.
    GetChild(kConnectButton)
        ->SetSpokenName(session.GetState() == CSessionState::kIdle && !theApp.m_retry.IsPending()
                            ? "Connect"
                            : "Disconnect");
}

void CStatusPanel::ShowState(const CString& state, const CString& server, bool latched) {
    GetChild(kConnectButton)->SetLatched(latched);
    GetChild(kStateLabel)->SetText(state);
    GetChild(kServerLabel)->SetText(server);
}

void CStatusPanel::RunTimer(bool run) {
    if (run == m_timerRunning) {
        return;
    }
    if (run) {
        SetTimer(kTimer, kTimerMs);
    } else {
        KillTimer(kTimer);
    }
    m_timerRunning = run;
}

void CStatusPanel::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CStatusPanel>(kMessageMap, *this, message, wParam, lParam);
}

void CStatusPanel::OnTimer(std::uintptr_t id) {
    if (id != kTimer) {
        return;
    }
    CSessionState& session = theApp.m_session;
    // The rates average over two seconds, so a new figure every other tick.
    if (m_ticks % 2 == 0) {
        const CString rate =
            m_rateMode == kFramesPerSecond
                ? FormatText(Translate("%d fps"), static_cast<int>(session.GetFrameRate()))
                : FormatText(Translate("%.1f Kbps"), session.GetByteRate() * 0.001);
        GetChild(kRateLabel)->SetText(rate);
    }
    if (session.GetState() == CSessionState::kConnecting) {
        GetChild(kStateLabel)->SetText(ConnectingText(m_ticks));
    }
    ++m_ticks;
}

LRESULT CStatusPanel::OnConnectButton(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    CCommandSender& sender = theApp.m_commandSender;
    // The only way to end a session short of quitting, a server that never answers included.
    // A reconnection that waits for its pause counts as a session too.
    if (theApp.m_session.GetState() != CSessionState::kIdle || theApp.m_retry.IsPending()) {
        if (AfxMessageBox(Translate("Disconnect from the server ?"), MB_YESNO) != IDYES) {
            return 0;
        }
        sender.StopSession();
        theApp.m_retry.Cancel();
        OfferToStopRetrying();
        return 0;  // a disconnect is all that was asked for
    }
    CAddressItem item;
    if (RunConnectDialog(&item)) {
        sender.StartSession(item);
    }
    return 0;
}

void CStatusPanel::OfferToStopRetrying() {
    CSettings& settings = theApp.m_settings;
    if (settings.GetAlwaysRetry() &&
        AfxMessageBox(Translate("Stop reconnecting by itself ?"), MB_YESNO) == IDYES) {
        settings.StoreAlwaysRetry(false);
    }
}

LRESULT CStatusPanel::OnSessionChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    RefreshState();
    return 0;
}

LRESULT CStatusPanel::OnRateTapped(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    m_rateMode = m_rateMode == kFramesPerSecond ? kKilobytesPerSecond : kFramesPerSecond;
    MessageBeep(MB_ICONHAND);
    return 0;
}

LRESULT CStatusPanel::OnQualityDown(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Step(theApp.m_session.GetQualityLevel(), -1, &ApplyQuality);
    return 0;
}

LRESULT CStatusPanel::OnQualityUp(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Step(theApp.m_session.GetQualityLevel(), +1, &ApplyQuality);
    return 0;
}

LRESULT CStatusPanel::OnMaxFpsDown(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Step(theApp.m_session.GetMaxFpsLevel(), -1, &ApplyMaxFps);
    return 0;
}

LRESULT CStatusPanel::OnMaxFpsUp(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Step(theApp.m_session.GetMaxFpsLevel(), +1, &ApplyMaxFps);
    return 0;
}

void CStatusPanel::Step(int level, int step, void (*apply)(int level)) {
    const int next = level + step;
    if (!theApp.m_session.IsConnected() || next < 0 || next >= CSettings::kLevelCount) {
        MessageBeep(MB_OK);
        return;
    }
    apply(next);
    RefreshState();
    MessageBeep(MB_ICONHAND);
}
