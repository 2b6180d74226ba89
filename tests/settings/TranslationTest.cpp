/*
 * Checks the translation of the program's texts from the bottom up: splitting one line into its
 * three quoted fields, building a dictionary from UTF-16 text, loading a file for Translate, and
 * choosing the language from the store or the locale. The last test holds the shipped language
 * file against the list of keys in kKeys. The loaded dictionary and the current language are
 * shared by the whole process, so the tests that change them use a fixture that puts English back.
 */
#include "settings/Translation.h"

#include "BuildSettings.h"
#include "core/LittleEndian.h"
#include "core/RegistryStore.h"
#include "support/ScopedLocale.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>

namespace {

// The units are copied in the machine's own byte order and without a byte-order mark; the size is
// in bytes, two for each unit.
QByteArray Utf16(const QString& text) {
    return {reinterpret_cast<const char*>(text.utf16()), text.size() * 2};
}

struct LineCase {
    const char16_t* line;
    std::size_t length;  // lines may hold zero units
    const char* fields[3];
};

// Taking the array by reference keeps its true length, so units after an embedded zero are counted
// too. N - 1 leaves out the literal's terminator, which makes the empty line's length 0.
template <std::size_t N>
constexpr LineCase Line(const char16_t (&line)[N], const char* a, const char* b, const char* c) {
    return {line, N - 1, {a, b, c}};
}

// The fields are matched from left to right, and the first one that fails leaves itself and those
// after it empty. That is why an empty second field also hides the "C" behind it, and why a
// leading space or byte-order mark loses all three. White space between fields is optional, and
// text after the third is ignored.
TEST(LanguageLine, FollowsTheThreeQuotedFieldsPattern) {
    const LineCase cases[] = {
        Line(u"\"Cancel\" \"B\" \"C\"\n", "Cancel", "B", "C"),
        Line(u"\"Cancel\"\"B\"\"C\"", "Cancel", "B", "C"),
        Line(u"\"Cancel\" \t\r \"B\"   \"C\" and whatever follows\r\n", "Cancel", "B", "C"),
        Line(u"\"Cancel\" \"B\"\n", "Cancel", "B", ""),
        Line(u"\"Cancel\" \"\" \"C\"\n", "Cancel", "", ""),
        Line(u"\"\" \"B\" \"C\"\n", "", "", ""),
        Line(u" \"Cancel\" \"B\" \"C\"\n", "", "", ""),
        Line(u"\uFEFF\"Cancel\" \"B\" \"C\"\n", "", "", ""),
        Line(u"\"Cancel\" x \"B\" \"C\"\n", "Cancel", "", ""),
        Line(u"\" Preset %2d\" \" Pozycja %2d\" \" Voreinstellung %2d \"\n", " Preset %2d",
             " Pozycja %2d", " Voreinstellung %2d "),
        // An unclosed last field runs to the end of the line, line end included.
        Line(u"\"Cancel\" \"B\" \"C\r\n", "Cancel", "B", "C\r\n"),
        // The line is scanned as a C string: a zero unit ends it.
        Line(u"\"Can\0cel\" \"B\" \"C\"\n", "Can", "", ""),
        Line(u"", "", "", ""),
    };
    for (const LineCase& c : cases) {
        const auto fields = ParseLanguageLine(std::u16string_view(c.line, c.length));
        for (int i = 0; i < 3; ++i) {
            // The message shows the line only up to its first zero unit, since fromUtf16 without a
            // length stops there.
            EXPECT_EQ(fields[static_cast<std::size_t>(i)], QString::fromUtf8(c.fields[i]))
                << "field " << i + 1 << " of " << QString::fromUtf16(c.line).toStdString();
        }
    }
}

CTranslationMap Read(const QString& text, int language) {
    CTranslationMap dictionary;
    ReadLanguageText(Utf16(text), language, &dictionary);
    return dictionary;
}

// Language 1 takes the third field and language 2 the second. "Edit" has no third field, so only
// language 2 knows it. The empty second field of "New" ends the scan before "N3", so the key is
// missing from both. Other numbers, 0 for English among them, give an empty dictionary.
TEST(LanguageFile, ChoosesTheColumnOfTheLanguage) {
    const QString text =
        QStringLiteral("\"Cancel\" \"B\" \"C\"\n\"Edit\" \"E2\"\n\"New\" \"\" \"N3\"\n");
    const CTranslationMap one = Read(text, 1);
    EXPECT_EQ(one, (CTranslationMap{{QStringLiteral("Cancel"), QStringLiteral("C")}}));
    const CTranslationMap two = Read(text, 2);
    EXPECT_EQ(two, (CTranslationMap{{QStringLiteral("Cancel"), QStringLiteral("B")},
                                    {QStringLiteral("Edit"), QStringLiteral("E2")}}));
    EXPECT_TRUE(Read(text, 0).isEmpty());
    EXPECT_TRUE(Read(text, 3).isEmpty());
    EXPECT_TRUE(Read(text, -1).isEmpty());
}

TEST(LanguageFile, ReadsWholeLinesOnly) {
    // A byte-order mark spoils the first line; a later key replaces an earlier one; the last
    // line counts only with its line feed; a stray odd byte at the end is not a unit.
    const QString text = QStringLiteral(
        "\uFEFF\"Delete\" \"D\" \"D3\"\r\n\"Cancel\" \"B\" \"C\"\r\n\"Cancel\" \"B\" \"C2\"\r\n"
        "\"Edit\" \"E\" \"E3\"");
    // Comparing the whole map also proves what is absent: "Delete" behind the mark and "Edit"
    // without its line feed.
    EXPECT_EQ(Read(text, 1), (CTranslationMap{{QStringLiteral("Cancel"), QStringLiteral("C2")}}));
    QByteArray withOddByte = Utf16(QStringLiteral("\"New\" \"N\" \"N3\"\n"));
    // One byte more makes the length odd; the complete line before it must still be read.
    withOddByte.append('\n');
    CTranslationMap dictionary;
    ReadLanguageText(withOddByte, 1, &dictionary);
    EXPECT_EQ(dictionary.value(QStringLiteral("New")), QStringLiteral("N3"));
    EXPECT_EQ(dictionary.size(), 1);
}

// Three of the seven lines survive. "%s" for "%d" changes the type, a single "%d" for two changes
// the count, "%ld %d" swaps the sizes, and "%n" adds an argument the key lacks. "%%" takes no
// argument, so it may move from before "%d" to after it.
TEST(LanguageFile, ATranslationMustFormatTheSameArgumentsAsItsKey) {
    // A pattern that asks for other arguments would format them wrongly or crash: the English
    // text stays. Words, flags, widths and precisions may change.
    const QString text = QStringLiteral(
        "\"%d fps\" \"x\" \"%s fps\"\n"
        "\"Error %d\" \"x\" \"Fehler %5d\"\n"
        "\"%.1f Kbps\" \"x\" \"%.2f kB/s\"\n"
        "\"%d of %d\" \"x\" \"%d\"\n"
        "\"100%% %d\" \"x\" \"%d = 100%%\"\n"
        "\"%d %ld\" \"x\" \"%ld %d\"\n"
        "\"Cancel\" \"x\" \"Abbrechen %n\"\n");
    const CTranslationMap dictionary = Read(text, 1);
    EXPECT_EQ(dictionary,
              (CTranslationMap{{QStringLiteral("Error %d"), QStringLiteral("Fehler %5d")},
                               {QStringLiteral("%.1f Kbps"), QStringLiteral("%.2f kB/s")},
                               {QStringLiteral("100%% %d"), QStringLiteral("%d = 100%%")}}));
}

TEST(LanguageFile, CutsPhysicalLinesAfter2048Units) {
    QString first = QStringLiteral("\"Long\" \"A\" \"");
    // The opening part is 12 units long, so 2036 letters fill the line to exactly 2048, with
    // neither a closing quote nor a line feed.
    first += QString(2048 - first.size(), QLatin1Char('z'));
    const QString text = first + QStringLiteral("\"Next\" \"B\" \"C\"\n");
    const CTranslationMap dictionary = Read(text, 1);
    EXPECT_EQ(dictionary.value(QStringLiteral("Long")), QString(2048 - 12, QLatin1Char('z')));
    // This is the check that proves the cut. Without it the quote before Next would close the long
    // field, giving "Long" the same 2036 letters, but "Next" would not be read as a key of its
    // own.
    EXPECT_EQ(dictionary.value(QStringLiteral("Next")), QStringLiteral("C"));
}

class TranslationTest : public ::testing::Test {
protected:
    // The dictionary outlives the test object, so it is emptied here; otherwise a later test would
    // see this one's translations.
    void TearDown() override { LoadLanguageFile(QString(), 0); }

