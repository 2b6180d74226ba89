/*
 * Turns English texts into the chosen language through a dictionary read from a UTF-16 file of
 * quoted columns. At start-up the language comes from the registry or the locale; loading it
 * replaces the dictionary, line by line through the parser, and Translate then looks texts up in
 * it. Language, dictionary and folder live in one shared state, so a change of language affects
 * later lookups only, and texts already shown must be fetched again.
 */
#include "settings/Translation.h"

#include "BuildSettings.h"
#include "core/LittleEndian.h"
#include "core/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <cstdint>

namespace {

// Longest line in 16-bit units, line feed included; a longer one is cut here and its rest is
// parsed as a line of its own.
constexpr std::size_t kLineUnits = 2048;
constexpr char16_t kLineFeed = 0x000A;
constexpr char16_t kQuote = u'"';
constexpr const char* kLanguageValue = "Language";

// The locale variables in the order the C library weighs them: the first one set decides.
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

struct LocaleLanguage {
    QLatin1StringView code;  // the locale name's language part
    int language = kLanguageEnglish;
};
// Read in both directions: from locale code to language at start-up, and from language to locale
// for dates. English is absent because both searches fall back without it.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {QLatin1StringView("de"), kLanguageGerman},
    {QLatin1StringView("pl"), kLanguagePolish},
};

struct LanguageState {
    int language = 0;
    CTranslationMap dictionary;
    CString folder;  // empty for the program's own
};

// Built on the first call, so it is ready whichever function is used first.
LanguageState& State() {
    static LanguageState state;
    return state;
}

// What a printf pattern asks of its arguments: per conversion its '*'s, length and letter. A
// translation must ask the same as its English key, or formatting it would read arguments of
// the wrong kind.
QString ArgumentsOf(const CString& pattern) {
    // "%-5d of %ls" gives "d;ls;" and "%*.*f" gives "**f;". Flags, widths and precisions written
    // as digits are left out, so a translation may change them, but the order of the arguments
    // must stay: "%s %d" and "%d %s" differ.
    QString signature;
    const auto isFlag = [](QChar c) { return QStringView(u"-+ #0'").contains(c); };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%') {
            continue;
        }
        ++i;
        if (i < pattern.size() && pattern[i] == u'%') {
            continue;  // a percent sign, no argument
        }
        while (i < pattern.size() && (isFlag(pattern[i]) || pattern[i].isDigit() ||
                                      pattern[i] == u'.' || pattern[i] == u'*')) {
            if (pattern[i] == u'*') {
                signature += u'*';
            }
            ++i;
        }
        // Length letters count, because "%d" and "%lld" take arguments of different sizes.
        while (i < pattern.size() && QStringView(u"hlLqjzt").contains(pattern[i])) {
            signature += pattern[i++];
        }
        if (i < pattern.size()) {
            signature += pattern[i];
        }
        // Also added when the pattern breaks off after '%', so a stray percent sign at the end
        // makes the signature differ from that of a text without one.
        signature += u';';
    }
    return signature;
}

bool IsScanSpace(char16_t unit) {
    return unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
}

// Which column a language takes: field 3 for language 1, field 2 for language 2, none else.
int ColumnFor(int language) {
    switch (language) {
        case 1:
            return 2;
        case 2:
            return 1;
        default:
            return -1;
    }
}

}  // namespace

// For the line "Yes" "Ja" "Tak" with its quotes, the first field is read from position 1 to the
// closing quote at 4; the next round steps over that quote and the space to the next opening one.
// A line that does not begin with a quote gives three empty fields.
std::array<CString, 3> ParseLanguageLine(std::u16string_view line) {
    // The line ends at its first zero unit, as the C string it is scanned as.
    line = line.substr(0, line.find(u'\0'));
    std::array<CString, 3> fields;
    std::size_t position = 0;
    for (std::size_t field = 0; field < fields.size(); ++field) {
        if (field > 0) {
            if (position >= line.size() || line[position] != kQuote) {
                break;
            }
            ++position;
            while (position < line.size() && IsScanSpace(line[position])) {
                ++position;
            }
        }
        if (position >= line.size() || line[position] != kQuote) {
            break;
        }
        ++position;
        // Without a closing quote the field runs to the end of the line, and the next round then
        // stops.
        const std::size_t end = std::min(line.find(kQuote, position), line.size());
        if (end == position) {
            break;  // an empty field ends the scan
        }
        fields[field] = QString(reinterpret_cast<const QChar*>(line.data() + position),
                                static_cast<qsizetype>(end - position));
        // Stays on the closing quote, which the next round expects to find before it skips the
        // white space.
        position = end;
    }
    return fields;
}

