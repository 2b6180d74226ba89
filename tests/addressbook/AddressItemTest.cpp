/*
 * Pins down the stored form of one address item, byte by byte. The helpers build the expected
 * plain record independently of the class: five texts in UTF-16LE, each closed by a zero unit.
 * Tests compare it with what Serialize writes and Deserialize leaves behind, then feed in damaged
 * and oversized data. Scrambling depends on the record's total length, so a record must be read
 * with exactly the length it was written with. Deserialize changes its input, so a test that needs
 * the scrambled bytes afterwards copies them first.
 */
#include "addressbook/AddressItem.h"

#include "BuildSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

// Readable items in failure messages; the same in every test file that compares items.
inline void PrintTo(const CAddressItem& item, std::ostream* out) {
    *out << '{';
    for (const CString* text :
         {&item.m_title, &item.m_address, &item.m_port, &item.m_login, &item.m_password}) {
        *out << " \"" << text->toStdString() << '"';
    }
    *out << " }";
}

namespace {

using namespace std::literals;
using Bytes = std::vector<std::uint8_t>;

constexpr int kCapacity = CAddressItem::kMaxRecord;

QString U(const char* text) {
    return QString::fromUtf8(text);
}
// The count is of repeated texts, not UTF-16 units: a character outside the 16-bit range adds two
// units each time.
QString Repeat(const char* text, int times) {
    return U(text).repeated(times);
}

// The five texts in their stored order.
std::vector<const CString*> StoredFields(const CAddressItem& item) {
    return {&item.m_title, &item.m_address, &item.m_port, &item.m_login, &item.m_password};
}

// Low byte first whatever the machine's byte order: the unit 0x6771 becomes 0x71, 0x67.
void AppendUnits(Bytes* bytes, std::u16string_view units) {
    for (const char16_t unit : units) {
        bytes->push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes->push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

// The record before scrambling: each text as UTF-16LE, then a zero unit.
Bytes PlainRecord(const CAddressItem& item) {
    Bytes bytes;
    for (const CString* text : StoredFields(item)) {
        AppendUnits(&bytes, std::u16string_view(reinterpret_cast<const char16_t*>(text->utf16()),
                                                static_cast<std::size_t>(text->size())));
        // The sv suffix keeps the length of 1. Without it the view would be built from a pointer,
        // stop at the zero and append nothing.
        AppendUnits(&bytes, u"\0"sv);
    }
    return bytes;
}

Bytes Serialized(const CAddressItem& item) {
    // The filler is not zero, so a byte that Serialize counts but does not write can't pass for a
    // terminator.
    Bytes buffer(kCapacity, 0xCD);
    const int length = item.Serialize(buffer.data(), kCapacity);
    // An item that doesn't fit gives 0 and therefore an empty result; max keeps a negative length
    // from turning into a huge size.
    buffer.resize(static_cast<std::size_t>(std::max(length, 0)));
    return buffer;
}

// A filled item, so that reading must replace every text.
CAddressItem Prefilled() {
    return CAddressItem(QStringLiteral("old title"), QStringLiteral("old login"),
                        QStringLiteral("old password"), QStringLiteral("old address"),
                        QStringLiteral("1"));
}

struct ItemCase {
    const char* name;
    CAddressItem item;
};

void PrintTo(const ItemCase& test, std::ostream* out) {
    *out << test.name;
}

class AddressItemRoundTrip : public ::testing::TestWithParam<ItemCase> {};

TEST_P(AddressItemRoundTrip, ReadsBackWhatWasWrittenInTheStoredLayout) {
    const CAddressItem& item = GetParam().item;
    const Bytes plain = PlainRecord(item);
    // Guards the test data: an item above the limit would serialize to nothing and the comparisons
    // below would say little.
    ASSERT_LE(plain.size(), static_cast<std::size_t>(kCapacity));

    Bytes record = Serialized(item);
    ASSERT_EQ(record.size(), plain.size());
    // Copied now because Deserialize overwrites record, and the scrambled bytes are compared at
    // the end.
    const Bytes stored = record;

    CAddressItem read = Prefilled();
    // The return value is the number of bytes consumed, here the whole record.
    EXPECT_EQ(read.Deserialize(record.data(), static_cast<int>(record.size())),
              static_cast<int>(plain.size()));
    EXPECT_EQ(read, item);
    // Reading descrambles in place: what is left is the plain record.
    EXPECT_EQ(record, plain);
    if (!item.IsEmpty()) {
        EXPECT_NE(stored, plain) << "stored without scrambling";
    }
}

// Both largest cases reach the limit exactly: 100 + 20 + 26 + 100 + 5 = 251 units, and 125 * 2 + 1
// = 251 units. With five terminators that is 2 * 256 = 512 bytes.
INSTANTIATE_TEST_SUITE_P(
    Items, AddressItemRoundTrip,
    ::testing::Values(
        ItemCase{"Empty", CAddressItem()},
        ItemCase{"Ascii", CAddressItem(QStringLiteral("Office"), QStringLiteral("admin"),
                                       QStringLiteral("s3cret!"), QStringLiteral("10.0.0.7"),
                                       QStringLiteral("9000"))},
        ItemCase{"NonAscii", CAddressItem(U("Zażółć gęślą jaźń"), U("東京"),
                                          U("p\xF0\x9F\x98\x80ss"),  // a surrogate pair
                                          U("сервер.пример"), U("9000"))},
        ItemCase{"OnlyThePassword",
                 CAddressItem(QString(), QString(), QStringLiteral("pw"), QString(), QString())},
        // 251 characters over the five texts: the largest record, 512 bytes.
        ItemCase{"LargestSpreadOver",
                 CAddressItem(Repeat("T", 100), Repeat("l", 20), Repeat("p", 26), Repeat("a", 100),
                              QStringLiteral("65535"))},
        ItemCase{"LargestInOneText",
                 CAddressItem(Repeat("\xF0\x9F\x98\x80", 125) + QStringLiteral("x"), QString(),
                              QString(), QString(), QString())}),
    [](const ::testing::TestParamInfo<ItemCase>& test) { return test.param.name; });

// Five different letters, so that two swapped arguments show. The order of the arguments is not
// the stored order, which puts address and port before login.
TEST(AddressItem, ConstructorTakesTitleLoginPasswordAddressPort) {
    const CAddressItem item(QStringLiteral("t"), QStringLiteral("l"), QStringLiteral("p"),
                            QStringLiteral("a"), QStringLiteral("n"));
    EXPECT_EQ(item.m_title, QStringLiteral("t"));
    EXPECT_EQ(item.m_login, QStringLiteral("l"));
    EXPECT_EQ(item.m_password, QStringLiteral("p"));
    EXPECT_EQ(item.m_address, QStringLiteral("a"));
    EXPECT_EQ(item.m_port, QStringLiteral("n"));
}

TEST(AddressItem, EmptyItemIsATenByteRecordThatReadsBackEmpty) {
    Bytes record = Serialized(CAddressItem());
    // Five empty texts leave just their terminators, 5 * 2 bytes.
    EXPECT_EQ(record.size(), 10U);
    CAddressItem read = Prefilled();
    EXPECT_EQ(read.Deserialize(record.data(), static_cast<int>(record.size())), 10);
    EXPECT_TRUE(read.IsEmpty());
}

TEST(AddressItem, ScrambleKeyDependsOnPositionAndLength) {
    // Stored address books must stay readable across builds: the key of each byte is fixed.
    const CAddressItem item(QStringLiteral("Office"), QStringLiteral("admin"),
                            QStringLiteral("secret"), QStringLiteral("10.0.0.7"),
                            QStringLiteral("9000"));
    const Bytes plain = PlainRecord(item);
    const Bytes stored = Serialized(item);
    ASSERT_EQ(stored.size(), plain.size());
    const auto length = static_cast<std::uint32_t>(plain.size());
    for (std::uint32_t i = 0; i < length; ++i) {
        // The table repeats every 10 positions, and the arithmetic may wrap because only the low
        // byte of the key is used. At i = 0 the key is 0, so the first byte is stored unchanged.
        // This record has 29 characters and 5 terminators, 68 bytes, so the key of byte 1 is the
        // table's second entry * 68 - 1.
        const std::uint32_t key = i * i * build_settings::kScrambleTable[i % 10] * length - i;
        EXPECT_EQ(stored[i], plain[i] ^ static_cast<std::uint8_t>(key)) << "byte " << i;
    }
}

TEST(AddressItem, SameTextGivesDifferentBytesInRecordsOfDifferentLengths) {
    const CString title = QStringLiteral("Warehouse gate");
    const Bytes shorter =
        Serialized(CAddressItem(title, QString(), QString(), QString(), QString()));
    // The password is the last stored field, so the added "x" lengthens the record from 38 to 40
    // bytes without moving the title.
    const Bytes longer =
        Serialized(CAddressItem(title, QString(), QStringLiteral("x"), QString(), QString()));
    ASSERT_EQ(longer.size(), shorter.size() + 2);
    // The title is the first field in both: same plain bytes, different keys.
    const auto titleBytes = static_cast<std::ptrdiff_t>(2 * (title.size() + 1));
    EXPECT_FALSE(std::equal(shorter.begin(), shorter.begin() + titleBytes, longer.begin()));
}

// A record given in plain form, with the item it must read as and the bytes Deserialize must
// report, which end at the last terminated field.
struct DamagedCase {
    const char* name;
    Bytes plain;  // scrambled with its own length before reading
    CAddressItem expected;
    int consumed;
};

void PrintTo(const DamagedCase& test, std::ostream* out) {
    *out << test.name;
}

// The extra bytes follow the units as they are, which allows odd lengths and zeros that are not
// aligned to a unit.
Bytes Plain(std::u16string_view units, Bytes extra = {}) {
    Bytes bytes;
    AppendUnits(&bytes, units);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    return bytes;
}

// Texts in the constructor's order: title, login, password, address, port.
CAddressItem Item(const char* title, const char* login, const char* password, const char* address,
                  const char* port) {
    return CAddressItem(U(title), U(login), U(password), U(address), U(port));
}

class AddressItemDamagedRecordTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(AddressItemDamagedRecordTest, ReadsTheTerminatedFieldsAndEmptiesTheRest) {
    const DamagedCase& test = GetParam();
    // The parameter is const and both calls below work in place, so they need a copy.
    Bytes record = test.plain;
    ScrambleRecord(record.data(), static_cast<int>(record.size()));
    // Starting from a filled item proves that unread fields are emptied, not left with their old
    // texts.
    CAddressItem read = Prefilled();
    EXPECT_EQ(read.Deserialize(record.data(), static_cast<int>(record.size())), test.consumed);
    EXPECT_EQ(read, test.expected);
}

// In SecondFieldUnterminated, "ab" and its zero take 6 bytes; "cd" has no terminator and is
// dropped, so 6 is reported. In ThirdFieldUnterminated the bytes p, 0, 0, q pair up as two nonzero
// units, so the port stays empty. WholeRecordThenMore ends after five terminated texts, 10 units
// or 20 bytes, and leaves the rest unread.
INSTANTIATE_TEST_SUITE_P(
    Records, AddressItemDamagedRecordTest,
    ::testing::Values(
        DamagedCase{"Nothing", {}, CAddressItem(), 0},
        DamagedCase{"LengthOne", {0}, CAddressItem(), 0},
        DamagedCase{"FirstFieldUnterminated", Plain(u"abc"sv), CAddressItem(), 0},
        DamagedCase{"SecondFieldUnterminated", Plain(u"ab\0cd"sv), Item("ab", "", "", "", ""), 6},
        // Two zero bytes that straddle units are no terminator; every later field is empty.
        DamagedCase{"ThirdFieldUnterminated", Plain(u"t\0a\0"sv, {'p', 0, 0, 'q'}),
                    Item("t", "", "", "a", ""), 8},
        DamagedCase{"OddLengthAfterAField", Plain(u"ab\0"sv, {'x'}), Item("ab", "", "", "", ""), 6},
        // Half a zero unit at the end is no terminator.
        DamagedCase{"OddLengthCutsTheTerminator", Plain(u"a"sv, {0}), CAddressItem(), 0},
        DamagedCase{"EmptyFieldsThenUnterminated", Plain(u"\0\0x"sv), CAddressItem(), 4},
        DamagedCase{"WholeRecordThenMore", Plain(u"t\0a\0p\0l\0w\0junk"sv, {1}),
                    Item("t", "l", "w", "a", "p"), 20}),
    [](const ::testing::TestParamInfo<DamagedCase>& test) { return test.param.name; });

struct OversizedCase {
    const char* name;
    int units;  // characters over the five texts
    int capacity;
    // 0 when the record must be refused.
    int expectedLength;
};

void PrintTo(const OversizedCase& test, std::ostream* out) {
    *out << test.name;
}

class AddressItemRecordSizeTest : public ::testing::TestWithParam<OversizedCase> {};

TEST_P(AddressItemRecordSizeTest, RecordThatDoesNotFitIsNotWrittenAtAll) {
    const OversizedCase& test = GetParam();
    // The characters go to the title and the password, the first and last stored fields. At 252
    // units the first four fields fit easily and only the last one overflows, so a writer that
    // checked field by field would leave part of a record behind.
    const CAddressItem item(Repeat("t", test.units / 2), QString(),
                            Repeat("p", test.units - test.units / 2), QString(), QString());
    constexpr std::uint8_t kUntouched = 0x5C;
    Bytes buffer(2 * kCapacity, kUntouched);  // room to see any write past the capacity
    EXPECT_EQ(item.Serialize(buffer.data(), test.capacity), test.expectedLength);
    const auto written = static_cast<std::ptrdiff_t>(test.expectedLength);
    // With an expected length of 0 the whole buffer must be untouched; otherwise all that follows
    // the record.
    EXPECT_TRUE(std::all_of(buffer.begin() + written, buffer.end(),
                            [](std::uint8_t byte) { return byte == kUntouched; }));
}

// 251 characters make 512 bytes, which fit a capacity of 512 but not 511. 252 make 514, refused
// even with 1024 bytes of room, since the record limit holds whatever the capacity.
INSTANTIATE_TEST_SUITE_P(
    Sizes, AddressItemRecordSizeTest,
    ::testing::Values(OversizedCase{"Largest", 251, kCapacity, 512},
                      OversizedCase{"OneCharacterTooMany", 252, kCapacity, 0},
                      OversizedCase{"FarTooLong", 100000, kCapacity, 0},
                      OversizedCase{"SmallerCapacity", 251, kCapacity - 1, 0},
                      OversizedCase{"CapacityAboveTheRecordLimit", 252, 2 * kCapacity, 0}),
    [](const ::testing::TestParamInfo<OversizedCase>& test) { return test.param.name; });

TEST(AddressItem, ConnectionTextIsLoginAtAddressColonPort) {
    struct Case {
        CAddressItem item;
        const char* expected;
    };
    // Title and password must not appear in the text. Empty parts still leave the "@" and ":", and
    // spaces are kept as they are, not trimmed.
    const Case cases[] = {
        {Item("Office", "admin", "pw", "10.0.0.7", "9000"), "admin@10.0.0.7:9000"},
        {Item("", "", "", "", ""), "@:"},
        {Item("t", "Łukasz", "", "nvr.example", "37777"), "Łukasz@nvr.example:37777"},
        {Item("t", "a b", "", " host ", "1"), "a b@ host :1"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.item.FormatConnectionText(), U(test.expected));
    }
}

}  // namespace
