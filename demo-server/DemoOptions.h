// The demo server's command line.
#pragma once

#include "BuildSettings.h"
#include "core/DemoInputCameras.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace demo {

struct CDemoOptions {
    static constexpr quint16 kDefaultPort = 9000;
    static constexpr int kDefaultCameras = 8;
    static constexpr int kMaxCameras = 32;
    static constexpr int kDefaultLoginTimeoutMs = 5000;
    static constexpr int kDefaultMessageTimeoutMs = 5000;
    static constexpr int kDefaultMaxWaiting = 16;
    static constexpr int kMaxTimeoutMs = 3'600'000;
    static constexpr int kMaxWaitingLimit = 1024;
    static constexpr int kDefaultPtzDelayMs = 150;

    QHostAddress bind = QHostAddress(QHostAddress::LocalHost);
    quint16 port = kDefaultPort;  // data port; control is the next one; 0 picks free ports
    // The demo account of the build, the one the client's demo address book items use.
    std::vector<std::pair<QString, QString>> accounts{
        {QString::fromUtf8(build_settings::kDemoLogin),
         QString::fromUtf8(build_settings::kDemoPassword)}};
    int cameras = kDefaultCameras;
    bool pacing = true;
    // Every live picture whole, never a block update: what a camera without them sends.
    bool wholeFrames = false;
    QString serverName = QString::fromLatin1(demo_site::kServerName);
    // A connection that has not logged in within this time is dropped.
    int loginTimeoutMs = kDefaultLoginTimeoutMs;
    // A message whose announced bytes have not all come within this time drops its connection.
    int messageTimeoutMs = kDefaultMessageTimeoutMs;
    // While this many connections wait for their login, no new one is accepted: they wait in
    // the kernel's backlog.
    int maxWaiting = kDefaultMaxWaiting;
    // A dome takes this long over a PTZ command before the server reports it done (tests stretch
    // it to hold the client's PTZ gate shut).
    int ptzDelayMs = kDefaultPtzDelayMs;
    // One data connection logged in at a time: every further login is refused.
    bool singleLogin = false;
    // Every this many milliseconds the log tells the frames sent so far (0: never).
    int statsMs = 0;
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

// Reads arguments (the program name first). kHelp, kVersion and kError leave the text to print
// in message.
ParseResult ParseDemoOptions(const QStringList& arguments, CDemoOptions* options, QString* message);

}  // namespace demo
