// The simulated recorder's hardware, shared by all connections: cameras, alarm inputs raised and
// cleared on a fixed schedule, relay outputs, the PTZ cameras' views and the cameras' activity
// (motion in the archive, and the camera of a raised input).
#pragma once

#include "ArchiveHistory.h"
#include "PtzDome.h"
#include "SceneRenderer.h"
#include "wire/WireMessages.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace demo {

class CDeviceState : public QObject {
    Q_OBJECT

public:
    static constexpr int kInputs = 8;
    static constexpr int kOutputs = 4;
    static constexpr int kAlarmTimes = wire::AlarmList::kTimeCount;
    // EVENT kinds of the control connection.
    static constexpr std::uint32_t kOutputOn = wire::kEventOutputOn;
    static constexpr std::uint32_t kOutputOff = wire::kEventOutputOff;
    static constexpr std::uint32_t kInputRaised = wire::kEventInputRaised;
    static constexpr std::uint32_t kInputCleared = wire::kEventInputCleared;
    static constexpr std::uint32_t kActivity = wire::kEventActiveCameras;

    struct Camera {
        QString name;
        bool ptz = false;
        bool noSignal = false;
    };

    CDeviceState(int cameraCount, const CArchiveHistory& history);

    int GetCameraCount() const { return static_cast<int>(m_cameras.size()); }
    const Camera& GetCamera(int camera) const {
        return m_cameras[static_cast<std::size_t>(camera)];
    }
    std::uint32_t GetLiveMask() const;
    std::uint32_t GetArchiveMask() const { return ArchiveMaskFor(GetCameraCount()); }
    // The cameras that record: all but the one without a signal.
    static std::uint32_t ArchiveMaskFor(int cameraCount);
    std::uint32_t GetInputMask() const { return (1U << kInputs) - 1; }
    std::uint32_t GetOutputMask() const { return (1U << kOutputs) - 1; }
    QString GetInputName(int input) const;
    QString GetOutputName(int output) const;
    // The camera that sees the place of an input: it reports activity while the input is raised.
    static int InputCamera(int input);
    std::uint32_t GetInputStates() const { return m_inputStates; }
    std::uint32_t GetOutputStates() const { return m_outputStates; }
    std::uint32_t GetActivityMask() const { return m_activity; }

    // The input schedule at a time: raised or not, and its last ten raising times, newest first.
    static bool IsInputRaised(int input, FILETIME now);
    static std::array<FILETIME, kAlarmTimes> GetAlarmTimes(int input, FILETIME now);

    // Switches an output; the event goes out even when the state does not change.
    void SetOutput(int output, bool on);
    // Brings inputs and activity to this time; changes go out as events.
    void Tick(FILETIME now);

    CSceneView GetView(int camera) const;
    // PTZ of the dome cameras (CPtzDome::Move, GotoPreset); other cameras do not move.
    void MovePtz(int camera, double pan, double tilt, double zoom);
    void GotoPreset(int camera, int preset);

Q_SIGNALS:
    void EventRaised(quint32 kind, quint32 value);
    void ActivityChanged(quint32 mask);

private:
    // The dome of a PTZ camera; null for the others.
    CPtzDome* DomeOf(int camera);

    const CArchiveHistory& m_history;
    std::vector<Camera> m_cameras;
    std::vector<CPtzDome> m_ptz;
    std::uint32_t m_inputStates = 0;
    std::uint32_t m_outputStates = 0;
    std::uint32_t m_activity = 0;
    bool m_ticked = false;
};

}  // namespace demo
