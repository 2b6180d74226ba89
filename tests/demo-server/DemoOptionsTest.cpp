/*
 * Checks how the demo server's command line becomes options: accepted values, defaults, and the
 * exact message for each value out of range or not a number.
 */
#include "DemoOptions.h"

#include <gtest/gtest.h>

namespace {

QStringList Arguments(std::initializer_list<const char*> words) {
    // The program's name comes first, as in the argument list of a Qt application.
    QStringList list{QStringLiteral("kestro-demo-server")};
    for (const char* word : words) {
        list << QString::fromLatin1(word);
    }
    return list;
}

TEST(DemoOptionsTest, LimitsAreReadAndChecked) {
    demo::CDemoOptions options;
    QString message;
    ASSERT_EQ(demo::ParseDemoOptions(
                  Arguments({"--login-timeout", "250", "--message-timeout", "400", "--max-waiting",
                             "3", "--cameras", "4", "--single-login", "--stats", "1000"}),
                  &options, &message),
              demo::ParseResult::kRun)
        << message.toStdString();
    EXPECT_EQ(options.loginTimeoutMs, 250);
    EXPECT_EQ(options.messageTimeoutMs, 400);
    EXPECT_EQ(options.maxWaiting, 3);
    EXPECT_EQ(options.cameras, 4);
    EXPECT_TRUE(options.singleLogin);
    EXPECT_EQ(options.statsMs, 1000);
    EXPECT_FALSE(options.wholeFrames);
    ASSERT_EQ(demo::ParseDemoOptions(Arguments({"--whole-frames"}), &options, &message),
              demo::ParseResult::kRun);
    EXPECT_TRUE(options.wholeFrames);

    const demo::CDemoOptions defaults;
    // The same options object is parsed into again, so this also shows that a run without
    // arguments brings the defaults back: the login timeout of 250 and the single login set above
    // must not remain.
    ASSERT_EQ(demo::ParseDemoOptions(Arguments({}), &options, &message), demo::ParseResult::kRun);
    EXPECT_EQ(options.loginTimeoutMs, defaults.loginTimeoutMs);
    EXPECT_EQ(options.maxWaiting, defaults.maxWaiting);
    EXPECT_FALSE(options.singleLogin);
    EXPECT_EQ(options.statsMs, 0);

    struct Case {
        std::initializer_list<const char*> words;
        const char* message;
    };
    // Several values lie just outside their range: 3600001, 33, and 0 for a timeout, though
    // --stats accepts 0. "-5" must be read as the option's value and refused as a number.
    const Case bad[] = {
        {{"--login-timeout", "0"}, "--login-timeout needs a number 1..3600000"},
        {{"--message-timeout", "-5"}, "--message-timeout needs a number 1..3600000"},
        {{"--message-timeout", "3600001"}, "--message-timeout needs a number 1..3600000"},
        {{"--max-waiting", "many"}, "--max-waiting needs a number 1..1024"},
        {{"--cameras", "33"}, "--cameras needs a number 1..32"},
        {{"--stats", "-1"}, "--stats needs a number 0..3600000"},
    };
    for (const Case& c : bad) {
        demo::CDemoOptions o;
        EXPECT_EQ(demo::ParseDemoOptions(Arguments(c.words), &o, &message),
                  demo::ParseResult::kError)
            << c.message;
        EXPECT_EQ(message.toStdString(), c.message);
    }
}

}  // namespace
