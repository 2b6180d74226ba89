// The probe program itself, run as a user runs it: its options, where it takes the password
// from and how long --seconds lasts, against a demo server in this process; what it saves, prints
// and asks for, and what it costs while idle, against a scripted recorder.
#include "DemoServer.h"
#include "support/Pump.h"
#include "support/ScriptedServer.h"
#include "support/TestJpeg.h"
#include "wire/RunLength.h"
#include "wire/WireMessages.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kRunTimeoutMs = 20'000;
// A session's time for runs that end by what they get rather than by the clock.
constexpr int kPatientSeconds = 15;

// The probe run as a separate program, with a folder of its own.
class ProbeProcessTest : public ::testing::Test {
protected:
    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
    };

    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // Starts the probe; envPassword null leaves KESTRO_PASSWORD unset.
    static std::unique_ptr<QProcess> Start(const QStringList& arguments,
                                           const char* envPassword = nullptr) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KESTRO_PASSWORD"));
        if (envPassword != nullptr) {
            environment.insert(QStringLiteral("KESTRO_PASSWORD"), QString::fromUtf8(envPassword));
        }
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(KESTRO_PROBE_PROGRAM), arguments);
        return process;
    }
    static Result Finish(QProcess& process) {
        EXPECT_TRUE(
            PumpUntil([&] { return process.state() == QProcess::NotRunning; }, kRunTimeoutMs));
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    static Result Run(const QStringList& arguments) {
        auto process = Start(arguments);
        return Finish(*process);
    }

    QTemporaryDir m_folder;
};

class ProbeMainTest : public ProbeProcessTest {
protected:
    void SetUp() override {
        ProbeProcessTest::SetUp();
        demo::CDemoOptions options;
        options.port = 0;
        options.accounts = {{QStringLiteral("watcher"), QStringLiteral("s3cret")}};
        m_server = std::make_unique<demo::CDemoServer>(options);
        m_server->SetLogSink([](const QString&) {});
        ASSERT_TRUE(m_server->Listen()) << m_server->GetError().toStdString();
    }

    // A session as the account "watcher" that lasts the given seconds.
    QStringList Session(int seconds) const {
        return {QStringLiteral("--port"),    QString::number(m_server->GetDataPort()),
                QStringLiteral("--login"),   QStringLiteral("watcher"),
                QStringLiteral("--seconds"), QString::number(seconds),
                QStringLiteral("127.0.0.1")};
    }
    QString WriteFile(const char* name, const char* text) const {
        QString path = m_folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    std::unique_ptr<demo::CDemoServer> m_server;
};

TEST_F(ProbeMainTest, HelpAndVersionBehaveAsInEveryQtTool) {
    const QString version = QStringLiteral("kestro-probe " KESTRO_VERSION "\n");
    for (const char* option : {"--version", "-v"}) {
        const Result r = Run({QString::fromLatin1(option)});
        EXPECT_EQ(r.exitCode, 0) << option;
        EXPECT_EQ(r.out.toStdString(), version.toStdString()) << option;
    }
    for (const char* option : {"--help", "-h"}) {
        const Result r = Run({QString::fromLatin1(option)});
        EXPECT_EQ(r.exitCode, 0) << option;
        for (const char* text : {"Usage:", "HOST", "-v, --version", "--password-file <FILE>",
                                 "KESTRO_PASSWORD", "--seconds <S>"}) {
            EXPECT_TRUE(r.out.contains(QString::fromLatin1(text))) << option << ": " << text;
        }
    }
}

TEST_F(ProbeMainTest, BadArgumentsAreNamedAndEndWithCodeTwo) {
    struct Case {
        QStringList arguments;
        const char* message;
    };
    const QString h = QStringLiteral("127.0.0.1");
    const QString missing = m_folder.filePath(QStringLiteral("missing"));
    const Case cases[] = {
        {{}, "no HOST given"},
        {{h, h}, "only one HOST may be given"},
        {{QStringLiteral("--bogus"), h}, "Unknown option 'bogus'"},
        {{QStringLiteral("--seconds"), QStringLiteral("0"), h}, "bad value for --seconds: 0"},
        {{QStringLiteral("--port"), QStringLiteral("65535"), h}, "bad value for --port: 65535"},
        {{QStringLiteral("--camera"), QStringLiteral("32"), h}, "bad value for --camera: 32"},
        {{QStringLiteral("--archive"), QStringLiteral("2024-13-01"), h},
         "bad value for --archive: 2024-13-01"},
        // 65536 years more than 2001: not taken for 2001.
        {{QStringLiteral("--archive"), QStringLiteral("67537-05-01"), h},
         "bad value for --archive: 67537-05-01"},
        {{QStringLiteral("--password"), QStringLiteral("a"), QStringLiteral("--password-file"),
          missing, h},
         "give either --password or --password-file"},
        {{QStringLiteral("--password-file"), missing, h}, "cannot read the password file"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message)))
            << c.message << " in " << r.err.toStdString();
    }
}

