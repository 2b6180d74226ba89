#include "session/PtzController.h"

#include "session/CommandPayloads.h"
#include "session/CommandSender.h"

void CPtzController::SetCamera(int camera) {
    m_camera = static_cast<std::uint16_t>(camera);
}

void CPtzController::Move(double pan, double tilt, double zoom) {
    if (m_sender != nullptr) {
        m_sender->SendPtzRecord(payload::BuildPtzMoveRecord(m_camera, pan, tilt, zoom));
    }
}

void CPtzController::GotoPreset(int preset) {
    if (m_sender != nullptr) {
        m_sender->SendPtzRecord(payload::BuildPtzPresetRecord(m_camera, preset));
    }
}
