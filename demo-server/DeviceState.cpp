/*
 * Simulates the recorder's hardware. The inputs follow a formula over the time, so their state and
 * past alarms can be worked out for any moment without a stored record. Tick compares the computed
 * states with those of the call before and emits the differences, so the stored input states and
 * activity are as old as the last Tick. Outputs and domes change only on command. In the masks,
 * bit n stands for input, output or camera n, counted from 0.
 */
#include "DeviceState.h"

#include "core/DemoInputCameras.h"

#include <algorithm>

namespace demo {

namespace {

constexpr const char* kCameraNames[] = {"Entrance",     "Parking lot", "Lobby PTZ", "Warehouse",
                                        "Loading dock", "Yard PTZ",    "Office",    "Back door"};
constexpr int kPtzCameras[] = {2, 5};
constexpr int kNoSignalCamera = 7;
constexpr const char* kInputNames[] = {"Front door", "Back door", "Gate",  "Window hall",
                                       "Smoke",      "Glass",     "Fence", "Panic button"};
constexpr const char* kOutputNames[] = {"Siren", "Gate opener", "Floodlight", "Door lock"};
// The camera that looks at each input's place; its picture moves while the alarm is on. The
// client's montage knows the same table.
constexpr auto kInputCameras = demo_site::kInputCameras;
// InputCamera indexes this table without a check, so its length must match the inputs.
static_assert(std::size(kInputCameras) == CDeviceState::kInputs);

// Input i is raised for duration(i) seconds of every period(i) seconds.
std::int64_t Period(int input) {
    return 70 + 23 * input;
}
// Stays below the period for each input, so an alarm clears before it rises again: 8 of 70 seconds
// for input 0, 29 of 231 for input 7.
std::int64_t Duration(int input) {
    return 8 + 3 * input;
}
// Shifts the cycles against each other. Input 0 rises at second 0, input 1 (phase 17, period 93)
// first at second 76.
std::int64_t Phase(int input) {
    return 17 * input;
}

}  // namespace

CDeviceState::CDeviceState(int cameraCount, const CArchiveHistory& history) : m_history(history) {
    for (int c = 0; c < cameraCount; ++c) {
        Camera camera;
        camera.name = c < static_cast<int>(std::size(kCameraNames))
                          ? QString::fromLatin1(kCameraNames[c])
                          : QStringLiteral("Camera %1").arg(c + 1);
        camera.ptz =
            std::find(std::begin(kPtzCameras), std::end(kPtzCameras), c) != std::end(kPtzCameras);
        camera.noSignal = c == kNoSignalCamera;
        m_cameras.push_back(camera);
    }
    // Fixed cameras get a dome too, unused, so that one camera number indexes both vectors.
    m_ptz.resize(m_cameras.size());
}

std::uint32_t CDeviceState::GetLiveMask() const {
    const int n = GetCameraCount();
    // Shifting a 32-bit value by 32 is undefined, so the full mask is spelled out. Eight cameras
    // give 0xFF.
    return n >= 32 ? 0xFFFF'FFFFU : (1U << n) - 1;
}

// Static, so that the server can build the history from it before a device state exists. Eight
// cameras give 0x7F; with seven or fewer, the camera without a signal is not there to be removed.
std::uint32_t CDeviceState::ArchiveMaskFor(int cameraCount) {
    std::uint32_t mask = cameraCount >= 32 ? 0xFFFF'FFFFU : (1U << cameraCount) - 1;
    if (kNoSignalCamera < cameraCount) {
        mask &= ~(1U << kNoSignalCamera);
    }
    return mask;
}

QString CDeviceState::GetInputName(int input) const {
    return QString::fromLatin1(kInputNames[input]);
}

int CDeviceState::InputCamera(int input) {
    return kInputCameras[static_cast<std::size_t>(input)];
}

QString CDeviceState::GetOutputName(int output) const {
    return QString::fromLatin1(kOutputNames[output]);
}

bool CDeviceState::IsInputRaised(int input, FILETIME now) {
    const std::int64_t s = now / kTicksPerSecond;
    // Input 1 is raised from second 76, where (76 + 17) % 93 is 0, through second 86, and clear
    // from second 87, where the remainder reaches its duration of 11.
    return (s + Phase(input)) % Period(input) < Duration(input);
}

std::array<FILETIME, CDeviceState::kAlarmTimes> CDeviceState::GetAlarmTimes(int input,
                                                                            FILETIME now) {
    std::array<FILETIME, kAlarmTimes> times{};
    const std::int64_t s = now / kTicksPerSecond;
    // Goes back to the start of the current cycle, which is also the running alarm's start if the
    // input is raised. Input 1 at second 200: 217 % 93 is 31, so the last rise was at 169 and the
    // one before at 76.
    const std::int64_t last = s - (s + Phase(input)) % Period(input);
    for (int k = 0; k < kAlarmTimes; ++k) {
        times[static_cast<std::size_t>(k)] = (last - k * Period(input)) * kTicksPerSecond;
    }
    return times;
}

void CDeviceState::SetOutput(int output, bool on) {
    if (output < 0 || output >= kOutputs) {
        return;
    }
    const std::uint32_t bit = 1U << output;
    m_outputStates = on ? (m_outputStates | bit) : (m_outputStates & ~bit);
    Q_EMIT EventRaised(on ? kOutputOn : kOutputOff, static_cast<quint32>(output));
}

void CDeviceState::Tick(FILETIME now) {
    std::uint32_t states = 0;
    for (int i = 0; i < kInputs; ++i) {
        if (IsInputRaised(i, now)) {
            states |= 1U << i;
        }
    }
    std::uint32_t activity = 0;
    for (int c = 0; c < GetCameraCount(); ++c) {
        if (m_history.Has(c, CArchiveHistory::Kind::kMotion, now - 1)) {
            activity |= 1U << c;
        }
    }
    for (int i = 0; i < kInputs; ++i) {
        const int camera = InputCamera(i);
        // The table may name a camera that a server with fewer cameras does not have.
        if ((states & (1U << i)) != 0 && camera < GetCameraCount()) {
            activity |= 1U << camera;
        }
    }
    // The first tick has nothing to compare with, so inputs already raised then cause no event;
    // the activity mask is still announced.
    const std::uint32_t changed = m_ticked ? states ^ m_inputStates : 0;
    // Stored before the events go out, so that a directly called slot reads the new input states.
    // The activity mask is still the old one at that point.
    m_inputStates = states;
    for (int i = 0; i < kInputs; ++i) {
        if ((changed & (1U << i)) != 0) {
            Q_EMIT EventRaised((states & (1U << i)) != 0 ? kInputRaised : kInputCleared,
                               static_cast<quint32>(i));
        }
    }
    if (activity != m_activity || !m_ticked) {
        m_activity = activity;
        Q_EMIT ActivityChanged(activity);
    }
    m_ticked = true;
}

CPtzDome* CDeviceState::DomeOf(int camera) {
    if (camera < 0 || camera >= GetCameraCount() ||
        !m_cameras[static_cast<std::size_t>(camera)].ptz) {
        return nullptr;
    }
    // The pointer stays valid because m_ptz is not resized after the constructor.
    return &m_ptz[static_cast<std::size_t>(camera)];
}

CSceneView CDeviceState::GetView(int camera) const {
    CSceneView view;
    if (camera < 0 || camera >= GetCameraCount() ||
        !m_cameras[static_cast<std::size_t>(camera)].ptz) {
        // Fixed cameras and numbers out of range share one constant view.
        view.rect = QRectF(1.0, 0.8, 1.0, 1.0);
        return view;
    }
    view.rect = m_ptz[static_cast<std::size_t>(camera)].GetView();
    return view;
}

void CDeviceState::MovePtz(int camera, double pan, double tilt, double zoom) {
    if (CPtzDome* dome = DomeOf(camera)) {
        dome->Move(pan, tilt, zoom);
    }
}

void CDeviceState::GotoPreset(int camera, int preset) {
    if (CPtzDome* dome = DomeOf(camera)) {
        dome->GotoPreset(preset);
    }
}

}  // namespace demo
