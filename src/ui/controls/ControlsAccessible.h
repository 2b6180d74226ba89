// What assistive technology reads of the drawn controls: each button's, grid cell's and other
// drawn part's name (the text it shows, or says, in the current language) and role.
#pragma once

#include "platform/Geometry.h"
#include "platform/Text.h"

#include <QAccessibleWidget>
#include <functional>
#include <vector>

// Registers the controls' accessibility with Qt, once; every control calls it when made.
void InstallControlsAccessibility();

// What assistive technology's press does: a tap at the point, as the pen gives it, so that it
// goes the way of every tap (guards, capture, the notice to the owner).
void TapControlAt(QWidget* widget, QPoint point);

// One part a control draws and hit-tests itself (a cell, a tab, a title bar button).
struct DrawnPart {
    CString name;
    RECT rect{};  // in the control's pixels
    bool shown = true;
    bool checked = false;
    bool pressable = true;  // a tap on it does something
    CString value;          // what it shows as a value (a time on the timeline), if anything
};

// A control that is tapped as a whole (a link), named in the language now.
class CTappableAccessible : public QAccessibleWidget {
public:
    using Name = std::function<CString()>;

    CTappableAccessible(QWidget* widget, QAccessible::Role role, Name name);

    QString text(QAccessible::Text kind) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    Name m_name;
};

// A control made of drawn parts (before its child widgets, if it has any): no widget each, so
// Qt holds them by the numbers they are registered under, made as they are asked for.
class CDrawnPartsAccessible : public QAccessibleWidget {
public:
    using PartCount = std::function<int()>;
    using PartAt = std::function<DrawnPart(int index)>;
    using Name = std::function<CString()>;

    CDrawnPartsAccessible(QWidget* widget, QAccessible::Role role, QAccessible::Role partRole,
                          PartCount count, PartAt part, Name name = {});
    ~CDrawnPartsAccessible() override;
    CDrawnPartsAccessible(const CDrawnPartsAccessible&) = delete;
    CDrawnPartsAccessible& operator=(const CDrawnPartsAccessible&) = delete;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text kind) const override;

private:
    QAccessible::Role m_partRole;
    PartCount m_count;
    PartAt m_part;
    Name m_name;
    mutable std::vector<QAccessible::Id> m_parts;
};
