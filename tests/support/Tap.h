// Taps as a pen gives them: the press and the release go to whatever widget is on top at the
// point of the screen, as the window system would deliver them, and never to a button found by
// name behind another control or off the screen.
#pragma once

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <string>

// The visible button of the window that reads text (mnemonic marks aside), or null.
inline QAbstractButton* FindButton(QWidget* window, const QString& text) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text) {
            return button;
        }
    }
    return nullptr;
}

// A tap at a point of the window, to the widget on top there.
inline void TapAt(QWidget* window, QPoint at) {
    QWidget* target = window->childAt(at);
    if (target == nullptr) {
        target = window;
    }
    const QPoint local = target->mapFrom(window, at);
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    QTest::mouseRelease(target, Qt::LeftButton, {}, local);
}

// Taps the middle of a control of the window; false (with the reason recorded) when its middle
// lies off the screen or another control covers it there.
inline bool TapControl(QWidget* window, QWidget* control, const std::string& what) {
    const QPoint middle = control->mapTo(window, control->rect().center());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (!control->isVisible() || !screen.contains(window->mapToGlobal(middle))) {
        ADD_FAILURE() << what << " lies off the screen";
        return false;
    }
    if (window->childAt(middle) != control) {
        ADD_FAILURE() << what << " lies under another control";
        return false;
    }
    TapAt(window, middle);
    return true;
}

// Taps the middle of the button that reads text, as TapControl.
inline bool TapButton(QWidget* window, const QString& text) {
    QAbstractButton* button = FindButton(window, text);
    const std::string what = '"' + text.toStdString() + '"';
    if (button == nullptr) {
        ADD_FAILURE() << "no button reads " << what;
        return false;
    }
    return TapControl(window, button, what);
}
