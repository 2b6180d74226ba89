// The server's 32 alarm inputs: presence, state, name, unacknowledged mark, last ten alarms.
#pragma once

#include "core/ModelBase.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/Time.h"

#include <array>
#include <cstdint>

class CAlarmInputTable : public CModelBase {
public:
    static constexpr int kInputs = 32;
    static constexpr int kAlarmTimes = 10;
    using AlarmTimes = std::array<FILETIME, kAlarmTimes>;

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
    void NotifyChange(WPARAM index, LPARAM stateChanged) const;

    Input m_inputs[kInputs];
    NotifyTarget m_mainTarget;
    NotifyTarget m_listTarget;
    NotifyTarget m_alarmListTarget;
};
