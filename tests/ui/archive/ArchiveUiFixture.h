// The archive page on its own, connected to a scripted recorder on loopback: the real panel,
// its real command bar and the real session, driven by pen events and bytes on the sockets.
#pragma once

#include "app/ClientApp.h"
#include "archive/TimeFormat.h"
#include "platform/Time.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "support/ScriptedServer.h"
#include "support/TempConfig.h"
#include "ui/archive/ArchivePanel.h"
#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

#include <gtest/gtest.h>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace archive_test {

// 18 December 2026, 15:30:00: "now" for the client, so that today is the same day every run.
inline FILETIME FixedNow() {
    SYSTEMTIME fields;
    fields.wYear = 2026;
    fields.wMonth = 12;
    fields.wDay = 18;
    fields.wHour = 15;
    fields.wMinute = 30;
    FILETIME time = 0;
    SystemTimeToFileTime(fields, &time);
    return time;
}

inline FILETIME Midnight(FILETIME time) {
    TruncateTime(&time, time_unit::kDays);
    return time;
}

inline std::uint32_t g_ticks = 0;
inline std::uint32_t Ticks() {
    return g_ticks;
}

inline QPoint Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The panel's page size in a 240 pixel wide bar, once the bar has moved (portrait).
inline constexpr RECT kPortraitPage{0, 0, 234, 117};

class ArchiveUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTickSource(&Ticks);
        SetSystemTimeSource(&FixedNow);
        g_ticks = 100'000;
        theApp.m_commandSender.StopSession();
        PumpPosted();
        m_feedback->Clear();
    }
    void TearDown() override {
        m_panel.reset();
        theApp.m_commandSender.StopSession();
        PumpPosted();
        SetSystemTimeSource(nullptr);
        SetTickSource(nullptr);
    }

    void OpenPanel(const RECT& place = kPortraitPage) {
        m_panel = std::make_unique<CArchivePanel>(nullptr);
        m_panel->MoveWindow(place);
        m_panel->show();
        PumpPosted();
    }

    // A session with the cameras of the masks; camera 0 is the current one.
    void Connect(std::uint32_t liveMask = 0x5, std::uint32_t archiveMask = 0x5) {
        theApp.m_commandSender.StartSession(CAddressItem(
            QStringLiteral("scripted"), QStringLiteral("user"), QStringLiteral("secret"),
            QStringLiteral("127.0.0.1"), QString::number(m_server.GetDataPort())));
        ASSERT_TRUE(m_server.WaitConnected(CScriptedServer::kData));
        ASSERT_TRUE(m_server.WaitConnected(CScriptedServer::kControl));
        m_server.Send(CScriptedServer::kData, wire::kDataLoginReply,
                      CScriptedServer::DataLoginReply(liveMask, archiveMask, 0, 0, "Scripted"));
        m_server.Send(CScriptedServer::kControl, wire::kControlLoginReply,
                      CScriptedServer::ControlLoginReply());
        ASSERT_TRUE(PumpUntil([] { return theApp.m_session.IsConnected(); }));
        theApp.m_cameraNavigator.SelectCameraAt(0, 0);
        PumpPosted();
        m_feedback->Clear();
    }

    // A tap of the pen, well after the last, so that no button's half-second guard eats it.
    static void Tap(QWidget* widget, QPoint at) {
        g_ticks += 1000;
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        PumpPosted();
    }
    void TapMode() { Tap(m_panel->GetModeButton(), QPoint(5, 5)); }
    void TapBar(int button) {
        CArchiveCommandBar* bar = m_panel->GetCommandBar();
        Tap(bar, Centre(bar->GetItemRect(button)));
    }
    // A stroke of the pen over the panel: down, a move to every point between, up.
    void Drag(QPoint from, QPoint to, int moves = 8) {
        QTest::mousePress(m_panel.get(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= moves; ++i) {
            QTest::mouseMove(m_panel.get(), from + (to - from) * i / moves);
        }
        QTest::mouseRelease(m_panel.get(), Qt::LeftButton, {}, to);
        PumpPosted();
    }

    // Connected, the page open, archive mode switched on by its button and the first index
    // asked for.
    void EnterArchive() {
        Connect();
        if (m_panel == nullptr) {
            OpenPanel();
        }
        TapMode();
        ASSERT_TRUE(theApp.m_archiveState.IsArchiveMode());
        ASSERT_TRUE(WaitFor(wire::kIndexRequest, 1));
        m_feedback->Clear();
    }

    std::vector<WireMessage> DataMessages(std::uint32_t code) const {
        std::vector<WireMessage> found;
        for (WireMessage& message : m_server.Received(CScriptedServer::kData)) {
            if (message.code == code) {
                found.push_back(std::move(message));
            }
        }
        return found;
    }
    bool WaitFor(std::uint32_t code, std::size_t count, int timeoutMs = 3000) const {
        return PumpUntil([&] { return DataMessages(code).size() >= count; }, timeoutMs);
    }
    std::vector<wire::Playback> Playbacks() const {
        std::vector<wire::Playback> found;
        for (const WireMessage& message : DataMessages(wire::kPlayback)) {
            if (const auto parsed = wire::Playback::Parse(message.payload)) {
                found.push_back(*parsed);
            }
        }
        return found;
    }
    std::vector<wire::IndexRequest> IndexRequests() const {
        std::vector<wire::IndexRequest> found;
        for (const WireMessage& message : DataMessages(wire::kIndexRequest)) {
            if (const auto parsed = wire::IndexRequest::Parse(message.payload)) {
                found.push_back(*parsed);
            }
        }
        return found;
    }
    // Everything the client has sent on the data connection so far has arrived: a marker
    // command goes out and the test waits for it.
    void Settle() {
        const std::size_t before = m_server.Received(CScriptedServer::kData).size();
        theApp.m_commandSender.SetStreamEnabled(true);
        ASSERT_TRUE(m_server.WaitForMessages(CScriptedServer::kData, before + 1));
    }

    // The server's index for the range shown now: a sample per bucket, the cameras of green
    // recorded from sample `from` to `to` (excluded).
    void AnswerIndex(std::uint32_t greenMask, std::size_t from, std::size_t to) {
        const CArchiveTimeline& timeline = theApp.m_archiveTimeline;
        wire::IndexReply reply;
        reply.requestedStart = reply.dataStart = timeline.GetViewStart();
        reply.requestedEnd = reply.dataEnd = timeline.GetViewEnd();
        constexpr std::size_t kSamples = CArchivePanel::kBucketCount;
        // A run of literal words, the RLE's plainest form.
        reply.green.push_back(static_cast<std::uint32_t>(kSamples));
        for (std::size_t i = 0; i < kSamples; ++i) {
            reply.green.push_back(i >= from && i < to ? greenMask : 0);
        }
        reply.red = {0x8000'0000U | kSamples, 0};
        reply.yellow = {0x8000'0000U | kSamples, 0};
        m_server.Send(CScriptedServer::kData, reply);
        ASSERT_TRUE(PumpUntil([&] {
            const CDwordArray covered = theApp.m_archiveTimeline.GetCoveredBuckets();
            return std::any_of(covered.begin(), covered.end(), [](auto c) { return c != 0; });
        }));
        PumpPosted();
    }

    const CTempConfig m_config;
    CScopedFeedback m_feedback;
    CScriptedServer m_server;
    std::unique_ptr<CArchivePanel> m_panel;
};

}  // namespace archive_test
