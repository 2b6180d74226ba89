// Keys as the handheld reported them: virtual-key codes. Qt's keys map to them through one table.
#pragma once

#include <cstdint>

inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;

// The virtual-key code of a Qt key (Qt::Key), 0 for a key the program has no use for. The
// digits and the letters of the camera keys are their upper-case characters ('1' 0x31, 'Q' 0x51).
unsigned VirtualKeyFromQtKey(int qtKey);
