// Draws a camera's synthetic scene at a given time: a backdrop, a few moving objects, the
// camera's name and a clock with the picture's time.
#pragma once

#include "platform/Time.h"

#include <QImage>
#include <QRectF>
#include <QString>

namespace demo {

struct CSceneView {
    // The part of the scene shown, in scene units: the plain scene is the unit square; a PTZ
    // camera looks at part of a panorama three units wide and two high.
    QRectF rect{0, 0, 1, 1};
};

class CSceneRenderer {
public:
    static constexpr double kPanoramaWidth = 3.0;
    static constexpr double kPanoramaHeight = 2.0;

    // Renders into image (its size is the picture's); motion: draw the intruder of a motion
    // episode; archive: mark the picture as a recording.
    void Render(int camera, const QString& name, FILETIME time, const CSceneView& view, bool motion,
                bool archive, QImage* image) const;
};

// Text of a FILETIME as "YYYY-MM-DD HH:MM:SS".
QString FormatClock(FILETIME time);

}  // namespace demo
