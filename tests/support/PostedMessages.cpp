/*
 * Keeps the messages that test windows receive and lets a test wait for the ones it expects.
 * Record is the way in: it stores a message, runs the matching reactions, then ends the current
 * wait if its condition now holds. The public waits all go through WaitUntil, which runs a nested
 * event loop between two looks at the condition.
 */
#include "support/PostedMessages.h"

#include "support/Pump.h"

#include <QEventLoop>
#include <QTimer>

#include <ios>

void PrintTo(const PostedMessage& posted, std::ostream* out) {
    // std::dec would leave a caller's stream decimal even if it had been hexadecimal, so the old
    // flags are put back.
    const std::ios_base::fmtflags flags = out->flags();
    *out << "{0x" << std::hex << posted.message << std::dec << ", "
         << static_cast<std::intptr_t>(posted.wParam) << ", " << posted.lParam << "}";
    out->flags(flags);
}

std::vector<PostedMessage> CPostedLog::Take() {
    // Delivery comes first, so messages still in the queue are part of what is handed over.
    PumpPosted();
    std::vector<PostedMessage> taken;
    taken.swap(m_received);
    return taken;
}

std::vector<PostedMessage> CPostedLog::Of(UINT message) const {
    std::vector<PostedMessage> found;
    for (const PostedMessage& posted : m_received) {
        if (posted.message == message) {
            found.push_back(posted);
        }
    }
    return found;
}

std::optional<PostedMessage> CPostedLog::WaitFor(UINT message, const Match& match, int timeoutMs) {
    std::optional<PostedMessage> found;
    WaitUntil(
        [&] {
            // Messages recorded before the wait began count as well; a test that wants only new
            // ones clears the log first.
            for (const PostedMessage& posted : m_received) {
                if (posted.message == message && (!match || match(posted))) {
                    found = posted;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool CPostedLog::WaitFor(const PostedMessage& expected, int timeoutMs) {
    return WaitFor(
               expected.message, [&](const PostedMessage& posted) { return posted == expected; },
               timeoutMs)
        .has_value();
}

bool CPostedLog::WaitForCount(std::size_t count, int timeoutMs) {
    return WaitUntil([&] { return m_received.size() >= count; }, timeoutMs);
}

void CPostedLog::OnMessage(UINT message, Reaction reaction) {
    m_reactions.emplace_back(message, std::move(reaction));
}

void CPostedLog::OnEveryMessage(Reaction reaction) {
    m_everyReactions.push_back(std::move(reaction));
}

void CPostedLog::Record(const PostedMessage& posted) {
    m_received.push_back(posted);
    for (const Reaction& reaction : m_everyReactions) {
        reaction(posted);
    }
    for (const auto& [message, reaction] : m_reactions) {
        if (message == posted.message) {
            reaction(posted);
        }
    }
    if (m_loop != nullptr && (*m_done)()) {
        m_loop->quit();
    }
}

bool CPostedLog::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    // With the loop as its context, the timeout is dropped when the loop goes, so a wait that ends
    // early leaves nothing behind.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A reaction may wait in turn: the outer wait resumes when the inner one ends.
    QEventLoop* const outerLoop = std::exchange(m_loop, &loop);
    const std::function<bool()>* const outerDone = std::exchange(m_done, &done);
    loop.exec();
    m_loop = outerLoop;
    m_done = outerDone;
    // During the inner wait Record tested only the inner condition, so the outer one may have come
    // true unnoticed.
    if (m_loop != nullptr && (*m_done)()) {
        m_loop->quit();
    }
    return done();
}
