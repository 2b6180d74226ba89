// Every message of both connections, in both directions, laid out once: named offsets, Parse
// (checks that the bytes hold every field it reads, and reads nothing past them) and Build. The
// client, the demo server and the test servers all go through these. How long a payload each
// receiving side accepts is the size rule table's business (WireProtocol.h), built from the
// sizes here.
#pragma once

#include "platform/Text.h"
#include "platform/Time.h"
#include "wire/WireProtocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace wire {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
// A fixed-size message's payload.
template <int N>
using Payload = std::array<std::uint8_t, N>;

// Bits of a camera, alarm input or relay output mask.
inline constexpr int kMaskBits = 32;
// Sizes of the repeated fields: 32-bit words and 64-bit times.
inline constexpr int kWordBytes = 4;
inline constexpr int kTimeBytes = 8;

// The one-bit camera mask of a camera 0..31 (0 for any other number).
std::uint32_t CameraMask(int camera);

// ---- Data connection, client to server ----

struct DataLogin {
    static constexpr std::uint32_t kCode = kDataLogin;
    static constexpr int kLoginAt = 0;
    static constexpr int kPasswordAt = kLoginAt + kTextFieldSize;
    static constexpr int kFlagsAt = kPasswordAt + kTextFieldSize;
    static constexpr int kSize = kFlagsAt + 1;
    static constexpr std::uint8_t kClientFlags = 0x41;  // what this client always sends
    static constexpr bool kHoldsPassword = true;

    CString login{};
    CString password{};
    std::uint8_t flags = kClientFlags;

