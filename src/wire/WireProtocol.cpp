/*
 * Decides whether a received message may be handled, by its code and payload length, and turns the
 * frame header into its 8 bytes and back. A receiver peeks the header at the front of its queue,
 * then gives CheckMessage the code, the payload and the table for its connection and direction.
 * The tables are constants, and no call here keeps state or takes bytes off the queue. Two kinds
 * of rule read a length from inside the payload, so the whole payload must have arrived before the
 * check.
 */
#include "wire/WireProtocol.h"

#include "core/LittleEndian.h"
#include "wire/WireMessages.h"

#include <array>

namespace wire {

namespace {

constexpr auto kExactly = SizeRule::kExactly;
constexpr auto kAtLeast = SizeRule::kAtLeast;
constexpr auto kAny = SizeRule::kAny;

// Codes are unique within one table but not across tables: 10 is an ignored one-byte message here
// and kEvent on the control connection. Passing the wrong table applies another message's rule.
constexpr std::array kDataServerRules{
    SizeRule{kDataLoginReply, kExactly, DataLoginReply::kSize, false},
    SizeRule{kCameraInfo, kAtLeast, CameraInfo::kSize, false},
    SizeRule{kTableStates, kAtLeast, TableStates::kSize, false},
    SizeRule{kAlarmInputText, kAtLeast, AlarmInputText::kSize, false},
    SizeRule{kOutputText, kAtLeast, OutputText::kSize, false},
    SizeRule{kDataIgnored10, kExactly, 1, true},
    SizeRule{kVideoFrame, SizeRule::kVideoFrameLength, VideoFrameHeader::kSize, false},
    SizeRule{kIndexReply, SizeRule::kIndexReplyLength, IndexReply::kHeaderSize, false},
    SizeRule{kDataIgnored50, kAny, 0, true},
};

constexpr std::array kControlServerRules{
    SizeRule{kEvent, kExactly, Event::kSize, false},
    SizeRule{kControlLoginReply, kExactly, ControlLoginReply::kSize, false},
    SizeRule{kControlIgnored23, kExactly, 1, true},
    SizeRule{kPtzDone, kExactly, PtzDone::kSize, false},
    SizeRule{kControlIgnored31, kExactly, 4, true},
    SizeRule{kAlarmList, kExactly, AlarmList::kSize, false},
};

constexpr std::array kDataClientRules{
    SizeRule{kDataLogin, kExactly, DataLogin::kSize, false},
    SizeRule{kSubscribe, kExactly, Subscribe::kSize, false},
    SizeRule{kStreamEnable, kExactly, StreamEnable::kSize, false},
    SizeRule{kSetQuality, kExactly, SetQuality::kSize, false},
    SizeRule{kSelectCameras, kExactly, SelectCameras::kSize, false},
    SizeRule{kSetArchiveMode, kExactly, SetArchiveMode::kSize, false},
    SizeRule{kIndexRequest, kExactly, IndexRequest::kSize, false},
    SizeRule{kPlayback, kExactly, Playback::kSize, false},
    SizeRule{kClientMode, kExactly, ClientMode::kSize, false},
    SizeRule{kSetMaxFps, kExactly, SetMaxFps::kSize, false},
    SizeRule{kVideoSize, kExactly, VideoSize::kSize, false},
    SizeRule{kZoomWindow, kExactly, ZoomWindow::kSize, false},
};

// Code 22 is kSetOutput here but kSetMaxFps in the data connection's table.
constexpr std::array kControlClientRules{
    SizeRule{kControlLogin, kExactly, ControlLogin::kSize, false},
    SizeRule{kSetOutput, kExactly, SetOutput::kSize, false},
    SizeRule{kPtzMove, kExactly, PtzMove::kSize, false},
    SizeRule{kWatchActivity, kExactly, WatchActivity::kSize, false},
    SizeRule{kAlarmListRequest, kExactly, AlarmListRequest::kSize, false},
};

bool Holds(const SizeRule& rule, const std::uint8_t* payload, int length) {
    switch (rule.kind) {
        case kExactly:
            return length == rule.size;
        case kAtLeast:
            return length >= rule.size;
        case kAny:
            return true;
        case SizeRule::kVideoFrameLength:
            // The minimum is tested first, so that the read at offset 17 stays inside the payload.
            // The sum is 64-bit because a u32 can exceed what an int holds. With a picture length
            // of 100, only a payload of 121 bytes passes.
            return length >= rule.size &&
                   static_cast<std::int64_t>(length) ==
                       rule.size + static_cast<std::int64_t>(
                                       ReadU32(payload + VideoFrameHeader::kPictureLengthAt));
        case SizeRule::kIndexReplyLength:
            // As above, 56 bytes must be present before offset 44 is read.
            return length >= rule.size &&
                   static_cast<std::int64_t>(length) ==
                       rule.size +
                           static_cast<std::int64_t>(ReadU32(payload + IndexReply::kByteLengthAt));
    }
    return false;
}

}  // namespace

RuleResult CheckMessage(std::span<const SizeRule> rules, std::uint32_t code,
                        const std::uint8_t* payload, int length) {
    for (const SizeRule& rule : rules) {
        if (rule.code == code) {
            // The size is checked for ignored codes too: code 31 from the control server with 3
            // bytes gives kBad, not kIgnore.
            if (!Holds(rule, payload, length)) {
                return RuleResult::kBad;
            }
            return rule.ignored ? RuleResult::kIgnore : RuleResult::kHandle;
        }
    }
    // An unlisted code gives the same result as a wrong size; the caller can't tell them apart.
    return RuleResult::kBad;
}

// The span points into a constant with static lifetime, so it stays valid as long as the program
// runs.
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

std::optional<Header> Header::Parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < static_cast<std::size_t>(kHeaderSize)) {
        return std::nullopt;
    }
    // The length is passed on as read, negative or above kMaxPayload included.
    return Header{.code = ReadU32(bytes.data() + kCodeAt),
                  .length = ReadI32(bytes.data() + kLengthAt)};
}

std::array<std::uint8_t, kHeaderSize> Header::Build() const {
    std::array<std::uint8_t, kHeaderSize> bytes{};
    WriteU32(bytes.data() + kCodeAt, code);
    WriteI32(bytes.data() + kLengthAt, length);
    return bytes;
}

bool PeekHeader(const CByteQueue& queue, Header* header) {
    // On false, *header keeps its old value. Otherwise Parse gets exactly kHeaderSize bytes, so
    // its result holds a value and may be dereferenced.
    if (queue.GetCount() < kHeaderSize) {
        return false;
    }
    *header = *Header::Parse(std::span(queue.GetData(), static_cast<std::size_t>(kHeaderSize)));
    return true;
}

}  // namespace wire