TEST_F(ProbeMainTest, ThePasswordComesFromTheFileTheVariableOrTheCommandLine) {
    const QString file = QStringLiteral("--password-file");
    const QString right = WriteFile("right", "s3cret\n");
    const QString crlf = WriteFile("crlf", "s3cret\r\nnot this line\n");
    const QString wrong = WriteFile("wrong", "guess\n");
    struct Case {
        const char* what;
        QStringList arguments;
        const char* envPassword;
        bool accepted;
    };
    const Case cases[] = {
        {"--password-file", {file, right}, nullptr, true},
        {"--password-file with a CRLF line", {file, crlf}, nullptr, true},
        {"KESTRO_PASSWORD", {}, "s3cret", true},
        {"--password", {QStringLiteral("--password"), QStringLiteral("s3cret")}, nullptr, true},
        {"the file before the variable", {file, right}, "guess", true},
        {"a wrong file before a right variable", {file, wrong}, "s3cret", false},
        {"a wrong variable", {}, "guess", false},
        {"neither: the demo account's password", {}, nullptr, false},
    };
    // The sessions run side by side. An accepted one ends once it has saved a picture, however
    // long a loaded machine takes to get there; a refused one ends at once.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString out = m_folder.filePath(QString::number(i));
        ASSERT_TRUE(QDir().mkpath(out));
        const QStringList firstPicture{QStringLiteral("--frames"), QStringLiteral("1"),
                                       QStringLiteral("--out"), out};
        processes.push_back(Start(cases[i].arguments + firstPicture + Session(kPatientSeconds),
                                  cases[i].envPassword));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Result r = Finish(*processes[i]);
        if (c.accepted) {
            EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("connected to \"Kestro demo\""))) << c.what;
        } else {
            EXPECT_EQ(r.exitCode, 3) << c.what;
            EXPECT_TRUE(r.err.contains(QStringLiteral("Connection broken"))) << c.what;
        }
    }
}

TEST_F(ProbeMainTest, SecondsEndsTheProgramOnTime) {
    // Each run ends no sooner than its seconds after the start of the program, and before the
    // probe's own clock has counted as many whole seconds of its session: it prints the rates at
    // each, and the end (counted from the program's start, which came first) stops them. An end
    // counted from the connection, or left to the next whole second, prints one more. Neither
    // depends on how fast a loaded machine runs the process.
    for (const int seconds : {1, 3}) {
        SCOPED_TRACE(seconds);
        QElapsedTimer run;
        run.start();
        auto process = Start(QStringList{QStringLiteral("--password"), QStringLiteral("s3cret")} +
                             Session(seconds));
        ASSERT_TRUE(PumpUntil([&] { return m_server->GetSessionCount() > 0; }, kRunTimeoutMs));
        ASSERT_TRUE(PumpUntil([&] { return m_server->GetSessionCount() == 0; }, kRunTimeoutMs));
        const Result r = Finish(*process);
        // Whether both logins came through within the time is the machine's speed (a sanitized
        // program can take longer than a second to start): either way the run ends by the
        // clock, complete or with the code for a time that ran out.
        constexpr int kTimeUpCode = 4;
        EXPECT_TRUE(r.exitCode == 0 ||
                    (r.exitCode == kTimeUpCode &&
                     r.err.contains(QStringLiteral("time is up before the session gave"))))
            << r.exitCode << ": " << r.err.toStdString();
        EXPECT_GE(run.elapsed(), seconds * 1000);
        EXPECT_LT(r.out.count(QStringLiteral("rate: ")), seconds) << r.out.toStdString();
    }
}

