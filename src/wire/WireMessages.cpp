/*
 * Converts each message between its struct and its payload bytes. A Parse first checks the length
 * and then reads at the offsets the struct names; it returns nullopt for a short payload and
 * mostly leaves the meaning of values to the caller. Fixed-size Builds start from a zeroed array,
 * so bytes without a named field go out as 0. VideoFrame and IndexReply vary in length and append
 * to a caller's buffer instead. Outgoing stores the built bytes with their code and wipes them on
 * destruction if the message type is marked as holding a password.
 */
#include "wire/WireMessages.h"

#include "core/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace wire {

namespace {

using Out = std::span<std::uint8_t>;

// Every Parse starts here: the fixed fields it reads all lie below size.
bool Holds(ByteView payload, int size) {
    // A longer payload passes too; fixed-offset reads ignore the surplus.
    return payload.size() >= static_cast<std::size_t>(size);
}

// Build sends exactly 1 for true, while the Parse methods take any non-zero value as on.
std::uint8_t Flag(bool on) {
    return on ? 1 : 0;
}

// A fixed text field; the last byte always stays 0.
CString TextField(ByteView payload, int offset) {
    // subspan does not check its range, so Holds must have succeeded before this is called.
    return ReadTextField(payload.subspan(static_cast<std::size_t>(offset), kTextFieldSize));
}
void PutTextField(Out payload, int offset, const CString& text) {
    WriteTextField(payload.subspan(static_cast<std::size_t>(offset), kTextFieldSize), text);
}
// A text that ends at its first zero byte or with the payload.
CString TextToEnd(ByteView payload, int offset) {
    // With no zero byte in it, the text can run past kTextFieldSize when the payload is longer
    // than Build makes it.
    return ReadTextField(payload.subspan(static_cast<std::size_t>(offset)));
}

}  // namespace

std::uint32_t CameraMask(int camera) {
    // The range test comes before the shift because shifting a 32-bit value by a negative count or
    // by 32 is undefined. Camera 5 gives 0x20; -1 and 32 give 0. The unsigned 1U lets camera 31
    // reach the top bit.
    return camera >= 0 && camera < kMaskBits ? 1U << camera : 0;
}

// ---- Data connection, client to server ----

std::optional<DataLogin> DataLogin::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // The flags byte is returned as received, not compared with kClientFlags.
    return DataLogin{.login = TextField(p, kLoginAt),
                     .password = TextField(p, kPasswordAt),
                     .flags = p[kFlagsAt]};
}

Payload<DataLogin::kSize> DataLogin::Build() const {
    // The braces zero the whole array, so the unused tail of each text field does not carry stack
    // contents onto the wire.
    Payload<kSize> p{};
    PutTextField(p, kLoginAt, login);
    PutTextField(p, kPasswordAt, password);
    p[kFlagsAt] = flags;
    return p;
}

std::optional<Subscribe> Subscribe::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Neither byte is checked against known kinds or table sizes; the caller has to do that before
    // using index.
    return Subscribe{.kind = p[kKindAt], .index = p[kIndexAt]};
}

Payload<Subscribe::kSize> Subscribe::Build() const {
    Payload<kSize> p{};
    p[kKindAt] = kind;
    p[kIndexAt] = index;
    return p;
}

std::optional<StreamEnable> StreamEnable::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // All four bytes count: 00 01 00 00 reads as 256 and therefore means on.
    return StreamEnable{.on = ReadU32(p.data() + kOnAt) != 0};
}

Payload<StreamEnable::kSize> StreamEnable::Build() const {
    Payload<kSize> p{};
    // The flag is widened to a full word, so true is sent as 01 00 00 00.
    WriteU32(p.data() + kOnAt, Flag(on));
    return p;
}

std::optional<SetQuality> SetQuality::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // The second copy must be present for the length check, but it is not read or compared.
    return SetQuality{.quality = ReadU32(p.data() + kQualityAt)};
}

Payload<SetQuality::kSize> SetQuality::Build() const {
    Payload<kSize> p{};
    WriteU32(p.data() + kQualityAt, quality);
    // Both words come from the one field, so a built message cannot carry two different values.
    WriteU32(p.data() + kRepeatAt, quality);
    return p;
}

