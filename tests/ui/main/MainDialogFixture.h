// The main window under test: run modally as the program runs it, with the test's steps inside
// its loop, and optionally a session against a scripted recorder on loopback.
#pragma once

#include "app/ClientApp.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "support/ScriptedServer.h"
#include "support/TempConfig.h"
#include "ui/main/MainDialog.h"
#include "ui/main/PageTabBar.h"
#include "ui/main/TitleBar.h"
#include "wire/WireProtocol.h"

#include <gtest/gtest.h>
#include <QTimer>

#include <functional>
#include <memory>

// Device pixels per layout pixel on this test's screen (Qt's scale factor, set by the runner).
inline int TestScale() {
#ifdef KESTRO_TEST_SCALE
    return QByteArray(KESTRO_TEST_SCALE).toInt();
#else
    return 1;
#endif
}

class CTestMainDialog : public CMainDialog {
public:
    using CMainDialog::OnLButtonDown;
    using CMainDialog::OnLButtonUp;
    using CMainDialog::OnMouseMove;
    using CMainDialog::OnPostedMessage;
    using CMainDialog::OnTimer;
};

// A stroke as the pen draws it: down at the first point, a move to every point, up at the last.
inline void Stroke(CTestMainDialog& dialog, const std::vector<POINT>& points) {
    dialog.OnLButtonDown(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        dialog.OnMouseMove(points[i]);
    }
    dialog.OnLButtonUp(points.back());
}

// count points on the straight line from a to b, both included.
inline std::vector<POINT> Line(POINT a, POINT b, int count) {
    std::vector<POINT> points;
    for (int i = 0; i < count; ++i) {
        points.push_back(
            POINT{a.x + (b.x - a.x) * i / (count - 1), a.y + (b.y - a.y) * i / (count - 1)});
    }
    return points;
}

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.m_commandSender.StopSession();
        theApp.m_domeMode = 0;
        // The levels were read before the test began, from wherever the configuration was.
        theApp.m_settings.StoreQuality(CSettings::kDefaultQuality);
        theApp.m_settings.StoreMaxFps(CSettings::kDefaultMaxFps);
        m_feedback->Clear();
    }
    void TearDown() override {
        theApp.m_commandSender.StopSession();
        theApp.m_domeMode = 0;
    }

    // Runs body inside the dialog's modal loop, then closes it; the dialog's result.
    int Run(const std::function<void(CTestMainDialog&)>& body) {
        CTestMainDialog dialog;
        m_dialog = &dialog;
        QTimer::singleShot(0, &dialog, [&] {
            // The first layout and the tab bar's first collapse arrive as posted messages.
            PumpUntil([&] {
                return dialog.GetTabBar() != nullptr &&
                       dialog.GetTabBar()->GetMode() == Page::kCollapsed;
            });
            PumpPosted();
            body(dialog);
            if (dialog.IsRunning()) {
                dialog.EndDialog(-7);
            }
        });
        const int result = dialog.DoModal();
        m_dialog = nullptr;
        return result;
    }

    // A session to a scripted recorder with the cameras of liveMask; waits until connected.
    void Connect(std::uint32_t liveMask) {
        m_server = std::make_unique<CScriptedServer>();
        theApp.m_commandSender.StartSession(CAddressItem(
            QStringLiteral("scripted"), QStringLiteral("user"), QStringLiteral("secret"),
            QStringLiteral("127.0.0.1"), QString::number(m_server->GetDataPort())));
        ASSERT_TRUE(m_server->WaitConnected(CScriptedServer::kData));
        ASSERT_TRUE(m_server->WaitConnected(CScriptedServer::kControl));
        m_server->Send(CScriptedServer::kData, wire::kDataLoginReply,
                       CScriptedServer::DataLoginReply(liveMask, 0, 0, 0, "Scripted"));
        m_server->Send(CScriptedServer::kControl, wire::kControlLoginReply,
                       CScriptedServer::ControlLoginReply());
        ASSERT_TRUE(PumpUntil([] { return theApp.m_session.IsConnected(); }));
        // The window's own reaction to the connection: it selects the first camera.
        ASSERT_TRUE(PumpUntil([] { return theApp.m_cameraList.GetCurrentCamera() >= 0; }));
        PumpPosted();
    }

    // Messages of one code the client sent on the data connection so far.
    std::vector<WireMessage> DataMessages(std::uint32_t code) const {
        std::vector<WireMessage> found;
        for (WireMessage& message : m_server->Received(CScriptedServer::kData)) {
            if (message.code == code) {
                found.push_back(std::move(message));
            }
        }
        return found;
    }

    const CTempConfig m_config;
    CScopedFeedback m_feedback;
    std::unique_ptr<CScriptedServer> m_server;
    CTestMainDialog* m_dialog = nullptr;
};
