#include "widgets/Window.h"

#include "platform/Keys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Posted to itself when another thread drew into the surface; outside the WM_USER range the
// windows choose their numbers from.
constexpr UINT kSurfaceChanged = 0x000F;

POINT ToPoint(const QPointF& position) {
    return POINT{static_cast<std::int32_t>(position.x()), static_cast<std::int32_t>(position.y())};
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

void CWnd::EnableSurface() {
    if (m_surface != nullptr) {
        return;
    }
    m_surface = std::make_shared<CWindowSurface>(width(), height(), devicePixelRatio());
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
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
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
            m_surface->GetScale() != devicePixelRatio()) {
            m_surface->Resize(width(), height(), devicePixelRatio());
            OnSize(width(), height());
        }
        return handled;
    }
    if (message == kSurfaceChanged) {
        // Taken already: what is drawn from now on posts again.
        const QRegion dirty = m_surface != nullptr ? m_surface->TakeDirtyRegion() : QRegion();
        if (!dirty.isEmpty()) {
            update(dirty);
        }
    } else {
        OnPostedMessage(message, wParam, lParam);
    }
    return true;
}

void CWnd::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    if (m_surface != nullptr) {
        // What the drawing threads left there, part by part: blocks drawn apart stay apart.
        // Each clipped to itself: a copy through a clip of many rectangles goes the painter's
        // slow way, handed to worker threads.
        const QRegion& region = event->region();
        for (const QRect& part : region) {
            if (region.rectCount() > 1) {
                painter.setClipRect(part);
            }
            m_surface->Paint(painter, RECT{part.left(), part.top(), part.left() + part.width(),
                                           part.top() + part.height()});
        }
        return;
    }
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(palette().color(backgroundRole()));
    {
        CDC dc(&canvas);
        OnPaint(dc);
    }
    painter.drawImage(area.topLeft(), canvas, area);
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
        m_surface->Resize(width(), height(), devicePixelRatio());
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
        OnLButtonDown(ToPoint(event->position()));
    }
}

void CWnd::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(ToPoint(event->position()));
}

void CWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(ToPoint(event->position()));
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