// More clients at once than may wait for their login (16 by default): the demo server queues
// them, and every one gets its session and its picture.
TEST_F(ProbeMainTest, ABurstOfProbesAllGetTheirSession) {
    constexpr int kProbes = 50;
    constexpr int kSeconds = 60;
    std::vector<std::unique_ptr<QProcess>> probes;
    for (int i = 0; i < kProbes; ++i) {
        const QString out = m_folder.filePath(QString::number(i));
        ASSERT_TRUE(QDir().mkpath(out));
        probes.push_back(Start(QStringList{QStringLiteral("--password"), QStringLiteral("s3cret"),
                                           QStringLiteral("--frames"), QStringLiteral("1"),
                                           QStringLiteral("--out"), out} +
                               Session(kSeconds)));
    }
    int served = 0;
    for (auto& probe : probes) {
        const Result r = Finish(*probe);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        served += r.out.contains(QStringLiteral("saved ")) ? 1 : 0;
    }
    EXPECT_EQ(served, kProbes);
}

// The probe against a recorder that the test scripts: camera 0 (live and recorded, PTZ), alarm
// input 0 and relay output 0.
class ProbeScriptedTest : public ProbeProcessTest {
protected:
    using Connection = CScriptedServer::Connection;
    static constexpr std::uint32_t kFirstOnly = 0x1;
    static constexpr int kPictureWidth = 32;
    static constexpr int kPictureHeight = 24;
    static constexpr int kColourTolerance = 8;

    QStringList Scripted(int seconds, const QStringList& options = {}) const {
        return options + QStringList{QStringLiteral("--port"),
                                     QString::number(m_recorder.GetDataPort()),
                                     QStringLiteral("--seconds"), QString::number(seconds),
                                     QStringLiteral("127.0.0.1")};
    }

    // Accepts both logins, announcing the cameras, inputs and outputs of present; the
    // descriptions are the test's to send.
    void LogIn(std::uint32_t present = kFirstOnly) {
        ASSERT_TRUE(m_recorder.WaitForMessages(Connection::kData, 1));
        ASSERT_TRUE(m_recorder.WaitForMessages(Connection::kControl, 1));
        m_recorder.Send(
            Connection::kData, wire::kDataLoginReply,
            CScriptedServer::DataLoginReply(present, present, present, present, "Scripted"));
        m_recorder.Send(Connection::kControl, wire::kControlLoginReply,
                        CScriptedServer::ControlLoginReply());
    }

    template <class Message>
    static WireMessage Of(const Message& message) {
        const auto payload = message.Build();
        return {Message::kCode, Bytes(payload.begin(), payload.end())};
    }

    // What follows the login, in the demo server's order: the names, then the states (the
    // alarm input raised).
    static std::vector<WireMessage> Descriptions() {
        return {Of(wire::CameraInfo{.camera = 0, .ptz = 1, .name = QStringLiteral("Gate")}),
                Of(wire::AlarmInputText{.index = 0, .text = QStringLiteral("Door")}),
                Of(wire::OutputText{.index = 0, .text = QStringLiteral("Siren")}),
                Of(wire::TableStates{.inputStates = kFirstOnly, .outputStates = 0})};
    }

    static QColor Colour(int n) { return {40 * n, 255 - 40 * n, 100}; }

