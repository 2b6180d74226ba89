// A feedback sink that records beeps and message boxes and answers boxes at once.
#pragma once

#include "platform/Feedback.h"

#include <QThread>
#include <deque>
#include <mutex>
#include <vector>

struct RecordedBox {
    CString text;
    UINT type = 0;
    QThread* thread = nullptr;  // the thread that showed it
};

class CRecordingFeedback : public IFeedbackSink {
public:
    void Beep(UINT type) override;
    int ShowMessageBox(const CString& text, UINT type) override;

    // Answers for the next boxes, in order; without one a box gets its first button.
    void QueueAnswer(int answer);
    std::vector<RecordedBox> Boxes() const;
    std::vector<UINT> Beeps() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedBox> m_boxes;
    std::vector<UINT> m_beeps;
    std::deque<int> m_answers;
};

// Installs a fresh recording sink for one test and restores the previous one.
class CScopedFeedback {
public:
    CScopedFeedback() : m_previous(SetFeedbackSink(&m_feedback)) {}
    ~CScopedFeedback() { SetFeedbackSink(m_previous); }
    CScopedFeedback(const CScopedFeedback&) = delete;
    CScopedFeedback& operator=(const CScopedFeedback&) = delete;
    CRecordingFeedback* operator->() { return &m_feedback; }
    CRecordingFeedback& Get() { return m_feedback; }

private:
    CRecordingFeedback m_feedback;
    IFeedbackSink* m_previous;
};
