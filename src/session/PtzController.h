// The camera that PTZ commands address, and the two commands it builds.
#pragma once

#include "core/ModelBase.h"
#include "net/wire/WireMessages.h"

#include <cstdint>

struct CPtzRecord {
    static constexpr std::uint32_t kMove = wire::PtzMove::kMove;
    static constexpr std::uint32_t kGotoPreset = wire::PtzMove::kGotoPreset;

    std::uint32_t kind = 0;
    std::uint16_t camera = 0;
    wire::PtzMove::Words words{};
};

class CPtzController : public CModelBase {
public:
    void SetCamera(int camera);
    int GetCamera() const { return m_camera; }
    void Reset() { m_camera = 0; }
    // Speeds are signed: pan + turns towards the picture's left, tilt - towards its top,
    // zoom - zooms in.
    void Move(double pan, double tilt, double zoom);
    void GotoPreset(int preset);

private:
    std::uint16_t m_camera = 0;  // written on the user-interface thread only
};
