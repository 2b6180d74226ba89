// The running program: its file, and what the sockets need before the first connection.
#pragma once

#include "platform/Text.h"

// Full path of the running program file; empty when it cannot be found.
CString GetModuleFileName();

// Prepares the process for sockets: a peer that closes must give an error, not SIGPIPE.
bool AfxSocketInit();
