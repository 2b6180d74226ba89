// The camera that PTZ commands address, and the two commands it builds.
#pragma once

#include "core/ModelBase.h"
#include "wire/WireMessages.h"

#include <cstdint>

struct CPtzRecord {
    static constexpr std::uint32_t kMove = wire::PtzMove::kMove;
    static constexpr std::uint32_t kGotoPreset = wire::PtzMove::kGotoPreset;

    std::uint32_t kind = 0;
    std::uint16_t camera = 0;
    wire::PtzMove::Words words{};
};

class CCommandSender;

class CPtzController : public CModelBase {
public:
    // The sender outlives the controller; without one the commands go nowhere.
    explicit CPtzController(CCommandSender* sender = nullptr) : m_sender(sender) {}

    void SetCamera(int camera);
    int GetCamera() const;
    void Reset();
    // Speeds are signed: pan + turns towards the picture's left, tilt - towards its top,
    // zoom - zooms in.
    // True when the command went out (the PTZ gate was open).
    bool Move(double pan, double tilt, double zoom);
    bool GotoPreset(int preset);

private:
    // Under the lock: set on the user-interface thread, and on the data thread by a login.
    std::uint16_t m_camera = 0;
    CCommandSender* m_sender;
};
