// What every control of a dialog shares: its id, its way of telling the dialog what happened,
// its text, and its part in a relayout. Buttons and static texts are small enough to live here;
// the other kinds have their own files. CreateDlgControl makes the control a template asks for.
#pragma once

#include "platform/Geometry.h"
#include "platform/Text.h"
#include "res/DialogTemplates.h"

#include <QLabel>
#include <QPushButton>
#include <cstdint>
#include <functional>

// Notification codes: commands are zero or positive, notices (from list views) negative.
inline constexpr int BN_CLICKED = 0;
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int LVN_KEYDOWN = -155;

// (id, code, detail) to the dialog; true when it was handled.
using ControlNotify = std::function<bool(int, int, unsigned)>;

class CDlgControl {
public:
    CDlgControl() = default;
    virtual ~CDlgControl() = default;
    CDlgControl(const CDlgControl&) = delete;
    CDlgControl& operator=(const CDlgControl&) = delete;

    int GetDlgCtrlID() const { return m_id; }
    void Attach(int id, ControlNotify notify);
    QWidget* GetWidget();

    virtual CString GetWindowText() const { return {}; }
    virtual void SetWindowText(const CString& /*text*/) {}
    // Pixels in the dialog's client area.
    virtual void MoveTo(const RECT& rect);
    // A relayout gives buttons and static texts the template's wording again; every other
    // control keeps its content and selection.
    virtual void TakeTemplateText(const CString& /*text*/) {}

protected:
    bool Notify(int code, unsigned detail = 0) const;

private:
    int m_id = 0;
    ControlNotify m_notify;
};

class CButton : public QPushButton, public CDlgControl {
public:
    CButton(QWidget* parent, std::uint32_t style);
    CString GetWindowText() const override { return text(); }
    void SetWindowText(const CString& value) override { setText(value); }
    void TakeTemplateText(const CString& value) override { setText(value); }
};

class CStatic : public QLabel, public CDlgControl {
public:
    CStatic(QWidget* parent, std::uint32_t style);
    CString GetWindowText() const override { return text(); }
    void SetWindowText(const CString& value) override { setText(value); }
    void TakeTemplateText(const CString& value) override { setText(value); }
};

using ControlFactory = CDlgControl* (*)(QWidget* parent, std::uint32_t style);

template <class T>
CDlgControl* MakeDlgControl(QWidget* parent, std::uint32_t style) {
    return new T(parent, style);
}

// A control of the kind, owned by parent.
CDlgControl* CreateDlgControl(ControlKind kind, QWidget* parent, std::uint32_t style);
