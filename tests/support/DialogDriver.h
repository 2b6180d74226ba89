// Drives modal dialogs from a test: the action runs, from inside whichever modal loop is going,
// as soon as a dialog of the class is up (a nested dialog included).
#pragma once

#include "widgets/Dialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>

template <class T>
T* FindRunningDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<T*>(window);
        if (dialog != nullptr && dialog->IsRunning()) {
            return dialog;
        }
    }
    return nullptr;
}

// Gives up after timeoutMs, or when context goes, so that a dialog that never opens fails the
// test instead of hanging it, and a watch never outlives its test.
template <class T>
void WhenRunning(QObject* context, std::function<void(T&)> action, int timeoutMs = 5000) {
    auto* timer = new QTimer(context);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, action = std::move(action)] {
        T* dialog = FindRunningDialog<T>();
        if (dialog == nullptr && !deadline.hasExpired()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (dialog != nullptr) {
            action(*dialog);
        }
    });
    timer->start(1);
}
