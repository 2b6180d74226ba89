// What the main window does on a desktop: a window or full screen, the keys a desktop expects,
// and snapshots of the picture shown.
#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "settings/Translation.h"
#include "ui/main/MainDialog.h"
#include "ui/main/Snapshot.h"
#include "ui/main/TitleBar.h"
#include "ui/main/WindowChoice.h"
#include "widgets/TrayNotificationSink.h"

#include <QActionGroup>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cmath>
#include <utility>
#include <vector>

namespace {

enum class DesktopAction {
    kToggleWindow,
    kLeaveFullScreen,
    kQuit,
    kSnapshot,
    kLargerControls,
    kSmallerControls,
    kAutomaticControls,
};

// An entry matches on the key and on the exact modifier, so Ctrl+Shift+S is not Ctrl+S and falls
// through to whoever handles keys next.
struct DesktopKey {
    int key;
    Qt::KeyboardModifier modifier;
    DesktopAction action;
};

constexpr DesktopKey kDesktopKeys[] = {
    {Qt::Key_F11, Qt::NoModifier, DesktopAction::kToggleWindow},
    {Qt::Key_Escape, Qt::NoModifier, DesktopAction::kLeaveFullScreen},
    {Qt::Key_Q, Qt::ControlModifier, DesktopAction::kQuit},
    {Qt::Key_S, Qt::ControlModifier, DesktopAction::kSnapshot},
    // As a browser's zoom: Ctrl and plus (or the key it shares with '='), minus, and 0.
    {Qt::Key_Plus, Qt::ControlModifier, DesktopAction::kLargerControls},
    {Qt::Key_Equal, Qt::ControlModifier, DesktopAction::kLargerControls},
    {Qt::Key_Minus, Qt::ControlModifier, DesktopAction::kSmallerControls},
    {Qt::Key_0, Qt::ControlModifier, DesktopAction::kAutomaticControls},
};

// A window first shown takes this share of the screen each way, centred.
constexpr int kWindowShareNumerator = 3;
// Sizes are multiplied by the numerator before they are divided, so that whole-number division
// does not turn the share into 0.
constexpr int kWindowShareDenominator = 4;

constexpr const char* kSnapshotEntry = "Save snapshot";
constexpr const char* kScaleEntry = "Size of the controls";
constexpr const char* kAutomaticEntry = "Automatic";

// The machine's local time now, in calendar fields: a live picture is named by when it was seen.
SYSTEMTIME LocalNow() {
    // The clock counts in file-time ticks, while Qt counts milliseconds from 1970. The start of
    // 1970 is therefore converted to ticks first, and the difference is divided down to
    // milliseconds before Qt moves it to local time.
    SYSTEMTIME unixEpoch{};
    unixEpoch.wYear = 1970;
    unixEpoch.wMonth = 1;
    unixEpoch.wDay = 1;
    FILETIME epoch = 0;
    SystemTimeToFileTime(unixEpoch, &epoch);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
                              (GetSystemTimeAsFileTime() - epoch) / kTicksPerMillisecond, Qt::UTC)
                              .toLocalTime();
    SYSTEMTIME fields{};
    fields.wYear = static_cast<std::uint16_t>(now.date().year());
    fields.wMonth = static_cast<std::uint16_t>(now.date().month());
    fields.wDay = static_cast<std::uint16_t>(now.date().day());
    fields.wHour = static_cast<std::uint16_t>(now.time().hour());
    fields.wMinute = static_cast<std::uint16_t>(now.time().minute());
    fields.wSecond = static_cast<std::uint16_t>(now.time().second());
    return fields;
}

}  // namespace

// CreateTrayIcon asks through this pointer, so another check can be put in place without touching
// the tray code. It must not be null, as it is called without a test.
bool (*CMainDialog::s_isTrayAvailable)() = &QSystemTrayIcon::isSystemTrayAvailable;

// In a window the layout follows the window's own shape, so a tall narrow window on a wide screen
// is laid out upright. In full screen the screen decides.
Orientation CMainDialog::GetLayoutOrientation() const {
    return m_windowed ? OrientationOf(width(), height()) : GetScreenOrientation();
}

