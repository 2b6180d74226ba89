/*
 * Keeps beeps and message boxes in call order until Clear, and answers a box without waiting. One
 * mutex guards the lists, and readers get copies, so a test can look while another thread reports.
 */
#include "support/RecordingFeedback.h"

void CRecordingFeedback::Beep(UINT type) {
    const std::scoped_lock lock(m_mutex);
    m_beeps.push_back(type);
}

int CRecordingFeedback::ShowMessageBox(const CString& text, UINT type) {
    const std::scoped_lock lock(m_mutex);
    m_boxes.push_back({text, type, QThread::currentThread()});
    // Without a queued answer the box type decides; a queued one serves a single box.
    if (m_answers.empty()) {
        return DefaultAnswer(type);
    }
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void CRecordingFeedback::QueueAnswer(int answer) {
    const std::scoped_lock lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<RecordedBox> CRecordingFeedback::Boxes() const {
    const std::scoped_lock lock(m_mutex);
    return m_boxes;
}

std::vector<UINT> CRecordingFeedback::Beeps() const {
    const std::scoped_lock lock(m_mutex);
    return m_beeps;
}

void CRecordingFeedback::Clear() {
    const std::scoped_lock lock(m_mutex);
    m_boxes.clear();
    m_beeps.clear();
    m_answers.clear();
}
