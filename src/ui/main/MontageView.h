// The montage: the main window's video area as a grid of live tiles, one camera each, each on a
// data connection of its own (a tile slot of the application object). A tap or a tile's key
// shows that camera alone in the main session; the montage key or button brings the tiles back.
// A tile the server will not serve is cycled on the main session's data connection instead.
#pragma once

#include "platform/Gdi.h"
#include "platform/Geometry.h"
#include "platform/JpegDecoder.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "session/RetrySchedule.h"
#include "ui/main/MontageLayout.h"

#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CMainDialog;

class CMontageView : public CMessageWindow {
public:
    static constexpr int kSlots = 16;
    // How often the tiles' connections, pictures, lamps and alarms are looked at.
    static constexpr int kCheckMs = 100;
    // A tile that ends this soon after it was opened, with no picture, was turned away.
    static constexpr std::uint32_t kRefusedWithinMs = 2000;
    // The handheld's default: five pictures a second per tile (pictures per four seconds).
    static constexpr int kHandheldRateCode = 20;
    static constexpr int kSwipeMin = 30;  // layout pixels across before a stroke turns the page
    static constexpr unsigned kMontageKey = 0x4D;  // M
    static constexpr unsigned kGridKey = 0x47;     // G

    enum Message : UINT {
        kRequest = WM_USER + 0x65,        // CMontageTiles::RequestNotice
        kTileChanged = WM_USER + 0x66,    // CSessionState::Notice of any slot
        kPictureStored = WM_USER + 0x67,  // CVideoDisplay::PictureNotice, while cycling
    };

    explicit CMontageView(CMainDialog& dialog);
    ~CMontageView() override;
    CMontageView(const CMontageView&) = delete;
    CMontageView& operator=(const CMontageView&) = delete;

    // Chosen: the tiles are shown, or one camera from them.
    bool IsOn() const { return m_on; }
    // The tiles take the video area.
    bool IsShown() const { return m_on && m_single < 0; }
    // The montage key and button: on; from one camera back to the tiles; from the tiles off.
    void Toggle();
    // The grid key: the next grid choice, stored.
    void NextGrid();
    montage::GridChoice GetGridChoice() const { return m_choice; }
    // Shows camera alone, as without the montage, until Toggle.
    void ShowCamera(int camera);

    // The video area of the window's layout.
    void SetArea(const RECT& video);
    // Draws every tile; the tiles' own displays draw their pictures.
    void Paint();
    // A key while no page is open; true when the montage used it.
    bool OnKey(unsigned virtualKey);
    void OnPenDown(POINT point);
    void OnPenUp(POINT point);
    // Hidden or minimised: the tiles' streams stop, and start again when shown.
    void SetPaused(bool paused);
    // The main session's state: tiles only while it is connected.
    void OnSessionChanged();
    // The title bar's text while the tiles are shown, else empty.
    CString GetCaption() const;

    int GetSide() const { return m_side; }
    int GetPage() const { return m_page; }
    int GetPageCount() const;
    const std::vector<montage::Tile>& GetTiles() const { return m_tiles; }
    // The camera of a tile on this page, or -1.
    int GetTileCamera(int tile) const;
    // Whether the tile's camera comes round on the main session's connection.
    bool IsCycled(int tile) const;
    bool IsCycling() const;
    // Whether the tile's own connection has brought a picture (or text) since it was opened.
    bool IsLive(int tile) const {
        return tile >= 0 && tile < kSlots && m_state[static_cast<std::size_t>(tile)].pictured &&
               !m_state[static_cast<std::size_t>(tile)].broken;
    }
    // Whether the tile shows a still: a dimmed last picture, or its camera's last cycled picture
    // or text.
    bool HasStill(int tile) const {
        return tile >= 0 && tile < kSlots &&
               (m_state[static_cast<std::size_t>(tile)].still != nullptr ||
                !m_state[static_cast<std::size_t>(tile)].text.isEmpty());
    }

protected:
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct TileState {
        int camera = -1;
        bool cycled = false;  // served round robin by the main session
        bool broken = false;  // waiting to connect again
        std::uint32_t openedAt = 0;
        std::uint64_t serialAtOpen = 0;
        bool pictured = false;  // a picture came since it was opened
        CRetrySchedule retry;
        std::shared_ptr<const CDib> still;  // dimmed last picture, or the last cycled one
        CString text;                       // the last cycled text (no signal)
    };

    LRESULT OnRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnTileChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnPictureStored(WPARAM wParam, LPARAM lParam);

    // The cameras the server streams, in order.
    std::vector<int> LiveCameras() const;
    // Opens the slots of this page's tiles where they differ from what they show, closes the
    // rest, and sets the main session's stream to what is left for it.
    void Apply();
    void CloseTiles();
    void CheckTiles();
    void OpenTile(int tile);
    void TileBroke(int tile);
    void TurnPage(int step);
    void UpdateMainStream();
    void CycleNext(int afterCamera);
    void PaintTile(CDC& dc, int tile) const;
    bool ShouldStream() const;
    void UpdateTitle();

    CMainDialog& m_dialog;
    QTimer m_check;
    bool m_on = false;
    int m_single = -1;
    bool m_paused = false;
    montage::GridChoice m_choice;
    int m_side = 2;
    int m_page = 0;
    RECT m_area{};
    std::vector<montage::Tile> m_tiles;
    std::array<TileState, kSlots> m_state;
    std::uint32_t m_shownActive = 0;
    std::uint32_t m_shownAlarmed = 0;
    std::uint64_t m_cycleSerial = 0;
    int m_cycleCamera = -1;  // asked of the main session, its picture awaited
    std::uint32_t m_cycleAskedAt = 0;
    std::pair<int, int> m_levels{-1, -1};  // quality and max fps levels the tiles were asked at
    POINT m_penDown{};
    bool m_penIsDown = false;
};
