#include "session/PtzController.h"

#include "app/ClientApp.h"
#include "session/CommandPayloads.h"

void CPtzController::SetCamera(int camera) {
    m_camera = static_cast<std::uint16_t>(camera);
}

void CPtzController::Move(double pan, double tilt, double zoom) {
    theApp.m_commandSender.SendPtzRecord(payload::BuildPtzMoveRecord(m_camera, pan, tilt, zoom));
}

void CPtzController::GotoPreset(int preset) {
    theApp.m_commandSender.SendPtzRecord(payload::BuildPtzPresetRecord(m_camera, preset));
}
