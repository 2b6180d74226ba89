/*
 * Sends each received frame's picture to the display, its time to the timeline and the end of a
 * request to a window. A frame is current when its request number matches the one last set and the
 * stream is on; only current frames move the cursor or post the notice.
 */
#include "link/FrameRouter.h"

#include "archive/ArchiveTimeline.h"
#include "video/VideoDisplay.h"
#include "wire/WireProtocol.h"

namespace {

struct PayloadType {
    std::uint16_t flag;
    FramePayload type;
};
// A frame may carry several forms; they are given to the display in this order.
constexpr PayloadType kPayloadTypes[] = {
    {wire::kFrameJpeg, FramePayload::kJpeg},
    {wire::kFrameBlocks, FramePayload::kBlockUpdate},
    {wire::kFrameText, FramePayload::kText},
};

}  // namespace

void CFrameRouter::SetTarget(HWND window, UINT message) {
    Register(m_endTarget, window, message);
}

void CFrameRouter::SetStreamEnabled(bool on) {
    const CSingleLock lock(m_lock);
    m_streamEnabled = on;
}

void CFrameRouter::SetCurrentRequest(std::uint32_t number) {
    const CSingleLock lock(m_lock);
    m_currentRequest = number;
}

std::uint32_t CFrameRouter::GetCurrentRequest() const {
    const CSingleLock lock(m_lock);
    return m_currentRequest;
}

void CFrameRouter::HandleFrame(std::uint32_t request, const std::uint8_t* data, int length,
                               int camera, FILETIME time, std::uint16_t flags) {
    // Held for the whole frame, so the request and the stream flag cannot change between the
    // steps.
    const CSingleLock lock(m_lock);
    if ((flags & wire::kFrameDiscard) != 0) {
        return;
    }
    const bool current = request == m_currentRequest && m_streamEnabled;
    const bool archive = (flags & wire::kFrameArchive) != 0;
    for (const PayloadType& payloadType : kPayloadTypes) {
        if ((flags & payloadType.flag) != 0) {
            // Frames that are not current go to the display too, marked as such. One flagged as
            // both JPEG and text is handed over twice, with the same bytes.
            m_display.SetFrame(camera, archive, data, length, payloadType.type, current);
        }
    }
    if (current && archive) {
        m_timeline.SetCursor(time);
    }
    if (current && (flags & wire::kFrameLast) != 0) {
        m_endTarget.Post(Notice{request});
    }
}

// With the stream off no frame is current, not even one numbered 0.
void CFrameRouter::Reset() {
    const CSingleLock lock(m_lock);
    m_streamEnabled = false;
    m_currentRequest = 0;
}
