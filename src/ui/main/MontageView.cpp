/*
 * Shows the live cameras as a grid of tiles and shares the streaming between the tile slots and
 * the main session. A layout change arrives through SetArea, and Apply then maps the page's
 * cameras to tiles, opens or closes their slots and settles the main stream. A timer and posted
 * notices drive CheckTiles, which sends a failed tile either to a timed retry or into the cycle,
 * where the main session is asked for one camera at a time. Slots, main display and session are
 * reached through theApp, so the targets set on them must be withdrawn when the view goes.
 */
#include "ui/main/MontageView.h"

#include "app/ClientApp.h"
#include "core/DemoInputCameras.h"
#include "core/RegistryStore.h"
#include "link/ErrorText.h"
#include "platform/Keys.h"
#include "platform/Time.h"
#include "platform/WindowSurface.h"
#include "settings/Translation.h"
#include "ui/controls/SkinColours.h"
#include "ui/main/MainDialog.h"
#include "ui/main/TitleBar.h"
#include "ui/main/WindowChoice.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kGridValue = "MontageGrid";
constexpr COLORREF kTileBackground = RGB(0, 0, 0);
constexpr COLORREF kCaptionFill = RGB(32, 32, 32);
constexpr COLORREF kCaptionText = RGB(255, 255, 255);
constexpr COLORREF kAlarmFrame = RGB(255, 0, 0);
constexpr COLORREF kLampActive = RGB(255, 48, 48);
constexpr COLORREF kLampQuiet = RGB(96, 96, 96);
constexpr int kLampSize = 8;
constexpr int kLampMargin = 3;
constexpr int kTileKeys = 16;
// The tiles' keys: the same keys as the cameras' without the montage, by place on the page.
constexpr unsigned kTileKeyCodes[kTileKeys] = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38,
                                               0x39, 0x30, 0x51, 0x57, 0x45, 0x52, 0x54, 0x59};
constexpr int kLevelUnlimited = 5;  // the max fps stepper's last level

// Falls back to kAuto when the store cannot be opened, the value is absent, its size is not one
// byte, or its number is not a known choice, so a bad entry never reaches the grid arithmetic.
montage::GridChoice ReadGridChoice() {
    HKEY key = nullptr;
    if (TryOpenStore(&key) != ERROR_SUCCESS) {
        return montage::GridChoice::kAuto;
    }
    std::uint8_t value = 0;
    DWORD size = sizeof value;
    const bool read =
        ReadBinary(key, QLatin1String(kGridValue), &value, &size) && size == sizeof value;
    CloseStore(&key);
    switch (read ? value : 0) {
        case 2:
            return montage::GridChoice::kTwo;
        case 3:
            return montage::GridChoice::kThree;
        case 4:
            return montage::GridChoice::kFour;
        default:
            return montage::GridChoice::kAuto;
    }
}

// The enum's own number is the stored byte, so kThree is written as 3 and matched by case 3 in
// ReadGridChoice; renumbering the enum would change what stored values mean. If the store does not
// open, the choice still holds for this run.
void StoreGridChoice(montage::GridChoice choice) {
    HKEY key = nullptr;
    if (OpenStore(&key)) {
        const auto value = static_cast<std::uint8_t>(choice);
        WriteBinary(key, QLatin1String(kGridValue), &value, sizeof value);
        CloseStore(&key);
    }
}

// Half as bright: a picture that is no longer live.
std::shared_ptr<const CDib> Dimmed(const CVideoDisplay& display) {
    auto copy = std::make_shared<CDib>();
    if (!display.CopyPicture(copy.get())) {
        return nullptr;
    }
    // Each colour halved; the top byte stays opaque, as the surface's format wants it.
    for (int y = 0; y < copy->GetHeight(); ++y) {
        std::uint32_t* row = copy->Row(y);
        for (int x = 0; x < copy->GetWidth(); ++x) {
            // The shift moves each colour's lowest bit into the top of the colour below, and the
            // mask clears it there: 0xFFFF8040 becomes 0x7FFFC020, then 0x007F4020, then
            // 0xFF7F4020.
            row[x] = ((row[x] >> 1U) & 0x007F7F7FU) | 0xFF000000U;
        }
    }
    return copy;
}

