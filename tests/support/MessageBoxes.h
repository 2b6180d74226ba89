// The program's real message boxes in a test, and a way to act on the next one as soon as it is
// up: for tests that read and tap the boxes a person sees.
#pragma once

#include "platform/Feedback.h"
#include "settings/Translation.h"
#include "widgets/MessageBoxSink.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// The real message boxes, for a test that taps their buttons.
class CScopedMessageBoxes {
public:
    CScopedMessageBoxes() : m_previous(SetFeedbackSink(&m_sink)) {}
    ~CScopedMessageBoxes() { SetFeedbackSink(m_previous); }
    CScopedMessageBoxes(const CScopedMessageBoxes&) = delete;
    CScopedMessageBoxes& operator=(const CScopedMessageBoxes&) = delete;

private:
    CMessageBoxSink m_sink{&Translate};
    IFeedbackSink* m_previous;
};

// Runs action on the next message box as soon as it is up; gives up after timeoutMs.
inline void WhenBoxShown(QObject* context, std::function<void(QMessageBox&)> action,
                         int timeoutMs = 5000) {
    auto* timer = new QTimer(context);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, action = std::move(action)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if ((box == nullptr || !box->isVisible()) && !deadline.hasExpired()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (box != nullptr) {
            action(*box);
        } else {
            ADD_FAILURE() << "no message box came";
        }
    });
    timer->start(1);
}
