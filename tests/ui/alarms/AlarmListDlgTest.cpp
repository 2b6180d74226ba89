// The alarm list of an input against a scripted recorder: what it asks for when it opens, what
// it shows of the answer, and what it does with answers it did not ask for.
#include "ui/alarms/AlarmListDlg.h"

#include "app/ClientApp.h"
#include "archive/TimeFormat.h"
#include "platform/Screen.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "support/ScriptedServer.h"
#include "support/TempConfig.h"
#include "widgets/ListCtrl.h"
#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

#include <gtest/gtest.h>
#include <QTest>

#include <functional>
#include <vector>

namespace {

using Connection = CScriptedServer::Connection;
using Times = CAlarmInputTable::AlarmTimes;

// Bits 0 to 7 are set, which covers the three inputs used below.
constexpr std::uint32_t kInputMask = 0xFF;
constexpr int kInput = 2;
constexpr int kOtherInput = 5;
constexpr int kMarkerInput = 7;
// FILETIME is a plain integer count of ticks here, so times can be added, subtracted and compared
// directly.
constexpr FILETIME kBase = 133'545'168'000'000'000;  // 2024-03-10 04:00:00
constexpr FILETIME kMinute = 60 * kTicksPerSecond;

template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& payload) {
    return {payload.begin(), payload.end()};
}

// Times in the server's order, newest first, with zeros where a case leaves entries empty.
Times TimesAt(std::initializer_list<int> entries) {
    // All entries start at zero, and entry k lies k times seven minutes before kBase: entry 3 is
    // 21 minutes earlier and entry 9 is 63. Distinct times make a swapped or lost row visible.
    Times times{};
    for (const int k : entries) {
        times[static_cast<std::size_t>(k)] = kBase - k * 7 * kMinute;
    }
    return times;
}

// Builds the rows the dialog should show: empty entries are skipped, and the rest keep their order
// without sorting.
std::vector<CString> RowsOf(const Times& times) {
    std::vector<CString> rows;
    for (const FILETIME t : times) {
        if (t != 0) {
            rows.push_back(FormatTime(t) + QStringLiteral(" - ") + FormatDate(t));
        }
    }
    return rows;
}

std::vector<CString> Rows(const CListCtrl& list) {
    std::vector<CString> rows;
    for (int n = 0; n < list.GetItemCount(); ++n) {
        rows.push_back(list.GetItemText(n, 0));
    }
    return rows;
}

