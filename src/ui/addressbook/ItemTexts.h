// The English texts of a dialog's controls, put in translated when the dialog opens.
#pragma once

#include "settings/Translation.h"
#include "widgets/Dialog.h"

#include <span>

struct ItemText {
    int id;
    const char* text;
};

inline void SetTranslatedTexts(CDialog& dialog, std::span<const ItemText> texts) {
    for (const ItemText& item : texts) {
        dialog.SetDlgItemText(item.id, Translate(item.text));
    }
}