// The cameras whose tiles wear the red frame: those that watch a raised input. Only the demo
// server says which camera that is.
std::uint32_t AlarmedCameras() {
    // Bit n of the result stands for camera n, the same numbering as the active mask, so PaintTile
    // can test both with one bit. Two raised inputs on one camera simply set the same bit.
    CClientApp& app = theApp;
    if (app.m_session.GetServerName() != QLatin1String(demo_site::kServerName)) {
        return 0;
    }
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < demo_site::kInputCameras.size(); ++i) {
        if (app.m_alarmInputs.GetState(static_cast<int>(i)) != 0) {
            mask |= 1U << static_cast<unsigned>(demo_site::kInputCameras[i]);
        }
    }
    return mask;
}

}  // namespace

// The timer is only prepared here and first started by Toggle. The slot targets stay set for the
// view's whole life, while the main display's target is set only during a cycle.
CMontageView::CMontageView(CMainDialog& dialog) : m_dialog(dialog), m_choice(ReadGridChoice()) {
    CClientApp& app = theApp;
    app.m_montage.SetRequestTarget(GetSafeHwnd(), kRequest);
    for (int i = 0; i < kSlots; ++i) {
        app.m_montage.GetSlot(i).GetState().SetFirstTarget(GetSafeHwnd(), kTileChanged);
    }
    m_check.setInterval(kCheckMs);
    QObject::connect(&m_check, &QTimer::timeout, [this] { CheckTiles(); });
}

// The slots and the main display are not owned by the view, so their targets are cleared here;
// otherwise they would go on posting to a window that no longer exists.
CMontageView::~CMontageView() {
    CClientApp& app = theApp;
    app.m_montage.SetRequestTarget(nullptr, 0);
    app.m_videoDisplay.SetPictureTarget(nullptr, 0);
    CloseTiles();
    for (int i = 0; i < kSlots; ++i) {
        app.m_montage.GetSlot(i).GetState().SetFirstTarget(nullptr, 0);
    }
}

void CMontageView::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static constexpr CMessageEntry<CMontageView> kMap[] = {
        {kRequest, &CMontageView::OnRequest},
        {kTileChanged, &CMontageView::OnTileChanged},
        {kPictureStored, &CMontageView::OnPictureStored},
    };
    static_assert(HasDistinctMessages(kMap));
    DispatchMessage<CMontageView>(kMap, *this, message, wParam, lParam);
}

LRESULT CMontageView::OnRequest(WPARAM wParam, LPARAM lParam) {
    if (CMontageTiles::RequestNotice::Unpack(wParam, lParam).request == CMontageTiles::kNextGrid) {
        NextGrid();
    } else {
        Toggle();
    }
    return 0;
}

// The notice's contents are ignored because CheckTiles reads each slot's error itself, so a late
// or repeated notice does no harm.
LRESULT CMontageView::OnTileChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    CheckTiles();
    return 0;
}

void CMontageView::Toggle() {
    if (!m_on) {
        m_on = true;
        m_single = -1;
        m_page = 0;
        theApp.m_commandSender.WatchActivity(true);
    } else if (m_single >= 0) {
        // m_page is left alone, so the way back from one camera leads to the page it was chosen
        // on.
        m_single = -1;
    } else {
        m_on = false;
        CloseTiles();
        theApp.m_videoDisplay.SetPictureTarget(nullptr, 0);
        m_cycleCamera = -1;
        // While the tiles were shown the main stream ran only for a cycle, so it may be off now
        // and has to be turned on for the ordinary view. A paused window leaves it off.
        if (!theApp.m_session.IsStreamEnabled() && !m_paused) {
            theApp.m_commandSender.SetStreamEnabled(true);
        }
    }
    // Started on the way off as well: the next CheckTiles finds m_on false and stops the timer
    // itself.
    m_check.start();
    m_dialog.RecalcLayout();  // gives the area back and calls Apply through SetArea
    UpdateTitle();
}

