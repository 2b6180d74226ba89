/*
 * Checks that wire messages survive being built and parsed, and that their bytes lie where the
 * protocol puts them. Cases() builds sample messages for both connections and directions; two
 * tests run them all through Parse, the receiver's size rules and every possible truncation. Since
 * a round trip cannot notice Build and Parse sharing one mistake, further tests compare against
 * payloads written out by hand. The index reply, whose header describes the arrays behind it, gets
 * its own writer that can make the header lie.
 */
#include "wire/WireMessages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace {

using wire::Bytes;
using wire::ByteView;
using Rules = std::span<const wire::SizeRule> (*)();

// One message of the codec, built, with the receiving side's size rules and a way to read the
// bytes back as its own type.
struct MessageCase {
    const char* name;
    std::uint32_t code;
    // The table of the side that receives the message: what a client sends is checked with the
    // ClientRules tables, what a server sends with the ServerRules ones. It is called only when
    // the case runs.
    Rules receiverRules;
    Bytes built;
    // Nothing when Parse refuses the bytes; else whether it read back the message built.
    std::function<std::optional<bool>(ByteView)> readBack;
};

template <class Message>
Bytes Encode(const Message& message) {
    // Some messages return their payload from Build(), others write into a buffer they are given.
    // The branch that does not fit is discarded at compile time, so both kinds go through this one
    // function.
    if constexpr (requires { message.Build(); }) {
        const auto payload = message.Build();
        return Bytes(payload.begin(), payload.end());
    } else {
        Bytes out;
        message.Build(out);
        return out;
    }
}

template <class Message>
MessageCase Case(const char* name, Rules receiverRules, const Message& message) {
    // The lambda keeps its own copy of the message, because the argument is usually a temporary
    // that is gone before the case runs. Wrapping it in std::function hides the message type, so
    // that cases of different types fit in one vector.
    return {name, Message::kCode, receiverRules, Encode(message),
            [message](ByteView bytes) -> std::optional<bool> {
                // A refusal returns nullopt and a wrong reading returns false, which lets the
                // truncation test demand a refusal rather than just any mismatch.
                const std::optional<Message> parsed = Message::Parse(bytes);
                if (!parsed) {
                    return std::nullopt;
                }
                return *parsed == message;
            }};
}

