#include "platform/Sync.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

CEvent::CEvent(bool initiallySet)
    : m_fd(eventfd(initiallySet ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (m_fd < 0) {
        throw std::bad_alloc();  // the platform throws only when resources are exhausted
    }
}

CEvent::~CEvent() {
    close(m_fd);
}

void CEvent::Set() {
    const std::uint64_t one = 1;
    // The counter only grows while set; a full counter (EAGAIN) is still set.
    while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CEvent::Reset() {
    std::uint64_t value = 0;
    while (read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool CEvent::IsSet() const {
    return Wait(0);
}

bool CEvent::Wait(int timeoutMs) const {
    pollfd entry{m_fd, POLLIN, 0};
    for (;;) {
        const int result = poll(&entry, 1, timeoutMs);
        if (result >= 0) {
            return result > 0;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}
