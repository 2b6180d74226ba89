// The server's 32 relay outputs: presence, state, name.
#pragma once

#include "core/ModelBase.h"
#include "platform/Sync.h"
#include "platform/Text.h"

#include <cstdint>
#include <utility>

class CRelayOutputTable : public CModelBase {
public:
    static constexpr int kOutputs = 32;
    static constexpr int kAllOutputs = -1;

    // To the main and list targets: wParam the output whose record changed, or kAllOutputs after
    // a new presence mask or a reset; lParam 1 when the output's state changed, else 0. The
    // windows read the output's record anew and mark the page on a change of state.
    struct Notice {
        static constexpr PostMerge kMerge = PostMerge::kSame;
        int output = kAllOutputs;
        bool stateChanged = false;

        static Notice Unpack(WPARAM wParam, LPARAM lParam) {
            return {static_cast<int>(wParam), lParam != 0};
        }
        std::pair<WPARAM, LPARAM> Pack() const {
            return {static_cast<WPARAM>(output), stateChanged ? 1 : 0};
        }
    };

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
    void NotifyChange(const Notice& notice) const;

    Output m_outputs[kOutputs];
    NotifyTarget m_mainTarget;
    NotifyTarget m_listTarget;
};
