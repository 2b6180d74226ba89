#include "widgets/Window.h"

#include "platform/Keys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Posted to itself when another thread drew into the surface; outside the WM_USER range the
// windows choose their numbers from.
constexpr UINT kSurfaceChanged = 0x000F;
// Most rectangles of what was drawn that a repaint takes apart.
constexpr int kMaxSeparateParts = 4;

POINT ToPoint(const QPointF& position) {
    return POINT{static_cast<std::int32_t>(position.x()), static_cast<std::int32_t>(position.y())};
}

// At a layout scale s, layout pixel x covers Qt's pixels from ToDevicePixels(x, s) up to
// ToDevicePixels(x + 1, s), as a surface's device pixels do.
QRect WidgetRect(const RECT& layout, double scale) {
    const RECT r = ToDevicePixels(layout, scale);
    return {r.left, r.top, r.Width(), r.Height()};
}

// The layout pixel that covers pixel q of Qt's: the last one that starts at or before it.
int LayoutPixelAt(int q, double scale) {
    int x = static_cast<int>(std::floor(q / scale));
    while (ToDevicePixels(x + 1, scale) <= q) {
        ++x;
    }
    while (ToDevicePixels(x, scale) > q) {
        --x;
    }
    return x;
}

// The layout side that covers a side of q of Qt's pixels: a top window's surface reaches its
// last column, though that layout pixel may lie partly outside.
int LayoutSideCovering(int q, double scale) {
    int x = static_cast<int>(std::ceil(q / scale));
    while (x > 0 && ToDevicePixels(x - 1, scale) >= q) {
        --x;
    }
    while (ToDevicePixels(x, scale) < q) {
        ++x;
    }
    return x;
}

}  // namespace

CWnd::CWnd(QWidget* parent) : QWidget(parent), m_handle(this) {}

CWnd::~CWnd() {
    if (m_surface != nullptr) {
        RegisterWindowSurface(GetSafeHwnd(), nullptr);
    }
}

RECT CWnd::GetClientRect() const {
    return RECT{0, 0, width(), height()};
}

int CWnd::width() const {
    const double scale = GetLayoutScale();
    if (scale == 1.0) {
        return QWidget::width();
    }
    return m_placed && !isWindow() ? m_layoutRect.Width()
                                   : LayoutSideCovering(QWidget::width(), scale);
}

int CWnd::height() const {
    const double scale = GetLayoutScale();
    if (scale == 1.0) {
        return QWidget::height();
    }
    return m_placed && !isWindow() ? m_layoutRect.Height()
                                   : LayoutSideCovering(QWidget::height(), scale);
}

double CWnd::GetLayoutScale() const {
    const auto* top = dynamic_cast<const CWnd*>(window());
    return top != nullptr ? top->m_layoutScale : 1.0;
}

void CWnd::SetLayoutScale(double scale) {
    if (!isWindow() || !(scale > 0) || scale == m_layoutScale) {
        return;
    }
    m_layoutScale = scale;
    // Parents come before their children in the list: each child is placed in its parent's new
    // size, and its own resize lays out what it holds.
    for (CWnd* child : findChildren<CWnd*>()) {
        child->PlaceAtLayoutScale();
    }
    if (m_surface != nullptr) {
        m_surface->Resize(width(), height(), SurfaceScale());
    }
    update();
}

QRect CWnd::ToWidgetRect(const RECT& layout) const {
    return WidgetRect(layout, GetLayoutScale());
}

void CWnd::PlaceAtLayoutScale() {
    if (m_placed && !isWindow()) {
        setGeometry(WidgetRect(m_layoutRect, GetLayoutScale()));
    }
}

POINT CWnd::ToLayoutPoint(const QPointF& position) const {
    const double scale = GetLayoutScale();
    if (scale == 1.0) {
        return ToPoint(position);
    }
    return POINT{LayoutPixelAt(static_cast<int>(std::floor(position.x())), scale),
                 LayoutPixelAt(static_cast<int>(std::floor(position.y())), scale)};
}

RECT CWnd::ToLayoutRect(const QRect& area) const {
    const double scale = GetLayoutScale();
    if (scale == 1.0) {
        return RECT{area.left(), area.top(), area.left() + area.width(),
                    area.top() + area.height()};
    }
    return RECT{LayoutPixelAt(area.left(), scale), LayoutPixelAt(area.top(), scale),
                LayoutPixelAt(area.right(), scale) + 1, LayoutPixelAt(area.bottom(), scale) + 1};
}

void CWnd::EnableSurface() {
    if (m_surface != nullptr) {
        return;
    }
    m_surface = std::make_shared<CWindowSurface>(width(), height(), SurfaceScale());
    // The surface's copy covers every pixel a paint asks for: a background filled beneath it
    // first would only be overwritten.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const HWND self = GetSafeHwnd();
    // Any thread may release a context: the repaint goes through a post, which never reaches a
    // window that is gone. One post at a time (merged while it waits): it takes all that was
    // drawn until the window takes it.
    m_surface->SetRepaintCallback([self](const RECT& /*dirty*/) {
        PostMessage(self, kSurfaceChanged, 0, 0, PostMerge::kSame);
    });
    RegisterWindowSurface(self, m_surface);
}

void CWnd::SetTimer(std::uintptr_t id, unsigned elapseMs) {
    KillTimer(id);
    m_timers[id] = startTimer(static_cast<int>(elapseMs));
}

bool CWnd::KillTimer(std::uintptr_t id) {
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        return false;
    }
    killTimer(found->second);
    m_timers.erase(found);
    return true;
}