void CMontageView::NextGrid() {
    m_choice = montage::NextChoice(m_choice, IsDesktopScreen());
    StoreGridChoice(m_choice);
    // A page number means other cameras once the side changes, so the new grid begins at its first
    // page.
    m_page = 0;
    if (IsShown()) {
        m_dialog.RecalcLayout();
    }
    UpdateTitle();
    if (CTitleBar* title = m_dialog.GetTitleBar()) {
        // The enum's number is also the side, so kFour gives "Grid: 4x4"; kAuto is 0 and needs its
        // own text.
        const int side = static_cast<int>(m_choice);
        title->ShowNotice(m_choice == montage::GridChoice::kAuto
                              ? Translate("Grid: auto")
                              : FormatText(Translate("Grid: %dx%d"), side, side));
    }
}

// A negative camera is ignored, so callers can pass on the -1 that GetTileCamera gives for an
// empty tile or a point outside the tiles.
void CMontageView::ShowCamera(int camera) {
    if (!m_on || camera < 0) {
        return;
    }
    // From here IsShown is false, so the RecalcLayout below reaches Apply without closing the
    // slots. They are only told to stop streaming, and OpenTile can resume them on the way back
    // when the request is unchanged.
    m_single = camera;
    for (int i = 0; i < kSlots; ++i) {
        theApp.m_montage.GetSlot(i).SetStreaming(false);
    }
    theApp.m_videoDisplay.SetPictureTarget(nullptr, 0);
    // With no camera awaited, UpdateMainStream starts a fresh round when the tiles return.
    m_cycleCamera = -1;
    CClientApp& app = theApp;
    app.m_cameraNavigator.SelectCameraAt(camera, 0);
    if (!app.m_session.IsStreamEnabled() && !m_paused) {
        app.m_commandSender.SetStreamEnabled(true);
    }
    m_dialog.RecalcLayout();
    UpdateTitle();
}

// Tiles and pages count positions in this list, not camera numbers: with cameras 0, 2 and 5 live,
// the second tile shows camera 2. The loop's rising order keeps those positions stable while the
// set is unchanged.
std::vector<int> CMontageView::LiveCameras() const {
    const CCameraList& cameras = theApp.m_cameraList;
    const std::uint32_t live = cameras.GetLiveMask();
    std::vector<int> list;
    for (int c = 0; c < CCameraList::kCameras; ++c) {
        if ((live & (1U << static_cast<unsigned>(c))) != 0 && cameras.IsPresent(c)) {
            list.push_back(c);
        }
    }
    return list;
}

int CMontageView::GetPageCount() const {
    return montage::PageCount(static_cast<int>(LiveCameras().size()), m_side);
}

int CMontageView::GetTileCamera(int tile) const {
    if (tile < 0 || tile >= kSlots) {
        return -1;
    }
    return m_state[static_cast<std::size_t>(tile)].camera;
}

bool CMontageView::IsCycled(int tile) const {
    return tile >= 0 && tile < kSlots && m_state[static_cast<std::size_t>(tile)].cycled;
}

bool CMontageView::IsCycling() const {
    return std::any_of(m_state.begin(), m_state.end(),
                       [](const TileState& s) { return s.cycled && s.camera >= 0; });
}

void CMontageView::SetArea(const RECT& video) {
    m_area = video;
    Apply();
}

bool CMontageView::ShouldStream() const {
    return IsShown() && !m_paused && theApp.m_session.IsConnected();
}

