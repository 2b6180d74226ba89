// A window's client area as the platform's device context sees it: an image that any thread may
// draw into between GetDC and ReleaseDC, while the window paints it on the user-interface
// thread. Drawing and painting never touch the image at the same time. The image has the
// screen's device pixels; sizes, rectangles and contexts are in layout pixels.
#pragma once

#include "platform/Gdi.h"
#include "platform/Geometry.h"
#include "platform/Messages.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Lines laid over a surface's image when its window paints, clipped to a rectangle. They are no
// part of the image, so that whatever any thread draws into it meanwhile stays beneath them (the
// pen's rubber band over a running picture).
struct CSurfaceOverlay {
    static constexpr COLORREF kNoOutline = 0xFFFFFFFF;

    std::vector<POINT> path;  // joined in order; the last point is not drawn, as by Polyline
    RECT clip{};
    COLORREF colour = 0;
    // A second line of this colour one pixel right of and below the first, so that a pair of a
    // dark and a light line shows on any picture.
    COLORREF outline = kNoOutline;

    bool operator==(const CSurfaceOverlay&) const = default;
};

class CWindowSurface {
public:
    // Told, on the thread that released a context, which area changed.
    using RepaintCallback = std::function<void(const RECT& dirty)>;

    CWindowSurface() = default;
    CWindowSurface(int width, int height, double scale = 1.0);
    CWindowSurface(const CWindowSurface&) = delete;
    CWindowSurface& operator=(const CWindowSurface&) = delete;

    // Set by the window before anyone draws; called without the surface's lock held.
    void SetRepaintCallback(RepaintCallback callback);

    // A new black image of the size, with scale device pixels per layout pixel (nothing for a
    // side below 1); reports the whole area. Throws std::logic_error while a context of this
    // thread is out.
    void Resize(int width, int height, double scale = 1.0);
    RECT GetClientRect() const;
    double GetScale() const;

    // Locks the surface and gives a context on its image; null while it has no image (and then
    // nothing is locked). The same thread may nest contexts; every one goes back to ReleaseDC.
    CDC* GetDC();
    // Unlocks, adds what dc drew to the pending area and reports it.
    void ReleaseDC(CDC* dc);

    // Replaces the overlay (an empty path removes it) and reports what it covered and covers.
    void SetOverlay(CSurfaceOverlay overlay);

    // The window's paint: copies the dirty part of the image under the lock, device pixel for
    // device pixel on a painter of the surface's scale, the overlay on top.
    void Paint(QPainter& painter, const RECT& dirty) const;
    // The image alone, without the overlay, at device resolution (its device pixel ratio is the
    // scale).
    QImage Snapshot() const;
    // The area changed since the last call, then empty.
    RECT TakeDirty();
    // The same as the rectangles drawn, then empty (TakeDirty empties it too).
    QRegion TakeDirtyRegion();

private:
    mutable std::recursive_mutex m_mutex;
    QImage m_image;
    int m_width = 0;
    int m_height = 0;
    double m_scale = 1.0;
    RECT m_pending;
    QRegion m_pendingRegion;
    int m_contextsOut = 0;
    RepaintCallback m_callback;
    CSurfaceOverlay m_overlay;
};

// GetDC for a scope.
class CSurfaceDC {
public:
    explicit CSurfaceDC(CWindowSurface& surface) : m_surface(surface), m_dc(surface.GetDC()) {}
    ~CSurfaceDC() {
        if (m_dc != nullptr) {
            m_surface.ReleaseDC(m_dc);
        }
    }
    CSurfaceDC(const CSurfaceDC&) = delete;
    CSurfaceDC& operator=(const CSurfaceDC&) = delete;

    explicit operator bool() const { return m_dc != nullptr; }
    CDC* operator->() const { return m_dc; }
    CDC& operator*() const { return *m_dc; }

private:
    CWindowSurface& m_surface;
    CDC* m_dc;
};

// The drawing code holds only a window's handle, as on the platform. A window registers its
// surface while it lives and unregisters it (nullptr) before it goes; a thread that is drawing
// at that moment keeps the surface alive until its ReleaseDC.
void RegisterWindowSurface(HWND window, std::shared_ptr<CWindowSurface> surface);
// Null when the window has no surface (gone, never shown, or of size 0). The context goes back
// to ReleaseDC on the same thread.
CDC* GetDC(HWND window);
void ReleaseDC(HWND window, CDC* dc);
// Device pixels per layout pixel of the window's surface; 1 when it has none.
double GetDeviceScale(HWND window);
// The overlay of a window's surface; nothing when the window has none.
void SetWindowOverlay(HWND window, CSurfaceOverlay overlay);

// A window's device context for one drawing step, released at the end of the scope; null when
// the window has no surface (or the handle is null).
class CClientDC {
public:
    explicit CClientDC(HWND window) : m_window(window), m_dc(window ? GetDC(window) : nullptr) {}
    ~CClientDC() {
        if (m_dc != nullptr) {
            ReleaseDC(m_window, m_dc);
        }
    }
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;

    CDC* Get() const { return m_dc; }

private:
    HWND m_window;
    CDC* m_dc;
};
