/*
 * Holds the state of the alarm inputs and tells registered windows when it changes. Setters change
 * an input and post the notice under one hold of m_lock, so notices are queued in the order of the
 * changes. Getters take the same lock and return copies, with 0 or an empty name for an index out
 * of range.
 */
#include "devices/AlarmInputTable.h"

namespace {

bool IsInput(int index) {
    return index >= 0 && index < CAlarmInputTable::kInputs;
}

bool IsAlarmTime(int k) {
    return k >= 0 && k < CAlarmInputTable::kAlarmTimes;
}

}  // namespace

// Callers hold m_lock, which Register also takes to change the targets.
void CAlarmInputTable::NotifyChange(const Notice& notice) const {
    m_mainTarget.Post(notice);
    m_listTarget.Post(notice);
}

void CAlarmInputTable::SetMainTarget(HWND window, UINT message) {
    Register(m_mainTarget, window, message);
}

void CAlarmInputTable::SetListTarget(HWND window, UINT message) {
    Register(m_listTarget, window, message);
}

void CAlarmInputTable::SetAlarmListTarget(HWND window, UINT message) {
    Register(m_alarmListTarget, window, message);
}

std::uint32_t CAlarmInputTable::IsPresent(int index) const {
    const CSingleLock lock(m_lock);
    return IsInput(index) ? m_inputs[index].present : 0;
}

CString CAlarmInputTable::GetName(int index) const {
    const CSingleLock lock(m_lock);
    return IsInput(index) ? m_inputs[index].name : CString();
}

int CAlarmInputTable::GetState(int index) const {
    const CSingleLock lock(m_lock);
    return IsInput(index) ? m_inputs[index].state : 0;
}

int CAlarmInputTable::IsUnacknowledged(int index) const {
    const CSingleLock lock(m_lock);
    return IsInput(index) ? m_inputs[index].unacknowledged : 0;
}

FILETIME CAlarmInputTable::GetAlarmTime(int index, int k) const {
    const CSingleLock lock(m_lock);
    if (!IsInput(index) || !IsAlarmTime(k)) {
        // The same value as a cleared time, so a caller can't tell a bad index from an empty slot.
        return 0;
    }
    return m_inputs[index].times[static_cast<std::size_t>(k)];
}

void CAlarmInputTable::SetPresentMask(std::uint32_t mask) {
    const CSingleLock lock(m_lock);
    for (int i = 0; i < kInputs; ++i) {
        // Stores the bit itself, not 1: mask 5 gives input 0 the value 1 and input 2 the value 4.
        // Test it against zero.
        m_inputs[i].present = mask & (1U << i);
    }
    NotifyChange({kAllInputs, false});
}

void CAlarmInputTable::SetName(int index, const CString& name) {
    const CSingleLock lock(m_lock);
    if (!IsInput(index)) {
        return;
    }
    m_inputs[index].name = name;
    NotifyChange({index, false});
}

void CAlarmInputTable::SetState(int index, int value) {
    const CSingleLock lock(m_lock);
    // A repeated value changes nothing, so an acknowledged input stays so while the same state is
    // reported again.
    if (!IsInput(index) || m_inputs[index].state == value) {
        return;
    }
    Input& input = m_inputs[index];
    input.state = value;
    // The mark stays when the input goes quiet: the user has not seen the alarm yet.
    if (value != 0) {
        input.unacknowledged = 1;
    }
    NotifyChange({index, true});
}

void CAlarmInputTable::Acknowledge(int index) {
    const CSingleLock lock(m_lock);
    // Posts only when the mark was set, so acknowledging twice gives one notice.
    if (IsInput(index) && m_inputs[index].unacknowledged == 1) {
        m_inputs[index].unacknowledged = 0;
        NotifyChange({index, false});
    }
}

void CAlarmInputTable::SetAlarmTimes(int index, const AlarmTimes& times) {
    const CSingleLock lock(m_lock);
    if (!IsInput(index)) {
        return;
    }
    m_inputs[index].times = times;
    // Only the alarm list's target hears of new times; the other two get no notice.
    m_alarmListTarget.Post(AlarmTimesNotice{index});
}

void CAlarmInputTable::ClearAlarmTimes(int index) {
    const CSingleLock lock(m_lock);
    if (IsInput(index)) {
        // Posts nothing, unlike SetAlarmTimes, so a window showing the times isn't told.
        m_inputs[index].times.fill(0);
    }
}

void CAlarmInputTable::Reset() {
    const CSingleLock lock(m_lock);
    for (Input& input : m_inputs) {
        // Names, marks and times go too, but the registered targets stay and get the single notice
        // below.
        input = Input();
    }
    NotifyChange({kAllInputs, false});
}