// Brings slots, cycle and screen in line with the present area, page, camera list and settings. It
// can be called again at no great cost, since OpenTile leaves a slot alone when its request has
// not changed.
void CMontageView::Apply() {
    if (!IsShown()) {
        // One camera alone keeps the tiles' connections, quiet, for the way back.
        if (!m_on) {
            CloseTiles();
        }
        return;
    }
    // Recorded before the tiles are opened, so CheckTiles sees a difference only after a later
    // change; without this it would apply again at each tick.
    m_levels = {theApp.m_settings.GetStoredQuality(), theApp.m_settings.GetStoredMaxFps()};
    const std::vector<int> cameras = LiveCameras();
    m_side = montage::GridSide(m_choice, static_cast<int>(cameras.size()), IsDesktopScreen());
    // The camera list may have shrunk since the page was chosen. m_side must be set first, and
    // PageCount has to give at least 1 even without cameras, because std::clamp needs an upper
    // bound not below the lower one.
    m_page =
        std::clamp(m_page, 0, montage::PageCount(static_cast<int>(cameras.size()), m_side) - 1);
    m_tiles = montage::LayOutTiles(m_area, m_side, GetDeviceScale(m_dialog.GetSafeHwnd()));
    const int perPage = m_side * m_side;
    for (int tile = 0; tile < kSlots; ++tile) {
        TileState& state = m_state[static_cast<std::size_t>(tile)];
        // In a 2 x 2 grid, tile 3 of page 1 takes list position 1 * 4 + 3 = 7. Slots from perPage
        // upwards get -1 even if a camera exists at that position, as it belongs to the next page.
        const int at = m_page * perPage + tile;
        const int camera = tile < perPage && at < static_cast<int>(cameras.size())
                               ? cameras[static_cast<std::size_t>(at)]
                               : -1;
        // The picture, text and retry wait belong to the former camera. Keeping them would show
        // the wrong picture, or hold the new camera back for a failure that was not its own.
        if (camera != state.camera) {
            state.still.reset();
            state.text.clear();
            state.broken = false;
            state.retry.Reset();
            // A camera the server would not serve on a tile of its own still will not.
            state.cycled = state.cycled && camera >= 0;
        }
        state.camera = camera;
        // The camera stays recorded when streaming is not wanted, so the tile keeps its caption
        // and lamp, and a later Apply can open it again.
        if (camera < 0 || !ShouldStream()) {
            theApp.m_montage.GetSlot(tile).Close();
            if (camera < 0) {
                state.cycled = false;
            }
            continue;
        }
        // A cycled tile has no connection of its own; the main session is told which size this
        // camera's pictures should have before its turn comes.
        if (state.cycled) {
            theApp.m_montage.GetSlot(tile).Close();
            theApp.m_commandSender.SendVideoSize(camera,
                                                 m_tiles[static_cast<std::size_t>(tile)].size);
            continue;
        }
        OpenTile(tile);
    }
    // Must follow the loop, because IsCycling reads the camera and cycled flags the loop has just
    // settled.
    UpdateMainStream();
    Paint();
}

