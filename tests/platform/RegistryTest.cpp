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
#include <atomic>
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
    return a.type == b.type && a.bytes == b.bytes;
}
}  // namespace registry_file

namespace {

using registry_file::Contents;
using registry_file::Value;

const CString kSubKey = QStringLiteral("Software\\Tests\\Registry");

QString U(const char* text) {
    return QString::fromUtf8(text);
}

Value V(DWORD type, const QByteArray& bytes) {
    return Value{type, bytes};
}

// Readable form of contents for failure messages.
std::string Dump(const Contents& contents) {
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

std::optional<QByteArray> ReadRaw(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

bool WriteRaw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

std::optional<Contents> ParseFile(const QString& path) {
    const std::optional<QByteArray> text = ReadRaw(path);
    Contents contents;
    if (!text || !registry_file::Parse(*text, &contents)) {
        return std::nullopt;
    }
    return contents;
}

mode_t ModeOf(const QString& path) {
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Whether another open file description can take the lock at once, as another process would.
bool LockIsFree(const QString& lockPath) {
    const int fd = open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    const bool taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return taken;
}

// One session of the kind every caller runs: open, read, write, close. No gtest here: a forked
// child runs it too.
bool IncrementCounter(const CString& name) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSubKey, &key) != ERROR_SUCCESS) {
        return false;
    }
    std::uint32_t count = 0;
    DWORD type = REG_NONE;
    DWORD size = sizeof count;
    const LONG read = RegQueryValueEx(key, name, &type, &count, &size);
    bool ok = read == ERROR_FILE_NOT_FOUND ||
              (read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof count);
    if (read != ERROR_SUCCESS) {
        count = 0;
    }
    ++count;
    ok = RegSetValueEx(key, name, REG_DWORD, &count, sizeof count) == ERROR_SUCCESS && ok;
    return RegCloseKey(key) == ERROR_SUCCESS && ok;
}

// ---------------------------------------------------------------------------------------------
// The text form

struct ContentsCase {
    const char* name;
    Contents contents;
};

std::vector<ContentsCase> RoundTripCases() {
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b) {
        everyByte.append(static_cast<char>(b));
    }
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
    const Contents expected{
        {QStringLiteral("K"),
         {{QStringLiteral("a"), V(REG_BINARY, "\x0a\xff")}, {QStringLiteral("b"), V(4, {})}}},
        {QStringLiteral("L"), {}}};
    EXPECT_TRUE(parsed == expected) << Dump(parsed);
}

struct MalformedCase {
    const char* name;
    const char* bad;
    const char* good;  // the nearest text that is valid, so the case fails for its own reason
};

void PrintTo(const MalformedCase& test, std::ostream* out) {
    *out << test.name;
}

class RegistryFileMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RegistryFileMalformedTest, IsRejectedAndLeavesTheContentsAlone) {
    const MalformedCase& test = GetParam();
    const Contents before{{QStringLiteral("untouched"), {{QStringLiteral("v"), V(3, "x")}}}};
    Contents contents = before;
    EXPECT_FALSE(registry_file::Parse(QByteArray(test.bad), &contents));
    EXPECT_TRUE(contents == before) << Dump(contents);

