// Runs the user-interface thread's events until a condition holds or the time is up. The time
// only ends a wait that would otherwise hang: a sanitized test on a machine with every core busy
// has taken more than five seconds to connect to a server on loopback.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template <class Condition>
bool PumpUntil(Condition condition, int timeoutMs = 20'000) {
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