// Expects state.camera and m_tiles to be set by Apply. It resumes the slot, waits for the retry
// time or opens a new connection, in that order of preference.
void CMontageView::OpenTile(int tile) {
    CClientApp& app = theApp;
    TileState& state = m_state[static_cast<std::size_t>(tile)];
    const montage::Tile& where = m_tiles[static_cast<std::size_t>(tile)];
    CTileSlot& slot = app.m_montage.GetSlot(tile);
    if (where.size.cx <= 0 || where.size.cy <= 0) {
        slot.Close();
        return;
    }
    const int level = app.m_settings.GetStoredMaxFps();
    const bool handheld = !IsDesktopScreen();
    const TileRequest request{
        .camera = state.camera,
        .size = where.size,
        .qualityLevel = app.m_settings.GetStoredQuality(),
        .rateCode = handheld && level == kLevelUnlimited ? kHandheldRateCode
                                                         : CSessionState::GetMaxFpsRateCode(level),
    };
    // Same camera, size, quality and rate: only the place on the window can have changed, so the
    // picture is moved and the connection kept.
    if (slot.IsOpen() && slot.GetRequest() == request) {
        slot.GetDisplay().SetHost(m_dialog.GetSafeHwnd(), where.picture, CVideoDisplay::kUpright);
        slot.SetStreaming(true);
        return;
    }
    // Apply may run often, for instance on resizing, and must not cut the retry wait short.
    if (state.broken && !state.retry.IsDue()) {
        return;
    }
    state.broken = false;
    state.retry.Cancel();
    state.openedAt = GetTickCount();
    // Taken before Open, so a picture from the new connection always gives a serial different from
    // this mark.
    state.serialAtOpen = slot.GetDisplay().GetPictureSerial();
    state.pictured = false;
    slot.Open(app.m_session.GetServer(), request, m_dialog.GetSafeHwnd(), where.picture);
}

void CMontageView::CloseTiles() {
    for (int i = 0; i < kSlots; ++i) {
        theApp.m_montage.GetSlot(i).Close();
    }
}

// Sorts a failed connection into one of two fates: refused tiles join the cycle, while others wait
// and connect again.
void CMontageView::TileBroke(int tile) {
    TileState& state = m_state[static_cast<std::size_t>(tile)];
    CTileSlot& slot = theApp.m_montage.GetSlot(tile);
    const int error = slot.GetState().GetError();
    // Pictures may have come since the last look.
    state.pictured = state.pictured || slot.GetDisplay().GetPictureSerial() != state.serialAtOpen;
    // A refused login counts whatever the time. Otherwise a tile opened at tick 10000 that fails
    // at 11500 without a picture is refused, as 1500 is under 2000, but at 12500 it is retried.
    // The unsigned difference also holds when the tick counter wraps.
    const bool refused = error == kErrorLoginRefused ||
                         (!state.pictured && GetTickCount() - state.openedAt < kRefusedWithinMs);
    // Copied before the slot is closed, while the display still has the picture. If the copy
    // fails, the still is null and PaintTile leaves the tile black.
    if (state.pictured) {
        state.still = Dimmed(slot.GetDisplay());
    }
    slot.Close();
    if (refused) {
        // Stays set until the tile is left without a camera or the main session breaks, so the
        // server is not asked again at each tick.
        state.cycled = true;
        theApp.m_commandSender.SendVideoSize(state.camera,
                                             m_tiles[static_cast<std::size_t>(tile)].size);
        // Starts the cycle if none is running; a running one finds this camera by itself, since
        // CycleNext builds its list anew each time.
        UpdateMainStream();
        UpdateTitle();
    } else {
        state.broken = true;
        state.retry.Arm(theApp.m_session.GetServer());
    }
    Paint();
}