void CMainDialog::SetWindowed(bool windowed) {
    // A screen that is not a desktop's turns any request for a window into one for full screen,
    // which then usually ends at the next test as no change.
    windowed = windowed && IsDesktopScreen();
    if (windowed == m_windowed) {
        return;
    }
    // Must come before m_windowed changes: RememberWindowGeometry does nothing once the flag says
    // full screen, and the window's place would be lost.
    if (!windowed) {
        RememberWindowGeometry();
    }
    m_windowed = windowed;
    StoreWindowChoice(windowed);
    // Called for both directions, so m_windowed has to hold its new value by now. The layout is
    // worked out last, as its orientation depends on the same flag.
    EnterFullScreen();
    RecalcLayout();
}

// The place is looked for in three steps: the one remembered in this run, the stored one, then a
// centred default. It is applied only when leaving full screen or when none was known yet, so a
// later call does not pull back a window the user has moved.
void CMainDialog::ShowAsWindow() {
    if (isFullScreen() || m_windowGeometry.isEmpty()) {
        if (m_windowGeometry.isEmpty()) {
            m_windowGeometry = ReadWindowGeometry().value_or(QRect());
        }
        if (m_windowGeometry.isEmpty()) {
            const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
            const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
            const QSize size(screenWidth * kWindowShareNumerator / kWindowShareDenominator,
                             screenHeight * kWindowShareNumerator / kWindowShareDenominator);
            // On a 1920 by 1080 screen the size is 1440 by 810, which leaves 480 and 270 over, and
            // so a corner at 240, 135.
            m_windowGeometry = QRect(
                QPoint((screenWidth - size.width()) / 2, (screenHeight - size.height()) / 2), size);
        }
        // Full screen is left first. The geometry is set afterwards so that it applies to the
        // normal window and overrides whatever place showNormal brings back.
        showNormal();
        setGeometry(m_windowGeometry);
    }
    if (!isActiveWindow()) {
        raise();
        activateWindow();
    }
    setWindowTitle(QString::fromLatin1(kProgramCaption));
}

void CMainDialog::RememberWindowGeometry() {
    // The geometry of a full-screen or minimised window is not the place the user gave it. Storing
    // it would bring the window back at the wrong size next time.
    if (!m_windowed || isFullScreen() || isMinimized()) {
        return;
    }
    m_windowGeometry = geometry();
    StoreWindowGeometry(m_windowGeometry);
}

// Returns true when the key has been used up, and false when the caller should go on with it.
// Several keys count only on a desktop screen, so a handheld keeps its own meaning for them.
bool CMainDialog::OnDesktopKey(const QKeyEvent& key) {
    // Keys of the number pad carry an extra modifier. Without dropping it, Ctrl and the pad's plus
    // or minus would never equal the table's plain Ctrl.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    for (const DesktopKey& entry : kDesktopKeys) {
        if (entry.key != key.key() || modifiers != entry.modifier) {
            continue;
        }
        switch (entry.action) {
            case DesktopAction::kToggleWindow:
                if (!IsDesktopScreen()) {
                    return false;  // a handheld's key, as it always was
                }
                // A held key toggles once, or the window would flicker between both states. The
                // repeats still return true, so that nothing else acts on them.
                if (!key.isAutoRepeat()) {
                    SetWindowed(!m_windowed);
                }
                return true;
            case DesktopAction::kLeaveFullScreen:
                // Escape means something here only in full screen on a desktop. In a window it is
                // passed on unused.
                if (!IsDesktopScreen() || m_windowed) {
                    return false;
                }
                SetWindowed(true);
                return true;
            case DesktopAction::kQuit:
                // The title bar's close, by the same way.
                PostNotice(GetSafeHwnd(), kTitleBarButton, CTitleBar::Notice{CTitleBar::kClose});
                return true;
            case DesktopAction::kSnapshot:
                if (!key.isAutoRepeat()) {
                    SaveShownPicture();
                }
                return true;
            case DesktopAction::kLargerControls:
            case DesktopAction::kSmallerControls:
                if (!IsDesktopScreen()) {
                    return false;
                }
                // Repeats are let through here, unlike for F11 and snapshots, so holding the key
                // walks on through the sizes.
                StepScale(entry.action == DesktopAction::kLargerControls ? 1 : -1);
                return true;
            case DesktopAction::kAutomaticControls:
                if (!IsDesktopScreen()) {
                    return false;
                }
                SetScaleChoice(kAutomaticScale);
                return true;
        }
    }
    return false;
}

