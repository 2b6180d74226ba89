#include "app/ClientApp.h"

#include "platform/Feedback.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "settings/Translation.h"

namespace {
constexpr const char* kSocketInitFailed = "Windows CE sockets initialization failed.";
}

bool CClientApp::InitInstance(const std::function<void()>& runMainDialog, bool (*socketInit)()) {
    ShellStartup();
    if (!(socketInit != nullptr ? socketInit : &AfxSocketInit)()) {
        AfxMessageBox(QString::fromLatin1(kSocketInitFailed), MB_OK);
        return false;
    }
    LoadLanguageSetting();
    m_addressBook.Load();
    runMainDialog();  // the program ends with the dialog
    return false;
}
