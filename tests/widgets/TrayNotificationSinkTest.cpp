#include "widgets/TrayNotificationSink.h"

#include "support/PostedMessages.h"

#include <gtest/gtest.h>
#include <QSystemTrayIcon>

namespace {

constexpr UINT kFirstClick = WM_USER + 1;
constexpr UINT kSecondClick = WM_USER + 2;

// The tray reports a click on its balloon, not which one: the click goes to the window and
// message of the last notification, and once the sink is gone, nowhere.
TEST(TrayNotificationSink, AClickIsPostedToTheLastNotificationsWindow) {
    QSystemTrayIcon tray;
    CPostedMessages<> first;
    CPostedMessages<> second;
    {
        CTrayNotificationSink sink(tray);
        Q_EMIT tray.messageClicked();  // before any notification
        sink.ShowNotification(QStringLiteral("Alarm"), QStringLiteral("Gate"), first.GetSafeHwnd(),
                              kFirstClick);
        Q_EMIT tray.messageClicked();
        EXPECT_TRUE(first.WaitFor(PostedMessage{kFirstClick, 0, 0}));
        sink.ShowNotification(QStringLiteral("Alarm"), QStringLiteral("Fence"),
                              second.GetSafeHwnd(), kSecondClick);
        Q_EMIT tray.messageClicked();
        EXPECT_TRUE(second.WaitFor(PostedMessage{kSecondClick, 0, 0}));
    }
    Q_EMIT tray.messageClicked();
    EXPECT_EQ(first.Take(), (std::vector<PostedMessage>{{kFirstClick, 0, 0}}));
    EXPECT_EQ(second.Take(), (std::vector<PostedMessage>{{kSecondClick, 0, 0}}));
}

}  // namespace
