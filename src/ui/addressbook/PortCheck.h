// The port check of both address dialogs: a port the connection would wrap round to another
// one is refused before the entry is taken.
#pragma once

#include "addressbook/ServerPort.h"
#include "platform/Feedback.h"
#include "settings/Translation.h"

inline constexpr const char* kPortRangeMessage = "Server port must be between %d and %d !";

// Shows the message and returns false when the text is no server port.
inline bool CheckServerPort(const CString& port) {
    std::uint16_t number = 0;
    if (ParseServerPort(port, &number)) {
        return true;
    }
    AfxMessageBox(FormatText(Translate(kPortRangeMessage), static_cast<int>(kMinServerPort),
                             static_cast<int>(kMaxServerPort)));
    return false;
}
