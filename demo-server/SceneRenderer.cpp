/*
 * Paints one picture from its arguments alone, keeping nothing between calls, so positions follow
 * from the time of day and the camera number. Render maps the viewed rectangle of the panorama
 * onto the image, the two Draw functions paint back to front in scene units, and the labels follow
 * in pixels.
 */
#include "SceneRenderer.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace demo {

namespace {

constexpr int kObjects = 4;
constexpr double kFontShare = 1.0 / 14;  // text height against the picture height
constexpr int kMinFontPixels = 8;

QColor CameraTint(int camera) {
    return QColor::fromHsv((camera * 47) % 360, 90, 150);
}

// Seconds of the day with a fractional part, so that the objects move smoothly.
double SecondsOf(FILETIME time) {
    // Only the time within the day counts, so the value falls back to 0 at midnight. The
    // horizontal speeds and the sun complete whole rounds in 86,400 seconds (0.08 * 86,400 =
    // 6,912), so only the vertical sway in DrawObjects jumps then.
    return static_cast<double>(time % (kTicksPerSecond * 86'400)) / kTicksPerSecond;
}

void DrawBackdrop(QPainter& p, int camera) {
    QLinearGradient sky(0, 0, 0, 1);
    sky.setColorAt(0, CameraTint(camera).lighter(160));
    sky.setColorAt(1, CameraTint(camera));
    p.fillRect(QRectF(0, 0, CSceneRenderer::kPanoramaWidth, 1.2), sky);
    p.fillRect(QRectF(0, 1.2, CSceneRenderer::kPanoramaWidth, 0.8), QColor(70, 90, 60));
    // Buildings placed by the camera number, so every camera shows its own street.
    for (int b = 0; b < 12; ++b) {
        const double x = 0.05 + b * 0.25;
        // Heights run from 0.25 to 0.57: for camera 1 and b = 2, (14 + 3) % 5 is 2, which gives
        // 0.41.
        const double h = 0.25 + 0.08 * ((b * 7 + camera * 3) % 5);
        p.fillRect(QRectF(x, 1.2 - h, 0.18, h), QColor(90 + 10 * (b % 3), 80, 75));
        for (int w = 0; w < 3; ++w) {
            p.fillRect(QRectF(x + 0.02 + w * 0.055, 1.2 - h + 0.04, 0.03, 0.04),
                       QColor(230, 220, 140));
        }
    }
}

void DrawObjects(QPainter& p, int camera, double seconds, bool motion) {
    for (int i = 0; i < kObjects; ++i) {
        const double speed = 0.05 + 0.03 * ((i + camera) % 3);
        const double phase = (i * 0.37 + camera * 0.11);
        // Speed is in panorama widths a second, and the fraction wraps an object from the right
        // edge back to the left. For camera 1 and i = 0, 10 seconds give 0.11 + 10 * 0.08 = 0.91,
        // so x is 2.73.
        const double x = std::fmod(phase + seconds * speed, 1.0) * CSceneRenderer::kPanoramaWidth;
        const double y = 1.3 + 0.15 * i + 0.03 * std::sin(seconds * (1 + i));
        p.setBrush(QColor::fromHsv((i * 90 + camera * 20) % 360, 200, 230));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(x, y, 0.16, 0.08), 0.02, 0.02);
    }
    // A slow sun, so that the sky is never quite still.
    const double angle = seconds / 600.0 * 2 * std::numbers::pi;
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QPointF(1.5 + std::cos(angle), 0.35 + 0.1 * std::sin(angle)), 0.07, 0.07);
    if (motion) {
        const double x = std::fmod(seconds * 0.2, 1.0) * CSceneRenderer::kPanoramaWidth;
        p.setBrush(QColor(200, 30, 30));
        p.drawEllipse(QPointF(x, 1.05), 0.04, 0.04);
        p.drawRect(QRectF(x - 0.03, 1.09, 0.06, 0.12));
    }
}

}  // namespace

QString FormatClock(FILETIME time) {
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(time, &st)) {
        return QStringLiteral("----/--/-- --:--:--");
    }
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay,
                             st.wHour, st.wMinute, st.wSecond);
}

void CSceneRenderer::Render(int camera, const QString& name, FILETIME time, const CSceneView& view,
                            bool motion, bool archive, QImage* image) const {
    QPainter p(image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF target(0, 0, image->width(), image->height());
    p.save();
    p.setWindow(0, 0, 1, 1);  // replaced by the transform below
    QTransform transform;
    // The view's width and height are divisors here and must not be zero.
    transform.scale(target.width() / view.rect.width(), target.height() / view.rect.height());
    // QTransform applies the step added last first, so a point is shifted and then scaled. With a
    // 1 by 1 view from (1, 0.5) on a 640 by 480 image, (1.5, 1) becomes (0.5, 0.5) and then (320,
    // 240).
    transform.translate(-view.rect.left(), -view.rect.top());
    p.setWorldTransform(transform);
    // setWindow turned the window mapping on; left on, it would act on top of this transform.
    p.setViewTransformEnabled(false);
    DrawBackdrop(p, camera);
    DrawObjects(p, camera, SecondsOf(time), motion);
    p.restore();

    QFont font;
    font.setPixelSize(std::max(kMinFontPixels, static_cast<int>(image->height() * kFontShare)));
    p.setFont(font);
    const int pad = font.pixelSize() / 3;
    const QString clock = archive ? QStringLiteral("REC ") + FormatClock(time) : FormatClock(time);
    for (const auto& [text, flags] : {std::pair{name, Qt::AlignLeft | Qt::AlignTop},
                                      std::pair{clock, Qt::AlignLeft | Qt::AlignBottom}}) {
        const QRectF box = target.adjusted(pad, pad, -pad, -pad);
        p.setPen(Qt::black);
        p.drawText(box.translated(1, 1), static_cast<int>(flags), text);
        p.setPen(Qt::white);
        p.drawText(box, static_cast<int>(flags), text);
    }
}

}  // namespace demo
