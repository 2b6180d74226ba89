#include "platform/Notification.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CTitles : public INotificationSink {
public:
    void ShowNotification(const CString& title, const CString& /*text*/, HWND /*target*/,
                          UINT /*clickMessage*/) override {
        m_titles.push_back(title);
    }
    std::vector<CString> m_titles;
};

void Show(const char* title) {
    ShowNotification(QString::fromLatin1(title), QString(), nullptr, 0);
}

// The installed sink goes in front of the default, nullptr gives the default back, and without
// either a notification goes nowhere.
TEST(Notification, GoesToTheInstalledSinkElseToTheDefaultElseNowhere) {
    CTitles tray;
    CTitles test;
    ASSERT_EQ(SetDefaultNotificationSink(&tray), nullptr);
    Show("by default");
    ASSERT_EQ(SetNotificationSink(&test), nullptr);
    Show("installed");
    EXPECT_EQ(SetNotificationSink(nullptr), &test);
    Show("default again");
    EXPECT_EQ(SetDefaultNotificationSink(nullptr), &tray);
    Show("nowhere");
    EXPECT_EQ(tray.m_titles, (std::vector<CString>{QStringLiteral("by default"),
                                                   QStringLiteral("default again")}));
    EXPECT_EQ(test.m_titles, (std::vector<CString>{QStringLiteral("installed")}));
}

// The desktop's service goes between the two: in front of the default, behind the installed
// sink; what the service hands on goes to the default alone.
TEST(Notification, TheServiceComesBeforeTheDefaultAndHandsOnToIt) {
    CTitles tray;
    CTitles service;
    CTitles test;
    ASSERT_EQ(SetDefaultNotificationSink(&tray), nullptr);
    ASSERT_EQ(SetServiceNotificationSink(&service), nullptr);
    Show("to the service");
    ShowDefaultNotification(QStringLiteral("handed on"), QString(), nullptr, 0);
    ASSERT_EQ(SetNotificationSink(&test), nullptr);
    Show("installed");
    EXPECT_EQ(SetNotificationSink(nullptr), &test);
    EXPECT_EQ(SetServiceNotificationSink(nullptr), &service);
    Show("default again");
    EXPECT_EQ(SetDefaultNotificationSink(nullptr), &tray);
    ShowDefaultNotification(QStringLiteral("nowhere"), QString(), nullptr, 0);
    EXPECT_EQ(service.m_titles, (std::vector<CString>{QStringLiteral("to the service")}));
    EXPECT_EQ(tray.m_titles,
              (std::vector<CString>{QStringLiteral("handed on"), QStringLiteral("default again")}));
    EXPECT_EQ(test.m_titles, (std::vector<CString>{QStringLiteral("installed")}));
}

}  // namespace
