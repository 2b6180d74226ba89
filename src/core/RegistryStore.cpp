/*
 * Opens and closes the program's registry key and reads, writes and deletes binary values under
 * it. A handle from OpenStore or TryOpenStore goes to the value functions and then to CloseStore.
 * Only opening through OpenStore and closing report failures to the user; the value functions just
 * return false.
 */
#include "core/RegistryStore.h"

#include "platform/Feedback.h"
#include "platform/Process.h"

#include <cstring>

#include <atomic>

namespace {
constexpr qsizetype kModulePathLimit = 512;

// Atomic, so the reporter can be set on one thread while another reports a failure.
std::atomic<StoreFailureReporter> g_reporter = nullptr;

void ReportFailure(LONG code) {
    // Loaded once, so the pointer tested is the one called.
    if (const StoreFailureReporter reporter = g_reporter.load(); reporter != nullptr) {
        reporter(code);
    } else {
        AfxMessageBox(QStringLiteral("Error %1").arg(code), MB_OK);
    }
}
}  // namespace

void SetStoreFailureReporter(StoreFailureReporter reporter) {
    g_reporter = reporter;
}

bool OpenStore(HKEY* key) {
    const LONG result = TryOpenStore(key);
    if (result != ERROR_SUCCESS) {
        ReportFailure(result);
        return false;
    }
    return true;
}

LONG TryOpenStore(HKEY* key) {
    // A local handle leaves the caller's *key untouched when opening fails.
    HKEY opened = nullptr;
    const LONG result = RegCreateKeyEx(HKEY_LOCAL_MACHINE, AnsiToCString(kStoreKeyPath), &opened);
    if (result == ERROR_SUCCESS) {
        *key = opened;
    }
    return result;
}

void CloseStore(HKEY* key) {
    if (*key != nullptr) {
        const LONG result = RegCloseKey(*key);
        if (result != ERROR_SUCCESS) {
            ReportFailure(result);
        }
    }
    *key = nullptr;
}

bool WriteBinary(HKEY key, const CString& name, const void* data, DWORD size) {
    return RegSetValueEx(key, name, REG_BINARY, data, size) == ERROR_SUCCESS;
}

bool ReadBinary(HKEY key, const CString& name, void* buffer, DWORD* size) {
    // Saved because the query overwrites *size, while the second clearing needs the buffer's full
    // length.
    const DWORD capacity = *size;
    std::memset(buffer, 0, capacity);
    DWORD type = REG_NONE;
    if (RegQueryValueEx(key, name, &type, buffer, size) == ERROR_SUCCESS && type == REG_BINARY) {
        return true;
    }
    // A value of another type reads as absent: none of its bytes may stay in the buffer.
    std::memset(buffer, 0, capacity);
    return false;
}

bool DeleteValue(HKEY key, const CString& name) {
    return RegDeleteValue(key, name) == ERROR_SUCCESS;
}

CString GetFolderOfPath(const CString& path) {
    const qsizetype separator = path.lastIndexOf(QLatin1Char('/'));
    return separator < 0 ? CString() : path.left(separator);
}

CString GetModuleFolder() {
    // The limit applies before the folder is cut off, so a longer path yields the folder of its
    // first 512 characters.
    return GetFolderOfPath(GetModuleFileName().left(kModulePathLimit));
}
