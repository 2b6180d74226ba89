// The connecting animation that the title bar and the status page show, one text per tick.
#pragma once

#include "platform/Text.h"

#include <cstdint>

// The translated text for a tick: the dots grow and start over every four ticks.
CString ConnectingText(std::uint32_t tick);
