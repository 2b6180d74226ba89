// The handheld shell's entries: its start-up call and the input panel. The desktop has neither,
// so both do nothing here.
#pragma once

#include "platform/Messages.h"

inline void ShellStartup() {}
inline void ShellShowInputPanel(HWND /*window*/, int /*state*/) {}
