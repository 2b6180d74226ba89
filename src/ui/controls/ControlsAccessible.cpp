/*
 * Gives Qt's accessibility layer names, roles, states and a press action for controls that paint
 * themselves. A factory registered with Qt recognises the control by its C++ type: a button gets
 * one interface, a grid gets one that makes a child interface for each cell on request. The
 * children keep no copy of a cell's content but ask the control through a callback at each query,
 * so they follow page and language changes. A press is turned into mouse events sent to the
 * control, so it runs the handlers that a pen tap runs.
 */
#include "ui/controls/ControlsAccessible.h"

#include "ui/controls/ButtonGrid.h"
#include "ui/controls/SkinButton.h"
#include "widgets/Window.h"

#include "settings/Translation.h"

#include <QApplication>
#include <QMouseEvent>
#include <utility>

namespace {

QPoint Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class CSkinButtonAccessible : public QAccessibleWidget {
public:
    explicit CSkinButtonAccessible(CSkinButton* button)
        // A label shows words; an icon is there to be tapped.
        : QAccessibleWidget(button, button->IsLabelOnly() && !button->HasIcon()
                                        ? QAccessible::StaticText
                                        : QAccessible::Button),
          m_button(button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            // What it shows, else what it does (an icon's button), in the language now.
            QString given = QAccessibleWidget::text(kind);
            // A name that Qt already has for the widget wins over the drawn text, and the drawn
            // text wins over the spoken name.
            if (!given.isEmpty()) {
                return given;
            }
            const CString shown = m_button->GetText();
            return !shown.isEmpty() || m_button->GetSpokenName() == nullptr
                       ? shown
                       : Translate(m_button->GetSpokenName());
        }
        // Only a button that shows text gets its spoken name as a description; without text the
        // spoken name already serves as the name and would be read twice.
        if (kind == QAccessible::Description && m_button->GetSpokenName() != nullptr &&
            !m_button->GetText().isEmpty()) {
            return Translate(m_button->GetSpokenName());  // what the value shown is
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // A label has no latched look to report, so its checked state is left as Qt gives it.
        if (!m_button->IsLabelOnly()) {
            state.checked = m_button->IsLatched();
        }
        // A label that shows nothing now has nothing to be read.
        state.invisible = state.invisible || text(QAccessible::Name).isEmpty();
        return state;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // A button without a notify message would tell nobody of a tap, so no press is offered.
        // doAction tests this again, as it can be called with an action that was not listed.
        if (m_button->IsTappable()) {
            names.prepend(pressAction());
        }
        return names;
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && m_button->IsTappable()) {
            // The tap passes through the button's own handlers, so its tap guard counts too: a
            // second press within half a second is ignored.
            TapControlAt(m_button, Centre(m_button->GetClientRect()));
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    CSkinButton* m_button;
};

class CDrawnPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CDrawnPartAccessible(QWidget* owner, QAccessible::Role role, std::function<DrawnPart()> part)
        : m_owner(owner), m_role(role), m_part(std::move(part)) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        return m_part().pressable ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override {
        const DrawnPart part = m_part();
        // The test of shown matters for paged grids: while page 0 is up, cell 20 has the same
        // rectangle as cell 4, and a tap meant for it would press cell 4.
        if (action == pressAction() && part.pressable && part.shown) {
            TapControlAt(m_owner, Centre(part.rect));
        }
    }
    QStringList keyBindingsForAction(const QString& /*action*/) const override { return {}; }

    bool isValid() const override { return m_owner != nullptr; }
    // Without a QObject the factory cannot make this interface, so child() of the owner registers
    // it by hand.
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
        switch (kind) {
            case QAccessible::Name:
                return m_part().name;
            case QAccessible::Value:
                return m_part().value;
            default:
                return {};
        }
    }
    void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}
    QRect rect() const override {
        const RECT r = m_part().rect;
        // The owner's top left corner on the screen, to which the part's own offset is added.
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

// Returns null for an object of another type, which leaves it to Qt's other factories. Both
// interfaces made here belong to Qt once returned.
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
                DrawnPart part;
                part.name = grid->GetSpokenName(index);
                part.rect = grid->GetItemRect(index);
                // A cell on the other page stays a child with its number but is reported
                // invisible, so indices do not move when the page turns.
                part.shown = cell.shown && grid->IsCellOnThisPage(index);
                part.checked = cell.highlighted;
                return part;
            },
            [grid] {
                return grid->GetListName() != nullptr ? Translate(grid->GetListName()) : CString();
            });
    }
    return nullptr;
}

}  // namespace