void CMainDialog::UpdateLayoutScale() {
    // From the size of the window on the screen, not of its layout.
    SetLayoutScale(LayoutScaleFor(QWidget::width(), QWidget::height(), m_scaleChoice));
}

// The tray menu and the keys both come through here. m_scaleChoice is set first because
// UpdateLayoutScale reads it, and the layout is redone last because it depends on the new scale.
void CMainDialog::SetScaleChoice(int percent) {
    m_scaleChoice = percent;
    StoreScaleChoice(percent);
    UpdateLayoutScale();
    RecalcLayout();
}

// Steps from the scale now shown rather than from the stored choice, so that it also works from
// the automatic setting, which has no percentage of its own to step from.
void CMainDialog::StepScale(int direction) {
    // Rounded, not cut off: 1.15 times 100 can come out just under 115, and as 114 it would make
    // 115 look like a larger step, so the key would seem to do nothing.
    const auto shown = static_cast<int>(std::lround(GetLayoutScale() * 100));
    const auto allowed = [this](int percent) {
        return FitsScaleChoice(QWidget::width(), QWidget::height(), percent);
    };
    // The first match is the nearest step only because kScaleChoices runs from small to large;
    // keep it sorted. A choice that does not fit the window is passed over and the search goes on.
    if (direction > 0) {
        for (const int percent : kScaleChoices) {
            if (percent > shown && allowed(percent)) {
                SetScaleChoice(percent);
                return;
            }
        }
    } else {
        for (auto it = kScaleChoices.rbegin(); it != kScaleChoices.rend(); ++it) {
            if (*it < shown && allowed(*it)) {
                SetScaleChoice(*it);
                return;
            }
        }
    }
    MessageBeep(MB_OK);  // the end of the steps, or of what the window allows
}

// Returns the path of the saved file, or an empty string when there was no picture or it could not
// be written. The user is told in each case, with or without a title bar.
CString CMainDialog::SaveShownPicture() {
    CClientApp& app = theApp;
    CDib picture;
    int camera = 0;
    bool archive = false;
    // Picture, camera and archive flag come from the same call, so the name and time chosen below
    // belong to the picture that was copied.
    if (!app.m_videoDisplay.CopyPicture(&picture, &camera, &archive)) {
        MessageBeep(MB_OK);
        if (m_titleBar != nullptr) {
            m_titleBar->ShowNotice(Translate("No picture to save"));
        }
        return {};
    }
    SYSTEMTIME time = LocalNow();
    if (archive) {
        // The archive picture's own time: the cursor follows each one that arrives.
        FileTimeToSystemTime(app.m_archiveTimeline.GetCursor(), &time);
    }
    CString path = SaveSnapshot(picture, app.m_cameraList.GetCameraName(camera), camera, time);
    if (path.isEmpty()) {
        AfxMessageBox(FormatText(Translate("The snapshot could not be saved in %s"),
                                 SnapshotFolder().toUtf8().constData()),
                      MB_OK);
        return {};
    }
    MessageBeep(MB_ICONHAND);
    if (m_titleBar != nullptr) {
        m_titleBar->ShowNotice(FormatText(Translate("Saved to %s"), path.toUtf8().constData()));
    }
    return path;
}

// Has to run before CreateTrayIcon, which hands this menu to the icon. Qt does not take ownership
// of a context menu, so m_trayMenu keeps it alive.
void CMainDialog::CreateTrayMenu() {
    m_trayMenu = std::make_unique<QMenu>();
    QAction* snapshot = m_trayMenu->addAction(Translate(kSnapshotEntry));
    QObject::connect(snapshot, &QAction::triggered, this, [this] { SaveShownPicture(); });
    // In the language picked since.
    QObject::connect(m_trayMenu.get(), &QMenu::aboutToShow, this,
                     [snapshot] { snapshot->setText(Translate(kSnapshotEntry)); });
    AddScaleMenu();
}