// Every field differs from its neighbours and fills its high byte, so that a swapped, shifted
// or narrowed field shows.
std::vector<MessageCase> Cases() {
    using namespace wire;
    // All eight bytes differ, so swapped bytes or swapped 32-bit halves give another time.
    constexpr FILETIME kTime = 0x01D9'C0FF'EE12'3456;
    const CString longest =
        QStringLiteral("Twenty-nine characters long!!");  // the most a field holds
    AlarmList::Times times{};
    for (std::size_t k = 0; k < times.size(); ++k) {
        // Each step takes one from both 32-bit halves, so neighbouring entries differ in the low
        // and in the high word.
        times[k] = kTime - static_cast<FILETIME>(k) * 0x1'0000'0001;
    }
    // A negative time with all bits set has to come back unchanged as well.
    times.back() = -1;
    PtzMove::Words words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The top byte tells the position: word 1 is 0x11443322, word 2 is 0x22443322. A word read
        // from the wrong place therefore shows.
        words[i] = 0x1100'0000U * static_cast<std::uint32_t>(i) + 0x44'3322U;
    }
    // Many values have the top bit set or are negative, to show sign extension and narrowing. The
    // video frame header must keep pictureLength at 0: its size rule wants header plus declared
    // picture, and no picture follows here. The arrays of the index reply have the different
    // lengths 3, 1 and 0, so that counts taken in the wrong order show.
    return {
        // Data connection, client to server.
        Case("data login", DataClientRules,
             DataLogin{.login = QStringLiteral("operator"), .password = longest}),
        Case("data login, other flags", DataClientRules,
             DataLogin{.login = longest, .password = QString(), .flags = 0xC3}),
        Case("subscribe", DataClientRules, Subscribe{.kind = kSubscribeOutput, .index = 31}),
        Case("stream on", DataClientRules, StreamEnable{.on = true}),
        Case("stream off", DataClientRules, StreamEnable{.on = false}),
        Case("quality", DataClientRules, SetQuality{.quality = 0x8000'0028}),
        Case("select cameras", DataClientRules, SelectCameras{.mask = 0x8000'0001}),
        Case("archive mode", DataClientRules, SetArchiveMode{.on = true}),
        Case("index request", DataClientRules,
             IndexRequest{.bucketCount = 0x7FFF'FFFF, .start = -kTime, .end = kTime}),
        Case("playback", DataClientRules,
             Playback{.subCode = kPlayBackward,
                      .request = 0x0102'0304,
                      .cameraMask = 0x8000'0000,
                      .amount = 0xFFFF'FFFF,
                      .time = kTime}),
        Case("client mode", DataClientRules, ClientMode{}),
        Case("max fps", DataClientRules, SetMaxFps{.rateCode = 0xF8}),
        Case("video size", DataClientRules,
             VideoSize{.camera = 31, .width = 0x0102'0780, .height = 0x0304'0438}),
        Case(
            "zoom window", DataClientRules,
            ZoomWindow{
                .camera = 0x8000'0007, .x = -1, .y = 2500, .width = 10'000, .height = 0x7FFF'FFFF}),
        // Data connection, server to client.
        Case("data login reply", DataServerRules,
             DataLoginReply{.version = -5,
                            .liveMask = 0x8000'0001,
                            .archiveMask = 0x4000'0002,
                            .inputMask = 0x2000'0004,
                            .outputMask = 0x1000'0008,
                            .result = 0xFFFF'FFFF,
                            .serverName = longest}),
        Case("camera info", DataServerRules,
             CameraInfo{.camera = 31, .ptz = 0x8000'0001, .name = longest}),
        Case("table states", DataServerRules,
             TableStates{.inputStates = 0x8000'0001, .outputStates = 0x0001'0002}),
        Case("alarm input text", DataServerRules,
             AlarmInputText{.index = 31, .text = QStringLiteral("Door")}),
        Case("output text", DataServerRules, OutputText{.index = 7, .text = longest}),
        Case("video frame header", DataServerRules,
             VideoFrameHeader{.time = -kTime,
                              .request = 0x8000'0002,
                              .camera = 31,
                              .flags = 0x80A5,
                              .pictureLength = 0}),
        Case("index reply", DataServerRules,
             IndexReply{.requestedStart = kTime,
                        .requestedEnd = kTime + 1,
                        .dataStart = -kTime,
                        .dataEnd = 0x7FFF'FFFF'FFFF'FFFF,
                        .green = {2, 0x11, 0x8000'0022},
                        .red = {0x8000'0003},
                        .yellow = {},
                        .markers = {kTime + 2, -1}}),
        Case("empty index reply", DataServerRules, IndexReply{}),
        // Control connection, client to server.
        Case("control login", ControlClientRules,
             ControlLogin{.login = longest, .password = QStringLiteral("pa55")}),
        Case("set output", ControlClientRules, SetOutput{.index = 31, .on = true}),
        Case("ptz move", ControlClientRules,
             PtzMove{.camera = 0xBEEF, .kind = 0x800B, .words = words}),
        Case("watch activity", ControlClientRules, WatchActivity{.on = true}),
        Case("alarm list request", ControlClientRules, AlarmListRequest{.input = 0xFF}),
        // Control connection, server to client.
        Case("event", ControlServerRules, Event{.kind = kEventActiveCameras, .value = 0x8000'0001}),
        Case("control login reply", ControlServerRules,
             ControlLoginReply{.accepted = 0x8000'0000, .version = -4}),
        Case("ptz done", ControlServerRules, PtzDone{}),
        Case("alarm list", ControlServerRules, AlarmList{.input = 31, .times = times}),
    };
}

TEST(WireMessages, ReadBackWhatWasBuiltAtASizeTheReceiverAccepts) {
    for (const MessageCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Comparing with a filled optional fails both when Parse refuses the bytes and when it
        // reads back another message.
        EXPECT_EQ(c.readBack(c.built), std::optional<bool>(true));
        EXPECT_EQ(wire::CheckMessage(c.receiverRules(), c.code, c.built.data(),
                                     static_cast<int>(c.built.size())),
                  wire::RuleResult::kHandle);
    }
}

TEST(WireMessages, RefuseEveryTruncation) {
    for (const MessageCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // An empty payload would let the loop below pass without testing anything.
        ASSERT_FALSE(c.built.empty());
        // Starts at 0, so an empty payload must be refused too, and stops one byte short of the
        // full size.
        for (std::size_t length = 0; length < c.built.size(); ++length) {
            // An allocation of exactly this size, so that a read past it is caught.
            const Bytes cut(c.built.begin(), c.built.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_EQ(c.readBack(cut), std::nullopt) << length << " bytes";
        }
    }
}

// Golden layouts, written out byte by byte; bytes that no side reads are 0xEE in what is read.

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}
Bytes Repeat(std::size_t n, std::uint8_t byte) {
    return Bytes(n, byte);
}
// Copies the fixed-size array into a Bytes, so the result outlives the temporary that Build()
// returns and can be compared with Join's.
template <std::size_t N>
Bytes Of(const std::array<std::uint8_t, N>& payload) {
    return Bytes(payload.begin(), payload.end());
}

TEST(WireMessages, DataLoginIsLoginPasswordThenFlags) {
    const wire::DataLogin login{.login = QStringLiteral("demo"), .password = QStringLiteral("pw")};
    // Two text fields of 30 bytes padded with zeros, then one byte of flags: 61 bytes, the size
    // the rule for this message accepts. 0x41 is what flags holds when the caller sets nothing.
    const Bytes expected =
        Join({{'d', 'e', 'm', 'o'}, Repeat(26, 0), {'p', 'w'}, Repeat(28, 0), {0x41}});
    EXPECT_EQ(Of(login.Build()), expected);
    EXPECT_EQ(wire::DataLogin::Parse(expected), login);

    // A text longer than its field keeps its last byte 0.
    const Bytes cut =
        Of(wire::DataLogin{.login = QString(40, QLatin1Char('x')), .password = {}}.Build());
    // Of the 40 characters 29 fit, because byte 30 of the field is kept for the closing zero.
    EXPECT_EQ(Bytes(cut.begin(), cut.begin() + 30), Join({Repeat(29, 'x'), {0}}));
}

// Once a login went out nothing of its password stays in the message handed to the connection:
// its bytes are zeros where they were, as the send queue leaves what it sent. Other messages
// keep theirs, so a command sent twice goes out twice the same.
TEST(WireMessages, AnOutgoingLoginClearsItsPasswordAndOtherMessagesKeepTheirBytes) {
    const CString password = QStringLiteral("s3cret-pw");
    // The camera name carries the same text as the two passwords. So the third case shows that the
    // kind of message decides what Clear does, not the text inside it.
    const struct {
        const char* what;
        wire::Outgoing message;
        bool holdsPassword;
    } cases[] = {
        {"data login", wire::DataLogin{.login = QStringLiteral("demo"), .password = password},
         true},
        {"control login", wire::ControlLogin{.login = QStringLiteral("demo"), .password = password},
         true},
        {"a camera name", wire::CameraInfo{.camera = 0, .ptz = 0, .name = password}, false},
    };
    const QByteArray secret = password.toLatin1();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wire::Outgoing copy = c.message;  // a copy clears its own bytes
        const Bytes built = copy.GetPayload();
        // Finds the text in the payload before clearing; without this the later check for zeros
        // would prove nothing about the password.
        const auto found = std::search(built.begin(), built.end(), secret.begin(), secret.end());
        ASSERT_NE(found, built.end()) << "the payload carries the text";
        EXPECT_EQ(copy.HoldsPassword(), c.holdsPassword);

        // Taken before Clear so that the old place itself can be looked at afterwards. A buffer
        // that was swapped for a fresh one would show zeros while the text stayed behind in
        // memory.
        const std::uint8_t* bytes = copy.GetPayload().data();
        copy.Clear();
        EXPECT_EQ(copy.GetPayload().data(), bytes) << "cleared where it was, not moved away";
        // The size must be unchanged before built.size() bytes are read through the old pointer.
        ASSERT_EQ(copy.GetPayload().size(), built.size());
        const Bytes left(bytes, bytes + built.size());
        // The two checks together rule out anything in between: a login cleared only in part fails
        // the first, a camera name changed in any byte fails the second.
        EXPECT_EQ(left == Bytes(built.size(), 0), c.holdsPassword);
        EXPECT_EQ(left == built, !c.holdsPassword);
    }
}

TEST(WireMessages, DataLoginReplyReadsItsFieldsAndAtMost29NameBytes) {
    // The version starts at byte 4, the four masks at 8, the result at 28 and the name at 36,
    // which makes 66 bytes. The 0xEE gaps would turn up in a field read from a wrong offset.
    const Bytes sent = Join({
        Repeat(4, 0xEE),
        {0x05, 0x00, 0x00, 0x00},  // version
        {0x01, 0x00, 0x00, 0x80},  // live cameras
        {0x02, 0x00, 0x00, 0x40},  // archive cameras
        {0x04, 0x00, 0x00, 0x20},  // alarm inputs
        {0x08, 0x00, 0x00, 0x10},  // relay outputs
        Repeat(4, 0xEE),
        {0x00, 0x00, 0x00, 0x00},  // accepted
        Repeat(4, 0xEE),
        Repeat(30, 'N'),  // no zero byte: the name ends before the last byte
    });
    ASSERT_EQ(sent.size(), 66U);
    const auto reply = wire::DataLoginReply::Parse(sent);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->version, 5);
    EXPECT_EQ(reply->liveMask, 0x8000'0001U);
    EXPECT_EQ(reply->archiveMask, 0x4000'0002U);
    EXPECT_EQ(reply->inputMask, 0x2000'0004U);
    EXPECT_EQ(reply->outputMask, 0x1000'0008U);
    EXPECT_EQ(reply->result, wire::DataLoginReply::kAccepted);
    // The field holds 30 letters, but its last byte is never taken as text, so 29 remain.
    EXPECT_EQ(reply->serverName, QString(29, QLatin1Char('N')));

    const Bytes built = Of(reply->Build());
    // Build writes zeros into the gaps. The 12 zeros in the middle are the gap at 24, the result,
    // which is 0 for accepted, and the gap at 32.
    EXPECT_EQ(built, Join({Repeat(4, 0),
                           Bytes(sent.begin() + 4, sent.begin() + 24),
                           Repeat(12, 0),
                           Repeat(29, 'N'),
                           {0}}));
}

TEST(WireMessages, ControlLoginReplyIsAcceptedThenVersion) {
    // Left at its defaults: accepted is 1 and version is 5, with zeros filling up to 66 bytes.
    // Mind the difference from DataLoginReply, where a result of 0 means accepted.
    const wire::ControlLoginReply reply{};
    EXPECT_EQ(Of(reply.Build()), Join({{1, 0, 0, 0}, {5, 0, 0, 0}, Repeat(58, 0)}));
}

TEST(WireMessages, VideoFrameHeaderLaysOutTimeRequestCameraFlagsLength) {
    // Offsets are time 0, gap 8, request 10, camera 14, flags 15 and picture length 17, 21 bytes
    // in all. The fields after the camera byte are unaligned. The time's last byte, 0x81, sets the
    // sign bit, so the value is negative.
    const Bytes sent = Join({
        {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x81},  // time
        Repeat(2, 0xEE),
        {0x44, 0x33, 0x22, 0x11},  // request
        {0x1F},                    // camera 31
        {0xA5, 0x80},              // flags
        {0x10, 0x00, 0x00, 0x00},  // picture length
    });
    const auto frame = wire::VideoFrameHeader::Parse(sent);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->time, static_cast<FILETIME>(0x8102'0304'0506'0708));
    EXPECT_EQ(frame->request, 0x1122'3344U);
    EXPECT_EQ(frame->camera, 31);
    EXPECT_EQ(frame->flags, 0x80A5);
    EXPECT_EQ(frame->pictureLength, 16U);

    Bytes built = Of(frame->Build());
    EXPECT_EQ(Bytes(built.begin() + 8, built.begin() + 10), Repeat(2, 0));
    // Build leaves the gap zero, while the sample has 0xEE there; the two bytes are patched so
    // that the rest can be compared in one go.
    built[8] = built[9] = 0xEE;
    EXPECT_EQ(built, sent);
}

TEST(WireMessages, NamesAndTextsEndAtTheirFirstZeroOrWithThePayload) {
    // A server may send a longer field than ours, with no zero byte at all.
    const Bytes info = Join({{3}, {1, 0, 0, 0}, Repeat(40, 'c')});
    // The name starts at byte 5 and runs to the end of the payload, so all 40 letters count. It is
    // not limited to 29, as the server name in the login reply is.
    const auto camera = wire::CameraInfo::Parse(info);
    ASSERT_TRUE(camera.has_value());
    EXPECT_EQ(camera->name, QString(40, QLatin1Char('c')));

    // The x behind the zero must not reach the text: what follows the first zero is ignored.
    const Bytes text = Join({{9}, {'R', 'e', 'l', 'a', 'y', 0, 'x'}, Repeat(24, 0)});
    const auto output = wire::OutputText::Parse(text);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->index, 9);
    EXPECT_EQ(output->text, QStringLiteral("Relay"));
}

TEST(WireMessages, PtzDoublesTravelLowWordFirst) {
    wire::PtzMove move{.camera = 2, .kind = wire::PtzMove::kMove};
    wire::PtzMove::PutDouble(move.words, wire::PtzMove::kTiltWord, -0.4);
    const Bytes built = Of(move.Build());
    // -0.4 is 0xBFD999999999999A as a double, so its low word 0x9999999A goes first. Camera and
    // kind take the first 4 bytes, and the tilt value lies at bytes 12 to 19.
    EXPECT_EQ(Bytes(built.begin(), built.begin() + 20),
              Join({{2, 0, 2, 0}, Repeat(8, 0), {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xD9, 0xBF}}));
    const auto parsed = wire::PtzMove::Parse(built);
    ASSERT_TRUE(parsed.has_value());
    // An exact comparison is right here, since the bits are carried over and nothing is
    // calculated.
    EXPECT_EQ(wire::PtzMove::GetDouble(parsed->words, wire::PtzMove::kTiltWord), -0.4);
    EXPECT_EQ(wire::PtzMove::GetDouble(parsed->words, wire::PtzMove::kPanWord), 0.0);
}

TEST(WireMessages, IndexRequestSetsTheBucketFlagOnTheWireOnly) {
    const Bytes built = Of(wire::IndexRequest{.bucketCount = 228, .start = 1, .end = 2}.Build());
    // 228 is 0xE4, and the top bit of the same word is the flag, giving 0x800000E4 on the wire.
    // Parse takes the flag off again, so a count has 31 bits at most.
    EXPECT_EQ(Bytes(built.begin(), built.begin() + 4), (Bytes{0xE4, 0, 0, 0x80}));
    EXPECT_EQ(wire::IndexRequest::Parse(built)->bucketCount, 228U);
}

// The index reply laid out byte by byte, as a server writes it, with header fields that may
// disagree with what follows.

void PutU32(Bytes* out, std::uint32_t v) {
    // Shifting puts the low byte first whatever the byte order of the host: 0x11223344 becomes 44
    // 33 22 11.
    for (int i = 0; i < 4; ++i) {
        out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void PutI64(Bytes* out, std::int64_t v) {
    // Made unsigned first, so that shifting a negative value brings in zeros. The low half goes
    // out before the high half.
    const auto u = static_cast<std::uint64_t>(v);
    PutU32(out, static_cast<std::uint32_t>(u));
    PutU32(out, static_cast<std::uint32_t>(u >> 32));
}

struct ReplyLayout {
    std::int64_t requestedStart = 0;
    std::int64_t requestedEnd = 0;
    std::int64_t dataStart = 0;
    std::int64_t dataEnd = 0;
    // In wire order: green, red, yellow.
    std::vector<std::uint32_t> arrays[3];
    std::vector<std::int64_t> markers;
    // Overrides of the header fields; the true values when not set.
    std::int64_t counts[3] = {-1, -1, -1};
    // The overrides are 64 bits wide so that -1 can mean "not set" while any 32-bit value,
    // 0xFFFFFFFF included, can still be forced into the header.
    std::int64_t markerCount = -1;
    std::int64_t byteLength = -1;
    // Filler put behind the markers; it counts towards the byte length unless that is overridden.
    std::size_t extraBytes = 0;
};

// Writes the reply byte by byte, as the server lays it out.
Bytes Build(const ReplyLayout& r) {
    // The body is put together first, because the header that goes in front of it states its
    // length.
    Bytes body;
    for (const std::vector<std::uint32_t>& array : r.arrays) {
        for (std::uint32_t word : array) {
            PutU32(&body, word);
        }
    }
    for (std::int64_t marker : r.markers) {
        PutI64(&body, marker);
    }
    body.resize(body.size() + r.extraBytes, 0xEE);

    Bytes out;
    // Four times take 32 bytes and three counts 12, so the byte length is at 44, the unread word
    // at 48 and the marker count at 52. The body starts at 56.
    PutI64(&out, r.requestedStart);
    PutI64(&out, r.requestedEnd);
    PutI64(&out, r.dataStart);
    PutI64(&out, r.dataEnd);
    for (int a = 0; a < 3; ++a) {
        PutU32(&out,
               static_cast<std::uint32_t>(r.counts[a] >= 0 ? r.counts[a] : r.arrays[a].size()));
    }
    PutU32(&out, static_cast<std::uint32_t>(r.byteLength >= 0 ? r.byteLength : body.size()));
    PutU32(&out, 0xDEADBEEF);  // not read
    PutU32(&out, static_cast<std::uint32_t>(r.markerCount >= 0 ? r.markerCount : r.markers.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A consistent reply to start from: 4 array words and 2 markers make a body of 32 bytes, 88 with
// the header.
ReplyLayout Sample() {
    ReplyLayout r;
    r.requestedStart = 133'500'000'000'000'000;
    r.requestedEnd = 133'500'863'999'999'999;
    r.dataStart = -5;
    r.dataEnd = 0x0123456789ABCDEF;
    r.arrays[0] = {2, 0x11, 0x80000022};
    r.arrays[1] = {0x80000003};
    r.arrays[2] = {};
    r.markers = {133'500'000'000'000'001, -1};
    return r;
}

TEST(IndexReplyParse, ReadsEveryFieldLittleEndian) {
    const ReplyLayout layout = Sample();
    const Bytes payload = Build(layout);
    ASSERT_EQ(payload.size(), 56u + 4 * 4 + 2 * 8);
    const auto reply = wire::IndexReply::Parse(payload);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->requestedStart, layout.requestedStart);
    EXPECT_EQ(reply->requestedEnd, layout.requestedEnd);
    EXPECT_EQ(reply->dataStart, layout.dataStart);
    EXPECT_EQ(reply->dataEnd, layout.dataEnd);
    EXPECT_EQ(reply->green, layout.arrays[0]);
    EXPECT_EQ(reply->red, layout.arrays[1]);
    EXPECT_EQ(reply->yellow, layout.arrays[2]);
    EXPECT_EQ(reply->markers, (std::vector<FILETIME>{133'500'000'000'000'001, -1}));
}

TEST(IndexReplyParse, RefusesCountsAndLengthsThatDisagreeWithThePayload) {
    struct Case {
        const char* name;
        void (*change)(ReplyLayout*);
        bool accepted;
    };
    // The body has 32 bytes. Raising the first count to 4, or the third to 1, asks for 5 words and
    // 2 markers, which is 36 bytes. Three markers ask for 40. Extra bytes pass as long as the byte
    // length includes them.
    const Case cases[] = {
        {"as sent", [](ReplyLayout*) {}, true},
        {"bytes after the markers", [](ReplyLayout* r) { r->extraBytes = 8; }, true},
        {"negative marker count", [](ReplyLayout* r) { r->markerCount = 0xFFFFFFFF; }, true},
        {"byte length one short", [](ReplyLayout* r) { r->byteLength = 4 * 4 + 2 * 8 - 1; }, false},
        {"byte length one long", [](ReplyLayout* r) { r->byteLength = 4 * 4 + 2 * 8 + 1; }, false},
        {"first count one word past", [](ReplyLayout* r) { r->counts[0] = 4; }, false},
        {"third count one word past", [](ReplyLayout* r) { r->counts[2] = 1; }, false},
        {"third count fills the markers",
         [](ReplyLayout* r) {
             // 3 + 1 + 4 words are exactly the 32 bytes of the body. With no markers declared this
             // is consistent, although the bytes were written as markers.
             r->counts[2] = 4;
             r->markerCount = 0;
         },
         true},
        {"one marker past", [](ReplyLayout* r) { r->markerCount = 3; }, false},
        {"counts that wrap in 32 bits",
         [](ReplyLayout* r) {
             // The three counts add up to 0x1'0000'0001, which is 1 when cut to 32 bits; such a
             // sum would seem to fit. Likewise 0x20000000 markers of 8 bytes come to 0 in 32 bits.
             r->counts[0] = 0x40000000;
             r->counts[1] = 0x40000000;
             r->counts[2] = 0x80000000 + 1;
         },
         false},
        {"marker count that wraps in 32 bits", [](ReplyLayout* r) { r->markerCount = 0x20000000; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sample for each case, so that no change carries over to the next.
        ReplyLayout layout = Sample();
        c.change(&layout);
        const Bytes payload = Build(layout);
        EXPECT_EQ(wire::IndexReply::Parse(payload).has_value(), c.accepted);
    }
}

TEST(IndexReplyParse, RefusesEveryTruncation) {
    // The header keeps stating the full body length, so a cut behind the header disagrees with it
    // as well.
    const Bytes whole = Build(Sample());
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // An allocation of exactly this size, so that a read past it is caught.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(wire::IndexReply::Parse(cut).has_value()) << length;
    }
    // With no arrays and no markers the header alone is a complete reply.
    const ReplyLayout empty;
    const Bytes header = Build(empty);
    ASSERT_EQ(header.size(), 56u);
    const auto reply = wire::IndexReply::Parse(header);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->green.empty() && reply->red.empty() && reply->yellow.empty());
    EXPECT_TRUE(reply->markers.empty());
}

}  // namespace
