/*
 * Checks the registry store against a temporary configuration: opening, reading, writing, deleting
 * and closing, with failures provoked on purpose. The fixture has store failures shown through
 * ShowErrorText and records the message boxes, so that a test can count them and compare their
 * text. Where a failure is expected, the test first provokes it through the plain registry calls
 * under the same conditions and takes the code found there as the expected one. The path functions
 * at the end are tested without a store.
 */
#include "core/RegistryStore.h"

#include "link/ErrorText.h"
#include "support/RecordingFeedback.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace {

class RegistryStoreTest : public ::testing::Test {
protected:
    // As the program does: the store's failures explained in the user's language.
    void SetUp() override { SetStoreFailureReporter(&ShowErrorText); }
    void TearDown() override {
        // Closing comes before the reporter is taken away, so that a failure here is still
        // reported. A test that has closed the store itself arrives with a null handle, which
        // CloseStore accepts.
        CloseStore(&m_key);
        SetStoreFailureReporter(nullptr);
    }

    // Makes the configuration folder unreachable: it would have to lie below a regular file.
    void PointBelowAFile() {
        const QString file = m_config.Folder() + QStringLiteral("/plain-file");
        QFile plain(file);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        m_config.Redirect(file + QStringLiteral("/config"));
    }

    // Returns void because the ASSERT_ macros can only be used in functions that do.
    void OpenOrFail() {
        ASSERT_TRUE(OpenStore(&m_key));
        ASSERT_NE(m_key, nullptr);
    }

    CTempConfig m_config;
    CScopedFeedback m_feedback;
    HKEY m_key = nullptr;
};

TEST_F(RegistryStoreTest, OpenFailureShowsTheErrorTextOnceAndReturnsFalse) {
    PointBelowAFile();
    // The code the store is given, straight from the registry under the same conditions.
    HKEY direct = nullptr;
    const LONG code = RegCreateKeyEx(HKEY_LOCAL_MACHINE, AnsiToCString(kStoreKeyPath), &direct);
    ASSERT_NE(code, ERROR_SUCCESS);
    ASSERT_FALSE(GetErrorText(code).isEmpty());
    // The plain registry call shows nothing itself, so the single box counted below comes from
    // OpenStore.
    ASSERT_TRUE(m_feedback->Boxes().empty());

    EXPECT_FALSE(OpenStore(&m_key));
    EXPECT_EQ(m_key, nullptr);
    const std::vector<RecordedBox> boxes = m_feedback->Boxes();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, GetErrorText(code));
    EXPECT_EQ(boxes[0].type, MB_OK);
}

TEST_F(RegistryStoreTest, TryOpenStoreGivesTheCodeAndLeavesTheMessageToTheCaller) {
    PointBelowAFile();
    HKEY direct = nullptr;
    const LONG code = RegCreateKeyEx(HKEY_LOCAL_MACHINE, AnsiToCString(kStoreKeyPath), &direct);
    ASSERT_NE(code, ERROR_SUCCESS);

    EXPECT_EQ(TryOpenStore(&m_key), code);
    EXPECT_EQ(m_key, nullptr);
    EXPECT_TRUE(m_feedback->Boxes().empty());

    // Back to a usable folder: the same call on the same handle must now succeed, so the earlier
    // failure may not leave anything behind that blocks a retry.
    m_config.Redirect(m_config.Folder());
    EXPECT_EQ(TryOpenStore(&m_key), ERROR_SUCCESS);
    EXPECT_NE(m_key, nullptr);
    CloseStore(&m_key);
    EXPECT_TRUE(m_feedback->Boxes().empty());
}

TEST_F(RegistryStoreTest, FirstOpenCreatesTheKeyAndFindsNoValues) {
    OpenOrFail();
    std::array<std::uint8_t, 4> buffer{};
    auto size = static_cast<DWORD>(buffer.size());
    // A value that is missing is an ordinary answer, not a failure: the result is false and no box
    // appears.
    EXPECT_FALSE(ReadBinary(m_key, QStringLiteral("Quality"), buffer.data(), &size));
    CloseStore(&m_key);
    EXPECT_EQ(m_key, nullptr);
    EXPECT_TRUE(QFileInfo(m_config.RegistryFile()).isFile());
    EXPECT_TRUE(m_feedback->Boxes().empty());
}

// What is stored under the name before the read, and whether ReadBinary must find it with a buffer
// of eight bytes.
struct ReadCase {
    const char* name;
    std::optional<DWORD> storedType;  // none: nothing stored
    std::vector<std::uint8_t> stored;
    bool found;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& test, std::ostream* out) {
    *out << test.name;
}

class RegistryStoreReadBinaryTest : public RegistryStoreTest,
                                    public ::testing::WithParamInterface<ReadCase> {};

TEST_P(RegistryStoreReadBinaryTest, FindsOnlyBinaryValuesThatFitAndZeroFillsTheRest) {
    constexpr DWORD kBuffer = 8;
    const ReadCase& test = GetParam();
    OpenOrFail();
    const CString name = QStringLiteral("Value");
    if (test.storedType) {
        ASSERT_EQ(RegSetValueEx(m_key, name, *test.storedType, test.stored.data(),
                                static_cast<DWORD>(test.stored.size())),
                  ERROR_SUCCESS);
    }

    std::vector<std::uint8_t> buffer(kBuffer, 0xAA);  // anything but zero
    DWORD size = kBuffer;
    EXPECT_EQ(ReadBinary(m_key, name, buffer.data(), &size), test.found);
    // The whole buffer is compared, not just the bytes read. For "Short" the 0xAA bytes must
    // become 9, 8, 7 and five zeros, with size 3; for a value that is not found all eight must be
    // zero, and the size is left unchecked.
    std::vector<std::uint8_t> expected(kBuffer, 0);
    if (test.found) {
        std::copy(test.stored.begin(), test.stored.end(), expected.begin());
        EXPECT_EQ(size, test.stored.size());
    }
    EXPECT_EQ(buffer, expected);
}

