/*
 * Tests a registry kept in a text file, first the text form through Format, Parse and Read, then
 * the store behind the Reg functions. A session runs from the first open, which takes a lock file
 * and reads the contents, through changes shared in memory by all handles, to the last close,
 * which writes a changed store and frees the lock. The store is process-wide, so the fixture
 * tracks open handles and closes leftovers after each test. Forked children and threads play the
 * other processes that compete for the lock, read during a save or die in the middle of one.
 */
#include "platform/Registry.h"

#include "support/TempConfig.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace registry_file {
// Whole contents compare with std::map's ==, which needs this.
bool operator==(const Value& a, const Value& b) {
    // The type counts as well as the bytes: an empty REG_NONE and an empty REG_BINARY are
    // different values.
    return a.type == b.type && a.bytes == b.bytes;
}
}  // namespace registry_file

namespace {

using registry_file::Contents;
using registry_file::Value;

// Every session here opens this one key, the forked children's included, so they all meet in the
// same values.
const CString kSubKey = QStringLiteral("Software\\Tests\\Registry");

QString U(const char* text) {
    return QString::fromUtf8(text);
}

Value V(DWORD type, const QByteArray& bytes) {
    return Value{type, bytes};
}

// Readable form of contents for failure messages.
std::string Dump(const Contents& contents) {
    // Bytes are shown as hex because values may hold zeros or anything else that does not print.
    std::string out;
    for (const auto& [path, values] : contents) {
        out += "[" + path.toStdString() + "]\n";
        for (const auto& [name, value] : values) {
            out += "  \"" + name.toStdString() + "\" " + std::to_string(value.type) + ":" +
                   value.bytes.toHex().toStdString() + "\n";
        }
    }
    return out;
}

// Goes through Parse, which does not ask for the end marker that Read looks for. An unreadable
// file and a malformed one both give nullopt.
std::optional<Contents> ParseFile(const QString& path) {
    const std::optional<QByteArray> text = ReadRaw(path);
    Contents contents;
    if (!text || !registry_file::Parse(*text, &contents)) {
        return std::nullopt;
    }
    return contents;
}

// The permission bits without the file type. A path that cannot be examined gives 0, so a
// comparison with a real mode fails for a missing file too.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Whether another open file description can take the lock at once, as another process would.
bool LockIsFree(const QString& lockPath) {
    // A flock lock belongs to the open file description, so a fresh open conflicts with the
    // store's lock even inside the same process.
    const int fd = open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // No file to open counts as nobody holding the lock.
        return true;
    }
    const bool taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Closing the only descriptor also gives back the lock if it was just taken, so the probe
    // leaves nothing behind.
    close(fd);
    return taken;
}

// One session of the kind every caller runs: open, read, write, close. No gtest here: a forked
// child runs it too.
bool IncrementCounter(const CString& name) {
    HKEY key = nullptr;
    // The open waits while another process has the store open. Reading, adding and writing then
    // happen inside one session, which is what keeps two counters from overwriting each other.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSubKey, &key) != ERROR_SUCCESS) {
        return false;
    }
    std::uint32_t count = 0;
    DWORD type = REG_NONE;
    DWORD size = sizeof count;
    const LONG read = RegQueryValueEx(key, name, &type, &count, &size);
    // A missing value is the normal first run and counts as 0. Any other error, or a value of the
    // wrong type or size, makes the result false although the session still goes on to its close.
    bool ok = read == ERROR_FILE_NOT_FOUND ||
              (read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof count);
    if (read != ERROR_SUCCESS) {
        count = 0;
    }
    ++count;
    // The call stands before "&& ok" so that it runs even after an earlier failure; the close
    // below is ordered the same way, or the lock would stay held.
    ok = RegSetValueEx(key, name, REG_DWORD, &count, sizeof count) == ERROR_SUCCESS && ok;
    return RegCloseKey(key) == ERROR_SUCCESS && ok;
}

// Saves two large versions in turn until it is killed. No gtest here: it runs in a forked child.
[[noreturn]] void SaveUntilKilled(const CString& name, qsizetype valueBytes) {
    // Two versions that differ in every byte: a close writes only when something changed, so
    // saving one value again and again would soon stop producing saves to interrupt.
    const QByteArray versions[] = {QByteArray(valueBytes, '\x11'), QByteArray(valueBytes, '\x22')};
    for (unsigned n = 0;; ++n) {
        HKEY key = nullptr;
        const QByteArray& value = versions[n % 2];
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSubKey, &key) != ERROR_SUCCESS ||
            RegSetValueEx(key, name, REG_BINARY, value.constData(),
                          static_cast<DWORD>(value.size())) != ERROR_SUCCESS ||
            RegCloseKey(key) != ERROR_SUCCESS) {
            // Ends the child without running the exit handlers and static destructors it shares
            // with the test process. The parent sees a normal exit where it expects a signal, and
            // reports it.
            _exit(1);
        }
    }
}

