// Locks and events: the platform's critical section (re-entrant) and a manual-reset event that
// a socket loop can wait on together with its socket.
#pragma once

#include <mutex>

class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

    // BasicLockable, so that std::scoped_lock works.
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

using CSingleLock = std::scoped_lock<CCriticalSection>;

// A manual-reset event: once set it stays set until Reset. Its descriptor becomes readable
// while it is set, so poll or select can wait for it beside a socket.
class CEvent {
public:
    explicit CEvent(bool initiallySet = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits up to timeoutMs (negative: without limit); true when the event is set.
    bool Wait(int timeoutMs = -1) const;
    int GetDescriptor() const { return m_fd; }

private:
    int m_fd = -1;
};