std::optional<SelectCameras> SelectCameras::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    return SelectCameras{.mask = ReadU32(p.data() + kMaskAt)};
}

Payload<SelectCameras::kSize> SelectCameras::Build() const {
    Payload<kSize> p{};
    WriteU32(p.data() + kMaskAt, mask);
    return p;
}

std::optional<SetArchiveMode> SetArchiveMode::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // This flag is a single byte; a ReadU32 as in StreamEnable would run past a payload of kSize.
    return SetArchiveMode{.on = p[kOnAt] != 0};
}

Payload<SetArchiveMode::kSize> SetArchiveMode::Build() const {
    Payload<kSize> p{};
    p[kOnAt] = Flag(on);
    return p;
}

std::optional<IndexRequest> IndexRequest::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Clearing the top bit turns 0x80000064 into 100. A count that arrives without the flag is
    // accepted unchanged.
    return IndexRequest{.bucketCount = ReadU32(p.data() + kBucketsAt) & ~kBucketFlag,
                        .start = ReadI64(p.data() + kStartAt),
                        .end = ReadI64(p.data() + kEndAt)};
}

Payload<IndexRequest::kSize> IndexRequest::Build() const {
    Payload<kSize> p{};
    // The flag takes the top bit, so only counts up to 0x7FFFFFFF survive a Build and Parse
    // unchanged.
    WriteU32(p.data() + kBucketsAt, bucketCount | kBucketFlag);
    WriteI64(p.data() + kStartAt, start);
    WriteI64(p.data() + kEndAt, end);
    return p;
}

std::optional<Playback> Playback::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // After the one-byte subCode the fields sit at offsets 1, 5, 9 and 13. Reading each by offset
    // avoids the padding a struct laid over the bytes would normally have.
    return Playback{.subCode = p[kSubCodeAt],
                    .request = ReadU32(p.data() + kRequestAt),
                    .cameraMask = ReadU32(p.data() + kCameraMaskAt),
                    .amount = ReadU32(p.data() + kAmountAt),
                    .time = ReadI64(p.data() + kTimeAt)};
}

Payload<Playback::kSize> Playback::Build() const {
    Payload<kSize> p{};
    // subCode does not change the layout: all four other fields are written whatever it is, and
    // those left at their defaults go out as 0.
    p[kSubCodeAt] = subCode;
    WriteU32(p.data() + kRequestAt, request);
    WriteU32(p.data() + kCameraMaskAt, cameraMask);
    WriteU32(p.data() + kAmountAt, amount);
    WriteI64(p.data() + kTimeAt, time);
    return p;
}

std::optional<ClientMode> ClientMode::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Only the first of the five required bytes is read.
    return ClientMode{.mode = p[kModeAt]};
}

Payload<ClientMode::kSize> ClientMode::Build() const {
    // Bytes 1 to 4 stay 0 but must be sent, since Parse refuses anything shorter than kSize.
    Payload<kSize> p{};
    p[kModeAt] = mode;
    return p;
}

std::optional<SetMaxFps> SetMaxFps::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // The code is passed on as it stands; turning it into a frame rate is up to the caller.
    return SetMaxFps{.rateCode = p[kRateCodeAt]};
}

Payload<SetMaxFps::kSize> SetMaxFps::Build() const {
    Payload<kSize> p{};
    p[kRateCodeAt] = rateCode;
    return p;
}

std::optional<VideoSize> VideoSize::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // The three fields end at byte 12, yet all 44 bytes are required. The numbers are not
    // range-checked, so zero or huge sizes reach the caller.
    return VideoSize{.camera = ReadU32(p.data() + kCameraAt),
                     .width = ReadU32(p.data() + kWidthAt),
                     .height = ReadU32(p.data() + kHeightAt)};
}

Payload<VideoSize::kSize> VideoSize::Build() const {
    // Bytes 12 to 43 remain 0.
    Payload<kSize> p{};
    WriteU32(p.data() + kCameraAt, camera);
    WriteU32(p.data() + kWidthAt, width);
    WriteU32(p.data() + kHeightAt, height);
    return p;
}

