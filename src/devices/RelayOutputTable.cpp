/*
 * Keeps the relay outputs' records behind one lock and tells two windows when they change.
 * SetPresentMask, SetName, SetState and Reset write under the lock and post through NotifyChange
 * before it is released. The notice carries an index, not the values, so a window reads those back
 * through the getters. An index outside 0 to 31 reads as 0 or an empty name, and SetName and
 * SetState ignore it.
 */
#include "devices/RelayOutputTable.h"

namespace {

bool IsOutput(int index) {
    return index >= 0 && index < CRelayOutputTable::kOutputs;
}

}  // namespace

void CRelayOutputTable::NotifyChange(const Notice& notice) const {
    m_mainTarget.Post(notice);
    m_listTarget.Post(notice);
}

void CRelayOutputTable::SetMainTarget(HWND window, UINT message) {
    Register(m_mainTarget, window, message);
}

void CRelayOutputTable::SetListTarget(HWND window, UINT message) {
    Register(m_listTarget, window, message);
}

std::uint32_t CRelayOutputTable::IsPresent(int index) const {
    const CSingleLock lock(m_lock);
    return IsOutput(index) ? m_outputs[index].present : 0;
}

CString CRelayOutputTable::GetName(int index) const {
    const CSingleLock lock(m_lock);
    return IsOutput(index) ? m_outputs[index].name : CString();
}

int CRelayOutputTable::GetState(int index) const {
    const CSingleLock lock(m_lock);
    return IsOutput(index) ? m_outputs[index].state : 0;
}

void CRelayOutputTable::SetPresentMask(std::uint32_t mask) {
    const CSingleLock lock(m_lock);
    for (int i = 0; i < kOutputs; ++i) {
        // The bit stays in its place: mask 0x8 gives output 3 the value 8 and the others 0, so
        // callers test for nonzero, not for 1.
        m_outputs[i].present = mask & (1U << i);
    }
    NotifyChange({kAllOutputs, false});
}

void CRelayOutputTable::SetName(int index, const CString& name) {
    const CSingleLock lock(m_lock);
    if (!IsOutput(index)) {
        return;
    }
    m_outputs[index].name = name;
    NotifyChange({index, false});
}

void CRelayOutputTable::SetState(int index, int value) {
    const CSingleLock lock(m_lock);
    // An unchanged value posts nothing, so a repeated state does not mark the page again.
    if (!IsOutput(index) || m_outputs[index].state == value) {
        return;
    }
    m_outputs[index].state = value;
    NotifyChange({index, true});
}

void CRelayOutputTable::Reset() {
    const CSingleLock lock(m_lock);
    for (Output& output : m_outputs) {
        // Only the records are cleared; the window targets stay registered and get the notice
        // below.
        output = Output();
    }
    NotifyChange({kAllOutputs, false});
}
