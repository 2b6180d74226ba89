// A growable byte buffer with a read position: the send and receive queues of a connection.
#pragma once

#include <cstdint>
#include <memory>

class CByteQueue {
public:
    static constexpr int kGrowBy = 50'000;      // allocation step, and the compaction threshold
    static constexpr int kMaxQueued = 500'000;  // above this many unread bytes, Append drops

    CByteQueue() = default;
    CByteQueue(const CByteQueue&) = delete;
    CByteQueue& operator=(const CByteQueue&) = delete;

    // Appends n bytes unless more than kMaxQueued are already unread; false when dropped.
    bool Append(const void* data, int n);
    // Appends two pieces under one check of the limit, so that a message's header and payload
    // are queued together or not at all.
    bool Append(const void* first, int firstLength, const void* second, int secondLength);
    // Marks n bytes as read; after more than kGrowBy read bytes the rest moves to the front.
    void Consume(int n);
    // Consume, the bytes overwritten with zeros first: for bytes that carry a secret.
    void ConsumeCleared(int n);
    int GetCount() const { return m_count; }
    // The first unread byte; null while nothing was ever stored.
    const std::uint8_t* GetData() const { return m_size == 0 ? nullptr : m_bytes.get() + m_head; }

    int GetHead() const { return m_head; }
    int GetAllocated() const { return m_allocated; }

private:
    void SetSize(int size);
    void CopyIn(const void* data, int n);

    std::unique_ptr<std::uint8_t[]> m_bytes;
    int m_allocated = 0;
    int m_size = 0;  // used part of the storage: at least head + count
    int m_head = 0;
    int m_count = 0;
};