// Waits until some thread or process waits for the lock on the file, as /proc/locks shows it
// ("->" before a blocked request); false when none does within a generous time.
bool WaitForLockWaiter(const QString& lockPath) {
    struct stat info {};
    if (stat(QFile::encodeName(lockPath).constData(), &info) != 0) {
        return false;
    }
    // The lock table writes device and inode as "major:minor:inode" followed by a space. With the
    // colon and the space included, inode 12 does not match 112 or 123.
    const QByteArray inode = ':' + QByteArray::number(static_cast<qulonglong>(info.st_ino)) + ' ';
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly)) {
            return false;
        }
        for (const QByteArray& line : locks.readAll().split('\n')) {
            // Both marks must be on one line: the holder's line has the inode without the arrow,
            // and an arrow may belong to some other file.
            if (line.contains("->") && line.contains(inode)) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The text form

struct ContentsCase {
    const char* name;
    Contents contents;
};

// Each case is written and read back. Names inside a case carry different bytes, so two names
// confused by the escaping show up as wrong values and not only as a wrong count.
std::vector<ContentsCase> RoundTripCases() {
    QByteArray everyByte;
    // Covers 0 to 255, including the zero byte, the quote, the backslash and the line end.
    for (int b = 0; b < 256; ++b) {
        everyByte.append(static_cast<char>(b));
    }
    // A backslash followed by the letter n and a real line end must stay two names. Byte strings
    // containing zeros give their length, since the plain conversion stops at the first zero. Keys
    // "One" and "one" are distinct, and an empty name is valid for a key as well as for a value.
    return {
        {"nothing", {}},
        {"key without values", {{QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\A"), {}}}},
        {"names that need escapes",
         {{QStringLiteral("K"),
           {{QStringLiteral("say \"hi\""), V(REG_BINARY, "\x01")},
            {QStringLiteral("back\\slash"), V(REG_BINARY, "\x02")},
            {QStringLiteral("trailing\\"), V(REG_BINARY, "\x03")},
            {QStringLiteral("\\\""), V(REG_BINARY, "\x04")},
            {QStringLiteral("\\n"), V(REG_BINARY, "\x05")},
            {QStringLiteral("two\nlines"), V(REG_BINARY, "\x06")},
            {QStringLiteral("\n"), V(REG_BINARY, "\x07")},
            {QStringLiteral("\""), V(REG_BINARY, "\x08")},
            {QStringLiteral("looks=3:00"), V(REG_BINARY, "\x09")},
            {QStringLiteral(";not a comment"), V(REG_BINARY, "\x0a")},
            {QStringLiteral("[not a key]"), V(REG_BINARY, "\x0b")},
            {QStringLiteral(" spaced\r"), V(REG_BINARY, "\x0c")},
            {QString(), V(REG_BINARY, "\x0d")}}}}},
        {"non-ASCII names and keys",
         {{U("HKEY_LOCAL_MACHINE\\Программы\\東京"),
           {{U("Zażółć gęślą"), V(REG_BINARY, "\xc4\x85")},
            {U("\xF0\x9F\x98\x80 smile"), V(REG_SZ, "x")},
            {U("日本語"), V(REG_DWORD, QByteArray("\x01\x00\x00\x00", 4))}}}}},
        // A UTF-8 decoder that drops a leading byte-order mark would rename these.
        {"names starting with U+FEFF",
         {{U("\xEF\xBB\xBFkey"),
           {{U("\xEF\xBB\xBFvalue"), V(REG_BINARY, "1")},
            {U("\xEF\xBB\xBF\xEF\xBB\xBF"), V(REG_BINARY, "2")}}}}},
        {"empty values and every byte",
         {{QStringLiteral("K"),
           {{QStringLiteral("empty"), V(REG_BINARY, {})},
            {QStringLiteral("none"), V(REG_NONE, {})},
            {QStringLiteral("all bytes"), V(REG_BINARY, everyByte)},
            {QStringLiteral("zeros"), V(REG_BINARY, QByteArray(7, '\0'))},
            {QStringLiteral("largest type"), V(0xFFFFFFFFU, "t")}}}}},
        {"several keys",
         {{QStringLiteral("HKEY_LOCAL_MACHINE\\One"),
           {{QStringLiteral("v"), V(REG_BINARY, "1")}, {QStringLiteral("w"), V(REG_DWORD, "2")}}},
          {QStringLiteral("HKEY_LOCAL_MACHINE\\one"), {{QStringLiteral("v"), V(REG_BINARY, "3")}}},
          {QStringLiteral("a]b"), {{QStringLiteral("v"), V(REG_BINARY, "4")}}},
          {QStringLiteral("[x]"), {}},
          {QString(), {{QStringLiteral("v"), V(REG_SZ, "5")}}}}},
    };
}

TEST(RegistryFileText, FormatThenParseGivesTheSameContents) {
    for (const ContentsCase& test : RoundTripCases()) {
        SCOPED_TRACE(test.name);
        const QByteArray text = registry_file::Format(test.contents);
        Contents parsed;
        // The text is printed only on failure, to show whether writing or reading went wrong.
        ASSERT_TRUE(registry_file::Parse(text, &parsed)) << text.toStdString();
        EXPECT_TRUE(parsed == test.contents) << "written:\n"
                                             << Dump(test.contents) << "read:\n"
                                             << Dump(parsed);
    }
}

TEST(RegistryFileText, ReadsHandWrittenText) {
    // What a person editing the file might leave: comments, blank lines, upper-case hex.
    const QByteArray text =
        "; edited by hand\n"
        "\n"
        "[K]\n"
        "\"a\"=3:0aFF\n"
        "; between values\n"
        "\"b\"=4:\n"
        "[L]\n";
    Contents parsed;
    ASSERT_TRUE(registry_file::Parse(text, &parsed));
    // "0aFF" becomes the bytes 0a and ff, "4:" is a value of type 4 with no bytes, and L is kept
    // as a key although nothing stands under it.
    const Contents expected{
        {QStringLiteral("K"),
         {{QStringLiteral("a"), V(REG_BINARY, "\x0a\xff")}, {QStringLiteral("b"), V(4, {})}}},
        {QStringLiteral("L"), {}}};
    EXPECT_TRUE(parsed == expected) << Dump(parsed);
}

// What the version before the end marker wrote: the same lines, no marker.
const QByteArray kFormerVersionText =
    "; PocketKestro-C registry 1\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Tests\\Registry]\n"
    "\"Address0\"=3:4fcb08b55adb\n"
    "\"Address1\"=3:23d19b83f361\n"
    "\"Quality\"=3:02000000\n";

Contents FormerVersionContents() {
    // The stored path is the root's name, a backslash and the subkey, which is how the store finds
    // these values when a test opens kSubKey.
    return {{QStringLiteral("HKEY_LOCAL_MACHINE\\") + kSubKey,
             {{QStringLiteral("Address0"), V(REG_BINARY, QByteArray::fromHex("4fcb08b55adb"))},
              {QStringLiteral("Address1"), V(REG_BINARY, QByteArray::fromHex("23d19b83f361"))},
              {QStringLiteral("Quality"), V(REG_BINARY, QByteArray::fromHex("02000000"))}}}};
}

// Several keys and values, so that a cut can fall between keys as well as between values.
Contents SeveralValues() {
    return {{QStringLiteral("HKEY_LOCAL_MACHINE\\One"),
             {{QStringLiteral("a"), V(REG_BINARY, "first")},
              {QStringLiteral("b"), V(REG_DWORD, QByteArray("\x01\x00\x00\x00", 4))}}},
            {QStringLiteral("HKEY_LOCAL_MACHINE\\Two"),
             {{QStringLiteral("c"), V(REG_BINARY, {})}, {QStringLiteral("d"), V(REG_BINARY, "x")}}},
            {QStringLiteral("HKEY_LOCAL_MACHINE\\Three"), {}}};
}

TEST(RegistryFileText, ReadTakesAWholeFileAndAFileOfTheFormerVersion) {
    const QByteArray written = registry_file::Format(SeveralValues());
    // The search starts before the final line end, so it finds the one that ends the line before.
    // For "a\nb\n" of 4 bytes it starts at 2, finds 1 and gives 2, the start of "b". The two
    // pieces below are then the text without its marker and the marker line itself.
    const qsizetype lastLine = written.lastIndexOf('\n', written.size() - 2) + 1;
    const QByteArray withoutMarker = written.left(lastLine);
    const QByteArray marker = written.sliced(lastLine);
    // A text is accepted if it ends in a whole marker line, blank lines aside, or if it has the
    // former version's header. The form Format writes is refused once its marker is gone, because
    // it may have lost values with it.
    const struct {
        const char* name;
        QByteArray text;
        bool read;
    } cases[] = {
        {"as written", written, true},
        {"marker without its line end", written.chopped(1), true},
        {"blank lines after the marker", written + "\n\n", true},
        {"former version, no marker", kFormerVersionText, true},
        {"former version with a marker", kFormerVersionText + marker, true},
        {"no header but the marker", "[K]\n\"a\"=3:00\n" + marker, true},
        {"without the marker", withoutMarker, false},
        {"marker cut short", written.chopped(4), false},
        {"marker followed by a space", written.chopped(1) + " \n", false},
        {"value after the marker", written + "\"e\"=3:00\n", false},
        {"marker not on a line of its own", withoutMarker.chopped(1) + marker, false},
        {"neither header nor marker", "[K]\n\"a\"=3:00\n", false},
        {"cut inside the first line", written.left(10), false},
        {"empty", "", false},
        {"a blank line", "\n", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A refused text must leave the caller's contents alone, so they start with something
        // recognisable.
        const Contents before{{QStringLiteral("untouched"), {}}};
        Contents contents = before;
        EXPECT_EQ(registry_file::Read(test.text, &contents), test.read) << test.text.toStdString();
        if (!test.read) {
            EXPECT_TRUE(contents == before) << Dump(contents);
        }
    }

    Contents read;
    ASSERT_TRUE(registry_file::Read(written, &read));
    EXPECT_TRUE(read == SeveralValues()) << Dump(read);
    // Reads into the contents filled just above; they must be replaced and not added to.
    ASSERT_TRUE(registry_file::Read(kFormerVersionText, &read));
    EXPECT_TRUE(read == FormerVersionContents()) << Dump(read);
}

TEST(RegistryFileText, EveryCutOfAWrittenFileIsRejected) {
    const QByteArray written = registry_file::Format(SeveralValues());
    // Only the final line end may go: the marker is still whole without it.
    for (qsizetype length = 0; length < written.size() - 1; ++length) {
        Contents contents;
        // Starts from the empty text and includes cuts at line ends, where everything that remains
        // is well formed and only the missing marker tells.
        EXPECT_FALSE(registry_file::Read(written.left(length), &contents))
            << "cut after " << length << " bytes:\n"
            << written.left(length).toStdString();
    }
}

struct MalformedCase {
    const char* name;
    const char* bad;
    // Differs from the bad text in little more than the fault under test. Should Parse refuse
    // both, the case fails, since the refusal would have another cause.
    const char* good;  // the nearest text that is valid, so the case fails for its own reason
};

// GoogleTest finds this by the argument's type and prints the case by name instead of dumping its
// pointers.
void PrintTo(const MalformedCase& test, std::ostream* out) {
    *out << test.name;
}

class RegistryFileMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RegistryFileMalformedTest, IsRejectedAndLeavesTheContentsAlone) {
    const MalformedCase& test = GetParam();
    const Contents before{{QStringLiteral("untouched"), {{QStringLiteral("v"), V(3, "x")}}}};
    Contents contents = before;
    // The conversion stops at the first zero byte; none of the bad texts contains one.
    EXPECT_FALSE(registry_file::Parse(QByteArray(test.bad), &contents));
    EXPECT_TRUE(contents == before) << Dump(contents);

    Contents good;
    EXPECT_TRUE(registry_file::Parse(QByteArray(test.good), &good));
}

// Each name becomes part of a test's name, so it must be unique and free of spaces and
// punctuation. The type limit is tried on both sides, 4294967295 against 4294967296, and the
// binary bytes pass once a semicolon turns them into a comment.
INSTANTIATE_TEST_SUITE_P(
    Texts, RegistryFileMalformedTest,
    ::testing::Values(
        MalformedCase{"ValueBeforeAnyKey", "\"a\"=3:00\n", "[K]\n\"a\"=3:00\n"},
        MalformedCase{"KeyNotClosed", "[K\n\"a\"=3:00\n", "[K]\n\"a\"=3:00\n"},
        MalformedCase{"NameNotQuoted", "[K]\na=3:00\n", "[K]\n\"a\"=3:00\n"},
        MalformedCase{"NameNotClosed", "[K]\n\"a=3:00\n", "[K]\n\"a\"=3:00\n"},
        MalformedCase{"UnknownEscape", "[K]\n\"a\\t\"=3:00\n", "[K]\n\"a\\n\"=3:00\n"},
        MalformedCase{"EscapeAtEndOfLine", "[K]\n\"a\\", "[K]\n\"a\\\\\"=3:00"},
        MalformedCase{"NoEqualsSign", "[K]\n\"a\"3:00\n", "[K]\n\"a\"=3:00\n"},
        MalformedCase{"TextBeforeEqualsSign", "[K]\n\"a\" =3:00\n", "[K]\n\"a\"=3:00\n"},
        MalformedCase{"NoType", "[K]\n\"a\"=:00\n", "[K]\n\"a\"=0:00\n"},
        MalformedCase{"NoColon", "[K]\n\"a\"=3\n", "[K]\n\"a\"=3:\n"},
        MalformedCase{"TypeNotANumber", "[K]\n\"a\"=x:00\n", "[K]\n\"a\"=3:00\n"},
        MalformedCase{"TypeAbove32Bits", "[K]\n\"a\"=4294967296:00\n",
                      "[K]\n\"a\"=4294967295:00\n"},
        MalformedCase{"NegativeType", "[K]\n\"a\"=-1:00\n", "[K]\n\"a\"=1:00\n"},
        MalformedCase{"OddHexDigits", "[K]\n\"a\"=3:0\n", "[K]\n\"a\"=3:00\n"},
        MalformedCase{"NotAHexDigit", "[K]\n\"a\"=3:0g\n", "[K]\n\"a\"=3:0f\n"},
        MalformedCase{"SpaceInHex", "[K]\n\"a\"=3:00 11\n", "[K]\n\"a\"=3:0011\n"},
        MalformedCase{"Binary", "\x01\x02\xff\xfe", "; \x01\x02\xff\xfe"}),
    [](const ::testing::TestParamInfo<MalformedCase>& test) { return test.param.name; });

// ---------------------------------------------------------------------------------------------
// The store over the file

class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A failed assertion must not leave the process-wide store open for the next test.
        for (HKEY key : m_open) {
            // Calls RegCloseKey directly, as Close would erase from the set that this loop walks.
            RegCloseKey(key);
        }
    }

    QString File() const { return m_config.RegistryFile(); }
    // Worked out from the current path on each call, so it follows when a test redirects the
    // configuration.
    QString Folder() const { return QFileInfo(File()).path(); }
    QString LockFile() const { return File() + QStringLiteral(".lock"); }
    // Names that mkostemp gives the store's temporaries: "registry." and six letters or digits.
    QStringList Temporaries() const {
        // Anchored at both ends, so a longer name that merely contains the pattern does not count.
        // This must stay in step with the names the store gives its temporaries.
        static const QRegularExpression name(QStringLiteral("^registry\\.[A-Za-z0-9]{6}$"));
        return QDir(Folder())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System)
            .filter(name);
    }
    HKEY Open() {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSubKey, &key), ERROR_SUCCESS);
        // Remembered at once, so that a test that stops at a failed assertion still has its handle
        // closed by TearDown.
        m_open.insert(key);
        return key;
    }
    LONG Close(HKEY key) {
        // Forgotten before the close and whatever it returns, so TearDown does not try a failed
        // close a second time.
        m_open.erase(key);
        return RegCloseKey(key);
    }
    static void Set(HKEY key, const CString& name, const Value& value) {
        EXPECT_EQ(RegSetValueEx(key, name, value.type, value.bytes.constData(),
                                static_cast<DWORD>(value.bytes.size())),
                  ERROR_SUCCESS);
    }
    // Asks for the size first, as a caller that does not know it would.
    static std::optional<Value> Query(HKEY key, const CString& name) {
        Value value;
        DWORD size = 0;
        // With a null buffer the call reports type and size only. A missing value ends here as
        // nullopt, as does any other error.
        if (RegQueryValueEx(key, name, &value.type, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        value.bytes.resize(size);
        // On entry size is the room in the buffer, on return the number of bytes stored, so the
        // two must agree.
        EXPECT_EQ(RegQueryValueEx(key, name, &value.type, value.bytes.data(), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(size, static_cast<DWORD>(value.bytes.size()));
        return value;
    }
    // One whole session that stores one value.
    void Store(const CString& name, const Value& value) {
        // As the only open handle, its close is also the last one and writes the file before Store
        // returns.
        const HKEY key = Open();
        Set(key, name, value);
        ASSERT_EQ(Close(key), ERROR_SUCCESS);
    }

    CTempConfig m_config;
    // Handles opened through Open and not yet closed. Tests that call RegCreateKeyEx themselves
    // add theirs by hand.
    std::set<HKEY> m_open;
};

TEST_F(RegistryTest, FirstOpenCreatesAPrivateFolderAndFile) {
    // Several levels are missing, so the open has to create the whole path and not just the last
    // folder.
    m_config.Redirect(m_config.Folder() + QStringLiteral("/not/yet/there"));
    ASSERT_FALSE(QFileInfo::exists(Folder()));

    const HKEY key = Open();
    ASSERT_TRUE(QFileInfo(Folder()).isDir());
    EXPECT_EQ(ModeOf(Folder()), 0700U);
    ASSERT_EQ(Close(key), ERROR_SUCCESS);

    ASSERT_TRUE(QFileInfo(File()).isFile());
    EXPECT_EQ(ModeOf(File()), 0600U);
    EXPECT_EQ(ModeOf(LockFile()), 0600U);
    const std::optional<Contents> contents = ParseFile(File());
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->size(), 1U);
    // The stored path starts with the root's name, so only its end is compared. An opened key is
    // saved even without a value in it.
    EXPECT_TRUE(contents->begin()->first.endsWith(kSubKey)) << Dump(*contents);
    EXPECT_TRUE(contents->begin()->second.empty());
}

TEST_F(RegistryTest, ChangesReachTheFileOnlyAtTheLastClose) {
    Store(QStringLiteral("v"), V(REG_BINARY, "old"));
    const std::optional<QByteArray> before = ReadRaw(File());

    const HKEY first = Open();
    const HKEY second = Open();
    Set(first, QStringLiteral("v"), V(REG_BINARY, "new"));
    // Both handles see the change at once; the file does not yet.
    const std::optional<Value> seen = Query(second, QStringLiteral("v"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->bytes, QByteArray("new"));
    ASSERT_EQ(Close(first), ERROR_SUCCESS);
    // One handle is still open, so the file must be byte for byte what it was.
    EXPECT_EQ(ReadRaw(File()), before);

    // The second handle changed nothing itself; its close still writes the change made through the
    // first.
    ASSERT_EQ(Close(second), ERROR_SUCCESS);
    const std::optional<Contents> contents = ParseFile(File());
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->size(), 1U);
    EXPECT_TRUE(contents->begin()->second ==
                (std::map<QString, Value>{{QStringLiteral("v"), V(REG_BINARY, "new")}}))
        << Dump(*contents);
}

TEST_F(RegistryTest, FileLockIsHeldFromTheFirstOpenToTheLastClose) {
    const HKEY first = Open();
    EXPECT_FALSE(LockIsFree(LockFile()));
    // The second open must succeed at once: within the process it joins the session instead of
    // waiting for the lock.
    const HKEY second = Open();
    ASSERT_EQ(Close(first), ERROR_SUCCESS);
    EXPECT_FALSE(LockIsFree(LockFile()));
    ASSERT_EQ(Close(second), ERROR_SUCCESS);
    EXPECT_TRUE(LockIsFree(LockFile()));
}

TEST_F(RegistryTest, ValuesKeepTypeAndBytesAcrossCloseAndReopen) {
    // Values with zero bytes give their length explicitly. The last name needs both escaping and
    // UTF-8 to survive the file.
    const std::map<QString, Value> values{
        {QStringLiteral("binary"), V(REG_BINARY, QByteArray("\x00\xff\n\"\\x", 6))},
        {QStringLiteral("empty"), V(REG_BINARY, {})},
        {QStringLiteral("dword"), V(REG_DWORD, QByteArray("\x2a\x00\x00\x00", 4))},
        {QStringLiteral("text"), V(REG_SZ, QByteArray("t\0\0\0", 4))},
        {QStringLiteral("none"), V(REG_NONE, "n")},
        {QStringLiteral("largest type"), V(0xFFFFFFFFU, "l")},
        {U("Łódź \"quoted\"\n"), V(REG_BINARY, "q")},
    };
    // Saved in a session of its own, so the deletion below removes a value that came from the
    // file.
    Store(QStringLiteral("deleted later"), V(REG_BINARY, "gone"));

    HKEY key = Open();
    for (const auto& [name, value] : values) {
        Set(key, name, value);
    }
    EXPECT_EQ(RegDeleteValue(key, QStringLiteral("deleted later")), ERROR_SUCCESS);
    // Deleting what is not there is reported, yet the session goes on and its close still saves
    // the rest.
    EXPECT_EQ(RegDeleteValue(key, QStringLiteral("never there")), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Close(key), ERROR_SUCCESS);

    // The earlier close was the last one, so these values come from the file and not from memory.
    key = Open();
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<Value> read = Query(key, name);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->type, value.type);
        EXPECT_EQ(read->bytes.toHex(), value.bytes.toHex());
    }
    EXPECT_FALSE(Query(key, QStringLiteral("deleted later")));
    ASSERT_EQ(Close(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TooSmallBufferGivesMoreDataAndTheNeededSize) {
    const QByteArray stored = "0123456789";
    Store(QStringLiteral("v"), V(REG_BINARY, stored));
    const HKEY key = Open();

    // Four bytes of room for ten stored. The call must change size from 4 to 10 and leave the 0xee
    // filling alone, with no partial copy.
    QByteArray buffer(4, '\xee');
    auto size = static_cast<DWORD>(buffer.size());
    DWORD type = REG_NONE;
    EXPECT_EQ(RegQueryValueEx(key, QStringLiteral("v"), &type, buffer.data(), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, static_cast<DWORD>(stored.size()));
    EXPECT_EQ(buffer, QByteArray(4, '\xee'));

    buffer.resize(size);
    EXPECT_EQ(RegQueryValueEx(key, QStringLiteral("v"), &type, buffer.data(), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(buffer, stored);
    EXPECT_EQ(type, REG_BINARY);

    // Size is set again, since each call overwrites it.
    size = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(RegQueryValueEx(key, QStringLiteral("missing"), &type, buffer.data(), &size),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Close(key), ERROR_SUCCESS);
}

// Once closed, a handle is refused by every call tried here, a second close included.
TEST_F(RegistryTest, ClosedHandleIsRejected) {
    const HKEY key = Open();
    ASSERT_EQ(Close(key), ERROR_SUCCESS);
    const char byte = 1;
    DWORD size = 1;
    EXPECT_EQ(RegSetValueEx(key, QStringLiteral("v"), REG_BINARY, &byte, 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(key, QStringLiteral("v"), nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValue(key, QStringLiteral("v")), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DamagedFileFailsTheOpenAndIsLeftAsItWas) {
    const char binary[] = "\x00\xff\xfe\x01 not text";
    // The array's terminating zero is left off, and the length is given because the text starts
    // with a zero byte.
    const QByteArray damaged[] = {
        QByteArray(binary, sizeof binary - 1),
        "; PocketKestro-C registry 1\n[K]\n\"v\"=3:30313",  // cut in the middle of a value
        "\"v\"=3:00\n[K]\n",                                // a value outside any key
    };
    ASSERT_TRUE(QDir().mkpath(Folder()));
    for (const QByteArray& text : damaged) {
        SCOPED_TRACE(text.toHex().toStdString());
        ASSERT_TRUE(WriteRaw(File(), text));
        // Differs from the 0600 that the store gives its own files, so a file replaced by an
        // identical copy would still be noticed.
        ASSERT_EQ(chmod(QFile::encodeName(File()).constData(), 0640), 0);
        // The second attempt shows that a failed open leaves no half-open store and no lock
        // behind.
        for (int attempt = 0; attempt < 2; ++attempt) {
            HKEY key = nullptr;
            EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSubKey, &key), ERROR_FILE_CORRUPT);
            if (key != nullptr) {
                m_open.insert(key);
            }
        }
        EXPECT_EQ(ReadRaw(File()), text);
        EXPECT_EQ(ModeOf(File()), 0640U);
        EXPECT_TRUE(LockIsFree(LockFile()));
        // The exact listing rules out a temporary or a backup copy as well.
        EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("registry"), QStringLiteral("registry.lock")}));
    }
    // Once the file is repaired the store opens again.
    ASSERT_TRUE(WriteRaw(File(), registry_file::Format({})));
    const HKEY key = Open();
    EXPECT_NE(key, nullptr);
    EXPECT_EQ(Close(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ReadersOnlyEverSeeAWholeVersion) {
    // Two versions of different lengths, large enough that a write takes many system calls.
    const CString name = QStringLiteral("big");
    const Value versionA = V(REG_BINARY, QByteArray(300000, '\x11'));
    const Value versionB = V(REG_BINARY, QByteArray(200000, '\x22'));
    Store(name, versionA);
    // Parsing the saved file supplies the full key path, so both expected texts can be made with
    // Format and compared byte for byte.
    std::optional<Contents> contents = ParseFile(File());
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->size(), 1U);
    std::map<QString, Value>& values = contents->begin()->second;
    ASSERT_TRUE(values[name] == versionA);
    const QByteArray textA = registry_file::Format(*contents);
    values[name] = versionB;
    const QByteArray textB = registry_file::Format(*contents);

    constexpr int kEnoughReads = 200;
    constexpr int kEnoughCommits = 20;
    constexpr int kMostCommits = 5000;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> seenA{0};
    std::atomic<int> seenB{0};
    std::atomic<int> other{0};
    std::thread reader([&] {
        while (!stop) {
            // A failed read gives nullopt and is counted under other, so a moment without any file
            // would be caught just like a mixed one.
            const std::optional<QByteArray> text = ReadRaw(File());
            if (text == textA) {
                ++seenA;
            } else if (text == textB) {
                ++seenB;
            } else {
                ++other;
            }
            ++reads;
        }
    });
    int commits = 0;
    // Runs until there are 20 commits, 200 reads and a sight of both versions, and gives up at
    // 5000 commits or at the first wrong read. A fixed number of commits might finish before the
    // reader had run at all.
    while (commits < kMostCommits && other == 0 &&
           (commits < kEnoughCommits || reads < kEnoughReads || seenA == 0 || seenB == 0)) {
        const HKEY key = Open();
        // Version A is in the file at the start, so B comes first and each commit has a real
        // change to write.
        Set(key, name, commits % 2 == 0 ? versionB : versionA);
        if (Close(key) != ERROR_SUCCESS) {
            ADD_FAILURE() << "commit " << commits << " failed";
            break;  // not ASSERT: the reader must be joined
        }
        ++commits;
    }
    // The reader loops until this is set, so it has to come before the join.
    stop = true;
    reader.join();

    EXPECT_EQ(other.load(), 0) << "of " << reads.load() << " reads";
    // Both versions were seen, so the reads really did overlap the commits.
    EXPECT_GT(seenA.load(), 0);
    EXPECT_GT(seenB.load(), 0);
}

TEST_F(RegistryTest, TwoProcessesIncrementingUnderTheLockLoseNoUpdate) {
    constexpr int kIncrements = 100;
    const CString counter = QStringLiteral("counter");
    // Holds the child back until the parent is ready, so that the two loops overlap as far as
    // possible.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    // The parent has not opened the store yet in this test, so the child inherits neither an open
    // handle nor a lock descriptor. A flock lock would be shared across the fork and would not
    // keep the two apart.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(go[1]);
        char byte = 0;
        // Waits for the parent's byte. Getting none counts as a failure, but the increments still
        // run.
        bool ok = read(go[0], &byte, 1) == 1;
        for (int i = 0; i < kIncrements; ++i) {
            ok = IncrementCounter(counter) && ok;
        }
        // Leaves without the exit handlers and without returning into the test runner; the exit
        // code is the child's only report.
        _exit(ok ? 0 : 1);
    }
    close(go[0]);
    const char byte = 1;
    EXPECT_EQ(write(go[1], &byte, 1), 1);
    close(go[1]);
    int failures = 0;
    for (int i = 0; i < kIncrements; ++i) {
        failures += IncrementCounter(counter) ? 0 : 1;
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(failures, 0);

    ASSERT_TRUE(ParseFile(File()));
    const HKEY key = Open();
    std::uint32_t count = 0;
    DWORD size = sizeof count;
    EXPECT_EQ(RegQueryValueEx(key, counter, nullptr, &count, &size), ERROR_SUCCESS);
    // 100 from each process; an update lost between reading and writing would leave less than 200.
    EXPECT_EQ(count, 2U * kIncrements);
    EXPECT_EQ(Close(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, CommitThatCannotBeWrittenFailsAndKeepsTheOldFile) {
    const CString name = QStringLiteral("v");
    Store(name, V(REG_BINARY, "old"));
    const std::optional<QByteArray> before = ReadRaw(File());
    ASSERT_TRUE(before);

    const HKEY key = Open();
    Set(key, name, V(REG_BINARY, "new"));
    // Permission bits do not stop root; a file where the folder was does.
    const QString moved = Folder() + QStringLiteral("-moved");
    // The store keeps its lock through the rename, as its descriptor belongs to the file and not
    // to the path.
    ASSERT_TRUE(QDir().rename(Folder(), moved));
    ASSERT_TRUE(WriteRaw(Folder(), "not a folder"));
    // The folder's path now names a plain file, so nothing can be created below it and the close
    // has to report the failure.
    EXPECT_NE(Close(key), ERROR_SUCCESS);

    EXPECT_EQ(ReadRaw(moved + QStringLiteral("/registry")), before);
    // A failed commit must still end the session, or every later open would wait for the lock.
    EXPECT_TRUE(LockIsFree(moved + QStringLiteral("/registry.lock")));

    // With the folder back, the old version is in force and the store works again.
    ASSERT_TRUE(QFile::remove(Folder()));
    ASSERT_TRUE(QDir().rename(moved, Folder()));
    const HKEY again = Open();
    const std::optional<Value> read = Query(again, name);
    ASSERT_TRUE(read);
    // The value set before the failed close is gone from memory too; the new session reads the
    // file.
    EXPECT_EQ(read->bytes, QByteArray("old"));
    EXPECT_EQ(Close(again), ERROR_SUCCESS);
}

TEST_F(RegistryTest, FileCutAtALineBoundaryFailsTheOpenAndIsKept) {
    const HKEY key = Open();
    for (const char* name : {"Address0", "Address1", "Address2", "Language", "Quality"}) {
        // Each value holds its own name as bytes, which keeps the lines distinct.
        Set(key, QString::fromLatin1(name), V(REG_BINARY, name));
    }
    ASSERT_EQ(Close(key), ERROR_SUCCESS);
    const std::optional<QByteArray> whole = ReadRaw(File());
    ASSERT_TRUE(whole);

    // Each cut still parses line by line, with fewer values than were saved.
    for (qsizetype end = whole->indexOf('\n'); end + 1 < whole->size();
         end = whole->indexOf('\n', end + 1)) {
        // Keeps the line end at the cut. For "a\nb\nc\n" the loop tries "a\n" and "a\nb\n" and
        // stops before the whole text.
        const QByteArray cut = whole->left(end + 1);
        SCOPED_TRACE(cut.toStdString());
        ASSERT_TRUE(WriteRaw(File(), cut));
        HKEY opened = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSubKey, &opened), ERROR_FILE_CORRUPT);
        // Entered only if the open wrongly succeeds: a change is then saved, so the comparison
        // below also shows that the cut file would have been overwritten.
        if (opened != nullptr) {
            m_open.insert(opened);
            Set(opened, QStringLiteral("Quality"), V(REG_BINARY, "changed"));
            Close(opened);
        }
        EXPECT_EQ(ReadRaw(File()), cut);
        EXPECT_TRUE(LockIsFree(LockFile()));
    }
}

TEST_F(RegistryTest, FileOfTheFormerVersionIsReadAndSavedWithTheEndMarker) {
    ASSERT_TRUE(QDir().mkpath(Folder()));
    ASSERT_TRUE(WriteRaw(File(), kFormerVersionText));

    HKEY key = Open();
    // Kept in a named variable because the loop walks a map inside it; a temporary would be gone
    // before the first step.
    const Contents former = FormerVersionContents();
    for (const auto& [name, value] : former.begin()->second) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(Query(key, name) == value);
    }
    ASSERT_EQ(Close(key), ERROR_SUCCESS);
    // Reading an old file does not convert it; the new form appears with the first save that has a
    // change.
    EXPECT_EQ(ReadRaw(File()), kFormerVersionText);  // nothing changed, nothing written

    key = Open();
    Set(key, QStringLiteral("Quality"), V(REG_BINARY, QByteArray::fromHex("03000000")));
    ASSERT_EQ(Close(key), ERROR_SUCCESS);
    const std::optional<QByteArray> saved = ReadRaw(File());
    ASSERT_TRUE(saved);
    Contents expected = former;
    expected.begin()->second[QStringLiteral("Quality")] =
        V(REG_BINARY, QByteArray::fromHex("03000000"));
    // Byte equality with Format covers both the values carried over and the added end marker.
    EXPECT_EQ(*saved, registry_file::Format(expected));
    // Saved in the new form, the same file cut short no longer reads.
    Contents contents;
    // The same line arithmetic as above, here dropping the marker line from the saved text.
    EXPECT_FALSE(registry_file::Read(saved->left(saved->lastIndexOf('\n', saved->size() - 2) + 1),
                                     &contents));
}

TEST_F(RegistryTest, TemporariesOfSavesKilledMidwayAreRemovedAtTheNextOpen) {
    constexpr int kKills = 20;
    constexpr qsizetype kValueBytes = 256 * 1024;  // a save then takes many system calls
    const CString name = QStringLiteral("big");
    // A small value saved in full, so there is a valid version to find even if no child completes
    // a save.
    Store(name, V(REG_BINARY, "first"));
    int leftBehind = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        // A file left by the previous child may still be here, so only names missing from this
        // list count as the new child's.
        const QStringList before = Temporaries();
        const auto isNew = [&](const QString& file) { return !before.contains(file); };
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaveUntilKilled(name, kValueBytes);
        }
        // Killed as soon as a temporary of its own shows, so mostly in the middle of a save.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        bool exited = false;
        while (!exited && std::chrono::steady_clock::now() < deadline) {
            const QStringList now = Temporaries();
            if (std::any_of(now.begin(), now.end(), isNew)) {
                break;
            }
            // Also notices a child that ended by itself, which is then already reaped.
            exited = waitpid(child, &status, WNOHANG) == child;
        }
        // Once reaped, the process number may belong to another process, so the signal goes out
        // only while the child is known to be unreaped.
        if (!exited) {
            ::kill(child, SIGKILL);
            ASSERT_EQ(waitpid(child, &status, 0), child);
        }
        // A child that reached its own _exit was not killed by a signal and so failed in one of
        // its calls.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed: " << status;
        // The next child's open removes what the one before left: they never pile up.
        const QStringList after = Temporaries();
        EXPECT_LE(after.size(), 1) << "after kill " << kill;
        // The child may finish its rename between the listing and the signal, so not every kill
        // leaves a file; the check after the loop asks for at least one.
        leftBehind += std::any_of(after.begin(), after.end(), isNew) ? 1 : 0;
    }
    ASSERT_GT(leftBehind, 0) << "no kill of " << kKills << " fell inside a save";
    // A leftover is a copy of the values, passwords and all.
    const QStringList leftovers = Temporaries();
    if (!leftovers.isEmpty()) {
        const std::optional<QByteArray> copy = ReadRaw(Folder() + QLatin1Char('/') + leftovers[0]);
        ASSERT_TRUE(copy);
        // A child killed before its first write leaves an empty file; otherwise the copy has to
        // start with the header line.
        EXPECT_TRUE(copy->isEmpty() || copy->startsWith("; PocketKestro-C registry "));
    }

    // Read before the open, to show at the end that cleaning up left the registry file itself
    // alone.
    const std::optional<QByteArray> file = ReadRaw(File());
    const HKEY key = Open();
    EXPECT_TRUE(Temporaries().isEmpty()) << Temporaries().join(QLatin1Char(' ')).toStdString();
    // The last whole save stands (most kills fall inside a child's first save).
    const std::optional<Value> value = Query(key, name);
    ASSERT_TRUE(value);
    // Any of the three may be current, depending on how far the children got, but only as a whole
    // value.
    EXPECT_TRUE(value->bytes == "first" || value->bytes == QByteArray(kValueBytes, '\x11') ||
                value->bytes == QByteArray(kValueBytes, '\x22'));
    ASSERT_EQ(Close(key), ERROR_SUCCESS);
    EXPECT_EQ(ReadRaw(File()), file);
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("registry"), QStringLiteral("registry.lock")}));
}

