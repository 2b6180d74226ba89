/*
 * Gives devices without a name a numbered text: index 0 shows as 1.
 */
#include "devices/UnnamedText.h"

#include "settings/Translation.h"

CString UnnamedText(int index) {
    return FormatText(Translate("%d. Unnamed"), index + 1);
}

CString ShownName(const CString& name, int index) {
    return name.isEmpty() ? UnnamedText(index) : name;
}
