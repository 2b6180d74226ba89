/*
 * Finds the running program through Linux's /proc and makes the whole process ignore SIGPIPE
 * before sockets are used.
 */
#include "platform/Process.h"

#include <QFile>
#include <csignal>

CString GetModuleFileName() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

bool AfxSocketInit() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;  // NOLINT(cppcoreguidelines-pro-type-union-access)
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGPIPE, &ignore, nullptr) == 0;
}
