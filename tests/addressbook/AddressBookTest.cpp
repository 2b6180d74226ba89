/*
 * Checks the address book both in memory and through its stored form. Edit tests run index
 * operations on a three-item book and compare the order that results. Storage tests save a book or
 * plant raw values named Address0, Address1 and so on, then load a fresh book and compare whole
 * items. The fixture supplies the store's location and a record of the message boxes, and reads
 * the stored value names without going through the book. Many expectations rest on one rule: when
 * loading finds no item, the book holds the two demo items.
 */
#include "addressbook/AddressBook.h"

#include "BuildSettings.h"
#include "core/RegistryStore.h"
#include "support/RecordingFeedback.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Readable items in failure messages; the same in every test file that compares items.
inline void PrintTo(const CAddressItem& item, std::ostream* out) {
    *out << '{';
    // The order is title, address, port, login, password, which is not the constructor's order.
    for (const CString* text :
         {&item.m_title, &item.m_address, &item.m_port, &item.m_login, &item.m_password}) {
        *out << " \"" << text->toStdString() << '"';
    }
    *out << " }";
}

namespace {

using Bytes = std::vector<std::uint8_t>;

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// An item whose every text carries its tag, so that a mixed-up field shows.
CAddressItem Tagged(const char* tag) {
    const QString t = U(tag);
    // Tagged("A") has the login "A-login", the password "A-password" and the address "A.example".
    // The port is the same for every tag, so it can't reveal a mix-up between items.
    return CAddressItem(t, t + QStringLiteral("-login"), t + QStringLiteral("-password"),
                        t + QStringLiteral(".example"), QStringLiteral("9000"));
}

// The title alone has 300 characters. With five terminators that makes 2 * (300 + 5) = 610 bytes,
// above the 512 a record may have.
CAddressItem TooBigToStore() {
    return CAddressItem(QStringLiteral("big").repeated(100), QString(), QString(), QString(),
                        QString());
}

std::vector<CAddressItem> ItemsOf(const CAddressBook& book) {
    std::vector<CAddressItem> items;
    for (int i = 0; i < book.GetCount(); ++i) {
        items.push_back(book.GetAt(i));
    }
    return items;
}

// The titles joined, for compact expectations.
std::string Titles(const CAddressBook& book) {
    std::string out;
    for (const CAddressItem& item : ItemsOf(book)) {
        out += item.m_title.toStdString();
    }
    return out;
}

// Gives the bytes as the book would store them, already scrambled, cut to the length Serialize
// reports. The item must fit: for one that is too big Serialize returns 0 and the record comes out
// empty.
Bytes Record(const CAddressItem& item) {
    Bytes record(CAddressItem::kMaxRecord);
    record.resize(
        static_cast<std::size_t>(item.Serialize(record.data(), CAddressItem::kMaxRecord)));
    return record;
}

// The expected demo list, in order. The two items share login, password and port and differ in
// title and host.
std::vector<CAddressItem> DemoItems() {
    using namespace build_settings;
    return {CAddressItem(QStringLiteral("Tarnwick DEMO HD, EUROPE"), U(kDemoLogin),
                         U(kDemoPassword), U(kDemoHostEurope), U(kDemoPort)),
            CAddressItem(QStringLiteral("Tarnwick DEMO HD, USA"), U(kDemoLogin), U(kDemoPassword),
                         U(kDemoHostUsa), U(kDemoPort))};
}

class AddressBookTest : public ::testing::Test {
protected:
    // Plants a value without using the book, so that a test can choose a type or bytes that saving
    // would not produce.
    static void StoreRaw(const CString& name, DWORD type, const Bytes& bytes) {
        HKEY key = nullptr;
        // A failed ASSERT leaves only this helper; the calling test goes on. It also needs a
        // function returning void, which is why StoredNames uses EXPECT.
        ASSERT_TRUE(OpenStore(&key));
        EXPECT_EQ(RegSetValueEx(key, name, type, bytes.data(), static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        CloseStore(&key);
    }
    // Names of every value in the program's key, straight from the file.
    std::vector<QString> StoredNames() const {
        std::vector<QString> names;
        QFile file(m_config.RegistryFile());
        // A file that can't be opened counts as nothing stored, which is the normal state before
        // the first save.
        if (!file.open(QIODevice::ReadOnly)) {
            return names;
        }
        registry_file::Contents contents;
        EXPECT_TRUE(registry_file::Parse(file.readAll(), &contents));
        for (const auto& [path, values] : contents) {
            // The comparison is by ending, so whatever precedes the program's key path in the file
            // does not matter.
            if (path.endsWith(QString::fromLatin1(kStoreKeyPath))) {
                for (const auto& [name, value] : values) {
                    names.push_back(name);
                }
            }
        }
        return names;
    }
    static CAddressBook Book(const std::vector<CAddressItem>& items) {
        CAddressBook book;
        // A new book already holds the demo items; without this they would stand before the given
        // ones. Index -1 then appends, so the order of the argument is kept, and an empty list
        // gives an empty book.
        book.RemoveAll();
        for (const CAddressItem& item : items) {
            book.SetAt(item, -1);
        }
        return book;
    }
    // Uses a new book each time, so the result can come only from the store or the demo items, not
    // from the book that was saved.
    static std::vector<CAddressItem> Loaded() {
        CAddressBook book;
        book.Load();
        return ItemsOf(book);
    }

    // gtest builds a new fixture object for each test, so both members start afresh every time.
    CTempConfig m_config;
    CScopedFeedback m_feedback;
};

TEST_F(AddressBookTest, WithNothingStoredLoadGivesTheTwoDemoItemsEuropeFirst) {
    EXPECT_EQ(ItemsOf(CAddressBook()), DemoItems());  // a new book, before any Load
    EXPECT_EQ(Loaded(), DemoItems());
    // They live in memory only until the book is saved.
    EXPECT_TRUE(StoredNames().empty());
    // An empty store is no error, unlike a store that can't be opened, which does raise a box.
    EXPECT_TRUE(m_feedback->Boxes().empty());
}

// One edit on the book and the titles it must leave; a case with a bad index expects "ABC"
// unchanged.
struct EditCase {
    const char* name;
    std::function<void(CAddressBook&)> edit;
    const char* titles;  // of the book afterwards, which started as A, B, C
};

void PrintTo(const EditCase& test, std::ostream* out) {
    *out << test.name;
}

// Not derived from AddressBookTest, because these edits stay in memory and never load or save.
class AddressBookEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(AddressBookEditTest, ChangesOnlyWhatTheIndexNames) {
    CAddressBook book;
    book.RemoveAll();
    for (const char* tag : {"A", "B", "C"}) {
        book.SetAt(Tagged(tag), -1);
    }
    GetParam().edit(book);
    EXPECT_EQ(Titles(book), GetParam().titles);
    // Whole items moved: each still carries its own texts.
    for (const CAddressItem& item : ItemsOf(book)) {
        // Rebuilding the item from its title and comparing all five texts catches an edit that
        // moved the title alone.
        EXPECT_EQ(item, Tagged(item.m_title.toUtf8().constData()));
    }
}

// Valid indexes run from 0 to count - 1, here 0 to 2. Anything else changes nothing, except that
// SetAt takes -1 as append; an index equal to the count does not append. MoveToTop keeps the order
// of the other items, so moving C gives CAB, not CBA.
INSTANTIATE_TEST_SUITE_P(
    Edits, AddressBookEditTest,
    ::testing::Values(
        EditCase{"MoveToTopLast", [](CAddressBook& b) { b.MoveToTop(2); }, "CAB"},
        EditCase{"MoveToTopSecond", [](CAddressBook& b) { b.MoveToTop(1); }, "BAC"},
        EditCase{"MoveToTopFirst", [](CAddressBook& b) { b.MoveToTop(0); }, "ABC"},
        EditCase{"MoveToTopCount", [](CAddressBook& b) { b.MoveToTop(3); }, "ABC"},
        EditCase{"MoveToTopNegative", [](CAddressBook& b) { b.MoveToTop(-1); }, "ABC"},
        EditCase{"RemoveFirst", [](CAddressBook& b) { b.RemoveAt(0); }, "BC"},
        EditCase{"RemoveMiddle", [](CAddressBook& b) { b.RemoveAt(1); }, "AC"},
        EditCase{"RemoveLast", [](CAddressBook& b) { b.RemoveAt(2); }, "AB"},
        EditCase{"RemoveAtCount", [](CAddressBook& b) { b.RemoveAt(3); }, "ABC"},
        EditCase{"RemoveNegative", [](CAddressBook& b) { b.RemoveAt(-1); }, "ABC"},
        EditCase{"RemoveEveryItem",
                 [](CAddressBook& b) {
                     // Indexes shift after each removal: ABC becomes AC, then C, then empty.
                     b.RemoveAt(1);
                     b.RemoveAt(0);
                     b.RemoveAt(0);
                 },
                 ""},
        EditCase{"Append", [](CAddressBook& b) { b.SetAt(Tagged("X"), -1); }, "ABCX"},
        EditCase{"ReplaceFirst", [](CAddressBook& b) { b.SetAt(Tagged("X"), 0); }, "XBC"},
        EditCase{"ReplaceLast", [](CAddressBook& b) { b.SetAt(Tagged("X"), 2); }, "ABX"},
        EditCase{"SetAtCount", [](CAddressBook& b) { b.SetAt(Tagged("X"), 3); }, "ABC"},
        EditCase{"SetAtMinusTwo", [](CAddressBook& b) { b.SetAt(Tagged("X"), -2); }, "ABC"}),
    [](const ::testing::TestParamInfo<EditCase>& test) { return test.param.name; });

TEST_F(AddressBookTest, GetAtOutsideTheBookGivesTheEmptyItem) {
    const CAddressBook book = Book({Tagged("A"), Tagged("B")});
    EXPECT_EQ(book.GetAt(1), Tagged("B"));
    // 2 is the count, the first index past the end. Here -1 has no special meaning, unlike in
    // SetAt.
    for (const int index : {-1, 2, 100}) {
        EXPECT_TRUE(book.GetAt(index).IsEmpty()) << index;
    }
    EXPECT_TRUE(Book({}).GetAt(0).IsEmpty());
}

TEST_F(AddressBookTest, SavedItemsLoadBackInOrder) {
    // The empty item in the middle must be stored as a record of its own and must not end the
    // loading. The last title holds a character outside the 16-bit range, which takes two UTF-16
    // units.
    const std::vector<CAddressItem> items{Tagged("A"), CAddressItem(), Tagged("Zażółć"),
                                          CAddressItem(U("東京 \xF0\x9F\x98\x80"), U("ログイン"),
                                                       U("пароль"), U("10.1.2.3"), U("1"))};
    Book(items).Save();
    EXPECT_EQ(StoredNames(),
              (std::vector<QString>{QStringLiteral("Address0"), QStringLiteral("Address1"),
                                    QStringLiteral("Address2"), QStringLiteral("Address3")}));
    EXPECT_EQ(Loaded(), items);
}

TEST_F(AddressBookTest, SavingFewerItemsLeavesNoOldValues) {
    Book({Tagged("A"), Tagged("B"), Tagged("C")}).Save();
    // Saving has to delete Address1 and Address2 as well as overwrite Address0; otherwise B and C
    // would load behind D.
    Book({Tagged("D")}).Save();
    EXPECT_EQ(StoredNames(), std::vector<QString>{QStringLiteral("Address0")});
    EXPECT_EQ(Loaded(), std::vector<CAddressItem>{Tagged("D")});
}

TEST_F(AddressBookTest, SavingAnEmptyBookDeletesEveryItemAndTheDemoItemsComeBack) {
    // Shares the key with the book's values, to show that saving deletes only the numbered items.
    StoreRaw(QStringLiteral("Quality"), REG_BINARY, {4, 0, 0, 0});  // not the book's
    Book({Tagged("A"), Tagged("B")}).Save();
    CAddressBook book;
    book.Load();
    book.RemoveAt(1);
    book.RemoveAt(0);
    ASSERT_EQ(book.GetCount(), 0);
    book.Save();
    EXPECT_EQ(StoredNames(), std::vector<QString>{QStringLiteral("Quality")});
    // An emptied book is stored as no values at all, which loading can't tell from a store never
    // written.
    EXPECT_EQ(Loaded(), DemoItems());
}

// Loading stops at the first missing number: a record behind the gap (a file edited by hand) is
// not in the book, and saving the book must not bring it in.
TEST_F(AddressBookTest, ARecordBehindAGapStaysOutOfTheBookWhenItIsSaved) {
    StoreRaw(QStringLiteral("Address2"), REG_BINARY, Record(Tagged("Z")));
    CAddressBook book;
    book.Load();
    ASSERT_EQ(ItemsOf(book), DemoItems());
    // The demo items take Address0 and Address1, which closes the gap. If Address2 survived the
    // save, the next load would run on into it and give three items.
    book.Save();
    EXPECT_EQ(Loaded(), DemoItems());
}

TEST_F(AddressBookTest, AnItemTooBigToStoreDoesNotHideTheItemsAfterIt) {
    // If the big item left its number unused, loading would stop at that gap and C would be lost.
    Book({Tagged("A"), TooBigToStore(), Tagged("C")}).Save();
    EXPECT_EQ(Loaded(), (std::vector<CAddressItem>{Tagged("A"), Tagged("C")}));
}

// Describes the middle one of three stored values. No value and an empty value are separate cases:
// std::nullopt stores nothing, Bytes{} stores a value of zero length.
struct StoredCase {
    const char* name;
    DWORD type;
    std::optional<Bytes> second;  // the value stored as Address1; none: nothing stored
    int loaded;                   // how many of the three positions load
};

void PrintTo(const StoredCase& test, std::ostream* out) {
    *out << test.name;
}

// AddressBookTest is already a gtest fixture, so the parameter comes in through WithParamInterface
// instead of a second Test base.
class AddressBookStoredTest : public AddressBookTest,
                              public ::testing::WithParamInterface<StoredCase> {};

TEST_P(AddressBookStoredTest, LoadingEndsAtTheFirstValueThatIsNoRecord) {
    const StoredCase& test = GetParam();
    const std::vector<CAddressItem> items{Tagged("A"), Tagged("B"), Tagged("C")};
    StoreRaw(QStringLiteral("Address0"), REG_BINARY, Record(items[0]));
    if (test.second) {
        StoreRaw(QStringLiteral("Address1"), test.type, *test.second);
    }
    // A good record always follows the tested one, so a loader that skipped a bad value instead of
    // stopping would return two items and fail.
    StoreRaw(QStringLiteral("Address2"), REG_BINARY, Record(items[2]));

    const std::vector<CAddressItem> loaded = Loaded();
    ASSERT_EQ(loaded.size(), static_cast<std::size_t>(test.loaded));
    EXPECT_EQ(loaded[0], items[0]);
    // Three items mean that the middle value was accepted; what it reads as is not compared, only
    // that its neighbours are intact.
    if (test.loaded == 3) {
        EXPECT_EQ(loaded[2], items[2]);
    }
}

// Type and size alone decide: a good record under REG_DWORD ends the loading, while three
// meaningless bytes under REG_BINARY do not. The size may be 1 to kMaxRecord bytes, both sides of
// the upper limit being tried.
INSTANTIATE_TEST_SUITE_P(
    Values, AddressBookStoredTest,
    ::testing::Values(
        StoredCase{"Missing", REG_BINARY, std::nullopt, 1},
        StoredCase{"OtherType", REG_DWORD, Record(Tagged("B")), 1},
        StoredCase{"Empty", REG_BINARY, Bytes{}, 1},
        StoredCase{"LargerThanARecord", REG_BINARY, Bytes(CAddressItem::kMaxRecord + 1, 0x41), 1},
        StoredCase{"LargestRecord", REG_BINARY, Bytes(CAddressItem::kMaxRecord, 0x41), 3},
        // Damage is not detected: the item is added with whatever it reads as.
        StoredCase{"Unreadable", REG_BINARY, Bytes{1, 2, 3}, 3}),
    [](const ::testing::TestParamInfo<StoredCase>& test) { return test.param.name; });

TEST_F(AddressBookTest, UnreadableFirstValueGivesTheDemoItems) {
    // The bytes are a good record and only the type is wrong. Loading stops at position 0, so B
    // behind it is not reached and the book counts as empty.
    StoreRaw(QStringLiteral("Address0"), REG_SZ, Record(Tagged("A")));
    StoreRaw(QStringLiteral("Address1"), REG_BINARY, Record(Tagged("B")));
    EXPECT_EQ(Loaded(), DemoItems());
}

TEST_F(AddressBookTest, WithoutAStoreLoadGivesTheDemoItemsAndSaveWritesNothing) {
    const QString file = m_config.Folder() + QStringLiteral("/plain-file");
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // The new path lies beneath a plain file, where no folder can be created, so the store can't
    // be opened.
    m_config.Redirect(file + QStringLiteral("/config"));

    CAddressBook book = Book({Tagged("A")});
    // The failed load still replaces A with the demo items, and it raises one box; the failed save
    // below raises the second.
    book.Load();
    EXPECT_EQ(ItemsOf(book), DemoItems());
    EXPECT_EQ(m_feedback->Boxes().size(), 1U);
    book.Save();
    EXPECT_EQ(m_feedback->Boxes().size(), 2U);
    EXPECT_EQ(plain.size(), 0);
}

}  // namespace