void CMainDialog::AddScaleMenu() {
    QMenu* sizes = m_trayMenu->addMenu(Translate(kScaleEntry));
    // A group is exclusive unless told otherwise, so ticking one size clears the last. It belongs
    // to the submenu and goes with it.
    auto* group = new QActionGroup(sizes);
    std::vector<std::pair<QAction*, int>> entries;
    const auto add = [&](const QString& text, int percent) {
        QAction* action = sizes->addAction(text);
        action->setCheckable(true);
        group->addAction(action);
        // The triggered signal comes from a user's pick and not from setChecked, so ticking
        // entries when the menu opens does not store a choice again.
        QObject::connect(action, &QAction::triggered, this,
                         [this, percent] { SetScaleChoice(percent); });
        entries.emplace_back(action, percent);
    };
    add(Translate(kAutomaticEntry), kAutomaticScale);
    for (const int percent : kScaleChoices) {
        add(QStringLiteral("%1 %").arg(percent), percent);
    }
    // A handheld keeps its layout; a choice the window is too small for is not offered.
    QObject::connect(m_trayMenu.get(), &QMenu::aboutToShow, this, [this, sizes, entries] {
        sizes->menuAction()->setVisible(IsDesktopScreen());
        sizes->setTitle(Translate(kScaleEntry));
        // The list was copied into this handler, since the local one is gone by the time the menu
        // opens. Ticks are set afresh each time because the keys can change the scale too.
        for (const auto& [action, percent] : entries) {
            action->setChecked(percent == m_scaleChoice);
            if (percent == kAutomaticScale) {
                action->setText(Translate(kAutomaticEntry));
                continue;
            }
            action->setEnabled(FitsScaleChoice(QWidget::width(), QWidget::height(), percent));
        }
    });
}

// Looks once at once, and starts the timer only if that found no tray. CreateTrayIcon stops the
// timer when it succeeds.
void CMainDialog::WatchForTray() {
    CreateTrayIcon();
    if (m_tray != nullptr) {
        return;
    }
    // A tray host started after the program (a panel that comes up late, or again) is found
    // the next time round.
    m_trayLook = std::make_unique<QTimer>();
    QObject::connect(m_trayLook.get(), &QTimer::timeout, this, [this] { CreateTrayIcon(); });
    m_trayLook->start(kTrayLookMs);
}

void CMainDialog::CreateTrayIcon() {
    // Makes repeated calls harmless: with an icon already there, or still no tray, nothing changes
    // and the timer runs on.
    if (m_tray != nullptr || !s_isTrayAvailable()) {
        return;
    }
    // The handler keeps the window's handle by value and only posts a message, so it needs no
    // access to the dialog itself.
    const HWND self = GetSafeHwnd();
    m_tray = std::make_unique<QSystemTrayIcon>(m_trayIconPicture);
    // Any mouse action on the icon, as the shell reports it, but the one that opens its menu.
    QObject::connect(m_tray.get(), &QSystemTrayIcon::activated,
                     [self](QSystemTrayIcon::ActivationReason reason) {
                         if (reason != QSystemTrayIcon::Context) {
                             PostMessage(self, kTrayIcon, 0, 0);
                         }
                     });
    m_tray->setContextMenu(m_trayMenu.get());
    m_tray->show();
    // Built on the icon, so it comes after it. Only a plain pointer is handed on below, and
    // m_trayNotifier remains the owner.
    m_trayNotifier = std::make_unique<CTrayNotificationSink>(*m_tray);
    SetDefaultNotificationSink(m_trayNotifier.get());
    // Stopped, not destroyed, because this may be running inside that timer's own timeout. It is
    // null when the tray was found at the first look.
    if (m_trayLook != nullptr) {
        m_trayLook->stop();
    }
}