std::optional<ZoomWindow> ZoomWindow::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Position and size are signed, so a negative value arrives as negative and not as a huge
    // unsigned one. Nothing here clamps the window to the picture.
    return ZoomWindow{.camera = ReadU32(p.data() + kCameraAt),
                      .x = ReadI32(p.data() + kXAt),
                      .y = ReadI32(p.data() + kYAt),
                      .width = ReadI32(p.data() + kWidthAt),
                      .height = ReadI32(p.data() + kHeightAt)};
}

Payload<ZoomWindow::kSize> ZoomWindow::Build() const {
    // The named fields fill 20 bytes; the remaining 16 stay 0.
    Payload<kSize> p{};
    WriteU32(p.data() + kCameraAt, camera);
    WriteI32(p.data() + kXAt, x);
    WriteI32(p.data() + kYAt, y);
    WriteI32(p.data() + kWidthAt, width);
    WriteI32(p.data() + kHeightAt, height);
    return p;
}

// ---- Data connection, server to client ----

std::optional<DataLoginReply> DataLoginReply::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Bytes 0 to 3, 24 to 27 and 32 to 35 have no named field and are skipped. The name is read
    // from one byte less than its field, so a field filled without a zero byte loses its last
    // character. Here result 0 means accepted, the opposite of ControlLoginReply.
    return DataLoginReply{
        .version = ReadI32(p.data() + kVersionAt),
        .liveMask = ReadU32(p.data() + kLiveMaskAt),
        .archiveMask = ReadU32(p.data() + kArchiveMaskAt),
        .inputMask = ReadU32(p.data() + kInputMaskAt),
        .outputMask = ReadU32(p.data() + kOutputMaskAt),
        .result = ReadU32(p.data() + kResultAt),
        .serverName = ReadTextField(p.subspan(kServerNameAt, kServerNameRead)),
    };
}

Payload<DataLoginReply::kSize> DataLoginReply::Build() const {
    Payload<kSize> p{};
    WriteI32(p.data() + kVersionAt, version);
    WriteU32(p.data() + kLiveMaskAt, liveMask);
    WriteU32(p.data() + kArchiveMaskAt, archiveMask);
    WriteU32(p.data() + kInputMaskAt, inputMask);
    WriteU32(p.data() + kOutputMaskAt, outputMask);
    WriteU32(p.data() + kResultAt, result);
    // The whole field is passed, but its last byte stays 0, so the shorter read in Parse loses
    // nothing of a name built here.
    PutTextField(p, kServerNameAt, serverName);
    return p;
}

std::optional<CameraInfo> CameraInfo::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Holds demands a full name field even for a short name; a longer payload lets the name
    // continue past that field.
    return CameraInfo{
        .camera = p[kCameraAt], .ptz = ReadU32(p.data() + kPtzAt), .name = TextToEnd(p, kNameAt)};
}

Payload<CameraInfo::kSize> CameraInfo::Build() const {
    Payload<kSize> p{};
    p[kCameraAt] = camera;
    WriteU32(p.data() + kPtzAt, ptz);
    PutTextField(p, kNameAt, name);
    return p;
}

std::optional<TableStates> TableStates::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Both words are plain bit sets, so one message replaces the state of up to 32 inputs and 32
    // outputs.
    return TableStates{.inputStates = ReadU32(p.data() + kInputStatesAt),
                       .outputStates = ReadU32(p.data() + kOutputStatesAt)};
}

Payload<TableStates::kSize> TableStates::Build() const {
    Payload<kSize> p{};
    WriteU32(p.data() + kInputStatesAt, inputStates);
    WriteU32(p.data() + kOutputStatesAt, outputStates);
    return p;
}

template <std::uint32_t Code>
std::optional<EntryText<Code>> EntryText<Code>::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Inside the template EntryText means the instance for this Code, so inputs and outputs share
    // the parsing but remain distinct types.
    return EntryText{.index = p[kIndexAt], .text = TextToEnd(p, kTextAt)};
}

template <std::uint32_t Code>
Payload<EntryText<Code>::kSize> EntryText<Code>::Build() const {
    Payload<kSize> p{};
    p[kIndexAt] = index;
    PutTextField(p, kTextAt, text);
    return p;
}

// The member bodies are visible only in this source file. Each code used elsewhere needs an
// explicit instantiation here, or its Parse and Build fail to link.
template struct EntryText<kAlarmInputText>;
template struct EntryText<kOutputText>;