    // The file closes when the function returns, so its content is on disk before a caller loads
    // the path. A second call in the same test replaces the first text.
    QString WriteFile(const QString& text) {
        QString path = m_folder.filePath(QStringLiteral("Language.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Utf16(text));
        return path;
    }

    QTemporaryDir m_folder;
};

TEST_F(TranslationTest, TranslatesExactKeysOfTheChosenLanguage) {
    const QString path = WriteFile(QStringLiteral("\"Cancel\" \"B\" \"C\"\n"));
    ASSERT_TRUE(LoadLanguageFile(path, 1));
    EXPECT_EQ(Translate("Cancel"), QStringLiteral("C"));
    // A trailing space or another case makes a different key, and a key that is not found comes
    // back unchanged.
    EXPECT_EQ(Translate("Cancel "), QStringLiteral("Cancel "));
    EXPECT_EQ(Translate("cancel"), QStringLiteral("cancel"));
    ASSERT_TRUE(LoadLanguageFile(path, 2));
    EXPECT_EQ(Translate("Cancel"), QStringLiteral("B"));
    ASSERT_TRUE(LoadLanguageFile(path, 0));  // English empties the dictionary
    EXPECT_EQ(Translate("Cancel"), QStringLiteral("Cancel"));
    EXPECT_EQ(GetLanguage(), 0);
}

TEST_F(TranslationTest, WithoutAFileTextsStayEnglishAndTheLanguageIsKept) {
    ASSERT_TRUE(LoadLanguageFile(WriteFile(QStringLiteral("\"Cancel\" \"B\" \"C\"\n")), 1));
    // The failed load still switches the language to 2 and drops the dictionary of language 1, or
    // "Cancel" would go on giving "C".
    EXPECT_FALSE(LoadLanguageFile(m_folder.filePath(QStringLiteral("missing.txt")), 2));
    EXPECT_EQ(GetLanguage(), 2);
    EXPECT_EQ(Translate("Cancel"), QStringLiteral("Cancel"));
}

TEST_F(TranslationTest, TheLanguageSettingSurvivesARestart) {
    const CTempConfig config;
    LoadLanguageSetting();
    EXPECT_EQ(GetLanguage(), 0);  // nothing stored
    LoadLanguage(2);
    SaveLanguageSetting();
    // Going back to English in memory first means that the 2 expected below can come only from the
    // store.
    LoadLanguage(0);
    LoadLanguageSetting();
    EXPECT_EQ(GetLanguage(), 2);
}

// Whether the store holds a "Language" value.
bool LanguageIsStored() {
    HKEY key = nullptr;
    // A store that cannot be opened counts as holding no language.
    if (!OpenStore(&key)) {
        return false;
    }
    std::uint8_t value[4] = {};
    DWORD size = sizeof value;
    const bool stored = ReadBinary(key, QStringLiteral("Language"), value, &size);
    CloseStore(&key);
    return stored;
}

// The language is the part before the first underscore, dot or at sign, compared as a whole:
// "dsb_DE" and "plt_XX" begin like a German or Polish locale and still give English. The first
// variable that is set and not empty decides alone, so "C" in LC_ALL gives English although both
// others name a translated language.
TEST(LocaleLanguage, TheFirstLocaleVariableSetChoosesGermanPolishOrEnglish) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int language;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", kLanguageGerman},
        {nullptr, nullptr, "de", kLanguageGerman},
        {nullptr, nullptr, "de_AT@euro", kLanguageGerman},
        {nullptr, nullptr, "pl_PL.UTF-8", kLanguagePolish},
        {nullptr, nullptr, "pl", kLanguagePolish},
        {nullptr, nullptr, "en_GB.UTF-8", kLanguageEnglish},
        {nullptr, nullptr, "fr_FR.UTF-8", kLanguageEnglish},
        {nullptr, nullptr, "C.UTF-8", kLanguageEnglish},
        {nullptr, nullptr, "POSIX", kLanguageEnglish},
        {nullptr, nullptr, nullptr, kLanguageEnglish},
        // Only the whole language part counts.
        {nullptr, nullptr, "dsb_DE.UTF-8", kLanguageEnglish},
        {nullptr, nullptr, "plt_XX", kLanguageEnglish},
        // LC_ALL before LC_MESSAGES before LANG, even when the first one set is English.
        {nullptr, "pl_PL.UTF-8", "de_DE.UTF-8", kLanguagePolish},
        {"de_CH.UTF-8", "pl_PL.UTF-8", "en_US.UTF-8", kLanguageGerman},
        {"C", "pl_PL.UTF-8", "de_DE.UTF-8", kLanguageEnglish},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", kLanguageEnglish},
        // A variable set but empty counts as unset.
        {"", "", "pl_PL.UTF-8", kLanguagePolish},
    };
    // Streaming a null char pointer is not allowed, and the words keep an unset variable apart
    // from an empty one in the message.
    const auto text = [](const char* value) { return value == nullptr ? "(unset)" : value; };
    for (const Case& c : cases) {
        const CScopedLocale locale(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(LanguageOfLocale(), c.language)
            << "LC_ALL=" << text(c.lcAll) << " LC_MESSAGES=" << text(c.lcMessages)
            << " LANG=" << text(c.lang);
    }
}

TEST_F(TranslationTest, WhileNoLanguageIsStoredEachStartFollowsTheLocale) {
    const CTempConfig config;
    CScopedLocale locale(nullptr, nullptr, "de_DE.UTF-8");
    LoadLanguageSetting();
    EXPECT_EQ(GetLanguage(), kLanguageGerman);
    // The same process now plays a second start under another locale. A German choice remembered
    // from the first would show up here.
    locale.Set(nullptr, nullptr, "pl_PL.UTF-8");
    LoadLanguageSetting();
    EXPECT_EQ(GetLanguage(), kLanguagePolish);
    EXPECT_FALSE(LanguageIsStored());  // following the locale stores nothing
    // Once a language is chosen, the locale no longer counts, English included.
    LoadLanguage(kLanguageEnglish);
    // The locale is still Polish, so English can only come from the stored value. This fails if a
    // stored 0 is treated like no value at all.
    SaveLanguageSetting();
    LoadLanguageSetting();
    EXPECT_EQ(GetLanguage(), kLanguageEnglish);
}

TEST(LanguageFileLookup, BesideTheProgramFirstThenTheInstalledDataFolder) {
    const QTemporaryDir prefix;
    const QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("share/pocketkestro-c")));
    const QString programs = root.filePath(QStringLiteral("bin"));
    const QString beside = root.filePath(QStringLiteral("bin/Language.txt"));
    const QString installed = root.filePath(QStringLiteral("share/pocketkestro-c/Language.txt"));
    // A single line feed is one UTF-16 unit, so a complete write reports 2 bytes. The file is
    // closed on return, before the next lookup.
    const auto create = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(Utf16(QStringLiteral("\n"))) == 2;
    };

    EXPECT_EQ(FindLanguageFile(programs), beside);  // neither: where the program looks first
    ASSERT_TRUE(create(installed));
    // The data folder is found relative to the program's own: from bin one level up, then down
    // into share. Creating the installed file first shows the fallback before the nearer file
    // hides it.
    EXPECT_EQ(FindLanguageFile(programs), installed);
    ASSERT_TRUE(create(beside));
    EXPECT_EQ(FindLanguageFile(programs), beside);
}