// Runs on the timer and on each slot notice. While one camera is shown alone it does nothing but
// lets the timer run on; only when the montage is off does it stop it.
void CMontageView::CheckTiles() {
    if (!IsShown()) {
        if (!m_on) {
            m_check.stop();
        }
        return;
    }
    CClientApp& app = theApp;
    bool repaint = false;
    for (int tile = 0; tile < kSlots && tile < static_cast<int>(m_tiles.size()); ++tile) {
        TileState& state = m_state[static_cast<std::size_t>(tile)];
        if (state.camera < 0 || state.cycled) {
            continue;
        }
        CTileSlot& slot = app.m_montage.GetSlot(tile);
        if (slot.IsOpen()) {
            if (slot.GetState().GetError() != CSessionState::kNoError) {
                TileBroke(tile);
                continue;
            }
            // The first picture proves the connection good, so the retry schedule starts over and
            // the dimmed still gives way to the live display.
            if (!state.pictured && slot.GetDisplay().GetPictureSerial() != state.serialAtOpen) {
                state.pictured = true;
                state.retry.Reset();
                state.still.reset();
                repaint = true;
            }
        } else if (state.broken && state.retry.IsDue() && ShouldStream()) {
            OpenTile(tile);
        }
    }
    // The status page's steppers: the tiles ask again at the new quality and rate.
    const std::pair levels{app.m_settings.GetStoredQuality(), app.m_settings.GetStoredMaxFps()};
    // Apply ends in Paint, so returning here loses no repaint already found to be due.
    if (levels != m_levels) {
        m_levels = levels;
        Apply();
        return;
    }
    // The cycled camera that sends nothing (no signal, a lost request) is passed over.
    if (m_cycleCamera >= 0 && GetTickCount() - m_cycleAskedAt > kRefusedWithinMs) {
        CycleNext(m_cycleCamera);
    }
    const std::uint32_t active = app.m_cameraList.GetActiveMask();
    const std::uint32_t alarmed = AlarmedCameras();
    // Compared with the masks the last Paint recorded, so the ten looks a second draw nothing
    // while lamps and alarms stay as they are.
    if (active != m_shownActive || alarmed != m_shownAlarmed || repaint) {
        Paint();
    }
}

// While the tiles are shown, the main session streams only if there is something to cycle and the
// window is not paused.
void CMontageView::UpdateMainStream() {
    CClientApp& app = theApp;
    if (!IsShown() || !app.m_session.IsConnected()) {
        return;
    }
    const bool cycling = IsCycling() && !m_paused;
    if (cycling) {
        // Only a cycle not yet running is started, so repeated calls neither restart the round nor
        // move the serial mark. The mark skips pictures stored before the cycle, and -1 makes
        // CycleNext begin at the lowest camera.
        if (m_cycleCamera < 0) {
            m_cycleSerial = app.m_videoDisplay.GetPictureSerial();
            app.m_videoDisplay.SetPictureTarget(GetSafeHwnd(), kPictureStored);
            CycleNext(-1);
        }
    } else {
        app.m_videoDisplay.SetPictureTarget(nullptr, 0);
        m_cycleCamera = -1;
    }
    if (app.m_session.IsStreamEnabled() != cycling) {
        app.m_commandSender.SetStreamEnabled(cycling);
    }
}

// Takes the next higher camera number and wraps round: with 2, 5 and 9 cycled, 5 leads to 9 and 9
// to 2. Since it searches by number, it works even when afterCamera has left the cycle meanwhile.
void CMontageView::CycleNext(int afterCamera) {
    std::vector<int> cycled;
    for (const TileState& state : m_state) {
        if (state.cycled && state.camera >= 0) {
            cycled.push_back(state.camera);
        }
    }
    if (cycled.empty()) {
        m_cycleCamera = -1;
        return;
    }
    std::sort(cycled.begin(), cycled.end());
    const auto next = std::upper_bound(cycled.begin(), cycled.end(), afterCamera);
    m_cycleCamera = next != cycled.end() ? *next : cycled.front();
    m_cycleAskedAt = GetTickCount();
    theApp.m_commandSender.SelectCamera(m_cycleCamera);
}

LRESULT CMontageView::OnPictureStored(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    if (!IsShown()) {
        return 0;
    }
    // Several pictures may have been stored before this message is handled, so all since the last
    // serial are taken, not just the newest.
    const auto pictures = theApp.m_videoDisplay.GetPicturesAfter(m_cycleSerial);
    bool next = false;
    for (const CVideoDisplay::StoredPicture& picture : pictures) {
        m_cycleSerial = picture.serial;
        for (TileState& state : m_state) {
            // Matched by camera, not by whose turn it is, so a late picture still lands on its own
            // tile.
            if (!state.cycled || state.camera != picture.camera) {
                continue;
            }
            state.still = picture.bitmap;
            // A payload without a picture is a text; the display still holds the last one.
            state.text = picture.bitmap == nullptr ? theApp.m_videoDisplay.GetText() : CString();
        }
        // Only the awaited camera's picture moves the cycle on; a late one from another camera
        // must not cost the awaited camera its turn.
        next = next || picture.camera == m_cycleCamera;
    }
    Paint();
    if (next) {
        CycleNext(m_cycleCamera);
    }
    return 0;
}

