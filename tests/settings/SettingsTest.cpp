/*
 * Checks how the stored quality and frame-rate levels are loaded, defaulted and written back. The
 * fixture's helpers put bytes into the store or fetch them without going through CSettings, so
 * reading and writing are each checked on their own. A second CSettings plays the restarted
 * program, and the recorded message boxes show whether a failed open was reported. Raw values must
 * be in place before the CSettings that should see them is constructed.
 */
#include "settings/Settings.h"

#include "core/RegistryStore.h"
#include "support/RecordingFeedback.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

const CString kQuality = QStringLiteral("Quality");
const CString kMaxFps = QStringLiteral("MaxFps");

// The stored form: 4 bytes, little-endian, written out here rather than with the code's helpers.
std::vector<std::uint8_t> LittleEndian(std::int32_t level) {
    // Shifting the unsigned copy gives the two's complement bytes of negative levels too: -1
    // becomes FF FF FF FF.
    const auto bits = static_cast<std::uint32_t>(level);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

class SettingsTest : public ::testing::Test {
protected:
    static void StoreRaw(const CString& name, DWORD type, const std::vector<std::uint8_t>& bytes) {
        HKEY key = nullptr;
        // ASSERT_TRUE returns from this helper alone, which spares the write a null key; the
        // calling test goes on.
        ASSERT_TRUE(OpenStore(&key));
        EXPECT_EQ(RegSetValueEx(key, name, type, bytes.data(), static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        CloseStore(&key);
    }
    static std::vector<std::uint8_t> ReadRaw(const CString& name, DWORD* type) {
        HKEY key = nullptr;
        // Sixteen bytes leave room to notice a value longer than the expected four. A failed query
        // yields an empty vector, which no LittleEndian result equals.
        std::vector<std::uint8_t> bytes(16);
        auto size = static_cast<DWORD>(bytes.size());
        EXPECT_TRUE(OpenStore(&key));
        const LONG result = RegQueryValueEx(key, name, type, bytes.data(), &size);
        CloseStore(&key);
        bytes.resize(result == ERROR_SUCCESS ? size : 0);
        return bytes;
    }
    // A regular file where the configuration folder's parent should be.
    void MakeStoreUnreachable() {
        // No folder can exist below a regular file, so the redirected path cannot be created.
        const QString file = m_config.Folder() + QStringLiteral("/plain-file");
        QFile plain(file);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        m_config.Redirect(file + QStringLiteral("/config"));
    }

    CTempConfig m_config;
    CScopedFeedback m_feedback;
};

TEST_F(SettingsTest, FirstRunGivesQualityTwoAndMaxFpsFive) {
    const CSettings settings;
    EXPECT_EQ(settings.GetStoredQuality(), 2);
    EXPECT_EQ(settings.GetStoredMaxFps(), 5);
    EXPECT_TRUE(m_feedback->Boxes().empty());
}

struct StoredCase {
    const char* name;
    DWORD type;
    std::vector<std::uint8_t> quality;
    std::vector<std::uint8_t> maxFps;
    int expectedQuality;
    int expectedMaxFps;
};

void PrintTo(const StoredCase& test, std::ostream* out) {
    *out << test.name;
}

class SettingsStoredLevelsTest : public SettingsTest,
                                 public ::testing::WithParamInterface<StoredCase> {};

TEST_P(SettingsStoredLevelsTest, AreReadWithOutOfRangeOnesGivingTheDefaults) {
    const StoredCase& test = GetParam();
    StoreRaw(kQuality, test.type, test.quality);
    StoreRaw(kMaxFps, test.type, test.maxFps);
    const CSettings settings;
    EXPECT_EQ(settings.GetStoredQuality(), test.expectedQuality);
    EXPECT_EQ(settings.GetStoredMaxFps(), test.expectedMaxFps);
}

// The second value of the LittleEndian row, 0, 0, 0, 1, is 0x01000000 and gives the default 5,
// while a reversed read would give a valid 1. OtherType and TooLong carry 4 and 1 in their first
// four bytes, yet the type or the length alone turns them into 2 and 5. The names become part of
// the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsStoredLevelsTest,
    ::testing::Values(
        StoredCase{"InRange", REG_BINARY, LittleEndian(4), LittleEndian(1), 4, 1},
        StoredCase{"LowestLevels", REG_BINARY, LittleEndian(0), LittleEndian(0), 0, 0},
        StoredCase{"NineAndMinusOne", REG_BINARY, LittleEndian(9), LittleEndian(-1), 2, 5},
        StoredCase{"JustAboveTheTop", REG_BINARY, LittleEndian(6), LittleEndian(6), 2, 5},
        // Only the low byte set: a byte-order mistake would read 0x03000000.
        StoredCase{"LittleEndian", REG_BINARY, {3, 0, 0, 0}, {0, 0, 0, 1}, 3, 5},
        StoredCase{"OtherType", REG_DWORD, LittleEndian(4), LittleEndian(1), 2, 5},
        StoredCase{"TooLong", REG_BINARY, {4, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 2, 5}),
    [](const ::testing::TestParamInfo<StoredCase>& test) { return test.param.name; });

TEST_F(SettingsTest, StoredLevelsSurviveARestart) {
    {
        CSettings settings;
        settings.StoreQuality(4);
        // Zero is a level in its own right: a reader that took it for a missing value would give 5
        // after the restart.
        settings.StoreMaxFps(0);
        EXPECT_EQ(settings.GetStoredQuality(), 4);
        EXPECT_EQ(settings.GetStoredMaxFps(), 0);
    }
    const CSettings restarted;
    EXPECT_EQ(restarted.GetStoredQuality(), 4);
    EXPECT_EQ(restarted.GetStoredMaxFps(), 0);

    DWORD type = REG_NONE;
    EXPECT_EQ(ReadRaw(kQuality, &type), LittleEndian(4));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(ReadRaw(kMaxFps, &type), LittleEndian(0));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_TRUE(m_feedback->Boxes().empty());
}

TEST_F(SettingsTest, StoringOneLevelLeavesTheOtherStored) {
    StoreRaw(kMaxFps, REG_BINARY, LittleEndian(3));
    CSettings settings;
    settings.StoreQuality(1);
    // The first object is still alive here, so StoreQuality must have written at once. The 3
    // differs from the default 5, which shows that the stored value was kept.
    const CSettings restarted;
    EXPECT_EQ(restarted.GetStoredQuality(), 1);
    EXPECT_EQ(restarted.GetStoredMaxFps(), 3);
}

TEST_F(SettingsTest, LevelsChangeEvenWhenTheStoreCannotBeOpened) {
    MakeStoreUnreachable();
    CSettings settings;  // the open fails here too
    EXPECT_EQ(settings.GetStoredQuality(), 2);
    EXPECT_EQ(settings.GetStoredMaxFps(), 5);
    EXPECT_EQ(m_feedback->Boxes().size(), 1U);

    settings.StoreQuality(4);
    settings.StoreMaxFps(1);
    EXPECT_EQ(settings.GetStoredQuality(), 4);
    EXPECT_EQ(settings.GetStoredMaxFps(), 1);
    EXPECT_EQ(m_feedback->Boxes().size(), 3U);  // one for each failed open
}

}  // namespace