    static WireMessage Picture(int camera, QColor colour) {
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < kPictureWidth * kPictureHeight; ++i) {
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(colour.red()),
                                         static_cast<std::uint8_t>(colour.green()),
                                         static_cast<std::uint8_t>(colour.blue())});
        }
        const JpegBytes jpeg =
            EncodeTestJpeg(pixels, kPictureWidth, kPictureHeight, TJPF_RGB, TJSAMP_444);
        EXPECT_FALSE(jpeg.empty());
        const auto header =
            wire::VideoFrameHeader{.camera = static_cast<std::uint8_t>(camera),
                                   .flags = wire::kFrameJpeg,
                                   .pictureLength = static_cast<std::uint32_t>(jpeg.size())}
                .Build();
        WireMessage frame{wire::kVideoFrame, Bytes(header.begin(), header.end())};
        frame.payload.insert(frame.payload.end(), jpeg.begin(), jpeg.end());
        return frame;
    }

    // In one write: the client reads them back to back.
    void SendAll(const std::vector<WireMessage>& messages) {
        Bytes bytes;
        for (const WireMessage& message : messages) {
            const auto header =
                wire::Header{.code = message.code,
                             .length = static_cast<std::int32_t>(message.payload.size())}
                    .Build();
            bytes.insert(bytes.end(), header.begin(), header.end());
            bytes.insert(bytes.end(), message.payload.begin(), message.payload.end());
        }
        m_recorder.SendRaw(Connection::kData, bytes);
    }

    // Collects the probe's output into out until it holds text.
    static bool WaitForOutput(QProcess& process, QString& out, const QString& text) {
        return PumpUntil(
            [&] {
                out += QString::fromUtf8(process.readAllStandardOutput());
                return out.contains(text);
            },
            kRunTimeoutMs);
    }

    // The index requests the probe sent so far.
    std::vector<wire::IndexRequest> IndexRequests() const {
        std::vector<wire::IndexRequest> requests;
        for (const WireMessage& message : m_recorder.Received(Connection::kData)) {
            if (message.code == wire::kIndexRequest) {
                const auto request = wire::IndexRequest::Parse(message.payload);
                EXPECT_TRUE(request.has_value());
                if (request) {
                    requests.push_back(*request);
                }
            }
        }
        return requests;
    }

    CScriptedServer m_recorder;
};

TEST_F(ProbeScriptedTest, EveryPictureSentBackToBackIsSaved) {
    constexpr int kPictures = 5;
    const QString folder = m_folder.path();
    auto probe = Start(Scripted(10, {QStringLiteral("--frames"), QString::number(kPictures),
                                     QStringLiteral("--out"), folder}));
    LogIn();
    std::vector<WireMessage> messages = Descriptions();
    for (int n = 0; n < kPictures; ++n) {
        messages.push_back(Picture(0, Colour(n)));
        if (n == 1) {
            messages.push_back(Picture(1, Qt::black));  // another camera's: not saved
        }
    }
    SendAll(messages);
    const Result r = Finish(*probe);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QStringLiteral("saved ")), kPictures) << r.out.toStdString();
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.png")}).size(), kPictures);
    for (int n = 0; n < kPictures; ++n) {
        const QString name = QStringLiteral("camera0-%1.png").arg(n, 3, 10, QLatin1Char('0'));
        const QImage image(QDir(folder).filePath(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.size(), QSize(kPictureWidth, kPictureHeight));
        const QColor seen = image.pixelColor(kPictureWidth / 2, kPictureHeight / 2);
        const QColor sent = Colour(n);
        EXPECT_NEAR(seen.red(), sent.red(), kColourTolerance) << name.toStdString();
        EXPECT_NEAR(seen.green(), sent.green(), kColourTolerance) << name.toStdString();
        EXPECT_NEAR(seen.blue(), sent.blue(), kColourTolerance) << name.toStdString();
    }
}

