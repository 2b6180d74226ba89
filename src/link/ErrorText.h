// The explanation of a socket or program error code, in the user's language.
#pragma once

#include "platform/Registry.h"
#include "platform/Text.h"

// The program's own codes besides the socket errors.
inline constexpr int kErrorServerClosed = 0;
inline constexpr int kErrorLoginRefused = 5;
inline constexpr int kErrorBadMessage = 22;
inline constexpr int kErrorBadProtocol = 1421;

CString GetErrorText(int code);
// Shows the explanation in a message box: how the store reports its failures in the program.
void ShowErrorText(LONG code);
