// The text that stands for an alarm input or relay output the server has not named.
#pragma once

#include "platform/Text.h"

// Its number from 1, in the current language.
CString UnnamedText(int index);

// The name, or the unnamed text when the name is empty.
CString ShownName(const CString& name, int index);