void ReadLanguageText(QByteArrayView bytes, int language, CTranslationMap* dictionary) {
    const int column = ColumnFor(language);
    std::u16string line;
    line.reserve(kLineUnits);
    qsizetype offset = 0;
    for (;;) {
        line.clear();
        bool endOfFile = false;
        for (;;) {
            // Also ends the reading at a single odd byte, which cannot form a unit.
            if (offset + 2 > bytes.size()) {
                endOfFile = true;
                break;
            }
            // The casts keep bytes from 0x80 up positive. With a signed char, the bytes FC 00
            // would give 0xFFFC and not 0x00FC.
            const auto low = static_cast<std::uint8_t>(bytes[offset]);
            const auto high = static_cast<std::uint8_t>(bytes[offset + 1]);
            offset += 2;
            const auto unit = static_cast<char16_t>(low | (high << 8));
            line.push_back(unit);
            if (unit == kLineFeed || line.size() == kLineUnits) {
                break;
            }
        }
        if (endOfFile) {
            break;  // a last line without its line feed is not used
        }
        const std::array<CString, 3> fields = ParseLanguageLine(line);
        // The column test comes first because English has column -1, which must not index the
        // fields; its dictionary stays empty and Translate returns the keys. A translation that is
        // empty or asks for other arguments is dropped, which leaves the English text.
        if (column >= 0 && !fields[0].isEmpty() && !fields[column].isEmpty() &&
            ArgumentsOf(fields[column]) == ArgumentsOf(fields[0])) {
            // When a key occurs twice, the later line replaces the earlier one.
            dictionary->insert(fields[0], fields[column]);
        }
    }
}

bool LoadLanguageFile(const CString& path, int language) {
    LanguageState& state = State();
    // Set before the file is opened: if that fails, the language still counts as chosen, but the
    // old dictionary is gone and texts appear in English.
    state.language = language;
    state.dictionary.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    ReadLanguageText(bytes, language, &state.dictionary);
    return true;
}

bool LoadLanguage(int language) {
    const CString& folder = State().folder;
    return LoadLanguageFile(folder.isEmpty()
                                ? FindLanguageFile(GetModuleFolder())
                                : folder + QLatin1Char('/') + QLatin1String(kLanguageFileName),
                            language);
}

CString FindLanguageFile(const CString& programFolder) {
    const QDir programs(programFolder);
    const CString beside = programs.filePath(QLatin1String(kLanguageFileName));
    // The data folder is given relative to the program's folder; cleanPath resolves any ".." in
    // the joined path.
    const CString installed =
        QDir::cleanPath(programs.filePath(QLatin1String(build_settings::kDataFolderFromPrograms) +
                                          QLatin1Char('/') + QLatin1String(kLanguageFileName)));
    return !QFile::exists(beside) && QFile::exists(installed) ? installed : beside;
}

int LanguageOfLocale() {
    for (const char* variable : kLocaleVariables) {
        const QByteArray name = qgetenv(variable);
        // A variable that is set but empty counts as not set, and the next one is asked.
        if (name.isEmpty()) {
            continue;
        }
        // "de", "de_AT.UTF-8", "pl_PL@euro": the language part ends before '_', '.' or '@'.
        qsizetype end = 0;
        while (end < name.size() && !QByteArrayView("_.@").contains(name[end])) {
            ++end;
        }
        const QLatin1StringView code(name.constData(), end);
        for (const LocaleLanguage& entry : kLocaleLanguages) {
            // The whole language part must match: "DE_at" gives "DE" and is German, while "deu" is
            // not.
            if (code.compare(entry.code, Qt::CaseInsensitive) == 0) {
                return entry.language;
            }
        }
        // The first variable with a value decides even when its language is unknown: LC_ALL=fr_FR
        // with LANG=de_DE gives English.
        return kLanguageEnglish;
    }
    return kLanguageEnglish;
}

// Loads nothing by itself; the folder counts from the next LoadLanguage on.
void SetLanguageFolder(const CString& folder) {
    State().folder = folder;
}

int GetLanguage() {
    return State().language;
}

QLocale LanguageLocale() {
    const QLocale system = QLocale::system();
    const int language = GetLanguage();
    for (const LocaleLanguage& entry : kLocaleLanguages) {
        if (entry.language == language) {
            const QLocale chosen(QLocale::codeToLanguage(QString(entry.code)));
            // Keeps the user's regional forms where the language agrees: with German chosen, an
            // Austrian system locale stays Austrian.
            return chosen.language() == system.language() ? system : chosen;
        }
    }
    return system;
}

CString Translate(const char* key) {
    const CString text = AnsiToCString(key);
    const CTranslationMap& dictionary = State().dictionary;
    const auto found = dictionary.constFind(text);
    // A text without an entry comes back as it was passed in, so a missing translation shows
    // English and not an empty string.
    return found == dictionary.constEnd() ? text : found.value();
}

void LoadLanguageSetting() {
    HKEY key = nullptr;
    if (!OpenStore(&key)) {
        return;
    }
    std::uint8_t value[4];
    DWORD size = sizeof value;
    // A stored number is not checked here; one without a column loads no entries, so the texts
    // stay English.
    const int language = ReadBinary(key, QLatin1String(kLanguageValue), value, &size)
                             ? ReadI32(value)
                             : LanguageOfLocale();
    LoadLanguage(language);
    CloseStore(&key);
}

// Stores the language now in force, so a new choice has to go through LoadLanguage first.
void SaveLanguageSetting() {
    HKEY key = nullptr;
    if (!OpenStore(&key)) {
        return;
    }
    std::uint8_t value[4];
    WriteI32(value, State().language);
    WriteBinary(key, QLatin1String(kLanguageValue), value, sizeof value);
    CloseStore(&key);
}
