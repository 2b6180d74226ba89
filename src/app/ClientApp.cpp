#include "app/ClientApp.h"

#include "platform/Shell.h"

CClientApp theApp;

void CClientApp::ShowInputPanel(HWND window, bool show) {
    // The shell's states: 0 raises the panel, 1 lowers it.
    ShellShowInputPanel(window, show ? 0 : 1);
}
