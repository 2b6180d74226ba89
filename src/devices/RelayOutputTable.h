// The server's 32 relay outputs: presence, state, name.
#pragma once

#include "core/ModelBase.h"
#include "platform/Sync.h"
#include "platform/Text.h"

#include <cstdint>

class CRelayOutputTable : public CModelBase {
public:
    static constexpr int kOutputs = 32;

    CRelayOutputTable() = default;

    void SetMainTarget(HWND window, UINT message);
    void SetListTarget(HWND window, UINT message);

    std::uint32_t IsPresent(int index) const;
    CString GetName(int index) const;
    int GetState(int index) const;

    void SetPresentMask(std::uint32_t mask);
    void SetName(int index, const CString& name);
    void SetState(int index, int value);
    void Reset();

private:
    struct Output {
        std::uint32_t present = 0;
        int state = 0;
        CString name;
    };
    void NotifyChange(WPARAM index, LPARAM stateChanged) const;

    Output m_outputs[kOutputs];
    NotifyTarget m_mainTarget;
    NotifyTarget m_listTarget;
};
