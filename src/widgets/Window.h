// The base of the program's windows: a handle that posted messages reach, timers by id, pen
// down, move and up, keys as virtual-key codes, the platform's window calls, and optionally a
// surface that any thread may draw into by handle (what it draws is shown on the next paint).
//
// Inside a top window everything is in layout pixels: sizes, the rectangles of MoveWindow and
// GetClientRect, the pen's points, the drawing contexts. The top window's layout scale says how
// many of Qt's pixels one layout pixel covers; its children follow it, and surfaces keep the
// screen's device pixels beneath. A top window itself is placed in the screen's pixels.
#pragma once

#include "platform/Gdi.h"
#include "platform/Geometry.h"
#include "platform/Messages.h"
#include "platform/WindowSurface.h"

#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;  // shows it, out of the minimised state if it was in it

class CWnd : public QWidget {
public:
    explicit CWnd(QWidget* parent = nullptr);
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_handle.Get(); }
    RECT GetClientRect() const;
    // The size in layout pixels; hides QWidget's, so that the windows' code never mixes the two.
    int width() const;
    int height() const;
    // Qt's pixels per layout pixel: the top window's, which its children share.
    double GetLayoutScale() const;
    // For a top window: a new scale, its children placed again at it (from their layout
    // rectangles) and its surface made anew. The window then lays itself out as after a resize.
    void SetLayoutScale(double scale);
    // A rectangle of this window's layout pixels in Qt's pixels of the window.
    QRect ToWidgetRect(const RECT& layout) const;
    // Gives the window a surface the size of its client area, resized with it, at its screen's
    // device pixels.
    void EnableSurface();

    // A timer by id: OnTimer(id) every elapse milliseconds until KillTimer. Setting an id again
    // restarts it.
    void SetTimer(std::uintptr_t id, unsigned elapseMs);
    bool KillTimer(std::uintptr_t id);
    void MoveWindow(const RECT& rect, bool repaint = true);
    void Invalidate();
    void UpdateWindow();
    void ShowWindow(int command);
    void SetCapture();
    void ReleaseCapture();
    // A modal window is taking over the pen: the window that holds it lets go (OnCancelMode).
    static void CancelCapture();

protected:
    virtual void OnPostedMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {}
    virtual void OnTimer(std::uintptr_t /*id*/) {}
    virtual void OnLButtonDown(POINT /*point*/) {}
    virtual void OnMouseMove(POINT /*point*/) {}
    virtual void OnLButtonUp(POINT /*point*/) {}
    // Told that the pen it holds is taken away; the default lets go of it.
    virtual void OnCancelMode() { ReleaseCapture(); }
    // True when the key was used.
    virtual bool OnKeyDown(unsigned /*virtualKey*/) { return false; }
    // Painting on the user-interface thread, through the same drawing context (windows without a
    // surface; a surface is the whole picture of its window).
    virtual void OnPaint(CDC& /*dc*/) {}
    virtual void OnSize(int /*width*/, int /*height*/) {}
    // Once for every change of place or size, after OnSize when the size changed.
    virtual void OnWindowPosChanged() {}

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The point of Qt's pixels as the layout pixel that covers it.
    POINT ToLayoutPoint(const QPointF& position) const;
    // The layout pixels that a rectangle of Qt's pixels touches.
    RECT ToLayoutRect(const QRect& area) const;
    // Device pixels per layout pixel of the surface.
    double SurfaceScale() const { return devicePixelRatio() * GetLayoutScale(); }
    void PlaceAtLayoutScale();

    CWindowHandle m_handle;
    double m_layoutScale = 1.0;  // a top window's
    RECT m_layoutRect{};         // a child's, as MoveWindow last placed it
    bool m_placed = false;
    std::shared_ptr<CWindowSurface> m_surface;
    std::map<std::uintptr_t, int> m_timers;  // id → Qt's timer id
    QRect m_reported;                        // the place OnWindowPosChanged last told of
};
