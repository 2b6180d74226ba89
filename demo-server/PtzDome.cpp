/*
 * Holds one dome's aim as a centre and a zoom, from which GetView derives a square. Both ways of
 * changing the aim end in Clamp, which keeps that square inside the panorama.
 */
#include "PtzDome.h"

#include "SceneRenderer.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// Home, the sky and the street's two ends at full width, then the houses ever closer, each
// preset looking at houses of its own (the street repeats every five houses).
constexpr std::array<CPtzDome::Aim, CPtzDome::kPresets> kPresetAims{{
    {1.5, 1.3, 1.0},
    {0.5, 1.0, 1.0},
    {2.5, 1.0, 1.0},
    {1.5, 0.5, 1.0},
    {0.45, 0.95, 2.0},
    {1.1, 0.95, 2.0},
    {2.05, 0.95, 2.0},
    {2.6, 0.7, 2.0},
    {0.3, 1.0, 3.0},
    {0.85, 1.0, 3.0},
    {1.7, 1.0, 3.0},
    {2.4, 1.0, 3.0},
    {0.7, 1.05, 4.0},
    {2.1, 1.05, 4.0},
}};

}  // namespace

CPtzDome::Aim CPtzDome::GetPresetAim(int preset) {
    // Unlike GotoPreset, brings a number out of range to the nearest preset: 20 gives 13.
    return kPresetAims[static_cast<std::size_t>(std::clamp(preset, 0, kPresets - 1))];
}

QRectF CPtzDome::GetView() const {
    const double side = 1.0 / m_aim.zoom;
    return {m_aim.x - side / 2, m_aim.y - side / 2, side, side};
}

void CPtzDome::Move(double pan, double tilt, double zoom) {
    // A NaN would pass through the clamps and stay in the aim for good.
    if (!std::isfinite(pan) || !std::isfinite(tilt) || !std::isfinite(zoom)) {
        return;
    }
    // Steps shrink with the view: at zoom 2 the side is 0.5, so full pan moves the centre by 0.25.
    const double side = 1.0 / m_aim.zoom;
    m_aim.x -= std::clamp(pan, -1.0, 1.0) * kStep * side;
    m_aim.y += std::clamp(tilt, -1.0, 1.0) * kStep * side;
    // Full speed inwards multiplies by about 1.41, so four moves go from 1 to 4.
    m_aim.zoom *= std::pow(2.0, -std::clamp(zoom, -1.0, 1.0) * kStep);
    Clamp();
}

bool CPtzDome::GotoPreset(int preset) {
    if (preset < 0 || preset >= kPresets) {
        return false;
    }
    m_aim = kPresetAims[static_cast<std::size_t>(preset)];
    Clamp();
    return true;
}

void CPtzDome::Clamp() {
    m_aim.zoom = std::clamp(m_aim.zoom, kMinZoom, kMaxZoom);
    // Needs the clamped zoom, so zoom comes first.
    const double half = 0.5 / m_aim.zoom;
    m_aim.x = std::clamp(m_aim.x, half, CSceneRenderer::kPanoramaWidth - half);
    m_aim.y = std::clamp(m_aim.y, half, CSceneRenderer::kPanoramaHeight - half);
}

}  // namespace demo
