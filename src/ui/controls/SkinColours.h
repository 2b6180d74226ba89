// The panel colour scheme, named once (COLORREF values).
#pragma once

#include "platform/Gdi.h"

namespace skin {
inline constexpr COLORREF kBackground = 0x554F4A;  // panels and dialogs
inline constexpr COLORREF kDarkField = 0x443F3B;
inline constexpr COLORREF kFill = 0x7F766F;   // bars and normal fill
inline constexpr COLORREF kLight = 0xCCCCCC;  // light text and frames
inline constexpr COLORREF kWhite = 0xFFFFFF;  // pressed or highlighted
inline constexpr COLORREF kBlack = 0x000000;
}  // namespace skin