    bool operator==(const DataLogin&) const = default;
    static std::optional<DataLogin> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct Subscribe {
    static constexpr std::uint32_t kCode = kSubscribe;
    static constexpr int kKindAt = 0;
    static constexpr int kIndexAt = 1;
    static constexpr int kSize = 2;

    std::uint8_t kind = 0;  // kSubscribeCamera, ...
    std::uint8_t index = 0;

    bool operator==(const Subscribe&) const = default;
    static std::optional<Subscribe> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct StreamEnable {
    static constexpr std::uint32_t kCode = kStreamEnable;
    static constexpr int kOnAt = 0;  // u32
    static constexpr int kSize = 4;

    bool on = false;

    bool operator==(const StreamEnable&) const = default;
    static std::optional<StreamEnable> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct SetQuality {
    static constexpr std::uint32_t kCode = kSetQuality;
    static constexpr int kQualityAt = 0;
    static constexpr int kRepeatAt = 4;  // the same value again; the server reads the first
    static constexpr int kSize = 8;

    std::uint32_t quality = 0;

    bool operator==(const SetQuality&) const = default;
    static std::optional<SetQuality> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct SelectCameras {
    static constexpr std::uint32_t kCode = kSelectCameras;
    static constexpr int kMaskAt = 0;
    static constexpr int kSize = 4;

    std::uint32_t mask = 0;

    bool operator==(const SelectCameras&) const = default;
    static std::optional<SelectCameras> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct SetArchiveMode {
    static constexpr std::uint32_t kCode = kSetArchiveMode;
    static constexpr int kOnAt = 0;  // u8
    static constexpr int kSize = 1;

    bool on = false;

    bool operator==(const SetArchiveMode&) const = default;
    static std::optional<SetArchiveMode> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct IndexRequest {
    static constexpr std::uint32_t kCode = kIndexRequest;
    static constexpr int kBucketsAt = 0;
    static constexpr int kStartAt = 4;
    static constexpr int kEndAt = 12;
    static constexpr int kSize = 20;
    // Set on the bucket count on the wire.
    static constexpr std::uint32_t kBucketFlag = 0x8000'0000;

    std::uint32_t bucketCount = 0;  // without the flag
    FILETIME start = 0;
    FILETIME end = 0;

    bool operator==(const IndexRequest&) const = default;
    static std::optional<IndexRequest> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct Playback {
    static constexpr std::uint32_t kCode = kPlayback;
    static constexpr int kSubCodeAt = 0;
    static constexpr int kRequestAt = 1;
    static constexpr int kCameraMaskAt = 5;
    static constexpr int kAmountAt = 9;
    static constexpr int kTimeAt = 13;
    static constexpr int kSize = 21;

    std::uint8_t subCode = 0;  // kPlayGoTo, ...
    std::uint32_t request = 0;
    std::uint32_t cameraMask = 0;
    std::uint32_t amount = 0;
    FILETIME time = 0;

    bool operator==(const Playback&) const = default;
    static std::optional<Playback> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct ClientMode {
    static constexpr std::uint32_t kCode = kClientMode;
    static constexpr int kModeAt = 0;
    static constexpr int kSize = 5;
    static constexpr std::uint8_t kClientValue = 2;  // what this client always sends

    std::uint8_t mode = kClientValue;

    bool operator==(const ClientMode&) const = default;
    static std::optional<ClientMode> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct SetMaxFps {
    static constexpr std::uint32_t kCode = kSetMaxFps;
    static constexpr int kRateCodeAt = 0;
    static constexpr int kSize = 5;

    std::uint8_t rateCode = 0;

    bool operator==(const SetMaxFps&) const = default;
    static std::optional<SetMaxFps> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct VideoSize {
    static constexpr std::uint32_t kCode = kVideoSize;
    static constexpr int kCameraAt = 0;
    static constexpr int kWidthAt = 4;
    static constexpr int kHeightAt = 8;
    static constexpr int kSize = 44;

    std::uint32_t camera = 0;
    std::uint32_t width = 0;  // pixels
    std::uint32_t height = 0;

    bool operator==(const VideoSize&) const = default;
    static std::optional<VideoSize> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct ZoomWindow {
    static constexpr std::uint32_t kCode = kZoomWindow;
    static constexpr int kCameraAt = 0;
    static constexpr int kXAt = 4;
    static constexpr int kYAt = 8;
    static constexpr int kWidthAt = 12;
    static constexpr int kHeightAt = 16;
    static constexpr int kSize = 36;

    std::uint32_t camera = 0;
    // In 1/10,000 of the picture.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const ZoomWindow&) const = default;
    static std::optional<ZoomWindow> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

// ---- Data connection, server to client ----

struct DataLoginReply {
    static constexpr std::uint32_t kCode = kDataLoginReply;
    static constexpr int kVersionAt = 4;
    static constexpr int kLiveMaskAt = 8;
    static constexpr int kArchiveMaskAt = 12;
    static constexpr int kInputMaskAt = 16;
    static constexpr int kOutputMaskAt = 20;
    static constexpr int kResultAt = 28;
    static constexpr int kServerNameAt = 36;
    static constexpr int kSize = kServerNameAt + kTextFieldSize;
    // The client takes the last byte as 0, so a name it reads ends there at the latest.
    static constexpr int kServerNameRead = kSize - 1 - kServerNameAt;
    static constexpr std::uint32_t kAccepted = 0;
    static constexpr std::uint32_t kRefused = 1;  // any value but kAccepted refuses

    std::int32_t version = kProtocolVersion;
    std::uint32_t liveMask = 0;
    std::uint32_t archiveMask = 0;
    std::uint32_t inputMask = 0;
    std::uint32_t outputMask = 0;
    std::uint32_t result = kAccepted;
    CString serverName{};

    bool operator==(const DataLoginReply&) const = default;
    static std::optional<DataLoginReply> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct CameraInfo {
    static constexpr std::uint32_t kCode = kCameraInfo;
    static constexpr int kCameraAt = 0;
    static constexpr int kPtzAt = 1;
    // Up to the first zero byte or the end of the payload, whichever comes first.
    static constexpr int kNameAt = 5;
    static constexpr int kSize = kNameAt + kTextFieldSize;  // as built; longer ones are read

    std::uint8_t camera = 0;
    std::uint32_t ptz = 0;  // non-zero for a PTZ camera
    CString name{};

    bool operator==(const CameraInfo&) const = default;
    static std::optional<CameraInfo> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct TableStates {
    static constexpr std::uint32_t kCode = kTableStates;
    static constexpr int kInputStatesAt = 0;
    static constexpr int kOutputStatesAt = 4;
    static constexpr int kSize = 8;

    std::uint32_t inputStates = 0;  // bit n: alarm input n raised
    std::uint32_t outputStates = 0;

    bool operator==(const TableStates&) const = default;
    static std::optional<TableStates> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

// The name of an alarm input or of a relay output: one layout under two codes.
template <std::uint32_t Code>
struct EntryText {
    static constexpr std::uint32_t kCode = Code;
    static constexpr int kIndexAt = 0;
    // Up to the first zero byte or the end of the payload, whichever comes first.
    static constexpr int kTextAt = 1;
    static constexpr int kSize = kTextAt + kTextFieldSize;  // as built; longer ones are read

    std::uint8_t index = 0;
    CString text{};

    bool operator==(const EntryText&) const = default;
    static std::optional<EntryText> Parse(ByteView payload);
    Payload<kSize> Build() const;
};
using AlarmInputText = EntryText<kAlarmInputText>;
using OutputText = EntryText<kOutputText>;

// The fixed part of a VIDEO_FRAME; the picture's pictureLength bytes follow it.
struct VideoFrameHeader {
    static constexpr std::uint32_t kCode = kVideoFrame;
    static constexpr int kTimeAt = 0;
    static constexpr int kRequestAt = 10;
    static constexpr int kCameraAt = 14;
    static constexpr int kFlagsAt = 15;
    static constexpr int kPictureLengthAt = 17;
    static constexpr int kSize = 21;

    FILETIME time = 0;
    std::uint32_t request = 0;
    std::uint8_t camera = 0;
    std::uint16_t flags = 0;  // kFrameJpeg, ...
    std::uint32_t pictureLength = 0;

    bool operator==(const VideoFrameHeader&) const = default;
    static std::optional<VideoFrameHeader> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

// A whole VIDEO_FRAME as a sender builds it: the fixed part, then the picture it announces. The
// receiver reads the fixed part and takes the rest of the payload as the picture.
struct VideoFrame {
    static constexpr std::uint32_t kCode = kVideoFrame;

    VideoFrameHeader header{};  // its pictureLength is taken from the picture
    ByteView picture{};

    void Build(Bytes& out) const;  // appends
};

// The archive index: a header, three run-length coded arrays of 32-bit words, marker times.
struct IndexReply {
    static constexpr std::uint32_t kCode = kIndexReply;
    static constexpr int kRequestedStartAt = 0;
    static constexpr int kRequestedEndAt = 8;
    static constexpr int kDataStartAt = 16;
    static constexpr int kDataEndAt = 24;
    static constexpr int kCountsAt = 32;       // three word counts, one per array
    static constexpr int kByteLengthAt = 44;   // of everything after the header
    static constexpr int kMarkerCountAt = 52;  // signed; below 0 means none
    static constexpr int kHeaderSize = 56;

    FILETIME requestedStart = 0;  // the request's range, echoed
    FILETIME requestedEnd = 0;
    FILETIME dataStart = 0;
    FILETIME dataEnd = 0;
    // The run-length coded arrays, named for the timeline colours that draw them.
    std::vector<std::uint32_t> green{};   // recording
    std::vector<std::uint32_t> red{};     // alarms
    std::vector<std::uint32_t> yellow{};  // motion
    std::vector<FILETIME> markers{};

    bool operator==(const IndexReply&) const = default;
    // Refuses a payload whose byte length disagrees with its size, or whose counts reach past
    // it; bytes after the markers are allowed.
    static std::optional<IndexReply> Parse(ByteView payload);
    void Build(Bytes& out) const;  // appends
};

// ---- Control connection, client to server ----

struct ControlLogin {
    static constexpr std::uint32_t kCode = kControlLogin;
    static constexpr int kLoginAt = 0;
    static constexpr int kPasswordAt = kLoginAt + kTextFieldSize;
    static constexpr int kSize = kPasswordAt + kTextFieldSize;
    static constexpr bool kHoldsPassword = true;

    CString login{};
    CString password{};

    bool operator==(const ControlLogin&) const = default;
    static std::optional<ControlLogin> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct SetOutput {
    static constexpr std::uint32_t kCode = kSetOutput;
    static constexpr int kIndexAt = 0;
    static constexpr int kOnAt = 1;
    static constexpr int kSize = 2;

    std::uint8_t index = 0;
    bool on = false;

    bool operator==(const SetOutput&) const = default;
    static std::optional<SetOutput> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct PtzMove {
    static constexpr std::uint32_t kCode = kPtzMove;
    static constexpr int kCameraAt = 0;
    static constexpr int kKindAt = 2;
    static constexpr int kWordsAt = 4;
    static constexpr int kWordCount = 12;
    static constexpr int kSize = kWordsAt + kWordBytes * kWordCount;
    // Kinds, and the words that carry their doubles (two words each, the low word first).
    static constexpr std::uint16_t kMove = 2;
    static constexpr std::uint16_t kGotoPreset = 11;
    static constexpr int kPanWord = 0;
    static constexpr int kTiltWord = 2;
    static constexpr int kZoomWord = 4;
    static constexpr int kPresetWord = 0;

    using Words = std::array<std::uint32_t, kWordCount>;

    std::uint16_t camera = 0;
    std::uint16_t kind = 0;
    Words words{};

    static void PutDouble(Words& words, int word, double value);
    static double GetDouble(const Words& words, int word);

    bool operator==(const PtzMove&) const = default;
    static std::optional<PtzMove> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct WatchActivity {
    static constexpr std::uint32_t kCode = kWatchActivity;
    static constexpr int kOnAt = 0;
    static constexpr int kSize = 5;

    bool on = false;

    bool operator==(const WatchActivity&) const = default;
    static std::optional<WatchActivity> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct AlarmListRequest {
    static constexpr std::uint32_t kCode = kAlarmListRequest;
    static constexpr int kInputAt = 0;
    static constexpr int kSize = 5;

    std::uint8_t input = 0;

    bool operator==(const AlarmListRequest&) const = default;
    static std::optional<AlarmListRequest> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

// ---- Control connection, server to client ----

struct Event {
    static constexpr std::uint32_t kCode = kEvent;
    static constexpr int kKindAt = 0;
    static constexpr int kValueAt = 4;
    static constexpr int kSize = 8;

    std::uint32_t kind = 0;  // kEventOutputOn, ...
    std::uint32_t value = 0;

    bool operator==(const Event&) const = default;
    static std::optional<Event> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct ControlLoginReply {
    static constexpr std::uint32_t kCode = kControlLoginReply;
    static constexpr int kAcceptedAt = 0;
    static constexpr int kVersionAt = 4;
    static constexpr int kSize = 66;
    static constexpr std::uint32_t kRefused = 0;
    static constexpr std::uint32_t kAccepted = 1;  // any value but kRefused accepts

    std::uint32_t accepted = kAccepted;
    std::int32_t version = kProtocolVersion;

    bool operator==(const ControlLoginReply&) const = default;
    static std::optional<ControlLoginReply> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

// Its one byte says nothing.
struct PtzDone {
    static constexpr std::uint32_t kCode = kPtzDone;
    static constexpr int kSize = 1;

    bool operator==(const PtzDone&) const = default;
    static std::optional<PtzDone> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

struct AlarmList {
    static constexpr std::uint32_t kCode = kAlarmList;
    static constexpr int kInputAt = 0;
    static constexpr int kTimesAt = 5;
    static constexpr int kTimeCount = 10;
    static constexpr int kSize = kTimesAt + kTimeBytes * kTimeCount;

    using Times = std::array<FILETIME, kTimeCount>;

    std::uint8_t input = 0;
    Times times{};  // the input's last alarms

    bool operator==(const AlarmList&) const = default;
    static std::optional<AlarmList> Parse(ByteView payload);
    Payload<kSize> Build() const;
};

// ---- Sending ----

// One message of the codec, built, under its own code: what every sender hands to its
// connection, so that no call site pairs a code with a layout by hand. A message that holds a
// password (kHoldsPassword) leaves no copy of it behind: each Outgoing, and the buffer it was
// built in, is cleared when it goes.
class Outgoing {
public:
    template <class Message>
    requires requires { Message::kCode; }
    Outgoing(const Message& message)  // a message goes wherever an Outgoing is taken
        : m_code(Message::kCode), m_holdsPassword(HoldsPassword<Message>()) {
        static_assert(!std::is_same_v<Message, VideoFrameHeader>,
                      "a frame goes as a VideoFrame, its picture with it");
        if constexpr (requires { message.Build(); }) {
            auto payload = message.Build();
            m_payload.assign(payload.begin(), payload.end());
            if (m_holdsPassword) {
                ClearBytes(payload);
            }
        } else {
            message.Build(m_payload);
        }
    }
    ~Outgoing() { Clear(); }
    Outgoing(const Outgoing&) = default;
    Outgoing(Outgoing&&) = default;
    Outgoing& operator=(const Outgoing&) = delete;
    Outgoing& operator=(Outgoing&&) = delete;

    std::uint32_t GetCode() const { return m_code; }
    const Bytes& GetPayload() const { return m_payload; }
    int GetLength() const { return static_cast<int>(m_payload.size()); }
    bool HoldsPassword() const { return m_holdsPassword; }
    // Overwrites a payload that holds a password with zeros, in place; the length stays.
    void Clear();

private:
    template <class Message>
    static constexpr bool HoldsPassword() {
        if constexpr (requires { Message::kHoldsPassword; }) {
            return Message::kHoldsPassword;
        }
        return false;
    }
    // Zeros that the compiler keeps although nothing reads the bytes again.
    static void ClearBytes(std::span<std::uint8_t> bytes);

    std::uint32_t m_code;
    bool m_holdsPassword;
    Bytes m_payload;
};

}  // namespace wire
