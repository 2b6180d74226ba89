#include "ui/controls/ControlsAccessible.h"

#include "ui/controls/ButtonGrid.h"
#include "ui/controls/SkinButton.h"
#include "widgets/Window.h"

#include <utility>

namespace {

class CSkinButtonAccessible : public QAccessibleWidget {
public:
    explicit CSkinButtonAccessible(CSkinButton* button)
        : QAccessibleWidget(button,
                            button->IsLabelOnly() ? QAccessible::StaticText : QAccessible::Button),
          m_button(button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            // A name given to an icon's button goes before its (empty) text.
            const QString given = QAccessibleWidget::text(kind);
            return given.isEmpty() ? m_button->GetText() : given;
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (!m_button->IsLabelOnly()) {
            state.checked = m_button->IsLatched();
        }
        return state;
    }

private:
    CSkinButton* m_button;
};

class CDrawnPartAccessible : public QAccessibleInterface {
public:
    CDrawnPartAccessible(QWidget* owner, QAccessible::Role role, std::function<DrawnPart()> part)
        : m_owner(owner), m_role(role), m_part(std::move(part)) {}

    bool isValid() const override { return m_owner != nullptr; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_owner);
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? m_part().name : QString();
    }
    void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}
    QRect rect() const override {
        const RECT r = m_part().rect;
        const QPoint origin = m_owner->mapToGlobal(QPoint(0, 0));
        // The part's rectangle is in layout pixels, the screen's are Qt's.
        if (const auto* window = dynamic_cast<const CWnd*>(m_owner)) {
            return window->ToWidgetRect(r).translated(origin);
        }
        return {origin + QPoint(r.left, r.top), QSize(r.Width(), r.Height())};
    }
    QAccessible::Role role() const override { return m_role; }
    QAccessible::State state() const override {
        const DrawnPart part = m_part();
        QAccessible::State state;
        state.invisible = !part.shown;
        state.checked = part.checked;
        return state;
    }

private:
    QWidget* m_owner;
    QAccessible::Role m_role;
    std::function<DrawnPart()> m_part;
};

QAccessibleInterface* CreateControlAccessible(const QString& /*className*/, QObject* object) {
    // The controls have no meta-object of their own: Qt asks by their base's class name.
    if (auto* button = dynamic_cast<CSkinButton*>(object)) {
        return new CSkinButtonAccessible(button);
    }
    if (auto* grid = dynamic_cast<CButtonGrid*>(object)) {
        return new CDrawnPartsAccessible(
            grid, QAccessible::List, QAccessible::Button, [grid] { return grid->GetCount(); },
            [grid](int index) {
                const CButtonGrid::Cell cell = grid->GetCell(index);
                return DrawnPart{cell.text, grid->GetItemRect(index),
                                 cell.shown && grid->IsCellOnThisPage(index), cell.highlighted};
            });
    }
    return nullptr;
}

}  // namespace

void InstallControlsAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateControlAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

CDrawnPartsAccessible::CDrawnPartsAccessible(QWidget* widget, QAccessible::Role role,
                                             QAccessible::Role partRole, PartCount count,
                                             PartAt part)
    : QAccessibleWidget(widget, role),
      m_partRole(partRole),
      m_count(std::move(count)),
      m_part(std::move(part)) {}

CDrawnPartsAccessible::~CDrawnPartsAccessible() {
    for (const QAccessible::Id id : m_parts) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

int CDrawnPartsAccessible::childCount() const {
    return m_count();
}

QAccessibleInterface* CDrawnPartsAccessible::child(int index) const {
    if (index < 0 || index >= m_count()) {
        return nullptr;
    }
    while (static_cast<int>(m_parts.size()) <= index) {
        const int made = static_cast<int>(m_parts.size());
        m_parts.push_back(QAccessible::registerAccessibleInterface(new CDrawnPartAccessible(
            widget(), m_partRole, [part = m_part, made] { return part(made); })));
    }
    return QAccessible::accessibleInterface(m_parts[static_cast<std::size_t>(index)]);
}

int CDrawnPartsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (QAccessible::accessibleInterface(m_parts[i]) == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
