// A window handle for code under test that draws into a window or posts to it; what it is sent
// is ignored.
#pragma once

#include "platform/Messages.h"

class CHostWindow : public CMessageWindow {
protected:
    void OnPostedMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) override {}
};