std::optional<VideoFrameHeader> VideoFrameHeader::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Bytes 8 and 9, between time and request, are skipped. pictureLength is returned as announced
    // and is not compared with the bytes that follow the header.
    return VideoFrameHeader{.time = ReadI64(p.data() + kTimeAt),
                            .request = ReadU32(p.data() + kRequestAt),
                            .camera = p[kCameraAt],
                            .flags = ReadU16(p.data() + kFlagsAt),
                            .pictureLength = ReadU32(p.data() + kPictureLengthAt)};
}

Payload<VideoFrameHeader::kSize> VideoFrameHeader::Build() const {
    // Zeroing also covers the two-byte gap at offset 8.
    Payload<kSize> p{};
    WriteI64(p.data() + kTimeAt, time);
    WriteU32(p.data() + kRequestAt, request);
    p[kCameraAt] = camera;
    WriteU16(p.data() + kFlagsAt, flags);
    WriteU32(p.data() + kPictureLengthAt, pictureLength);
    return p;
}

// Appends after whatever out already holds. picture must not point into out, because the first
// insert may move that storage.
void VideoFrame::Build(Bytes& out) const {
    // Works on a copy because the method is const and the caller's pictureLength may not match the
    // picture.
    VideoFrameHeader fixed = header;
    fixed.pictureLength = static_cast<std::uint32_t>(picture.size());
    const auto p = fixed.Build();
    out.insert(out.end(), p.begin(), p.end());
    out.insert(out.end(), picture.begin(), picture.end());
}

// Accepts the payload in two steps, the announced byte length and then the counts, before it
// allocates anything. With 2, 1 and 0 words and one marker, the tail is 12 + 8 = 20 bytes and the
// payload 76. The arrays come back still run-length coded.
std::optional<IndexReply> IndexReply::Parse(ByteView p) {
    const std::uint64_t size = p.size();
    // The length word is read only once the header is known to be there. Adding in 64 bits keeps a
    // length near the 32-bit limit from wrapping round to a small size.
    if (!Holds(p, kHeaderSize) ||
        ReadU32(p.data() + kByteLengthAt) + std::uint64_t{kHeaderSize} != size) {
        return std::nullopt;
    }
    IndexReply reply;
    // This order is the wire order of both the counts and the arrays; Build must list them the
    // same way.
    std::vector<std::uint32_t>* arrays[] = {&reply.green, &reply.red, &reply.yellow};
    std::uint32_t counts[std::size(arrays)];
    std::uint64_t arrayBytes = 0;
    for (std::size_t a = 0; a < std::size(arrays); ++a) {
        counts[a] = ReadU32(p.data() + kCountsAt + a * kWordBytes);
        // Widened before multiplying: a count of 0x40000001 would wrap to 4 bytes in 32 bits and
        // slip through the size check.
        arrayBytes += std::uint64_t{counts[a]} * kWordBytes;
    }
    // A negative count means no markers, as for the timeline.
    const auto markerCount =
        static_cast<std::uint32_t>(std::max(0, ReadI32(p.data() + kMarkerCountAt)));
    // This has to come before the resizes, so that a false count cannot cause a large allocation
    // or reads beyond the payload. A smaller total passes, which leaves room for trailing bytes.
    if (kHeaderSize + arrayBytes + std::uint64_t{markerCount} * kTimeBytes > size) {
        return std::nullopt;
    }

    reply.requestedStart = ReadI64(p.data() + kRequestedStartAt);
    reply.requestedEnd = ReadI64(p.data() + kRequestedEndAt);
    reply.dataStart = ReadI64(p.data() + kDataStartAt);
    reply.dataEnd = ReadI64(p.data() + kDataEndAt);
    // One cursor runs through the arrays and on into the markers, so the loops must keep this
    // order.
    const std::uint8_t* at = p.data() + kHeaderSize;
    for (std::size_t a = 0; a < std::size(arrays); ++a) {
        arrays[a]->resize(counts[a]);
        for (std::uint32_t& word : *arrays[a]) {
            word = ReadU32(at);
            at += kWordBytes;
        }
    }
    // The markers follow the last array word directly, without padding to eight bytes.
    reply.markers.resize(markerCount);
    for (FILETIME& marker : reply.markers) {
        marker = ReadI64(at);
        at += kTimeBytes;
    }
    return reply;
}

