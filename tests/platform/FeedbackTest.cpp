/*
 * Checks that message boxes and beeps end up in a recording sink installed for the life of a
 * scoped object, with answers taken from its queue first and from the first button once the queue
 * is empty. A box asked for on a worker thread is answered only while the user-interface thread,
 * here the thread running the test, pumps its events.
 */
#include "platform/Feedback.h"

#include "platform/Sync.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Feedback, BoxesAndBeepsGoThroughTheInstalledSink) {
    CScopedFeedback feedback;
    feedback->QueueAnswer(IDNO);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Remove item ?"), MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Next"), MB_YESNO), IDYES);  // first button
    MessageBeep(MB_ICONHAND);
    MessageBeep(MB_OK);
    ASSERT_EQ(feedback->Boxes().size(), 2u);
    EXPECT_EQ(feedback->Boxes()[0].text, QStringLiteral("Remove item ?"));
    EXPECT_EQ(feedback->Beeps(), (std::vector<UINT>{MB_ICONHAND, MB_OK}));
}

TEST(Feedback, ABoxFromAnotherThreadIsShownByTheUserInterfaceThread) {
    CScopedFeedback feedback;
    feedback->QueueAnswer(IDCANCEL);
    std::atomic<int> answer{0};
    std::thread worker(
        [&] { answer = AfxMessageBox(QStringLiteral("from a worker"), MB_OKCANCEL); });
    // Joining the worker before pumping would leave both threads waiting for each other. Zero can
    // mean "not answered yet" because no button identifier is zero.
    ASSERT_TRUE(PumpUntil([&] { return answer.load() != 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), IDCANCEL);
    ASSERT_EQ(feedback->Boxes().size(), 1u);
    EXPECT_EQ(feedback->Boxes()[0].thread, QCoreApplication::instance()->thread());
}

TEST(Feedback, AWaitForABoxEndsWhenItsCancelEventIsSet) {
    CScopedFeedback feedback;
    CEvent stop;
    std::atomic<int> answer{0};
    // The user-interface thread is busy (it does not pump), as it is while it stops a session.
    std::thread worker([&] { answer = AfxMessageBox(QStringLiteral("never seen"), MB_OK, &stop); });
    stop.Set();
    worker.join();
    EXPECT_EQ(answer.load(), IDCANCEL);
    // Gives a request left over from the worker its chance to run before the recorder is checked.
    PumpPosted();
    EXPECT_TRUE(feedback->Boxes().empty()) << "a box nobody waits for any more was shown";
}

TEST(Feedback, DefaultAnswerIsTheFirstButton) {
    EXPECT_EQ(DefaultAnswer(MB_OK), IDOK);
    EXPECT_EQ(DefaultAnswer(MB_OKCANCEL | MB_ICONQUESTION), IDOK);
    EXPECT_EQ(DefaultAnswer(MB_YESNO | MB_ICONQUESTION), IDYES);
}

}  // namespace
