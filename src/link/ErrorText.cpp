/*
 * Turns an error code into a sentence in the user's language by searching one table, which holds
 * both the program's own codes and Windows socket error numbers.
 */
#include "link/ErrorText.h"

#include "platform/Feedback.h"
#include "settings/Translation.h"

#include <array>

namespace {

struct ErrorEntry {
    int code;
    const char* text;  // translation key
};

// The search stops at the first match, so a code should appear once. The array takes its size from
// the list, so a new entry needs no count changed. The texts are keys, translated at lookup and
// not here, so they follow the current language.
constexpr std::array kErrorTexts{
    ErrorEntry{kErrorServerClosed, "The server closed the connection."},
    ErrorEntry{kErrorLoginRefused, "Access denied."},
    ErrorEntry{kErrorBadMessage, "Bad command."},
    ErrorEntry{kErrorBadProtocol, "Bad protocol version."},
    ErrorEntry{10049, "Invalid address."},
    ErrorEntry{10050, "Network inactive."},
    ErrorEntry{10051, "Network unreachable"},
    ErrorEntry{10053, "Firewall on remote host closed connection."},
    ErrorEntry{10054, "Remote host closed connection."},
    ErrorEntry{10060, "Remote host not responding."},
    ErrorEntry{10061, "Connection refused."},
    ErrorEntry{10093, "No network."},
    ErrorEntry{11001, "Unknown host."},
    ErrorEntry{11002, "Can't find the host. DNS lookup failed."},
    ErrorEntry{11003, "Can't find the host."},
    ErrorEntry{11004, "Can't find the host. Network error."},
};

}  // namespace

CString GetErrorText(int code) {
    for (const ErrorEntry& entry : kErrorTexts) {
        if (entry.code == code) {
            return Translate(entry.text);
        }
    }
    // A code without an entry still shows its number: 10048 gives "Error 10048" before
    // translation.
    return FormatText(Translate("Error %d"), code);
}

void ShowErrorText(LONG code) {
    AfxMessageBox(GetErrorText(static_cast<int>(code)), MB_OK);
}