TEST_F(ProbeScriptedTest, TheListingWaitsForEveryName) {
    // The run ends with the picture that comes after the late names, not by the clock: on a
    // loaded machine a short run's time could be up before they are read.
    auto probe = Start(Scripted(kPatientSeconds, {QStringLiteral("--frames"), QStringLiteral("1"),
                                                  QStringLiteral("--out"), m_folder.path()}));
    LogIn();
    std::vector<WireMessage> early = Descriptions();
    std::vector<WireMessage> late(early.end() - 2, early.end());  // output name, states
    early.resize(early.size() - late.size());
    late.push_back(Picture(0, Colour(1)));
    SendAll(early);
    // The first rate line comes a second after the start, long after the names used to be
    // given their moment.
    QString out;
    ASSERT_TRUE(WaitForOutput(*probe, out, QStringLiteral("rate: ")));
    SendAll(late);
    const Result r = Finish(*probe);
    out += r.out;
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("camera 0: \"Gate\" PTZ\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("relay output 0: \"Siren\" off\n")))
        << out.toStdString();
    // The raised input shows once: in the listing, or as the event that followed it.
    const qsizetype listed = out.count(QStringLiteral("alarm input 0: \"Door\" raised\n"));
    const qsizetype events = out.count(QStringLiteral("event: alarm input 0 \"Door\" raised\n"));
    EXPECT_EQ(listed + events, 1) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("\"\""))) << out.toStdString();
}

// Cameras, inputs and outputs 0 and 1 announced, only the first of each ever named: the probe
// ends when what was asked has come (pictures), or when the time is up (nothing asked), with 0,
// and lists the unnamed ones as the client shows them.
class ProbeUnnamedTest : public ProbeScriptedTest {
protected:
    static constexpr std::uint32_t kFirstTwo = 0b11;
    static constexpr int kLongSession = 30;

    void ExpectListedAndEnded(int pictures) {
        QElapsedTimer elapsed;
        elapsed.start();
        const QStringList options{QStringLiteral("--frames"), QString::number(pictures),
                                  QStringLiteral("--out"), m_folder.path()};
        auto probe = Start(Scripted(pictures > 0 ? kLongSession : 2, options));
        LogIn(kFirstTwo);
        std::vector<WireMessage> messages = Descriptions();
        for (int n = 0; n < pictures; ++n) {
            messages.push_back(Picture(0, Colour(n)));
        }
        SendAll(messages);
        const Result r = Finish(*probe);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.count(QStringLiteral("saved ")), pictures) << r.out.toStdString();
        if (pictures > 0) {
            EXPECT_LT(elapsed.elapsed(), kLongSession * 1000) << "not only when the time is up";
        }
        for (const char* line :
             {"camera 0: \"Gate\" PTZ\n", "camera 1: \"\"\n",
              "alarm input 1: \"2. Unnamed\" quiet\n", "relay output 0: \"Siren\" off\n",
              "relay output 1: \"2. Unnamed\" off\n"}) {
            EXPECT_TRUE(r.out.contains(QString::fromLatin1(line)))
                << line << " in " << r.out.toStdString();
        }
        EXPECT_TRUE(r.err.contains(QStringLiteral("did not name every camera")))
            << r.err.toStdString();
    }
};

TEST_F(ProbeUnnamedTest, TheSavedPicturesEndTheSession) {
    ExpectListedAndEnded(2);
}

TEST_F(ProbeUnnamedTest, AWatchEndsWellWhenTheTimeIsUp) {
    ExpectListedAndEnded(0);
}

