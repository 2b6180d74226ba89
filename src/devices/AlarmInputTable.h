// The server's 32 alarm inputs: presence, state, name, unacknowledged mark, last ten alarms.
#pragma once

#include "core/ModelBase.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/Time.h"

#include <array>
#include <cstdint>
#include <utility>

class CAlarmInputTable : public CModelBase {
public:
    static constexpr int kInputs = 32;
    static constexpr int kAlarmTimes = 10;
    using AlarmTimes = std::array<FILETIME, kAlarmTimes>;
    static constexpr int kAllInputs = -1;

    // To the main and list targets: wParam the input whose record changed, or kAllInputs after a
    // new presence mask or a reset; lParam 1 when the input's alarm state changed, else 0. The
    // windows read the input's record anew and mark the page on a change of state; an alarm
    // that rises, falls and rises again while one notice waits is told once.
    struct Notice {
        static constexpr PostMerge kMerge = PostMerge::kSame;
        int input = kAllInputs;
        bool stateChanged = false;

        static Notice Unpack(WPARAM wParam, LPARAM lParam) {
            return {static_cast<int>(wParam), lParam != 0};
        }
        std::pair<WPARAM, LPARAM> Pack() const {
            return {static_cast<WPARAM>(input), stateChanged ? 1 : 0};
        }
    };
    // To the alarm list target when an input's last alarm times arrived: wParam the input,
    // lParam 0. The list reads the input's times anew.
    struct AlarmTimesNotice {
        static constexpr PostMerge kMerge = PostMerge::kSame;
        int input = 0;

        static AlarmTimesNotice Unpack(WPARAM wParam, LPARAM /*lParam*/) {
            return {static_cast<int>(wParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const { return {static_cast<WPARAM>(input), 0}; }
    };

    CAlarmInputTable() = default;

    void SetMainTarget(HWND window, UINT message);
    void SetListTarget(HWND window, UINT message);
    void SetAlarmListTarget(HWND window, UINT message);

    std::uint32_t IsPresent(int index) const;
    CString GetName(int index) const;
    int GetState(int index) const;
    int IsUnacknowledged(int index) const;
    FILETIME GetAlarmTime(int index, int k) const;

    void SetPresentMask(std::uint32_t mask);
    void SetName(int index, const CString& name);
    void SetState(int index, int value);
    void Acknowledge(int index);
    void SetAlarmTimes(int index, const AlarmTimes& times);
    void ClearAlarmTimes(int index);
    void Reset();

private:
    struct Input {
        int state = 0;
        std::uint32_t present = 0;
        CString name;
        int unacknowledged = 0;
        AlarmTimes times{};
    };
    void NotifyChange(const Notice& notice) const;

    Input m_inputs[kInputs];
    NotifyTarget m_mainTarget;
    NotifyTarget m_listTarget;
    NotifyTarget m_alarmListTarget;
};
