// The archive page: the archive mode button with its label, the timeline drawn on the panel
// itself and the command bar under it. Gestures on the timeline zoom or show a camera's picture
// of a time; every change of the range asks the server for its index; Enter plays and stops.
#pragma once

#include "platform/Messages.h"
#include "ui/archive/ArchiveCommandBar.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinPanel.h"

#include <memory>

class CArchivePanel : public CSkinPanel {
public:
    static constexpr int kBucketCount = 228;
    static constexpr RECT kInitialArea{3, 21, 231, 93};
    // A stroke at least this wide zooms; one narrower than kTapWidth is a tap; the widths
    // between do nothing, so that a shaky tap neither zooms nor jumps.
    static constexpr int kZoomWidth = 6;
    static constexpr int kTapWidth = 3;

    // The numbers this window receives its notifications under: the mode button's tap
    // (CSkinButton::Notice), the timeline's range change (CArchiveTimeline::Notice) and the
    // archive state's panel target (CArchiveState::Notice).
    enum Message : UINT {
        kModeTapped = WM_USER + 0x65,
        kRangeChanged = WM_USER + 0x66,
        kModeChanged = WM_USER + 0x67,
    };

    explicit CArchivePanel(QWidget* parent);
    ~CArchivePanel() override;
    CArchivePanel(const CArchivePanel&) = delete;
    CArchivePanel& operator=(const CArchivePanel&) = delete;

    CSkinButton* GetModeButton() const { return m_modeButton.get(); }
    CSkinButton* GetLabel() const { return m_label.get(); }
    CArchiveCommandBar* GetCommandBar() const { return m_commandBar.get(); }
    // Where the timeline is drawn, in the panel's client coordinates.
    RECT GetTimelineArea() const { return m_area; }

    void OnKey(unsigned virtualKey) override;

protected:
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(int width, int height) override;
    void OnLButtonDown(POINT point) override;
    void OnMouseMove(POINT point) override;
    void OnLButtonUp(POINT point) override;

private:
    LRESULT OnModeTapped(WPARAM wParam, LPARAM lParam);
    LRESULT OnRangeChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnModeChanged(WPARAM wParam, LPARAM lParam);
    void ShowMode();
    // The background, then the timeline over it.
    void Repaint();

    static const CMessageEntry<CArchivePanel> kMessageMap[];

    std::unique_ptr<CSkinButton> m_label;
    std::unique_ptr<CSkinButton> m_modeButton;
    std::unique_ptr<CArchiveCommandBar> m_commandBar;
    RECT m_area = kInitialArea;
    POINT m_pressPoint;
    POINT m_releasePoint;
};
