#include "app/ClientApp.h"

#include "core/RegistryStore.h"
#include "link/ErrorText.h"
#include "platform/Feedback.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "settings/Translation.h"

namespace {
constexpr const char* kSocketInitFailed = "Windows CE sockets initialization failed.";
// The file's path, then the registry's error text.
constexpr const char* kStoreUnreadable =
    "The settings file %s cannot be read (%s). The demo items are shown instead; the file is kept "
    "as it is, and nothing is saved until it is repaired or removed.";
}  // namespace

bool CClientApp::InitInstance(const std::function<void()>& runMainDialog, bool (*socketInit)()) {
    ShellStartup();
    if (!(socketInit != nullptr ? socketInit : &AfxSocketInit)()) {
        AfxMessageBox(QString::fromLatin1(kSocketInitFailed), MB_OK);
        return false;
    }
    // Held open while the settings load: a store that cannot be opened is told once, here,
    // instead of by every load.
    HKEY store = nullptr;
    const LONG opened = TryOpenStore(&store);
    if (opened == ERROR_SUCCESS) {
        LoadLanguageSetting();
        m_addressBook.Load();
        CloseStore(&store);
    } else {
        LoadLanguage(LanguageOfLocale());  // nothing stored can be read
        AfxMessageBox(
            FormatText(Translate(kStoreUnreadable), GetRegistryFilePath().toUtf8().constData(),
                       GetErrorText(opened).toUtf8().constData()),
            MB_OK);
        m_addressBook.RemoveAll();
        m_addressBook.AddDemoItems();
    }
    runMainDialog();  // the program ends with the dialog
    return false;
}
