// The program's push button, icon button and label in the dark scheme. A tap posts a message to
// the parent; a tap within half a second of the last one passed on is ignored.
#pragma once

#include "ui/controls/TapGuard.h"
#include "widgets/Window.h"

#include <cstdint>

class CSkinButton : public CWnd {
public:
    static constexpr std::uint32_t kTapIntervalMs = CTapGuard::kIntervalMs;
    // Posted to the parent, with the message it chose, for a tap; both parameters 0.
    using Notice = EmptyNotice;

    CSkinButton(CWnd* parent, UINT notifyMessage, bool labelOnly, int icon);

    void SetLatched(bool latched);
    bool IsLatched() const { return m_latched; }
    void SetText(const CString& text);
    CString GetText() const { return m_text; }
    bool IsLabelOnly() const { return m_labelOnly; }
    bool HasIcon() const { return m_icon != 0; }
    bool IsTappable() const { return m_notifyMessage != 0; }
    // What it is to assistive technology where its text does not say (an icon's button), or
    // what the value it shows is: an English text of the language file, translated when read.
    void SetSpokenName(const char* english) { m_spokenName = english; }
    const char* GetSpokenName() const { return m_spokenName; }

    virtual void Draw(CDC& dc, bool state);

protected:
    void OnPaint(CDC& dc) override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonUp(POINT point) override;

private:
    UINT m_notifyMessage;
    bool m_pressed = false;
    bool m_labelOnly;
    int m_icon;
    bool m_latched = false;
    CTapGuard m_tapGuard{0};  // as if tapped at tick 0
    CString m_text;
    const char* m_spokenName = nullptr;
    CWnd* m_parent;
};
