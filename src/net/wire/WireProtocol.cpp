/*
 * Checks message sizes against tables and frames outgoing messages as code, length and payload.
 * PeekHeader reads code and length from the front of a queue; CheckMessage then looks the code up
 * in one of four rule tables and says whether to handle, ignore or refuse the message.
 * AppendMessage writes the header layout that PeekHeader reads, so the two must change together.
 */
#include "net/wire/WireProtocol.h"

#include "core/LittleEndian.h"

#include <array>

namespace wire {

namespace {

constexpr auto kExactly = SizeRule::kExactly;
constexpr auto kAtLeast = SizeRule::kAtLeast;
constexpr auto kAny = SizeRule::kAny;

// A row gives the code, the kind of size check, the size it uses and whether a well-formed message
// is then reported as kIgnore. For kAny the size plays no part.
constexpr std::array kDataServerRules{
    SizeRule{kDataLoginReply, kExactly, kLoginReplySize, false},
    SizeRule{kCameraInfo, kAtLeast, 35, false},
    SizeRule{kTableStates, kAtLeast, 8, false},
    SizeRule{kAlarmInputText, kAtLeast, 31, false},
    SizeRule{kOutputText, kAtLeast, 31, false},
    SizeRule{kDataIgnored10, kExactly, 1, true},
    SizeRule{kVideoFrame, SizeRule::kVideoFrameLength, kVideoFrameHeaderSize, false},
    SizeRule{kIndexReply, SizeRule::kIndexReplyLength, kIndexReplyHeaderSize, false},
    SizeRule{kDataIgnored50, kAny, 0, true},
};

constexpr std::array kControlServerRules{
    SizeRule{kEvent, kExactly, 8, false},
    SizeRule{kControlLoginReply, kExactly, kLoginReplySize, false},
    SizeRule{kControlIgnored23, kExactly, 1, true},
    SizeRule{kPtzDone, kExactly, 1, false},
    SizeRule{kControlIgnored31, kExactly, 4, true},
    SizeRule{kAlarmList, kExactly, kAlarmListSize, false},
};

constexpr std::array kDataClientRules{
    SizeRule{kDataLogin, kExactly, kDataLoginSize, false},
    SizeRule{kSubscribe, kExactly, 2, false},
    SizeRule{kStreamEnable, kExactly, 4, false},
    SizeRule{kSetQuality, kExactly, 8, false},
    SizeRule{kSelectCameras, kExactly, 4, false},
    SizeRule{kSetArchiveMode, kExactly, 1, false},
    SizeRule{kIndexRequest, kExactly, 20, false},
    SizeRule{kPlayback, kExactly, 21, false},
    SizeRule{kClientMode, kExactly, 5, false},
    SizeRule{kSetMaxFps, kExactly, 5, false},
    SizeRule{kVideoSize, kExactly, 44, false},
    SizeRule{kZoomWindow, kExactly, 36, false},
};

constexpr std::array kControlClientRules{
    SizeRule{kControlLogin, kExactly, kControlLoginSize, false},
    SizeRule{kSetOutput, kExactly, 2, false},
    SizeRule{kPtzMove, kExactly, 52, false},
    SizeRule{kWatchActivity, kExactly, 5, false},
    SizeRule{kAlarmListRequest, kExactly, 5, false},
};

// Offsets of the declared lengths inside the two variable-size messages.
constexpr int kVideoFrameLengthOffset = 17;
// The four bytes here must lie within kIndexReplyHeaderSize, since Holds tests the length against
// only that size before it reads them.
constexpr int kIndexReplyLengthOffset = 44;

bool Holds(const SizeRule& rule, const std::uint8_t* payload, int length) {
    switch (rule.kind) {
        case kExactly:
            return length == rule.size;
        case kAtLeast:
            return length >= rule.size;
        case kAny:
            return true;
        case SizeRule::kVideoFrameLength:
            // The first test keeps ReadU32 off a payload shorter than its fixed part. The sum is
            // taken in 64 bits: a declared length of 4294967295 gives a total no int can equal,
            // where 32 bits would wrap round to rule.size - 1.
            return length >= rule.size &&
                   static_cast<std::int64_t>(length) ==
                       rule.size +
                           static_cast<std::int64_t>(ReadU32(payload + kVideoFrameLengthOffset));
        case SizeRule::kIndexReplyLength:
            return length >= rule.size &&
                   static_cast<std::int64_t>(length) ==
                       rule.size +
                           static_cast<std::int64_t>(ReadU32(payload + kIndexReplyLengthOffset));
    }
    return false;
}

}  // namespace

// An ignored code still has its size checked: kControlIgnored31 with 4 bytes gives kIgnore, with 5
// kBad. A code without a row is kBad too, so a new message needs a row before it gets through.
RuleResult CheckMessage(std::span<const SizeRule> rules, std::uint32_t code,
                        const std::uint8_t* payload, int length) {
    for (const SizeRule& rule : rules) {
        if (rule.code == code) {
            if (!Holds(rule, payload, length)) {
                return RuleResult::kBad;
            }
            return rule.ignored ? RuleResult::kIgnore : RuleResult::kHandle;
        }
    }
    return RuleResult::kBad;
}

std::span<const SizeRule> DataServerRules() {
    return kDataServerRules;
}
std::span<const SizeRule> ControlServerRules() {
    return kControlServerRules;
}
std::span<const SizeRule> DataClientRules() {
    return kDataClientRules;
}
std::span<const SizeRule> ControlClientRules() {
    return kControlClientRules;
}

// Takes nothing out of the queue, so the same header can be read again while the payload is still
// arriving. The length is signed and handed over unchecked.
bool PeekHeader(const CByteQueue& queue, Header* header) {
    if (queue.GetCount() < kHeaderSize) {
        return false;
    }
    const std::uint8_t* data = queue.GetData();
    header->code = ReadU32(data);
    header->length = ReadI32(data + 4);
    return true;
}

bool AppendMessage(CByteQueue& queue, std::uint32_t code, const void* payload, int length) {
    if (length < 0) {
        return false;
    }
    std::uint8_t header[kHeaderSize];
    WriteU32(header, code);
    WriteI32(header + 4, length);
    return queue.Append(header, kHeaderSize, payload, length);
}

}  // namespace wire