void CMontageView::TurnPage(int step) {
    const int pages = GetPageCount();
    if (pages <= 1) {
        return;
    }
    // Adding pages keeps the left side of % from going negative: from page 0 of 3, a step of -1
    // gives (0 - 1 + 3) % 3 = 2.
    m_page = (m_page + step + pages) % pages;
    Apply();
    UpdateTitle();
}

// The montage key works in every state; the others count only while the tiles are shown, so a
// false result leaves them to the caller.
bool CMontageView::OnKey(unsigned virtualKey) {
    if (virtualKey == kMontageKey) {
        Toggle();
        return true;
    }
    if (!IsShown()) {
        return false;
    }
    if (virtualKey == kGridKey) {
        NextGrid();
        return true;
    }
    switch (virtualKey) {
        case VK_RIGHT:
        case VK_DOWN:
            TurnPage(1);
            return true;
        case VK_LEFT:
        case VK_UP:
            TurnPage(-1);
            return true;
        default:
            break;
    }
    for (int tile = 0; tile < kTileKeys; ++tile) {
        if (kTileKeyCodes[tile] == virtualKey) {
            // The key means a place on this page, so '1' on the second page of a 2 x 2 grid shows
            // the fifth live camera. An empty tile's key is still used up, though nothing happens.
            ShowCamera(GetTileCamera(tile));
            return true;
        }
    }
    return false;
}

void CMontageView::OnPenDown(POINT point) {
    m_penDown = point;
    m_penIsDown = true;
}

void CMontageView::OnPenUp(POINT point) {
    // A release without a press seen here, such as a stroke begun elsewhere, is no tap.
    if (!m_penIsDown) {
        return;
    }
    m_penIsDown = false;
    const int dx = point.x - m_penDown.x;
    const int dy = point.y - m_penDown.y;
    // A stroke of -40 across and 10 down turns to the next page; 40 across and 50 down is neither
    // swipe nor tap and is dropped.
    if (std::abs(dx) >= kSwipeMin && std::abs(dx) > std::abs(dy)) {
        TurnPage(dx < 0 ? 1 : -1);  // the next set comes in from the right
        return;
    }
    if (std::abs(dx) < kSwipeMin && std::abs(dy) < kSwipeMin) {
        ShowCamera(GetTileCamera(montage::TileAt(m_tiles, m_penDown)));
    }
}

void CMontageView::SetPaused(bool paused) {
    // Kept even while the tiles are not shown, because Toggle and ShowCamera consult it before
    // turning the main stream on.
    m_paused = paused;
    if (!IsShown()) {
        return;
    }
    for (int i = 0; i < kSlots; ++i) {
        theApp.m_montage.GetSlot(i).SetStreaming(!paused);
    }
    // Starting the streams is not enough on the way back: an Apply during the pause closes the
    // slots, so another is needed to open them again.
    if (!paused) {
        Apply();
    } else {
        UpdateMainStream();
    }
}

void CMontageView::OnSessionChanged() {
    if (!m_on) {
        return;
    }
    if (!theApp.m_session.IsConnected()) {
        // The main session's break ends every tile; they come back with it.
        CloseTiles();
        // Clearing the whole state also forgets which cameras were refused, so each gets a
        // connection of its own tried again once the main session is back.
        for (TileState& state : m_state) {
            state = TileState{};
        }
        m_cycleCamera = -1;
        theApp.m_videoDisplay.SetPictureTarget(nullptr, 0);
    }
    m_dialog.RecalcLayout();
    UpdateTitle();
}

