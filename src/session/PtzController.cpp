#include "session/PtzController.h"

#include "session/CommandSender.h"
#include "session/CommandValues.h"

void CPtzController::SetCamera(int camera) {
    m_camera = static_cast<std::uint16_t>(camera);
}

bool CPtzController::Move(double pan, double tilt, double zoom) {
    return m_sender != nullptr &&
           m_sender->SendPtzRecord(command::BuildPtzMoveRecord(m_camera, pan, tilt, zoom));
}

bool CPtzController::GotoPreset(int preset) {
    return m_sender != nullptr &&
           m_sender->SendPtzRecord(command::BuildPtzPresetRecord(m_camera, preset));
}
