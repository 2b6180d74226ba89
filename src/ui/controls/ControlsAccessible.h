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

// One part a control draws and hit-tests itself (a cell, a tab, a title bar button).
struct DrawnPart {
    CString name;
    RECT rect{};  // in the control's pixels
    bool shown = true;
    bool checked = false;
};

// A control made of drawn parts: no widget each, so Qt holds them by the numbers they are
// registered under, made as they are asked for.
class CDrawnPartsAccessible : public QAccessibleWidget {
public:
    using PartCount = std::function<int()>;
    using PartAt = std::function<DrawnPart(int index)>;

    CDrawnPartsAccessible(QWidget* widget, QAccessible::Role role, QAccessible::Role partRole,
                          PartCount count, PartAt part);
    ~CDrawnPartsAccessible() override;
    CDrawnPartsAccessible(const CDrawnPartsAccessible&) = delete;
    CDrawnPartsAccessible& operator=(const CDrawnPartsAccessible&) = delete;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QAccessible::Role m_partRole;
    PartCount m_count;
    PartAt m_part;
    mutable std::vector<QAccessible::Id> m_parts;
};