void CWnd::MoveWindow(const RECT& rect, bool repaint) {
    if (isWindow()) {
        setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    } else {
        // Kept before the move, whose resize reads the size back.
        m_layoutRect = rect;
        m_placed = true;
        setGeometry(WidgetRect(rect, GetLayoutScale()));
    }
    if (repaint) {
        update();
    }
}

void CWnd::Invalidate() {
    update();
}

void CWnd::UpdateWindow() {
    repaint();
}

void CWnd::ShowWindow(int command) {
    switch (command) {
        case SW_HIDE:
            hide();
            break;
        case SW_MINIMIZE:
            showMinimized();
            break;
        case SW_RESTORE:
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            break;
        default:
            show();
            break;
    }
}

void CWnd::SetCapture() {
    grabMouse();
}

void CWnd::ReleaseCapture() {
    releaseMouse();
}

void CWnd::CancelCapture() {
    QWidget* holder = QWidget::mouseGrabber();
    if (auto* window = dynamic_cast<CWnd*>(holder)) {
        window->OnCancelMode();
    } else if (holder != nullptr) {
        holder->releaseMouse();
    }
}

bool CWnd::event(QEvent* event) {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    if (!TakePostedMessage(event, &message, &wParam, &lParam)) {
        const bool handled = QWidget::event(event);
        // On a screen of another resolution the surface starts again at its device pixels, and
        // the window lays out anew (as after a size change) so that its drawing follows.
        if (event->type() == QEvent::ScreenChangeInternal && m_surface != nullptr &&
            m_surface->GetScale() != SurfaceScale()) {
            m_surface->Resize(width(), height(), SurfaceScale());
            OnSize(width(), height());
        }
        return handled;
    }
    if (message == kSurfaceChanged) {
        // Taken already: what is drawn from now on posts again.
        // The window system takes each rectangle of a region as a put of its own: a few parts
        // far apart stay apart, but the many small ones of a block update cost more in puts
        // than the pixels between them, and go as one.
        const QRegion dirty = m_surface != nullptr ? m_surface->TakeDirtyRegion() : QRegion();
        const QRegion parts =
            dirty.rectCount() > kMaxSeparateParts ? QRegion(dirty.boundingRect()) : dirty;
        if (GetLayoutScale() == 1.0) {
            if (!parts.isEmpty()) {
                update(parts);
            }
        } else {
            QRegion widget;
            for (const QRect& part : parts) {
                widget += ToWidgetRect(RECT{part.left(), part.top(), part.left() + part.width(),
                                            part.top() + part.height()});
            }
            if (!widget.isEmpty()) {
                update(widget);
            }
        }
    } else {
        OnPostedMessage(message, wParam, lParam);
    }
    return true;
}

void CWnd::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    const double scale = GetLayoutScale();
    if (m_surface != nullptr) {
        // The surface paints in layout pixels.
        if (scale != 1.0) {
            painter.scale(scale, scale);
        }
        // What the drawing threads left there, part by part: blocks drawn apart stay apart.
        // Each clipped to itself: a copy through a clip of many rectangles goes the painter's
        // slow way, handed to worker threads.
        const QRegion& region = event->region();
        for (const QRect& part : region) {
            const RECT layout = ToLayoutRect(part);
            if (region.rectCount() > 1) {
                painter.setClipRect(
                    QRect(layout.left, layout.top, layout.Width(), layout.Height()));
            }
            m_surface->Paint(painter, layout);
        }
        return;
    }
    if (scale == 1.0) {
        QImage canvas(size(), QImage::Format_RGB32);
        canvas.fill(palette().color(backgroundRole()));
        {
            CDC dc(&canvas);
            OnPaint(dc);
        }
        painter.drawImage(area.topLeft(), canvas, area);
        return;
    }
    // Scaled, the drawing has the screen's device pixels, so that text and lines stay sharp.
    const double device = SurfaceScale();
    QImage canvas(ToDevicePixels(width(), device), ToDevicePixels(height(), device),
                  QImage::Format_RGB32);
    canvas.setDevicePixelRatio(device);
    canvas.fill(palette().color(backgroundRole()));
    {
        CDC dc(&canvas);
        OnPaint(dc);
    }
    // Device pixel for device pixel onto the window.
    canvas.setDevicePixelRatio(devicePixelRatio());
    painter.drawImage(QPointF(0, 0), canvas);
}

void CWnd::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A move that brings a new size is told once, after the size (its resize comes next); the
    // platform's late word on a place already told of is no change.
    if (size() == m_reported.size() && pos() != m_reported.topLeft()) {
        m_reported = geometry();
        OnWindowPosChanged();
    }
}

void CWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_surface != nullptr) {
        m_surface->Resize(width(), height(), SurfaceScale());
    }
    OnSize(width(), height());
    m_reported = geometry();
    OnWindowPosChanged();
}

void CWnd::timerEvent(QTimerEvent* event) {
    for (const auto& [id, qtId] : m_timers) {
        if (qtId == event->timerId()) {
            OnTimer(id);
            return;
        }
    }
    QWidget::timerEvent(event);
}

void CWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(ToLayoutPoint(event->position()));
    }
}

void CWnd::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(ToLayoutPoint(event->position()));
}

void CWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(ToLayoutPoint(event->position()));
    }
}

void CWnd::keyPressEvent(QKeyEvent* event) {
    const unsigned key = VirtualKeyFromQtKey(event->key());
    if (key != 0 && OnKeyDown(key)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