// Writes the arrays as they are, so the caller run-length codes them first. The counts sent are
// coded words, not decoded samples.
void IndexReply::Build(Bytes& out) const {
    const std::vector<std::uint32_t>* arrays[] = {&green, &red, &yellow};
    std::size_t words = 0;
    for (const auto* array : arrays) {
        words += array->size();
    }
    const std::size_t tail = words * kWordBytes + markers.size() * kTimeBytes;
    // Remembers where this message begins, because out may already hold other bytes.
    const std::size_t start = out.size();
    // The zero fill covers bytes 48 to 51, which no field writes.
    out.resize(start + kHeaderSize + tail, 0);
    // Taken after the resize, which may have moved the storage.
    const Out p(out.data() + start, kHeaderSize + tail);
    WriteI64(p.data() + kRequestedStartAt, requestedStart);
    WriteI64(p.data() + kRequestedEndAt, requestedEnd);
    WriteI64(p.data() + kDataStartAt, dataStart);
    WriteI64(p.data() + kDataEndAt, dataEnd);
    for (std::size_t a = 0; a < std::size(arrays); ++a) {
        WriteU32(p.data() + kCountsAt + a * kWordBytes,
                 static_cast<std::uint32_t>(arrays[a]->size()));
    }
    // Excludes the header, which is the form Parse checks: tail plus kHeaderSize must equal the
    // payload size.
    WriteU32(p.data() + kByteLengthAt, static_cast<std::uint32_t>(tail));
    WriteU32(p.data() + kMarkerCountAt, static_cast<std::uint32_t>(markers.size()));
    std::uint8_t* at = p.data() + kHeaderSize;
    for (const auto* array : arrays) {
        for (std::uint32_t word : *array) {
            WriteU32(at, word);
            at += kWordBytes;
        }
    }
    for (FILETIME marker : markers) {
        WriteI64(at, marker);
        at += kTimeBytes;
    }
}

// ---- Control connection, client to server ----

std::optional<ControlLogin> ControlLogin::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Both fields are copied out as text, so the result holds the password independently of the
    // payload.
    return ControlLogin{.login = TextField(p, kLoginAt), .password = TextField(p, kPasswordAt)};
}

Payload<ControlLogin::kSize> ControlLogin::Build() const {
    // The returned array contains the password in clear; Outgoing zeros it after copying when it
    // does the building.
    Payload<kSize> p{};
    PutTextField(p, kLoginAt, login);
    PutTextField(p, kPasswordAt, password);
    return p;
}

std::optional<SetOutput> SetOutput::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // index is not checked against the number of outputs.
    return SetOutput{.index = p[kIndexAt], .on = p[kOnAt] != 0};
}

Payload<SetOutput::kSize> SetOutput::Build() const {
    Payload<kSize> p{};
    p[kIndexAt] = index;
    p[kOnAt] = Flag(on);
    return p;
}

// Stores a double as two words, low half first: 1.0 has the bits 0x3FF0000000000000 and gives 0,
// then 0x3FF00000. word must be 0 to 10; at() throws for others, a negative one having become a
// huge index.
void PtzMove::PutDouble(Words& words, int word, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto w = static_cast<std::size_t>(word);
    words.at(w) = static_cast<std::uint32_t>(bits);
    words.at(w + 1) = static_cast<std::uint32_t>(bits >> 32);
}

double PtzMove::GetDouble(const Words& words, int word) {
    const auto w = static_cast<std::size_t>(word);
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return std::bit_cast<double>(std::uint64_t{words.at(w)} |
                                 (std::uint64_t{words.at(w + 1)} << 32));
}

std::optional<PtzMove> PtzMove::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // The twelve words stay raw whatever the kind. The caller checks kind before GetDouble,
    // because kPanWord and kPresetWord are both word 0.
    PtzMove move{.camera = ReadU16(p.data() + kCameraAt), .kind = ReadU16(p.data() + kKindAt)};
    for (std::size_t i = 0; i < move.words.size(); ++i) {
        move.words[i] = ReadU32(p.data() + kWordsAt + i * kWordBytes);
    }
    return move;
}

