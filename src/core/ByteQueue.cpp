/*
 * Keeps unread bytes in one block, at m_head for m_count bytes. Both Append forms add behind them
 * through CopyIn and SetSize; Consume moves the head forward and sometimes slides the rest to the
 * front. Either can move the bytes, so a pointer from GetData must not be kept across them.
 */
#include "core/ByteQueue.h"

#include <algorithm>
#include <cstring>

void CByteQueue::SetSize(int size) {
    if (size > m_allocated) {
        const int allocation = std::max(size, m_allocated + kGrowBy);
        auto bytes = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(allocation));
        if (m_size > 0) {
            std::memcpy(bytes.get(), m_bytes.get(), static_cast<std::size_t>(m_size));
        }
        m_bytes = std::move(bytes);
        m_allocated = allocation;
    }
    m_size = size;
}

void CByteQueue::CopyIn(const void* data, int n) {
    if (n <= 0) {
        return;
    }
    m_count += n;
    SetSize(m_head + m_count);
    std::memcpy(m_bytes.get() + m_head + m_count - n, data, static_cast<std::size_t>(n));
}

bool CByteQueue::Append(const void* data, int n) {
    // Checked before adding: at exactly 500,000 unread bytes a further piece still goes in whole.
    if (m_count > kMaxQueued) {
        return false;
    }
    CopyIn(data, n);
    return true;
}

bool CByteQueue::Append(const void* first, int firstLength, const void* second, int secondLength) {
    if (m_count > kMaxQueued) {
        return false;
    }
    CopyIn(first, firstLength);
    CopyIn(second, secondLength);
    return true;
}

void CByteQueue::ConsumeCleared(int n) {
    n = std::clamp(n, 0, m_count);
    if (n > 0) {
        // Cleared before Consume, which moves m_head away from these bytes.
        explicit_bzero(m_bytes.get() + m_head, static_cast<std::size_t>(n));
    }
    Consume(n);
}

void CByteQueue::Consume(int n) {
    n = std::clamp(n, 0, m_count);  // never past the unread bytes
    m_head += n;
    m_count -= n;
    if (m_head > kGrowBy) {
        std::memmove(m_bytes.get(), m_bytes.get() + m_head, static_cast<std::size_t>(m_count));
        // With nothing left unread m_size becomes 0, and GetData returns null again.
        m_size -= m_head;
        m_head = 0;
    }
}
