/*
 * Sends web addresses to the installed opener, by default the desktop's browser.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

#include <atomic>

namespace {

class DesktopBrowser : public IUrlOpener {
public:
    bool OpenUrl(const CString& url) override {
        return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
    }
};

DesktopBrowser g_desktopBrowser;
// Never null, because SetUrlOpener puts the desktop's opener in place of nullptr. Installed
// openers are not deleted here.
std::atomic<IUrlOpener*> g_opener{&g_desktopBrowser};

}  // namespace

IUrlOpener* SetUrlOpener(IUrlOpener* opener) {
    return g_opener.exchange(opener != nullptr ? opener : &g_desktopBrowser);
}

bool ShellOpenUrl(const CString& url) {
    return g_opener.load()->OpenUrl(url);
}