TEST_F(ProbeScriptedTest, EachArchiveRangeIsAskedForOnce) {
    const FILETIME markerStep = kTicksPerDay / 4;
    const std::vector<FILETIME> markerOffsets{markerStep, 2 * markerStep, 3 * markerStep};
    FILETIME day = 0;
    ASSERT_TRUE(SystemTimeToFileTime(SYSTEMTIME{.wYear = 2024, .wMonth = 5, .wDay = 1}, &day));
    auto probe = Start(Scripted(10, {QStringLiteral("--archive"), QStringLiteral("2024-05-01")}));
    LogIn();
    SendAll(Descriptions());
    // Each request is answered: recorded throughout, three markers.
    std::size_t answered = 0;
    const bool ended = PumpUntil(
        [&] {
            const auto requests = IndexRequests();
            for (; answered < requests.size(); ++answered) {
                const wire::IndexRequest& request = requests[answered];
                std::vector<FILETIME> markers;
                markers.reserve(markerOffsets.size());
                for (const FILETIME offset : markerOffsets) {
                    markers.push_back(request.start + offset);
                }
                // A sample for each bucket asked for: each lands in a bucket of its own.
                const std::vector<std::uint32_t> recorded(request.bucketCount, kFirstOnly);
                const std::vector<std::uint32_t> none(request.bucketCount, 0);
                const wire::IndexReply reply{.requestedStart = request.start,
                                             .requestedEnd = request.end,
                                             .dataStart = request.start,
                                             .dataEnd = request.end,
                                             .green = wire::EncodeRleDwords(recorded),
                                             .red = wire::EncodeRleDwords(none),
                                             .yellow = wire::EncodeRleDwords(none),
                                             .markers = markers};
                m_recorder.Send(Connection::kData, reply);
            }
            return probe->state() == QProcess::NotRunning;
        },
        kRunTimeoutMs);
    EXPECT_TRUE(ended);
    const Result r = Finish(*probe);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto requests = IndexRequests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].start, day);
    EXPECT_EQ(requests[0].end, day + kTicksPerDay - 1);
    const QRegularExpression line(QStringLiteral("\n  camera 0: [0-9]+% recorded, (\\d+) markers"));
    const QRegularExpressionMatch match = line.match(r.out);
    ASSERT_TRUE(match.hasMatch()) << r.out.toStdString();
    EXPECT_EQ(match.captured(1).toInt(), static_cast<int>(markerOffsets.size()));
}

// Processor time, user and system, of one /proc stat file.
double StatSeconds(const QString& path) {
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The fields after the command's name, which ends with the last ')': state is the third
    // field of the line, user and system time the 14th and 15th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    constexpr int kFirstField = 3;
    constexpr int kUserTime = 14 - kFirstField;
    constexpr int kSystemTime = 15 - kFirstField;
    const double ticks = fields.value(kUserTime).toDouble() + fields.value(kSystemTime).toDouble();
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Processor time the program's threads have used: the main one and every thread that was
// given a name (the connections', Qt's). A thread left with the program's own name is a
// sanitizer runtime's, which wakes on a clock of its own and is not the program's cost.
double ProcessorSeconds(qint64 pid) {
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    const auto nameOf = [&task](const QString& thread) {
        QFile comm(task + QLatin1Char('/') + thread + QStringLiteral("/comm"));
        return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
    };
    const QString main = QString::number(pid);
    const QByteArray programName = nameOf(main);
    const QStringList threads = QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty()) {
        ADD_FAILURE() << "cannot read " << task.toStdString();
    }
    double seconds = 0;
    for (const QString& thread : threads) {
        if (thread == main || nameOf(thread) != programName) {
            seconds += StatSeconds(task + QLatin1Char('/') + thread + QStringLiteral("/stat"));
        }
    }
    return seconds;
}

TEST_F(ProbeScriptedTest, AnIdleProbeCostsAlmostNoProcessorTime) {
    constexpr auto kMeasured = std::chrono::seconds(5);
    // Far above what waiting costs, far below a timer that looks every few milliseconds; the
    // sanitizers make each second's rate line and timer many times dearer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr double kMaxShare = 0.03;
#else
    constexpr double kMaxShare = 0.005;
#endif
    auto probe = Start(Scripted(8));
    LogIn();
    SendAll(Descriptions());
    QString out;
    ASSERT_TRUE(WaitForOutput(*probe, out, QStringLiteral("rate: ")));
    const qint64 pid = probe->processId();
    const double before = ProcessorSeconds(pid);
    std::this_thread::sleep_for(kMeasured);
    const double used = ProcessorSeconds(pid) - before;
    EXPECT_LT(used / std::chrono::duration<double>(kMeasured).count(), kMaxShare)
        << used << " s of processor time";
    const Result r = Finish(*probe);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

}  // namespace