TEST_F(RegistryTest, AnOpenRemovesTheRegistrysTemporariesAndNothingElse) {
    Store(QStringLiteral("v"), V(REG_BINARY, "kept"));
    const QByteArray whole = registry_file::Format(SeveralValues());
    // Both name and content decide. The name must be "registry." and six letters or digits, in
    // that case, and the content must be empty or start as a registry file does, be it a single
    // byte. "registry.Notes1" has a fitting name and is kept for its content alone.
    const struct {
        const char* name;
        QByteArray content;
        bool removed;
    } files[] = {
        {"registry.Ab12Cd", whole, true},                        // killed after its last write
        {"registry.zz99ZZ", kFormerVersionText.left(40), true},  // an earlier version's, cut
        {"registry.000000", "", true},                           // killed before any write
        {"registry.Q1w2E3", whole.left(1), true},
        {"registry.Ab12C", whole, false},  // five characters: not mkostemp's
        {"registry.Ab12Cde", whole, false},
        {"registry.Ab-2Cd", whole, false},
        {"registry.Ab12Cd.bak", whole, false},
        {"Registry.Ab12Cd", whole, false},
        {"settings.Ab12Cd", whole, false},
        {"registry.Notes1", "my own notes\n", false},  // someone else's content
    };
    for (const auto& file : files) {
        ASSERT_TRUE(WriteRaw(Folder() + QLatin1Char('/') + QLatin1String(file.name), file.content));
    }
    // Neither a folder nor a link is ever a temporary; nor is the file a link points to.
    const QString outside = m_config.Folder() + QStringLiteral("/outside");
    ASSERT_TRUE(WriteRaw(outside, whole));
    // "Link01" and "Fold01" both fit the name pattern, and the link leads to valid registry text,
    // so only the kind of entry keeps them.
    ASSERT_TRUE(QFile::link(outside, Folder() + QStringLiteral("/registry.Link01")));
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("registry.Fold01")));

    const HKEY key = Open();
    for (const auto& file : files) {
        // Not equal, because one says the file is there and the other that it should be gone.
        EXPECT_NE(QFileInfo::exists(Folder() + QLatin1Char('/') + QLatin1String(file.name)),
                  file.removed)
            << file.name;
    }
    EXPECT_TRUE(QFileInfo(Folder() + QStringLiteral("/registry.Link01")).isSymLink());
    EXPECT_EQ(ReadRaw(outside), whole);
    EXPECT_TRUE(QFileInfo(Folder() + QStringLiteral("/registry.Fold01")).isDir());
    EXPECT_TRUE(QFileInfo::exists(LockFile()));
    const std::optional<Value> value = Query(key, QStringLiteral("v"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->bytes, QByteArray("kept"));
    ASSERT_EQ(Close(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TemporaryOfASaveInProgressIsLeftToItsWriter) {
    Store(QStringLiteral("v"), V(REG_BINARY, "old"));
    // Another process in the middle of its save: it holds the lock and has its temporary.
    const int writer = open(QFile::encodeName(LockFile()).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Taken through a descriptor of its own, so the store's open has to wait although it runs in
    // this same process.
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    // "InSave" has six letters and so passes for one of the store's temporaries.
    const QString temporary = File() + QStringLiteral(".InSave");
    ASSERT_TRUE(WriteRaw(temporary, registry_file::Format({})));

    HKEY key = nullptr;
    // Preset to an error, so a call that gave no result cannot pass for success.
    LONG opened = ERROR_GEN_FAILURE;
    std::thread opener([&] { opened = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSubKey, &key); });
    const bool waited = WaitForLockWaiter(LockFile());
    // Looked at while the opener is blocked and the lock is still held, so a removal made before
    // getting the lock would show.
    const bool keptWhileWriting = QFileInfo::exists(temporary);
    // The writer dies before its rename: from now on the temporary is stale.
    close(writer);
    // The opener writes opened and key, which may be read only after this.
    opener.join();
    ASSERT_EQ(opened, ERROR_SUCCESS);
    m_open.insert(key);

    // Checked only now, because leaving the test with the thread unjoined would end the whole
    // process.
    EXPECT_TRUE(waited) << "the open did not wait for the lock";
    EXPECT_TRUE(keptWhileWriting);
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_EQ(Close(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TemporariesBesideAnUnreadableFileAreKept) {
    // A whole temporary may then be the best copy left of the values.
    const QByteArray whole = registry_file::Format(SeveralValues());
    ASSERT_TRUE(QDir().mkpath(Folder()));
    // Cut at a line boundary: what is left parses line by line but lacks the later key and the end
    // marker, so the open must refuse it.
    ASSERT_TRUE(WriteRaw(File(), whole.left(whole.indexOf("[HKEY_LOCAL_MACHINE\\Two]"))));
    const QString temporary = File() + QStringLiteral(".Ab12Cd");
    ASSERT_TRUE(WriteRaw(temporary, whole));
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSubKey, &key), ERROR_FILE_CORRUPT);
    if (key != nullptr) {
        m_open.insert(key);
    }
    // The opens that succeed remove such a file; this one failed, so it must still be there
    // unchanged.
    EXPECT_EQ(ReadRaw(temporary), whole);
}

}  // namespace
