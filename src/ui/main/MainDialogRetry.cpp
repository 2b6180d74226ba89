// The main window's way back into a broken session: Retry, and reconnection by itself.
#include "app/ClientApp.h"
#include "link/ErrorText.h"
#include "platform/Feedback.h"
#include "platform/Screen.h"
#include "settings/Translation.h"
#include "ui/main/MainDialog.h"
#include "ui/main/TitleBar.h"
#include "ui/main/WindowChoice.h"

void CMainDialog::OnSessionBroken(int error) {
    CClientApp& app = theApp;
    // Read before the session stops: a retry goes to the same entry.
    const CAddressItem server = app.m_session.GetServer();
    // A break reported after the session was ended on purpose is not tried again.
    if (app.m_settings.GetAlwaysRetry() && app.m_commandSender.HasSession()) {
        app.m_commandSender.StopSession();
        ScheduleRetry(server);
        return;
    }
    // A session that never came up did not break: it could not connect.
    const bool cameUp = app.m_session.GetState() == CSessionState::kConnected;
    const CString text = Translate(cameUp ? "Connection broken" : "Could not connect") +
                         QStringLiteral(" \r\n") + GetErrorText(error);
    // Stopped before the box, so that nothing behind it goes on connecting: its idle notice
    // reaches the title bar while the box is up.
    app.m_commandSender.StopSession();
    const int answer = AfxMessageBox(text, IsDesktopScreen() ? MB_OKRETRYALWAYS : MB_OK);
    if (answer == IDALWAYSRETRY) {
        app.m_settings.StoreAlwaysRetry(true);
    }
    if (answer == IDRETRY || answer == IDALWAYSRETRY) {
        app.m_commandSender.StartSession(server);
    }
}

void CMainDialog::ScheduleRetry(const CAddressItem& server) {
    theApp.m_retry.Arm(server);
    SetTimer(kRetryTimer, kRetryTimerMs);
    OnRetryTimer();
}

void CMainDialog::OnRetryTimer() {
    CRetrySchedule& retry = theApp.m_retry;
    const bool due = retry.IsDue();
    if (!retry.IsPending() || due) {
        KillTimer(kRetryTimer);
        if (m_titleBar != nullptr) {
            m_titleBar->SetRetryText(CString());
        }
        if (due) {
            retry.Cancel();
            theApp.m_commandSender.StartSession(retry.GetServer());
        }
        return;
    }
    if (m_titleBar != nullptr) {
        m_titleBar->SetRetryText(
            FormatText(Translate("Reconnecting in %d s"), retry.SecondsLeft()));
    }
}
