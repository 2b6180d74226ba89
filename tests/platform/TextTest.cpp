/*
 * Checks the conversion between Windows code page bytes and QString in both directions, the choice
 * of a code page from a locale name, zero-filled text fields and printf-style formatting. Most
 * conversions here name their code page, so they do not depend on the machine's locale. The test
 * of the process code page changes state shared by the whole program and ends by passing 0 to the
 * override.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct LocaleCase {
    const char* locale;
    unsigned codePage;
};

class CodePageForLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(CodePageForLocaleTest, MapsLanguageToWindowsCodePage) {
    EXPECT_EQ(CodePageForLocale(GetParam().locale), GetParam().codePage) << GetParam().locale;
}

// The encoding suffix does not decide: hu_HU.ISO-8859-2 still gives 1250. Language alone is not
// always enough either: sr_RS gives 1251 but sr_RS@latin 1250, and zh_CN gives 936 but zh_TW 950.
// C, POSIX and an empty name fall back to 1252.
INSTANTIATE_TEST_SUITE_P(
    Locales, CodePageForLocaleTest,
    ::testing::Values(
        LocaleCase{"pl_PL.UTF-8", 1250}, LocaleCase{"cs_CZ", 1250},
        LocaleCase{"hu_HU.ISO-8859-2", 1250}, LocaleCase{"ru_RU.UTF-8", 1251},
        LocaleCase{"uk_UA", 1251}, LocaleCase{"sr_RS@latin", 1250}, LocaleCase{"sr_RS", 1251},
        LocaleCase{"de_DE.UTF-8", 1252}, LocaleCase{"en_US", 1252}, LocaleCase{"C", 1252},
        LocaleCase{"POSIX", 1252}, LocaleCase{"C.UTF-8", 1252}, LocaleCase{"el_GR", 1253},
        LocaleCase{"tr_TR.UTF-8", 1254}, LocaleCase{"he_IL", 1255}, LocaleCase{"ar_EG", 1256},
        LocaleCase{"lt_LT", 1257}, LocaleCase{"vi_VN", 1258}, LocaleCase{"th_TH", 874},
        LocaleCase{"ja_JP.UTF-8", 932}, LocaleCase{"zh_CN.UTF-8", 936},
        LocaleCase{"zh_TW.UTF-8", 950}, LocaleCase{"ko_KR", 949}, LocaleCase{"", 1252}));

// Takes ints so that a braced list can mix values such as 0xA3 with characters such as 'd'; each
// is then narrowed to one byte.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (const int value : values) {
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

TEST(AnsiText, DecodesTheCodePageAndEndsAtTheFirstZero) {
    // "Łódź" in 1250, then a zero and bytes that must not be read as text.
    const auto bytes = Bytes({0xA3, 0xF3, 'd', 0x9F, 0, 'x', 'y'});
    EXPECT_EQ(AnsiToCString(bytes, 1250), QString::fromUtf8("Łódź"));
    // The same bytes mean other letters in 1251.
    EXPECT_EQ(AnsiToCString(std::span(bytes).first(2), 1251), QString::fromUtf8("Ју"));
}

TEST(AnsiText, TextWithoutZeroEndsWithItsBytes) {
    const auto bytes = Bytes({'a', 'b', 'c'});
    // The span stops before 'c', so "ab" shows that the length ends the text when no zero does.
    EXPECT_EQ(AnsiToCString(std::span(bytes).first(2), 1252), QStringLiteral("ab"));
    EXPECT_EQ(AnsiToCString(std::span<const std::uint8_t>(), 1252), QString());
}

TEST(AnsiText, UndefinedBytesBecomeReplacementCharacters) {
    // 0x81 is undefined in 1252; a lone lead byte at the end of 932 text has no trail byte.
    EXPECT_EQ(AnsiToCString(Bytes({'a', 0x81, 'b'}), 1252), QString::fromUtf8("a\uFFFDb"));
    EXPECT_EQ(AnsiToCString(Bytes({'a', 0x82}), 932), QString::fromUtf8("a\uFFFD"));
}

TEST(AnsiText, EncodesWholeCharactersWithinTheLimit) {
    EXPECT_EQ(CStringToAnsi(QString::fromUtf8("Łódź"), 29, 1250), QByteArray("\xA3\xF3\x64\x9F"));
    // Double-byte characters are never cut in half: 15 of them need 30 bytes.
    const QString japanese(15, QChar(0x3042));
    // 29 bytes hold 14 whole two-byte characters, which is 28 bytes; the odd byte is left unused
    // rather than filled with a lead byte.
    const QByteArray cut = CStringToAnsi(japanese, 29, 932);
    EXPECT_EQ(cut.size(), 28);
    EXPECT_EQ(AnsiToCString(std::span(reinterpret_cast<const std::uint8_t*>(cut.constData()),
                                      static_cast<std::size_t>(cut.size())),
                            932),
              QString(14, QChar(0x3042)));
}

TEST(AnsiText, CharactersTheCodePageLacksBecomeQuestionMarks) {
    // The euro sign exists in 1251 as 0x88. The other two characters give one question mark each,
    // even though the emoji takes two UTF-16 units in the QString.
    EXPECT_EQ(CStringToAnsi(QString::fromUtf8("a€ł😀"), 10, 1251), QByteArray("a\x88??"));
}

TEST(TextField, IsZeroFilledAndKeepsItsLastByteZero) {
    struct Case {
        QString text;
        QByteArray expected;
    };
    const std::array cases{
        Case{QString(), QByteArray()},
        Case{QStringLiteral("admin"), QByteArray("admin")},
        Case{QString(40, QLatin1Char('x')), QByteArray(29, 'x')},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 30> field{};
        // Starts from a non-zero pattern, so a byte that WriteTextField leaves untouched shows up
        // in the zero check below.
        field.fill(0xEE);
        WriteTextField(field, c.text);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(field.data()),
                             static_cast<qsizetype>(c.expected.size())),
                  c.expected);
        // For "admin" this covers bytes 5 to 29; for the 40 x's only byte 29 is left, the
        // terminator that the text may not overwrite.
        for (auto i = static_cast<std::size_t>(c.expected.size()); i < field.size(); ++i) {
            EXPECT_EQ(field[i], 0) << "byte " << i << " of " << c.text.toStdString();
        }
        EXPECT_EQ(ReadTextField(field), c.text.left(29));
    }
}

TEST(AnsiText, FollowsTheProcessCodePage) {
    // The calls below pass no code page, so they must pick up the override, including when it
    // changes between two calls.
    OverrideACP(1250);
    EXPECT_EQ(AnsiToCString("\xA3\xF3\x64\x9F"), QString::fromUtf8("Łódź"));
    OverrideACP(1251);
    EXPECT_EQ(AnsiToCString("\xC4\xE0"), QString::fromUtf8("Да"));
    OverrideACP(0);
}

TEST(FormatText, FormatsPrintfPatterns) {
    EXPECT_EQ(FormatText(QStringLiteral("Error %d"), -1), QStringLiteral("Error -1"));
    EXPECT_EQ(FormatText(QStringLiteral("%.1f Kbps"), 12.34), QStringLiteral("12.3 Kbps"));
    EXPECT_EQ(FormatText(QString::fromUtf8("Błąd %d"), 7), QString::fromUtf8("Błąd 7"));
}

}  // namespace
