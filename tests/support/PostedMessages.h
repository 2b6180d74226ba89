// The tests' one recorder of posted messages: a window that keeps every (message, wParam, lParam)
// it receives, and waits for the one a test expects by running the event loop until it arrives,
// never by polling. CPostedMessages<> has no screen; CPostedMessages<CWnd> can be the parent of a
// control under test.
#pragma once

#include "platform/Messages.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

class QEventLoop;

struct PostedMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;

    bool operator==(const PostedMessage&) const = default;
};

// How a failing expectation shows a message.
void PrintTo(const PostedMessage& posted, std::ostream* out);

// The record of one or more windows, in the order the messages arrived.
class CPostedLog {
public:
    static constexpr int kWaitMs = 5000;
    using Match = std::function<bool(const PostedMessage&)>;
    using Reaction = std::function<void(const PostedMessage&)>;

    CPostedLog() = default;
    CPostedLog(const CPostedLog&) = delete;
    CPostedLog& operator=(const CPostedLog&) = delete;

    // Delivers what is already posted, then hands over everything received and forgets it.
    std::vector<PostedMessage> Take();
    // What was received so far, without delivering or forgetting anything.
    const std::vector<PostedMessage>& Received() const { return m_received; }
    // The received messages of one number, in order.
    std::vector<PostedMessage> Of(UINT message) const;
    void Clear() { m_received.clear(); }

    // The first received message of that number that match accepts (any, without one), waiting
    // up to timeoutMs for it to arrive; nothing when the time ran out.
    std::optional<PostedMessage> WaitFor(UINT message, const Match& match = {},
                                         int timeoutMs = kWaitMs);
    // True once exactly this message has been received.
    bool WaitFor(const PostedMessage& expected, int timeoutMs = kWaitMs);
    // True once count messages have been received in all.
    bool WaitForCount(std::size_t count, int timeoutMs = kWaitMs);

    // Runs for every message of that number as it arrives, after recording it: what the window
    // a test stands in for would do with it.
    void OnMessage(UINT message, Reaction reaction);
    // Runs for every message as it arrives, after recording it.
    void OnEveryMessage(Reaction reaction);

    void Record(const PostedMessage& posted);

private:
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

    std::vector<PostedMessage> m_received;
    std::vector<std::pair<UINT, Reaction>> m_reactions;
    std::vector<Reaction> m_everyReactions;
    // The wait in progress: its loop ends as soon as done holds.
    QEventLoop* m_loop = nullptr;
    const std::function<bool()>* m_done = nullptr;
};

template <class Window = CMessageWindow>
class CPostedMessages : public Window, public CPostedLog {
public:
    CPostedMessages() = default;
    // Records into another log instead, so that the order across several windows shows and the
    // record outlives this window.
    explicit CPostedMessages(CPostedLog* log) : m_log(log) {}

protected:
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        m_log->Record({message, wParam, lParam});
    }

private:
    CPostedLog* m_log = this;
};