    Contents good;
    EXPECT_TRUE(registry_file::Parse(QByteArray(test.good), &good));
}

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
            RegCloseKey(key);
        }
    }

    QString File() const { return m_config.RegistryFile(); }
    QString Folder() const { return QFileInfo(File()).path(); }
    QString LockFile() const { return File() + QStringLiteral(".lock"); }

    HKEY Open() {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSubKey, &key), ERROR_SUCCESS);
        m_open.insert(key);
        return key;
    }
    LONG Close(HKEY key) {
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
        if (RegQueryValueEx(key, name, &value.type, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        value.bytes.resize(size);
        EXPECT_EQ(RegQueryValueEx(key, name, &value.type, value.bytes.data(), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(size, static_cast<DWORD>(value.bytes.size()));
        return value;
    }
    // One whole session that stores one value.
    void Store(const CString& name, const Value& value) {
        const HKEY key = Open();
        Set(key, name, value);
        ASSERT_EQ(Close(key), ERROR_SUCCESS);
    }

    CTempConfig m_config;
    std::set<HKEY> m_open;
};

TEST_F(RegistryTest, FirstOpenCreatesAPrivateFolderAndFile) {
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
    EXPECT_EQ(ReadRaw(File()), before);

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
    const HKEY second = Open();
    ASSERT_EQ(Close(first), ERROR_SUCCESS);
    EXPECT_FALSE(LockIsFree(LockFile()));
    ASSERT_EQ(Close(second), ERROR_SUCCESS);
    EXPECT_TRUE(LockIsFree(LockFile()));
}

TEST_F(RegistryTest, ValuesKeepTypeAndBytesAcrossCloseAndReopen) {
    const std::map<QString, Value> values{
        {QStringLiteral("binary"), V(REG_BINARY, QByteArray("\x00\xff\n\"\\x", 6))},
        {QStringLiteral("empty"), V(REG_BINARY, {})},
        {QStringLiteral("dword"), V(REG_DWORD, QByteArray("\x2a\x00\x00\x00", 4))},
        {QStringLiteral("text"), V(REG_SZ, QByteArray("t\0\0\0", 4))},
        {QStringLiteral("none"), V(REG_NONE, "n")},
        {QStringLiteral("largest type"), V(0xFFFFFFFFU, "l")},
        {U("Łódź \"quoted\"\n"), V(REG_BINARY, "q")},
    };
    Store(QStringLiteral("deleted later"), V(REG_BINARY, "gone"));

    HKEY key = Open();
    for (const auto& [name, value] : values) {
        Set(key, name, value);
    }
    EXPECT_EQ(RegDeleteValue(key, QStringLiteral("deleted later")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, QStringLiteral("never there")), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Close(key), ERROR_SUCCESS);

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

    size = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(RegQueryValueEx(key, QStringLiteral("missing"), &type, buffer.data(), &size),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Close(key), ERROR_SUCCESS);
}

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
    const QByteArray damaged[] = {
        QByteArray(binary, sizeof binary - 1),
        "; PocketKestro-C registry 1\n[K]\n\"v\"=3:30313",  // cut in the middle of a value
        "\"v\"=3:00\n[K]\n",                                // a value outside any key
    };
    ASSERT_TRUE(QDir().mkpath(Folder()));
    for (const QByteArray& text : damaged) {
        SCOPED_TRACE(text.toHex().toStdString());
        ASSERT_TRUE(WriteRaw(File(), text));
        ASSERT_EQ(chmod(QFile::encodeName(File()).constData(), 0640), 0);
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
    while (commits < kMostCommits && other == 0 &&
           (commits < kEnoughCommits || reads < kEnoughReads || seenA == 0 || seenB == 0)) {
        const HKEY key = Open();
        Set(key, name, commits % 2 == 0 ? versionB : versionA);
        if (Close(key) != ERROR_SUCCESS) {
            ADD_FAILURE() << "commit " << commits << " failed";
            break;  // not ASSERT: the reader must be joined
        }
        ++commits;
    }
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
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(go[1]);
        char byte = 0;
        bool ok = read(go[0], &byte, 1) == 1;
        for (int i = 0; i < kIncrements; ++i) {
            ok = IncrementCounter(counter) && ok;
        }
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
    ASSERT_TRUE(QDir().rename(Folder(), moved));
    ASSERT_TRUE(WriteRaw(Folder(), "not a folder"));
    EXPECT_NE(Close(key), ERROR_SUCCESS);

    EXPECT_EQ(ReadRaw(moved + QStringLiteral("/registry")), before);
    EXPECT_TRUE(LockIsFree(moved + QStringLiteral("/registry.lock")));

    // With the folder back, the old version is in force and the store works again.
    ASSERT_TRUE(QFile::remove(Folder()));
    ASSERT_TRUE(QDir().rename(moved, Folder()));
    const HKEY again = Open();
    const std::optional<Value> read = Query(again, name);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, QByteArray("old"));
    EXPECT_EQ(Close(again), ERROR_SUCCESS);
}

}  // namespace
