/*
 * Remembers which camera PTZ commands address and sends moves and presets to it through the
 * command sender.
 */
#include "session/PtzController.h"

#include "session/CommandSender.h"
#include "session/CommandValues.h"

void CPtzController::SetCamera(int camera) {
    const CSingleLock lock(m_lock);
    m_camera = static_cast<std::uint16_t>(camera);
}

int CPtzController::GetCamera() const {
    const CSingleLock lock(m_lock);
    return m_camera;
}

void CPtzController::Reset() {
    SetCamera(0);
}

// The command goes out without the lock: the sender takes locks of its own.
bool CPtzController::Move(double pan, double tilt, double zoom) {
    // A copy taken under the lock: a camera change during the call does not affect this command.
    const auto camera = static_cast<std::uint16_t>(GetCamera());
    return m_sender != nullptr &&
           m_sender->SendPtzRecord(command::BuildPtzMoveRecord(camera, pan, tilt, zoom));
}

bool CPtzController::GotoPreset(int preset) {
    const auto camera = static_cast<std::uint16_t>(GetCamera());
    // Without a sender the result is false and no record is built.
    return m_sender != nullptr &&
           m_sender->SendPtzRecord(command::BuildPtzPresetRecord(camera, preset));
}