void TapControlAt(QWidget* widget, QPoint point) {
    if (widget == nullptr) {
        return;
    }
    const QPointF local(point);
    const QPointF global(widget->mapToGlobal(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers at once, so the control has handled the press, and taken the capture,
    // before the release is built. The release carries no held button, as with a real mouse.
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

CTappableAccessible::CTappableAccessible(QWidget* widget, QAccessible::Role role, Name name)
    : QAccessibleWidget(widget, role), m_name(std::move(name)) {}

QString CTappableAccessible::text(QAccessible::Text kind) const {
    return kind == QAccessible::Name ? m_name() : QAccessibleWidget::text(kind);
}

QStringList CTappableAccessible::actionNames() const {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void CTappableAccessible::doAction(const QString& action) {
    if (action == pressAction()) {
        TapControlAt(widget(), widget()->rect().center());
        return;
    }
    QAccessibleWidget::doAction(action);
}

void InstallControlsAccessibility() {
    // The initialiser of a function's static runs on the first call only, so each control's
    // constructor can call this freely.
    static const bool installed = [] {
        QAccessible::installFactory(&CreateControlAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

CDrawnPartsAccessible::CDrawnPartsAccessible(QWidget* widget, QAccessible::Role role,
                                             QAccessible::Role partRole, PartCount count,
                                             PartAt part, Name name)
    : QAccessibleWidget(widget, role),
      m_partRole(partRole),
      m_count(std::move(count)),
      m_part(std::move(part)),
      m_name(std::move(name)) {}

QString CDrawnPartsAccessible::text(QAccessible::Text kind) const {
    // Without a name callback Qt's own name for the widget is used.
    if (kind == QAccessible::Name && m_name) {
        return m_name();
    }
    return QAccessibleWidget::text(kind);
}

CDrawnPartsAccessible::~CDrawnPartsAccessible() {
    // The parts were registered by hand, so Qt does not drop them with the widget's interface.
    // Left alone, they would keep pointing to an owner that is gone.
    for (const QAccessible::Id id : m_parts) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

int CDrawnPartsAccessible::childCount() const {
    // With 10 parts and 2 child widgets this gives 12, and child(11) is the second widget.
    return m_count() + QAccessibleWidget::childCount();
}

QAccessibleInterface* CDrawnPartsAccessible::child(int index) const {
    // The parts first, so that a part's number stays while child widgets come and go.
    const int parts = m_count();
    if (index >= parts) {
        return QAccessibleWidget::child(index - parts);
    }
    if (index < 0) {
        return nullptr;
    }
    // Makes the parts in order up to the one asked for, so that a position in m_parts equals the
    // part's number: asking for part 5 first registers 0 to 5. Parts stay registered if the count
    // later falls.
    while (static_cast<int>(m_parts.size()) <= index) {
        const int made = static_cast<int>(m_parts.size());
        // The callback and the number are copied into the lambda, so it needs neither this
        // interface nor the loop's variable later.
        m_parts.push_back(QAccessible::registerAccessibleInterface(new CDrawnPartAccessible(
            widget(), m_partRole, [part = m_part, made] { return part(made); })));
    }
    return QAccessible::accessibleInterface(m_parts[static_cast<std::size_t>(index)]);
}

int CDrawnPartsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Looks only at parts already made, which is enough: a part that was never made cannot be the
    // one passed in.
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (QAccessible::accessibleInterface(m_parts[i]) == child) {
            return static_cast<int>(i);
        }
    }
    const int widget = QAccessibleWidget::indexOfChild(child);
    // Widgets are numbered after the parts, matching child(); -1 is passed on without the shift.
    return widget >= 0 ? m_count() + widget : -1;
}