CString CMontageView::GetCaption() const {
    if (!IsShown()) {
        return {};
    }
    const QByteArray format = IsCycling() ? QByteArrayLiteral("Montage %d/%d, cycling")
                                          : QByteArrayLiteral("Montage %d/%d");
    return FormatText(Translate(format.constData()), m_page + 1, GetPageCount());
}

void CMontageView::UpdateTitle() {
    if (CTitleBar* title = m_dialog.GetTitleBar()) {
        title->SetModeText(GetCaption());
        title->Paint();
    }
}

// Reads the masks that Paint has just stored rather than asking again, so all tiles of one drawing
// agree.
void CMontageView::PaintTile(CDC& dc, int tile) const {
    const montage::Tile& where = m_tiles[static_cast<std::size_t>(tile)];
    const TileState& state = m_state[static_cast<std::size_t>(tile)];
    dc.FillRect(where.whole, kTileBackground);
    if (state.camera < 0) {
        return;
    }
    const std::uint32_t bit = 1U << static_cast<unsigned>(state.camera);
    if ((m_shownAlarmed & bit) != 0) {
        const RECT& p = where.picture;
        const int f = montage::kFrameWidth;
        // Filled as a solid block, two pixels larger on each side; the picture area painted later
        // covers the middle and leaves only the ring.
        const RECT frame{p.left - f, p.top - f, p.right + f, p.bottom + f};
        dc.FillRect(frame, kAlarmFrame);
    }
    dc.FillRect(where.caption, kCaptionFill);
    const RECT lamp{where.caption.left + kLampMargin, where.caption.top + kLampMargin,
                    where.caption.left + kLampMargin + kLampSize,
                    where.caption.top + kLampMargin + kLampSize};
    dc.FillRect(lamp, (m_shownActive & bit) != 0 ? kLampActive : kLampQuiet);
    RECT text{lamp.right + kLampMargin, where.caption.top, where.caption.right,
              where.caption.bottom};
    dc.SetTextColor(kCaptionText);
    dc.SetBkMode(TRANSPARENT);
    const CString name = theApp.m_cameraList.GetCameraName(state.camera);
    dc.DrawText(FormatText(QStringLiteral("%d %s"), tile + 1, name.toUtf8().constData()), &text,
                DT_VCENTER | DT_SINGLELINE);
    // A still goes before live video. Without one the tile is blacked, with any cycled text
    // centred, and Paint then lets a live display draw over it.
    if (state.still != nullptr) {
        dc.StretchDib(where.picture, *state.still);
    } else {
        dc.FillRect(where.picture, kTileBackground);
        RECT middle = where.picture;
        dc.DrawText(state.text, &middle, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CMontageView::Paint() {
    if (!IsShown()) {
        return;
    }
    CClientApp& app = theApp;
    m_shownActive = app.m_cameraList.GetActiveMask();
    m_shownAlarmed = AlarmedCameras();
    // The surface is taken after the displays' own locks, never while holding it.
    {
        const CClientDC dc(m_dialog.GetSafeHwnd());
        if (dc.Get() == nullptr) {
            return;
        }
        dc.Get()->FillRect(m_area, kTileBackground);
        for (int tile = 0; tile < static_cast<int>(m_tiles.size()); ++tile) {
            PaintTile(*dc.Get(), tile);
        }
    }
    // Runs after the block above has released the window's surface, because Redraw takes the
    // display's lock and the two must not be taken in the opposite order.
    for (int tile = 0; tile < static_cast<int>(m_tiles.size()) && tile < kSlots; ++tile) {
        const TileState& state = m_state[static_cast<std::size_t>(tile)];
        CTileSlot& slot = app.m_montage.GetSlot(tile);
        // Before its first picture a display would draw the logo, which is larger than a tile.
        if (state.camera >= 0 && slot.IsOpen() && state.still == nullptr && state.pictured) {
            slot.GetDisplay().Redraw(true);
        }
    }
}
