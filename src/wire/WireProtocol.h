// The server protocol's framing and message codes, shared by the client and the demo server:
// an 8-byte little-endian header (code, length) before each payload.
#pragma once

#include "core/ByteQueue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace wire {

inline constexpr int kHeaderSize = 8;
inline constexpr int kMaxPayload = 200'000;
inline constexpr int kProtocolVersion = 5;

// Data connection, client to server.
inline constexpr std::uint32_t kDataLogin = 3;
inline constexpr std::uint32_t kSubscribe = 5;
inline constexpr std::uint32_t kStreamEnable = 11;
inline constexpr std::uint32_t kSetQuality = 12;
inline constexpr std::uint32_t kSelectCameras = 13;
inline constexpr std::uint32_t kSetArchiveMode = 15;
inline constexpr std::uint32_t kIndexRequest = 16;
inline constexpr std::uint32_t kPlayback = 18;
inline constexpr std::uint32_t kClientMode = 21;
inline constexpr std::uint32_t kSetMaxFps = 22;
inline constexpr std::uint32_t kVideoSize = 44;
inline constexpr std::uint32_t kZoomWindow = 46;
// Data connection, server to client.
inline constexpr std::uint32_t kDataLoginReply = 4;
inline constexpr std::uint32_t kCameraInfo = 6;
inline constexpr std::uint32_t kTableStates = 7;
inline constexpr std::uint32_t kAlarmInputText = 8;
inline constexpr std::uint32_t kOutputText = 9;
inline constexpr std::uint32_t kDataIgnored10 = 10;
inline constexpr std::uint32_t kVideoFrame = 14;
inline constexpr std::uint32_t kIndexReply = 17;
inline constexpr std::uint32_t kDataIgnored50 = 50;
// Control connection, client to server.
inline constexpr std::uint32_t kControlLogin = 20;
inline constexpr std::uint32_t kSetOutput = 22;
inline constexpr std::uint32_t kPtzMove = 24;
inline constexpr std::uint32_t kWatchActivity = 30;
inline constexpr std::uint32_t kAlarmListRequest = 32;
// Control connection, server to client.
inline constexpr std::uint32_t kEvent = 10;
inline constexpr std::uint32_t kControlLoginReply = 21;
inline constexpr std::uint32_t kControlIgnored23 = 23;
inline constexpr std::uint32_t kPtzDone = 25;
inline constexpr std::uint32_t kControlIgnored31 = 31;
inline constexpr std::uint32_t kAlarmList = 33;

// The fixed text fields of the messages; each message's size is its layout's (WireMessages.h).
inline constexpr int kTextFieldSize = 30;

// PLAYBACK sub-codes.
inline constexpr std::uint8_t kPlayGoTo = 1;
inline constexpr std::uint8_t kPlayBackward = 2;
inline constexpr std::uint8_t kPlayForward = 3;
inline constexpr std::uint8_t kJumpForward = 4;
inline constexpr std::uint8_t kJumpBackward = 5;
inline constexpr std::uint8_t kPlayStop = 6;

// SUBSCRIBE kinds.
inline constexpr std::uint8_t kSubscribeCamera = 1;
inline constexpr std::uint8_t kSubscribeInput = 2;
inline constexpr std::uint8_t kSubscribeOutput = 3;
inline constexpr std::uint8_t kSubscribeCamerasDone = 4;

// EVENT kinds.
inline constexpr std::uint32_t kEventOutputOn = 10;
inline constexpr std::uint32_t kEventOutputOff = 11;
inline constexpr std::uint32_t kEventInputRaised = 12;
inline constexpr std::uint32_t kEventInputCleared = 13;
inline constexpr std::uint32_t kEventActiveCameras = 16;

// VIDEO_FRAME flags.
inline constexpr std::uint16_t kFrameJpeg = 0x01;
inline constexpr std::uint16_t kFrameBlocks = 0x02;
inline constexpr std::uint16_t kFrameText = 0x04;
inline constexpr std::uint16_t kFrameDiscard = 0x08;
inline constexpr std::uint16_t kFrameArchive = 0x20;
inline constexpr std::uint16_t kFrameLast = 0x80;

// What a receiving side accepts of one code.
struct SizeRule {
    enum Kind : std::uint8_t {
        kExactly,
        kAtLeast,
        kAny,
        kVideoFrameLength,  // at least 21, and exactly 21 + the u32 at offset 17
        kIndexReplyLength,  // at least 56, and exactly 56 + the u32 at offset 44
    };
    std::uint32_t code;
    Kind kind;
    int size;
    bool ignored;  // accepted and not handled
};

enum class RuleResult { kHandle, kIgnore, kBad };

// Looks the code up in a table and checks the payload against its rule.
RuleResult CheckMessage(std::span<const SizeRule> rules, std::uint32_t code,
                        const std::uint8_t* payload, int length);

// The tables of the four directions.
std::span<const SizeRule> DataServerRules();     // server → client, data connection
std::span<const SizeRule> ControlServerRules();  // server → client, control connection
std::span<const SizeRule> DataClientRules();     // client → server, data connection
std::span<const SizeRule> ControlClientRules();  // client → server, control connection

struct Header {
    static constexpr int kCodeAt = 0;
    static constexpr int kLengthAt = 4;

    std::uint32_t code = 0;
    std::int32_t length = 0;  // of the payload that follows

    // The first kHeaderSize bytes; nothing while fewer are given.
    static std::optional<Header> Parse(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, kHeaderSize> Build() const;
};

// Header of the first queued message; false while fewer than 8 bytes are queued.
bool PeekHeader(const CByteQueue& queue, Header* header);

// Appends one framed message: header, then length bytes of payload. (Inline, so that this
// library leaves the byte queue's code to whoever owns the queue.)
inline bool AppendMessage(CByteQueue& queue, std::uint32_t code, const void* payload, int length) {
    if (length < 0) {
        return false;
    }
    const auto header = Header{.code = code, .length = length}.Build();
    return queue.Append(header.data(), kHeaderSize, payload, length);
}

}  // namespace wire