// Gives each test a client that is logged in to a scripted recorder over both connections, with
// one named input. The helpers send alarm lists from the server's side and read back the requests
// it received.
class AlarmListDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        OverrideScreenSize(240, 320);
        // The sender is global, so a session that is still open is closed before this one starts.
        theApp.m_commandSender.StopSession();
        theApp.m_commandSender.StartSession(CAddressItem(
            QStringLiteral("scripted"), QStringLiteral("user"), QStringLiteral("secret"),
            QStringLiteral("127.0.0.1"), QString::number(m_server.GetDataPort())));
        // Both connections must be up before the server sends its replies on them.
        ASSERT_TRUE(m_server.WaitConnected(Connection::kData));
        ASSERT_TRUE(m_server.WaitConnected(Connection::kControl));
        m_server.Send(Connection::kData, wire::kDataLoginReply,
                      CScriptedServer::DataLoginReply(0x1, 0, kInputMask, 0, "Recorder"));
        m_server.Send(Connection::kControl, wire::kControlLoginReply,
                      CScriptedServer::ControlLoginReply());
        m_server.Send(
            Connection::kData, wire::kAlarmInputText,
            ToBytes(wire::AlarmInputText{.index = kInput, .text = QStringLiteral("Gate")}.Build()));
        // The name is sent last. Waiting for it and for the connected state means that a dialog
        // opened afterwards can show "Gate" in its header.
        ASSERT_TRUE(PumpUntil([] {
            return theApp.m_session.IsConnected() &&
                   theApp.m_alarmInputs.GetName(kInput) == QStringLiteral("Gate");
        }));
    }
    void TearDown() override {
        theApp.m_commandSender.StopSession();
        // Delivers what stopping the session has posted while the members of this test still
        // exist.
        PumpPosted();
        OverrideScreenSize(0, 0);
    }

    void Send(int input, const Times& times) {
        m_server.Send(
            Connection::kControl, wire::kAlarmList,
            ToBytes(wire::AlarmList{.input = static_cast<std::uint8_t>(input), .times = times}
                        .Build()));
    }
    // The server's ALARM_LIST for an input; returns once the client has handled it, which it
    // knows by a later answer for an input of its own.
    void Answer(int input, const Times& times) {
        Send(input, times);
        // Each call uses a new marker time, one second after the last: kBase plus 1 second, then
        // plus 2. A marker from an earlier call can therefore not end the wait too soon. It works
        // because both lists go over the same connection and arrive in the order sent.
        const FILETIME marker = kBase + ++m_markers * kTicksPerSecond;
        Send(kMarkerInput, Times{marker});
        ASSERT_TRUE(PumpUntil(
            [&] { return theApp.m_alarmInputs.GetAlarmTime(kMarkerInput, 0) == marker; }));
        // The table already holds the times at this point; pumping lets posted work reach the
        // dialog before the caller looks at its rows.
        PumpPosted();
    }
    // The alarm list requests the client sent so far, by input.
    std::vector<int> Requests() const {
        std::vector<int> inputs;
        for (const WireMessage& m : m_server.Received(Connection::kControl)) {
            if (m.code == wire::kAlarmListRequest) {
                // The first byte is compared with itself, so this checks the rest of the request:
                // five bytes in all, the last four zero.
                EXPECT_EQ(m.payload, (Bytes{static_cast<std::uint8_t>(m.payload[0]), 0, 0, 0, 0}));
                inputs.push_back(m.payload[0]);
            }
        }
        return inputs;
    }
    // Runs the dialog of the input with body inside its modal loop, then closes it by Escape.
    void Run(int input, const std::function<void(CAlarmListDlg&, CListCtrl&)>& body) {
        CAlarmListDlg dialog(input);
        WhenRunning<CAlarmListDlg>(&dialog, [&](CAlarmListDlg& d) {
            ASSERT_NE(d.GetList(), nullptr);
            body(d, *d.GetList());
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        dialog.DoModal();
        // Escape must have ended the modal loop. The dialog object is still alive here, so its
        // state can be asked.
        EXPECT_FALSE(dialog.IsRunning());
    }

    CTempConfig m_config;
    CScopedFeedback m_feedback;
    CScriptedServer m_server;
    int m_markers = 0;
};

TEST_F(AlarmListDlgTest, AsksForTheListOnOpeningAndShowsNothingUntilTheAnswer) {
    Run(kInput, [&](CAlarmListDlg& /*dialog*/, CListCtrl& list) {
        ASSERT_TRUE(m_server.WaitForMessages(Connection::kControl, 2));
        // The request crosses a socket, so it has to be waited for before the requests are
        // compared. The next check then allows exactly one, for the input of this dialog.
        ASSERT_TRUE(PumpUntil([&] { return !Requests().empty(); }));
        EXPECT_EQ(Requests(), std::vector<int>{kInput});
        EXPECT_EQ(list.headerItem()->text(0),
                  QStringLiteral("Gate") + Translate(": Last 10 alarms "));
        EXPECT_EQ(list.GetItemCount(), 0) << "not even \"No alarms\" before the answer";
    });
}

TEST_F(AlarmListDlgTest, ShowsTheAnswersTimesInTheServersOrderWithoutGaps) {
    // The first and third cases have gaps that must close up. The last one has its newest time in
    // third place and an empty second entry, and expects the order as sent, so the dialog must not
    // sort.
    const struct Case {
        const char* name;
        Times times;
    } cases[] = {
        {"entries 0, 3 and 9", TimesAt({0, 3, 9})},
        {"all ten", TimesAt({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"only the last", TimesAt({9})},
        {"out of order as sent", Times{kBase - kMinute, 0, kBase, kBase - 2 * kMinute}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(kInput, [&](CAlarmListDlg& /*dialog*/, CListCtrl& list) {
            Answer(kInput, c.times);
            EXPECT_EQ(Rows(list), RowsOf(c.times));
        });
    }
}

TEST_F(AlarmListDlgTest, AnAnswerWithoutTimesShowsNoAlarms) {
    Run(kInput, [&](CAlarmListDlg& /*dialog*/, CListCtrl& list) {
        // Ten zero times are an answer too. They give one row of text, unlike the time before an
        // answer, when the list is empty.
        Answer(kInput, Times{});
        EXPECT_EQ(Rows(list), std::vector<CString>{Translate("No alarms")});
    });
}

TEST_F(AlarmListDlgTest, TheAnswerForAnotherInputIsIgnored) {
    Run(kInput, [&](CAlarmListDlg& /*dialog*/, CListCtrl& list) {
        // The foreign answer is tried both before and after the dialog's own one, since it could
        // either fill an empty list or replace rows that are already there.
        Answer(kOtherInput, TimesAt({0, 1}));
        EXPECT_EQ(list.GetItemCount(), 0);
        const Times own = TimesAt({4});
        Answer(kInput, own);
        EXPECT_EQ(Rows(list), RowsOf(own));
        // A foreign answer without times must not bring up "No alarms" either.
        Answer(kOtherInput, Times{});
        EXPECT_EQ(Rows(list), RowsOf(own)) << "another input's answer replaced the rows";
    });
}

TEST_F(AlarmListDlgTest, ALateAnswerAfterClosingReachesNoDialog) {
    // Run is not used here because its dialog is gone when it returns. This one has to outlive its
    // modal loop so that its list can be checked after the late answer.
    CAlarmListDlg dialog(kInput);
    WhenRunning<CAlarmListDlg>(&dialog,
                               [&](CAlarmListDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    dialog.DoModal();
    // The request was sent although the dialog closed at once, so a late answer is a case that
    // really occurs.
    ASSERT_TRUE(PumpUntil([&] { return !Requests().empty(); }));
    Answer(kInput, TimesAt({0, 1, 2}));
    EXPECT_EQ(dialog.GetList()->GetItemCount(), 0);
    // A new dialog of the same input begins empty, whatever the last answer was.
    Run(kInput, [&](CAlarmListDlg& /*dialog*/, CListCtrl& list) {
        EXPECT_EQ(list.GetItemCount(), 0);
        // The late answer had put kBase into this entry of the table. Finding 0 shows that opening
        // a dialog clears the old times of its input.
        EXPECT_EQ(theApp.m_alarmInputs.GetAlarmTime(kInput, 0), 0);
    });
}

TEST_F(AlarmListDlgTest, TurningTheScreenLaysTheListOutFromThatOrientationsTemplate) {
    // The screen starts upright, so landscape comes first and each row is a real change of
    // orientation. The last row returns to the starting layout.
    const struct Case {
        int width;
        int height;
        int layout;
    } cases[] = {
        {320, 240, IDD_ALARM_LIST_LANDSCAPE},
        {240, 240, IDD_ALARM_LIST_SQUARE},
        {240, 320, IDD_ALARM_LIST},
    };
    const Times times = TimesAt({0, 2, 5});
    Run(kInput, [&](CAlarmListDlg& dialog, CListCtrl& list) {
        Answer(kInput, times);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.layout);
            // The new screen size has to be set before the resize, so that the size handling
            // already finds the new orientation.
            OverrideScreenSize(c.width, c.height);
            // Asks for 10 pixels less than the screen each way, 310 by 230 in the first row. The
            // frame size checked below has to come from the template instead.
            dialog.resize(c.width - 10, c.height - 10);
            ASSERT_TRUE(PumpUntil([&] { return dialog.GetLayoutTemplateId() == c.layout; }));
            const DialogUnitRect& units =
                FindDialogItem(*FindDialogTemplate(c.layout), IDC_ALARM_LIST)->rect;
            RECT expected{units.x, units.y, units.x + units.cx, units.y + units.cy};
            dialog.MapDialogRect(expected);
            const QRect g = list.geometry();
            // QRect's right and bottom are the last pixels inside, so one is added to get the
            // outer edges that RECT uses.
            EXPECT_EQ((RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1}), expected);
            EXPECT_EQ(dialog.size(), dialog.TemplateFrameSize(c.layout));
            // The rows are compared after each turn without a new answer, so the dialog must keep
            // them through the change of layout.
            EXPECT_EQ(Rows(list), RowsOf(times)) << "rows lost in the turn";
        }
    });
}

TEST_F(AlarmListDlgTest, OpenedOnATurnedScreenItIsLaidOutForIt) {
    // Set before Run builds the dialog, so the landscape layout has to come from opening and not
    // from a later resize.
    OverrideScreenSize(320, 240);
    Run(kInput, [&](CAlarmListDlg& dialog, CListCtrl& /*list*/) {
        ASSERT_TRUE(
            PumpUntil([&] { return dialog.GetLayoutTemplateId() == IDD_ALARM_LIST_LANDSCAPE; }));
        EXPECT_EQ(dialog.size(), dialog.TemplateFrameSize(IDD_ALARM_LIST_LANDSCAPE));
    });
}

}  // namespace
