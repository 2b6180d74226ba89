/*
 * Defines the single application object and connects its models and failure reporting at
 * construction.
 */
#include "app/ClientApp.h"

#include "core/RegistryStore.h"
#include "link/ErrorText.h"
#include "platform/Shell.h"

CClientApp theApp;

// m_models is initialized before the models it refers to, so its initializer may bind them but not
// use them.
CClientApp::CClientApp()
    : m_models{m_settings,      m_session,       m_cameraList,   m_relayOutputs,
               m_alarmInputs,   m_ptzState,      m_archiveState, m_archiveTimeline,
               m_ptzController, m_zoomedCameras, m_autoFollow} {
    SetStoreFailureReporter(&ShowErrorText);
}

void CClientApp::ShowInputPanel(HWND window, bool show) {
    // The shell's states: 0 raises the panel, 1 lowers it.
    ShellShowInputPanel(window, show ? 0 : 1);
}
