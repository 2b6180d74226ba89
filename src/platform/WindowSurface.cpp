/*
 * Keeps an image for each window, collects what has changed in it and paints it, with an overlay
 * of lines on top, through a QPainter. A context from GetDC draws into the image and holds the
 * surface's lock until ReleaseDC, which adds the drawn part to the pending box and region and then
 * calls the repaint callback. Paint copies from the image, and TakeDirty or TakeDirtyRegion
 * empties what is pending. A locked table maps windows to surfaces, and a per-thread map ties each
 * context to its surface.
 */
#include "platform/WindowSurface.h"

#include <unordered_map>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// An empty rectangle adds nothing; taking its corners too would stretch {10, 10, 20, 20} joined
// with {} to {0, 0, 20, 20}.
RECT Union(const RECT& a, const RECT& b) {
    if (IsRectEmpty(a)) {
        return b;
    }
    if (IsRectEmpty(b)) {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The pixels an overlay may touch: its points' box (the far edges included) within its clip.
QRect OverlayBounds(const CSurfaceOverlay& overlay) {
    if (overlay.path.empty()) {
        return {};
    }
    // The outline reaches a pixel further right and down.
    const int reach = overlay.outline != CSurfaceOverlay::kNoOutline ? 2 : 1;
    QRect box(QPoint(overlay.path.front().x, overlay.path.front().y), QSize(reach, reach));
    for (const POINT& p : overlay.path) {
        box |= QRect(QPoint(p.x, p.y), QSize(reach, reach));
    }
    const RECT& clip = overlay.clip;
    return box & QRect(clip.left, clip.top, clip.Width(), clip.Height());
}

RECT ToRect(const QRect& r) {
    // QRect::right() is the last pixel inside while RECT ends one past it, hence left + width:
    // left 3 and width 4 give right 7, not 6.
    return r.isEmpty() ? RECT{}
                       : RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

CWindowSurface::CWindowSurface(int width, int height, double scale) {
    Resize(width, height, scale);
}

void CWindowSurface::SetRepaintCallback(RepaintCallback callback) {
    const std::scoped_lock lock(m_mutex);
    m_callback = std::move(callback);
}

void CWindowSurface::Resize(int width, int height, double scale) {
    // Written as a negation so that NaN is refused too.
    if (!(scale > 0)) {
        throw std::invalid_argument("CWindowSurface: a scale of 0");
    }
    RECT whole;
    RepaintCallback callback;
    {
        const std::scoped_lock lock(m_mutex);
        // A context draws through a pointer to m_image, which is about to be replaced.
        if (m_contextsOut > 0) {
            throw std::logic_error("CWindowSurface: resized while a context is out");
        }
        m_scale = scale;
        // Without an area the image is null, which makes GetDC return null. Nothing stays pending
        // and no callback is made, but the scale and the overlay are kept.
        if (width < 1 || height < 1) {
            m_image = QImage();
            m_width = 0;
            m_height = 0;
            m_pending = {};
            m_pendingRegion = QRegion();
            return;
        }
        m_width = width;
        m_height = height;
        m_image = QImage(ToDevicePixels(width, scale), ToDevicePixels(height, scale),
                         QImage::Format_RGB32);
        m_image.setDevicePixelRatio(scale);
        m_image.fill(Qt::black);
        whole = {0, 0, width, height};
        m_pending = whole;
        m_pendingRegion = QRegion(0, 0, width, height);
        // Copied under the lock and called after it is released, so the callback can use this
        // surface without this call still holding the lock.
        callback = m_callback;
    }
    if (callback) {
        callback(whole);
    }
}

RECT CWindowSurface::GetClientRect() const {
    const std::scoped_lock lock(m_mutex);
    return {0, 0, m_width, m_height};
}

double CWindowSurface::GetScale() const {
    const std::scoped_lock lock(m_mutex);
    return m_scale;
}

CDC* CWindowSurface::GetDC() {
    // Not a scoped lock: on success it stays held until ReleaseDC, so painting from another thread
    // waits for the drawing to end. A null result has already unlocked and needs no release.
    m_mutex.lock();
    if (m_image.isNull()) {
        m_mutex.unlock();
        return nullptr;
    }
    ++m_contextsOut;
    return new CDC(&m_image);
}

void CWindowSurface::ReleaseDC(CDC* dc) {
    if (dc == nullptr) {
        return;
    }
    // Must run on the thread that called GetDC, since it unlocks the mutex locked there. The
    // bounds and region are read before dc is deleted, and the callback runs only after the
    // unlock.
    const RECT drawn = dc->GetDrawnBounds();
    --m_contextsOut;
    m_pending = Union(m_pending, drawn);
    m_pendingRegion += dc->GetDrawnRegion();
    delete dc;
    const RepaintCallback callback = m_callback;
    m_mutex.unlock();
    if (callback && !IsRectEmpty(drawn)) {
        callback(drawn);
    }
}

void CWindowSurface::SetOverlay(CSurfaceOverlay overlay) {
    RECT changed;
    RepaintCallback callback;
    {
        const std::scoped_lock lock(m_mutex);
        // Every overlay without points is stored as the default one, so clearing an already clear
        // overlay compares equal and causes no repaint.
        if (overlay.path.empty()) {
            overlay = CSurfaceOverlay{};
        }
        if (overlay == m_overlay) {
            return;
        }
        const QRect layout(0, 0, m_width, m_height);
        // The old bounds count as well as the new: the lines are not part of m_image, so
        // repainting there is what removes them.
        changed = Union(ToRect(OverlayBounds(m_overlay) & layout),
                        ToRect(OverlayBounds(overlay) & layout));
        m_overlay = std::move(overlay);
        m_pending = Union(m_pending, changed);
        m_pendingRegion += QRect(changed.left, changed.top, changed.Width(), changed.Height());
        callback = m_callback;
    }
    if (callback && !IsRectEmpty(changed)) {
        callback(changed);
    }
}

void CWindowSurface::Paint(QPainter& painter, const RECT& dirty) const {
    const std::scoped_lock lock(m_mutex);
    const QRect area = QRect(dirty.left, dirty.top, dirty.Width(), dirty.Height()) &
                       QRect(0, 0, m_width, m_height);
    if (area.isEmpty()) {
        return;
    }
    if (m_scale == 1.0) {
        painter.drawImage(area.topLeft(), m_image, area);
    } else {
        // The source rectangle is in the image's own pixels, while the target is in layout pixels.
        const RECT device = ToDevicePixels(
            RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
            m_scale);
        painter.drawImage(QRectF(area), m_image,
                          QRectF(device.left, device.top, device.Width(), device.Height()));
    }
    const QRect lines = OverlayBounds(m_overlay) & area;
    if (lines.isEmpty()) {
        return;
    }
    // Drawn by the platform's line rules into a clear layer the size of what may be touched,
    // which clips the lines to it; in layout pixels, which the painter scales.
    QImage layer(lines.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    std::vector<POINT> path = m_overlay.path;
    for (POINT& p : path) {
        // The layer's top left pixel stands for the top left of lines: with lines at (40, 30), the
        // point (45, 32) moves to (5, 2).
        p = POINT{p.x - lines.left(), p.y - lines.top()};
    }
    {
        CDC dc(&layer);
        if (m_overlay.outline != CSurfaceOverlay::kNoOutline) {
            // The outline is the same path one pixel right and down, the extra reach OverlayBounds
            // allows for. It is drawn first so that the coloured line covers it where they meet.
            std::vector<POINT> beside = path;
            for (POINT& p : beside) {
                p = POINT{p.x + 1, p.y + 1};
            }
            dc.SelectPen(CPen(m_overlay.outline, 1));
            dc.Polyline(beside);
        }
        dc.SelectPen(CPen(m_overlay.colour, 1));
        dc.Polyline(path);
    }
    painter.drawImage(lines.topLeft(), layer);
}

QImage CWindowSurface::Snapshot() const {
    const std::scoped_lock lock(m_mutex);
    // A deep copy that later drawing does not alter; the overlay is not in it.
    return m_image.copy();
}

RECT CWindowSurface::TakeDirty() {
    const std::scoped_lock lock(m_mutex);
    // Box and region describe the same changes, so taking either clears both; a caller uses one or
    // the other.
    m_pendingRegion = QRegion();
    return std::exchange(m_pending, RECT{});
}

QRegion CWindowSurface::TakeDirtyRegion() {
    const std::scoped_lock lock(m_mutex);
    m_pending = RECT{};
    return std::exchange(m_pendingRegion, QRegion());
}

namespace {

struct SurfaceTable {
    std::mutex mutex;
    std::unordered_map<HWND, std::shared_ptr<CWindowSurface>> surfaces;
};

SurfaceTable& Surfaces() {
    static SurfaceTable table;
    return table;
}

// The contexts this thread has out, each with the surface it came from.
std::unordered_map<CDC*, std::shared_ptr<CWindowSurface>>& ThreadContexts() {
    // Needs no lock, being per thread. The shared pointer keeps a surface alive while its context
    // is out, even if the window is unregistered meanwhile.
    thread_local std::unordered_map<CDC*, std::shared_ptr<CWindowSurface>> contexts;
    return contexts;
}

}  // namespace

void RegisterWindowSurface(HWND window, std::shared_ptr<CWindowSurface> surface) {
    SurfaceTable& table = Surfaces();
    const std::scoped_lock lock(table.mutex);
    // A null surface removes the window's entry.
    if (surface != nullptr) {
        table.surfaces[window] = std::move(surface);
    } else {
        table.surfaces.erase(window);
    }
}

CDC* GetDC(HWND window) {
    std::shared_ptr<CWindowSurface> surface;
    {
        SurfaceTable& table = Surfaces();
        const std::scoped_lock lock(table.mutex);
        const auto found = table.surfaces.find(window);
        if (found == table.surfaces.end()) {
            return nullptr;
        }
        surface = found->second;
    }
    CDC* dc = surface->GetDC();  // outside the table's lock: no lock is ever taken inside another
    if (dc != nullptr) {
        ThreadContexts()[dc] = std::move(surface);
    }
    return dc;
}

namespace {

// The surface of a window, or null; taken out of the table so that no lock is held inside another.
std::shared_ptr<CWindowSurface> FindSurface(HWND window) {
    SurfaceTable& table = Surfaces();
    const std::scoped_lock lock(table.mutex);
    const auto found = table.surfaces.find(window);
    return found != table.surfaces.end() ? found->second : nullptr;
}

}  // namespace

double GetDeviceScale(HWND window) {
    const std::shared_ptr<CWindowSurface> surface = FindSurface(window);
    return surface != nullptr ? surface->GetScale() : 1.0;
}

void SetWindowOverlay(HWND window, CSurfaceOverlay overlay) {
    if (const std::shared_ptr<CWindowSurface> surface = FindSurface(window)) {
        surface->SetOverlay(std::move(overlay));
    }
}

void ReleaseDC(HWND /*window*/, CDC* dc) {
    auto& contexts = ThreadContexts();
    const auto found = contexts.find(dc);
    // A context that is null, already released or taken on another thread is not in this map, and
    // is ignored without being touched.
    if (found == contexts.end()) {
        return;
    }
    // Keeps the surface alive through the call, as the map may have held its last owner. The entry
    // goes first because ReleaseDC deletes dc and then runs the callback, which could take a new
    // context at the same address.
    const std::shared_ptr<CWindowSurface> surface = std::move(found->second);
    contexts.erase(found);
    surface->ReleaseDC(dc);
}