// "Dword" and "Text" would fit, so only their type can rule them out, while nine bytes fail by one
// against a buffer of eight. "Empty" and "Missing" leave the same zeroed buffer, and the result
// alone tells them apart. The names become parts of test names, so they must be unique and without
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryStoreReadBinaryTest,
    ::testing::Values(ReadCase{"Missing", std::nullopt, {}, false},
                      ReadCase{"Dword", REG_DWORD, {1, 2, 3, 4}, false},
                      ReadCase{"Text", REG_SZ, {'a', 0, 0, 0}, false},
                      ReadCase{"Short", REG_BINARY, {9, 8, 7}, true},
                      ReadCase{"Empty", REG_BINARY, {}, true},
                      ReadCase{"ExactFit", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}, true},
                      ReadCase{
                          "LargerThanTheBuffer", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9}, false}),
    [](const ::testing::TestParamInfo<ReadCase>& test) { return test.param.name; });

TEST_F(RegistryStoreTest, WrittenValuesAreBinaryAndDeletable) {
    OpenOrFail();
    const CString name = QStringLiteral("Value");
    const std::uint8_t data[] = {0, 1, 0xFF};
    ASSERT_TRUE(WriteBinary(m_key, name, data, sizeof data));
    CloseStore(&m_key);

    // Opened anew, so that the value has to survive a close and does not just come from the handle
    // that wrote it.
    OpenOrFail();
    DWORD type = REG_NONE;
    DWORD size = 0;
    // With a null data pointer the query gives only the type and the size.
    ASSERT_EQ(RegQueryValueEx(m_key, name, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, sizeof data);
    EXPECT_TRUE(DeleteValue(m_key, name));
    // The second call finds the value gone and must say so by its result alone.
    EXPECT_FALSE(DeleteValue(m_key, name));
    EXPECT_TRUE(m_feedback->Boxes().empty());  // write and delete failures are silent
}

TEST_F(RegistryStoreTest, CloseStoreLeavesTheHandleNull) {
    // Closing a store that was never opened is allowed and must neither fail nor show a box.
    CloseStore(&m_key);
    EXPECT_EQ(m_key, nullptr);

    OpenOrFail();
    CloseStore(&m_key);
    EXPECT_EQ(m_key, nullptr);
    EXPECT_TRUE(m_feedback->Boxes().empty());
}

TEST_F(RegistryStoreTest, FailedCommitShowsItsErrorTextAndLeavesTheHandleNull) {
    const QString folder = QFileInfo(m_config.RegistryFile()).path();
    const QString moved = folder + QStringLiteral("-moved");
    // A file where the folder was: the commit cannot create its temporary file.
    const auto breakFolder = [&] {
        // The folder is moved rather than deleted, so that repairFolder can bring it back with its
        // contents.
        ASSERT_TRUE(QDir().rename(folder, moved));
        QFile plain(folder);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    };
    const auto repairFolder = [&] {
        // The plain file has the folder's name, so it must go before the rename can succeed.
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(moved, folder));
    };
    const std::uint8_t data[] = {1};

    // First straight through the registry, to learn the code.
    HKEY direct = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, AnsiToCString(kStoreKeyPath), &direct),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(direct, QStringLiteral("Value"), REG_BINARY, data, 1), ERROR_SUCCESS);
    breakFolder();
    // Setting the value succeeded; the close is what commits it, and so the close returns the
    // error.
    const LONG code = RegCloseKey(direct);
    ASSERT_NE(code, ERROR_SUCCESS);
    // The store needs a working folder again to open; it is broken a second time only after the
    // write.
    repairFolder();

    OpenOrFail();
    ASSERT_TRUE(WriteBinary(m_key, QStringLiteral("Value"), data, sizeof data));
    breakFolder();
    CloseStore(&m_key);
    // The handle is given up even though the commit failed, so TearDown has nothing left to close.
    EXPECT_EQ(m_key, nullptr);
    const std::vector<RecordedBox> boxes = m_feedback->Boxes();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, GetErrorText(code));
    repairFolder();
}

struct FolderCase {
    const char* path;
    const char* folder;
};

// The quotes keep the empty path visible in the output.
void PrintTo(const FolderCase& test, std::ostream* out) {
    *out << '"' << test.path << '"';
}

class RegistryStoreFolderOfPathTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RegistryStoreFolderOfPathTest, CutsBeforeTheLastSeparator) {
    EXPECT_EQ(GetFolderOfPath(QString::fromUtf8(GetParam().path)),
              QString::fromUtf8(GetParam().folder));
}

// A separator in first place leaves nothing before it, so "/prog" gives the same empty folder as
// "prog", and a trailing separator is simply the last one: "/a/b/" gives "/a/b".
INSTANTIATE_TEST_SUITE_P(Paths, RegistryStoreFolderOfPathTest,
                         ::testing::Values(FolderCase{"/a/b/prog", "/a/b"}, FolderCase{"prog", ""},
                                           FolderCase{"/prog", ""}, FolderCase{"a/prog", "a"},
                                           FolderCase{"/a/b/", "/a/b"}, FolderCase{"", ""}));

TEST(RegistryStoreModuleFolder, IsTheFolderOfThisProgram) {
    const QString folder = GetModuleFolder();
    EXPECT_FALSE(folder.endsWith(QLatin1Char('/')));
    // Canonical paths are compared, so that a symbolic link on the way to the program makes no
    // difference.
    EXPECT_EQ(QFileInfo(folder).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
}

}  // namespace
