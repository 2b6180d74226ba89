/*
 * Tells Qt's accessibility layer what the main window and its parts show, since the tabs, buttons,
 * picture and timeline are drawn rather than being widgets of their own. CreateBarAccessible
 * recognises an object by its dynamic type and wraps it in an interface built from lambdas, which
 * look up names, rectangles and values in the tab bar, the title bar and theApp whenever they are
 * called. Names are kept as untranslated keys and go through Translate on each call, so a change
 * of language needs no new interface. InstallBarsAccessibility has to run before Qt can ask for
 * any of this.
 */
#include "ui/main/BarsAccessible.h"

#include "app/ClientApp.h"
#include "archive/TimeFormat.h"
#include "devices/UnnamedText.h"
#include "settings/Translation.h"
#include "ui/archive/ArchivePanel.h"
#include "ui/controls/ControlsAccessible.h"
#include "ui/main/MainDialog.h"
#include "ui/main/PageTabBar.h"
#include "ui/main/TitleBar.h"
#include "ui/pages/LinkPanel.h"

#include <array>

namespace {

// In the order of the tabs, then the field that hides the bars.
constexpr std::array<const char*, CPageTabBar::kPages + 1> kTabNames{
    "Status", "Cameras", "Outputs", "Inputs", "PTZ", "Archive", "About", "Hide the bars"};
// In the order of CTitleBar::Button.
constexpr std::array<const char*, CTitleBar::kNetwork + 1> kTitleButtonNames{
    "Close", "Minimise", "Data rate", "Network"};

// The tab's name of the page the panel is open as; empty for a panel that is no page.
CString PageName(const CSkinPanel* panel) {
    // A panel outside the main window fails this cast, and one that is not the open page fails the
    // comparison below; both get an empty name.
    const auto* window = dynamic_cast<const CMainDialog*>(panel->window());
    const CPageTabBar* tabs = window != nullptr ? window->GetTabBar() : nullptr;
    if (tabs == nullptr || tabs->GetPage() != panel) {
        return {};
    }
    // The mode doubles as the index into kTabNames. A value beyond the table, or a negative one
    // turned huge by the cast, gives an empty name instead of a read past the end.
    const auto mode = static_cast<std::size_t>(tabs->GetMode());
    return mode < kTabNames.size() ? Translate(kTabNames[mode]) : CString();
}

// The picture, named by the camera it shows.
DrawnPart Picture() {
    const CClientApp& app = theApp;
    const int camera = app.m_cameraList.GetCurrentCamera();
    // A negative index means that no camera is current. The part is then called plain "Picture";
    // with a camera shown as Gate it is "Picture: Gate".
    const CString name =
        camera >= 0 ? ShownName(app.m_cameraList.GetCameraName(camera), camera) : CString();
    DrawnPart part;
    part.name = name.isEmpty() ? Translate("Picture")
                               : FormatText(Translate("Picture: %s"), name.toUtf8().constData());
    part.rect = app.m_videoDisplay.GetVideoRect();
    part.pressable = false;  // the pen draws gestures on it
    return part;
}

// The timeline, its value the cursor's time.
DrawnPart Timeline(const CArchivePanel* panel) {
    DrawnPart part;
    part.name = Translate("Timeline");
    part.rect = panel->GetTimelineArea();
    part.value = FormatTime(theApp.m_archiveTimeline.GetCursor());
    part.pressable = false;  // the pen drags the cursor over it
    return part;
}

// Qt keeps the returned interface and deletes it along with the object, which is why the lambdas
// can hold the raw pointer.
QAccessibleInterface* CreateBarAccessible(const QString& /*className*/, QObject* object) {
    if (auto* window = dynamic_cast<CMainDialog*>(object)) {
        return new CDrawnPartsAccessible(
            window, QAccessible::Window, QAccessible::Graphic, [] { return 1; },
            [](int /*index*/) { return Picture(); }, [window] { return window->windowTitle(); });
    }
    // Has to be tested before CSkinPanel: an archive panel is a skin panel too, and the later
    // branch would report it with no timeline.
    if (auto* archive = dynamic_cast<CArchivePanel*>(object)) {
        return new CDrawnPartsAccessible(
            archive, QAccessible::PropertyPage, QAccessible::Slider, [] { return 1; },
            [archive](int /*index*/) { return Timeline(archive); },
            [archive] { return PageName(archive); });
    }
    // The remaining pages have a name but no drawn parts, so the count is 0 and the part lambda is
    // just a filler.
    if (auto* panel = dynamic_cast<CSkinPanel*>(object)) {
        return new CDrawnPartsAccessible(
            panel, QAccessible::PropertyPage, QAccessible::NoRole, [] { return 0; },
            [](int /*index*/) { return DrawnPart{}; }, [panel] { return PageName(panel); });
    }
    if (auto* link = dynamic_cast<CLinkPanel*>(object)) {
        return new CTappableAccessible(link, QAccessible::Link,
                                       [] { return CLinkPanel::GetShownAddress(); });
    }
    if (auto* tabs = dynamic_cast<CPageTabBar*>(object)) {
        return new CDrawnPartsAccessible(
            tabs, QAccessible::PageTabList, QAccessible::PageTab,
            [] { return static_cast<int>(kTabNames.size()); },
            [tabs](int index) {
                DrawnPart part;
                part.name = Translate(kTabNames[static_cast<std::size_t>(index)]);
                part.rect = tabs->GetTabRect(index);
                // The tab of the current mode is the checked one, by the same numbering that
                // PageName relies on.
                part.checked = static_cast<int>(tabs->GetMode()) == index;
                return part;
            },
            [] { return Translate("Pages"); });
    }
    if (auto* title = dynamic_cast<CTitleBar*>(object)) {
        return new CDrawnPartsAccessible(
            title, QAccessible::TitleBar, QAccessible::Button,
            [] { return static_cast<int>(kTitleButtonNames.size()); },
            [title](int index) {
                DrawnPart part;
                part.name = Translate(kTitleButtonNames[static_cast<std::size_t>(index)]);
                part.rect = title->GetButtonRect(index);
                return part;
            },
            [title] { return title->GetShownCaption(); });
    }
    // Null leaves the object to the other factories and to Qt's own interfaces for widgets.
    return nullptr;
}

}  // namespace

void InstallBarsAccessibility() {
    // The initialiser of a local static runs on the first call only, so later calls from the bars
    // register nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(&CreateBarAccessible);
        return true;
    }();
    static_cast<void>(installed);
}
