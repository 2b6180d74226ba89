// Runs the user-interface thread's events until a condition holds or the time is up.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template <class Condition>
bool PumpUntil(Condition condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

// Delivers what is already posted, without waiting.
inline void PumpPosted() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
