// One dome camera's aim: the point of the panorama it looks at and how far it is zoomed in. A
// move turns it by a share of what it shows; a preset sends it to one of fourteen stored aims.
#pragma once

#include <QRectF>
#include <array>

namespace demo {

class CPtzDome {
public:
    static constexpr int kPresets = 14;
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 4.0;
    // Share of the view that one move covers at speed 1; a zoom of speed 1 changes the zoom by
    // two to the power of this.
    static constexpr double kStep = 0.5;

    struct Aim {
        double x = 1.5;  // centre of the view in the panorama
        double y = 1.3;
        double zoom = 1.0;
    };

    // The stored aim of preset n (0..13).
    static Aim GetPresetAim(int preset);

    Aim GetAim() const { return m_aim; }
    // The part of the panorama in sight, in scene units.
    QRectF GetView() const;
    // Speeds as the client sends them: pan + towards the picture's left, tilt - towards its
    // top, zoom - in; each at most 1 either way and applied for one step.
    void Move(double pan, double tilt, double zoom);
    // False, and the dome stays, for a preset that is not stored.
    bool GotoPreset(int preset);

private:
    void Clamp();

    Aim m_aim;
};

}  // namespace demo