// Every text the program translates, and the web address.
const char* const kKeys[] = {
    "          Cursor at ",
    " Address book ",
    " Preset %2d",
    " click here to connect    ",
    "%.1f Kbps",
    "%d fps",
    "%d. Unnamed",
    ": Last 10 alarms ",
    "Access denied.",
    "Add item",
    "Address :",
    "Alarm: %s",
    "Always retry",
    "Archives off",
    "Archives on",
    "Automatic",
    "Bad command.",
    "Bad protocol version.",
    "Calendar",
    "Can't find the host.",
    "Can't find the host. DNS lookup failed.",
    "Can't find the host. Network error.",
    "Cancel",
    "Change",
    "Change item",
    "Connect",
    "Connected",
    "Connecting    ",
    "Connecting .  ",
    "Connecting .. ",
    "Connecting ...",
    "Connection broken",
    "Connection refused.",
    "Could not connect",
    "Delete",
    "Disconnect from the server ?",
    "Edit",
    "English",
    "Error %d",
    "Firewall on remote host closed connection.",
    "Invalid address.",
    "Item is too long !",
    "Item title must not be empty !",
    "Language :",
    "Login :",
    "Login must not be empty !",
    "Max",
    "Max fps :",
    "Network inactive.",
    "Network unreachable",
    "New",
    "No",
    "No alarms",
    "No item selected",
    "No network.",
    "No picture to save",
    "OK",
    "Pass. repeat :",
    "Password :",
    "Paused: tap to resume",
    "Password must not be empty !",
    "Passwords don't match !",
    "Port :",
    "Quality : ",
    "Reconnecting in %d s",
    "Remote host closed connection.",
    "Remote host not responding.",
    "Remove item ?",
    "Save snapshot",
    "Saved to %s",
    "Retry",
    "Server address must not be empty !",
    "Server port must be between %d and %d !",
    "Server port must not be empty !",
    "Select server",
    "Server: %s",
    "Set as default item",
    "Size of the controls",
    "Stop reconnecting by itself ?",
    // One key, longer than a line.
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
    "The settings file %s cannot be read (%s). The demo items are shown instead; the file is kept "
    "as it is, and nothing is saved until it is repaired or removed.",
    "The server closed the connection.",
    "The snapshot could not be saved in %s",
    "Unknown",
    "Unknown host.",
    "days",
    "hours",
    "mins",
    "months",
    "msecs",
    "secs",
    "years",
    "Yes",
    build_settings::kWebAddress,
    // The names of the bars' drawn parts, for assistive technology.
    "Status",
    "Cameras",
    "Outputs",
    "Inputs",
    "PTZ",
    "Archive",
    "About",
    "Hide the bars",
    "Close",
    "Minimise",
    "Data rate",
    "Network",
    // What assistive technology reads for the icon buttons, steppers and drawn areas.
    "Disconnect",
    "Lower quality",
    "Higher quality",
    "Picture quality",
    "Fewer pictures per second",
    "More pictures per second",
    "Maximum frame rate",
    "Turn up",
    "Turn down",
    "Turn left",
    "Turn right",
    "Zoom in",
    "Zoom out",
    "Auto follow",
    "Slow",
    "Medium",
    "Fast",
    "Archive mode",
    "Earlier",
    "Later",
    "Pick days",
    "All cameras",
    "Play backward",
    "Stop",
    "Play forward",
    "Step backward",
    "Step forward",
    "Jump forward",
    "Jump backward",
    "Picture",
    "Picture: %s",
    "Timeline",
    "Pages",
    "Presets",
    "Speed",
    "Playback",
    "Error",
    "Question",
    "Warning",
    "Information",
    "Answers",
    // The montage's title, buttons and notices.
    "Montage",
    "Montage %d/%d",
    "Montage %d/%d, cycling",
    "Grid",
    "Grid: auto",
    "Grid: %dx%d",
};