Payload<PtzMove::kSize> PtzMove::Build() const {
    Payload<kSize> p{};
    WriteU16(p.data() + kCameraAt, camera);
    WriteU16(p.data() + kKindAt, kind);
    // Words the kind does not use are sent too, so the size stays 4 + 12 * 4 = 52 bytes.
    for (std::size_t i = 0; i < words.size(); ++i) {
        WriteU32(p.data() + kWordsAt + i * kWordBytes, words[i]);
    }
    return p;
}

std::optional<WatchActivity> WatchActivity::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // One byte decides; the other four only have to be present.
    return WatchActivity{.on = p[kOnAt] != 0};
}

Payload<WatchActivity::kSize> WatchActivity::Build() const {
    Payload<kSize> p{};
    p[kOnAt] = Flag(on);
    return p;
}

std::optional<AlarmListRequest> AlarmListRequest::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // The input number is passed on unchecked, as is the one in the answering AlarmList.
    return AlarmListRequest{.input = p[kInputAt]};
}

Payload<AlarmListRequest::kSize> AlarmListRequest::Build() const {
    Payload<kSize> p{};
    p[kInputAt] = input;
    return p;
}

// ---- Control connection, server to client ----

std::optional<Event> Event::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // kind decides what value means, and an unknown kind still parses, so the receiver must handle
    // that case.
    return Event{.kind = ReadU32(p.data() + kKindAt), .value = ReadU32(p.data() + kValueAt)};
}

Payload<Event::kSize> Event::Build() const {
    Payload<kSize> p{};
    WriteU32(p.data() + kKindAt, kind);
    WriteU32(p.data() + kValueAt, value);
    return p;
}

std::optional<ControlLoginReply> ControlLoginReply::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // accepted stays a number because any non-zero value accepts. In DataLoginReply it is zero
    // that accepts, so the two tests must not be swapped.
    return ControlLoginReply{.accepted = ReadU32(p.data() + kAcceptedAt),
                             .version = ReadI32(p.data() + kVersionAt)};
}

Payload<ControlLoginReply::kSize> ControlLoginReply::Build() const {
    // Only the first eight of the 66 bytes are filled; the rest stay 0.
    Payload<kSize> p{};
    WriteU32(p.data() + kAcceptedAt, accepted);
    WriteI32(p.data() + kVersionAt, version);
    return p;
}

std::optional<PtzDone> PtzDone::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Arrival is the whole message: any byte value will do, but an empty payload is refused.
    return PtzDone{};
}

Payload<PtzDone::kSize> PtzDone::Build() const {
    // The empty braces give one zero byte, not an empty payload.
    return {};
}

std::optional<AlarmList> AlarmList::Parse(ByteView p) {
    if (!Holds(p, kSize)) {
        return std::nullopt;
    }
    // Bytes 1 to 4 are skipped; the ten times fill bytes 5 to 84.
    AlarmList list{.input = p[kInputAt]};
    for (std::size_t k = 0; k < list.times.size(); ++k) {
        // All ten slots are read, so a slot the sender left at 0 comes back as time 0.
        list.times[k] = ReadI64(p.data() + kTimesAt + k * kTimeBytes);
    }
    return list;
}

Payload<AlarmList::kSize> AlarmList::Build() const {
    // The list has no count field; unused entries go out as 0.
    Payload<kSize> p{};
    p[kInputAt] = input;
    for (std::size_t k = 0; k < times.size(); ++k) {
        WriteI64(p.data() + kTimesAt + k * kTimeBytes, times[k]);
    }
    return p;
}

// ---- Sending ----

void Outgoing::Clear() {
    // Payloads without a password are left intact. Calling this early is allowed: the destructor
    // just writes the zeros again. Each copy of an Outgoing owns its own bytes and wipes them
    // itself.
    if (m_holdsPassword) {
        ClearBytes(m_payload);
    }
}

void Outgoing::ClearBytes(std::span<std::uint8_t> bytes) {
    // An empty vector may have a null data pointer, for example after its contents were moved
    // away.
    if (!bytes.empty()) {
        // An ordinary memset just before the buffer is freed could be optimised away.
        explicit_bzero(bytes.data(), bytes.size());
    }
}

}  // namespace wire
