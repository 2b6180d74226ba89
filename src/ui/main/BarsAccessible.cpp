#include "ui/main/BarsAccessible.h"

#include "settings/Translation.h"
#include "ui/controls/ControlsAccessible.h"
#include "ui/main/PageTabBar.h"
#include "ui/main/TitleBar.h"

#include <array>

namespace {

// In the order of the tabs, then the field that hides the bars.
constexpr std::array<const char*, CPageTabBar::kPages + 1> kTabNames{
    "Status", "Cameras", "Outputs", "Inputs", "PTZ", "Archive", "About", "Hide the bars"};
// In the order of CTitleBar::Button.
constexpr std::array<const char*, CTitleBar::kNetwork + 1> kTitleButtonNames{
    "Close", "Minimise", "Data rate", "Network"};

QAccessibleInterface* CreateBarAccessible(const QString& /*className*/, QObject* object) {
    if (auto* tabs = dynamic_cast<CPageTabBar*>(object)) {
        return new CDrawnPartsAccessible(
            tabs, QAccessible::PageTabList, QAccessible::PageTab,
            [] { return static_cast<int>(kTabNames.size()); },
            [tabs](int index) {
                return DrawnPart{Translate(kTabNames[static_cast<std::size_t>(index)]),
                                 tabs->GetTabRect(index), true,
                                 static_cast<int>(tabs->GetMode()) == index};
            });
    }
    if (auto* title = dynamic_cast<CTitleBar*>(object)) {
        return new CDrawnPartsAccessible(
            title, QAccessible::TitleBar, QAccessible::Button,
            [] { return static_cast<int>(kTitleButtonNames.size()); },
            [title](int index) {
                return DrawnPart{Translate(kTitleButtonNames[static_cast<std::size_t>(index)]),
                                 title->GetButtonRect(index)};
            });
    }
    return nullptr;
}

}  // namespace

void InstallBarsAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateBarAccessible);
        return true;
    }();
    static_cast<void>(installed);
}