// Lists the conversions of a text in order, with flags, width and precision: " Preset %2d" gives
// "%2d", and "Montage %d/%d" gives "%d" twice. A "%%" is listed too. Comparing these lists is
// stricter than the check made while reading, which lets "%5d" stand for "%d".
QStringList Conversions(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("%[-+ #0-9.]*[a-zA-Z%]"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        found << it.next().captured();
    }
    return found;
}

// A new text needs an entry in kKeys, a line in the language file with both translations, and the
// new total in the three places that say 152. A line whose translation asks for other arguments is
// dropped while reading, so it shows up here as a missing key.
TEST(ShippedLanguageFile, TranslatesEveryTextIntoBothLanguagesKeepingPatterns) {
    ASSERT_EQ(std::size(kKeys), 152u);
    QFile file(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    CTranslationMap first;
    CTranslationMap second;
    ReadLanguageText(bytes, 1, &first);
    ReadLanguageText(bytes, 2, &second);
    for (const char* key : kKeys) {
        const QString english = QString::fromLatin1(key);
        // Stops at the first missing key, because value() would give an empty string and the
        // comparison of conversions would then report the wrong cause.
        ASSERT_TRUE(first.contains(english)) << key;
        ASSERT_TRUE(second.contains(english)) << key;
        EXPECT_EQ(Conversions(first.value(english)), Conversions(english)) << key;
        EXPECT_EQ(Conversions(second.value(english)), Conversions(english)) << key;
    }
    // Since the 152 listed keys were all found, an equal size means that the file has no line for
    // a text outside the list.
    EXPECT_EQ(first.size(), 152);
    EXPECT_EQ(second.size(), 152);
    // Equal names here would mean that both dictionaries were filled from the same column.
    EXPECT_NE(first.value(QStringLiteral("English")), second.value(QStringLiteral("English")));

    // The build puts the same file beside the program.
    QFile beside(QStringLiteral(KESTRO_BINARY_DIR "/bin/Language.txt"));
    ASSERT_TRUE(beside.open(QIODevice::ReadOnly));
    // Comparing the bytes catches a stale copy as well as one whose encoding or line ends were
    // changed on the way.
    EXPECT_EQ(beside.readAll(), bytes);
}

}  // namespace
