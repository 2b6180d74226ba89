/*
 * Converts between the program's UTF-16 strings and 8-bit text in a Windows code page, using
 * iconv. The page defaults to the process page: an override if one is set, otherwise a choice made
 * once from the locale variables. Descriptors are opened on first use and cached per thread and
 * page, so both directions share them without locks. Input that cannot be converted does not fail
 * a call; a substitute character takes its place. The field functions at the end put these
 * conversions on top of fixed-size, zero-filled buffers.
 */
#include "platform/Text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace {

struct LanguagePage {
    std::string_view language;
    unsigned codePage;
};

// ISO 639 language → Windows ANSI code page.
constexpr std::array kLanguagePages{
    LanguagePage{"cs", 1250}, LanguagePage{"hu", 1250}, LanguagePage{"pl", 1250},
    LanguagePage{"ro", 1250}, LanguagePage{"hr", 1250}, LanguagePage{"sk", 1250},
    LanguagePage{"sl", 1250}, LanguagePage{"sq", 1250}, LanguagePage{"bs", 1250},
    LanguagePage{"ru", 1251}, LanguagePage{"uk", 1251}, LanguagePage{"be", 1251},
    LanguagePage{"bg", 1251}, LanguagePage{"mk", 1251}, LanguagePage{"sr", 1251},
    LanguagePage{"kk", 1251}, LanguagePage{"ky", 1251}, LanguagePage{"tt", 1251},
    LanguagePage{"mn", 1251}, LanguagePage{"el", 1253}, LanguagePage{"tr", 1254},
    LanguagePage{"az", 1254}, LanguagePage{"uz", 1254}, LanguagePage{"he", 1255},
    LanguagePage{"yi", 1255}, LanguagePage{"ar", 1256}, LanguagePage{"fa", 1256},
    LanguagePage{"ur", 1256}, LanguagePage{"et", 1257}, LanguagePage{"lv", 1257},
    LanguagePage{"lt", 1257}, LanguagePage{"vi", 1258}, LanguagePage{"th", 874},
    LanguagePage{"ja", 932},  LanguagePage{"ko", 949},
};
// The fallback when no locale is given or its language is not in the table.
constexpr unsigned kWesternPage = 1252;
constexpr char16_t kReplacement = 0xFFFD;

// 0 means no override. Atomic because threads may convert text while another one changes it.
std::atomic<unsigned> g_overridePage{0};

bool IsValid(iconv_t cd) {
    return cd != reinterpret_cast<iconv_t>(-1);
}

// Both start at the value iconv_open returns on failure, so a descriptor that is not open looks
// the same to IsValid whatever the reason, and is neither used nor closed.
struct Converters {
    iconv_t toWide = reinterpret_cast<iconv_t>(-1);
    iconv_t fromWide = reinterpret_cast<iconv_t>(-1);
};

// iconv descriptors are not thread-safe: each thread opens its own once, and closes them when
// it ends (connection threads come and go with every session).
class ConverterCache {
public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    ~ConverterCache() {
        for (auto& [page, converters] : m_converters) {
            for (iconv_t cd : {converters.toWide, converters.fromWide}) {
                if (IsValid(cd)) {
                    iconv_close(cd);
                }
            }
        }
    }

    // A failed open is stored as well, so a page iconv does not know is tried once per thread, not
    // on every call. References stay valid as other pages are added, since std::map does not move
    // its elements.
    const Converters& For(unsigned codePage) {
        auto [it, inserted] = m_converters.try_emplace(codePage);
        if (inserted) {
            const std::string name = "CP" + std::to_string(codePage);
            // Naming the byte order keeps iconv from writing or expecting a byte order mark. The
            // units are then used directly as char16_t, which relies on a little-endian host.
            it->second.toWide = iconv_open("UTF-16LE", name.c_str());
            it->second.fromWide = iconv_open(name.c_str(), "UTF-16LE");
        }
        return it->second;
    }

private:
    std::map<unsigned, Converters> m_converters;
};

// The reference belongs to the calling thread: it must not be handed to another one or kept after
// the thread ends.
const Converters& ConvertersFor(unsigned codePage) {
    thread_local ConverterCache cache;
    return cache.For(codePage);
}

}  // namespace

// Only the language and, for some, the region or modifier count; the charset suffix is ignored.
// "pl_PL.UTF-8" is cut at "_" to "pl" and gives 1250, while "C.UTF-8" is cut to "C", matches
// nothing and gives 1252.
unsigned CodePageForLocale(const char* localeName) {
    if (localeName == nullptr) {
        return kWesternPage;
    }
    std::string_view name(localeName);
    const std::string_view language = name.substr(0, name.find_first_of("_.@"));
    if (language == "zh") {
        const bool traditional = name.find("_TW") != std::string_view::npos ||
                                 name.find("_HK") != std::string_view::npos ||
                                 name.find("_MO") != std::string_view::npos;
        return traditional ? 950 : 936;
    }
    // Must come before the table search, where "sr" stands for Cyrillic: "sr_RS@latin" gives 1250,
    // plain "sr_RS" 1251.
    if (language == "sr" && name.find("@latin") != std::string_view::npos) {
        return 1250;
    }
    for (const auto& entry : kLanguagePages) {
        if (entry.language == language) {
            return entry.codePage;
        }
    }
    return kWesternPage;
}

unsigned GetACP() {
    if (const unsigned forced = g_overridePage.load(); forced != 0) {
        return forced;
    }
    // The first variable that is not empty decides, even if its language is unlisted: LC_ALL=C
    // gives 1252 without a look at LANG. Later changes to the environment have no effect.
    static const unsigned fromLocale = [] {
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe)
            if (value != nullptr && *value != '\0') {
                return CodePageForLocale(value);
            }
        }
        return kWesternPage;
    }();
    return fromLocale;
}

void OverrideACP(unsigned codePage) {
    g_overridePage.store(codePage);
}

CString AnsiToCString(std::span<const std::uint8_t> bytes, unsigned codePage) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::size_t length = static_cast<std::size_t>(end - bytes.begin());
    if (std::all_of(bytes.begin(), end, [](std::uint8_t b) { return b < 0x80; })) {
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(length));
    }
    const Converters& converters = ConvertersFor(codePage);
    if (!IsValid(converters.toWide)) {
        // Without a converter each byte becomes the character of the same number, so 0xE9 gives
        // U+00E9 rather than U+FFFD.
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(length));
    }
    // The cached descriptor may still hold state from an earlier text that broke off in the middle
    // of a character.
    iconv(converters.toWide, nullptr, nullptr, nullptr, nullptr);
    std::u16string out(length * 2 + 2, u'\0');
    // iconv takes non-const pointers but does not write through the input.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    std::size_t inLeft = length;
    char* outPtr = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size() * sizeof(char16_t);
    // On an error iconv has already moved the pointers past what it converted, so only the
    // offending byte is replaced and the loop resumes at the next one. In page 1252 the bytes 41
    // 81 42 become U+0041 U+FFFD U+0042.
    while (inLeft > 0) {
        if (iconv(converters.toWide, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            break;  // cannot happen: every byte gives at most two units
        }
        // An undefined byte or a lead byte without its trail byte.
        std::memcpy(outPtr, &kReplacement, sizeof kReplacement);
        outPtr += sizeof kReplacement;
        outLeft -= sizeof kReplacement;
        ++in;
        --inLeft;
        iconv(converters.toWide, nullptr, nullptr, nullptr, nullptr);
    }
    // For those three bytes out has 8 units, or 16 bytes; 10 are left over, which makes 3 units.
    const std::size_t units = (out.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t);
    return QString(reinterpret_cast<const QChar*>(out.data()), static_cast<qsizetype>(units));
}

CString AnsiToCString(const char* text) {
    if (text == nullptr) {
        return {};
    }
    return AnsiToCString(std::span(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)));
}

// Converts one character at a time, so that the limit falls between characters and a failure costs
// a single '?'.
QByteArray CStringToAnsi(const CString& text, std::size_t maxBytes, unsigned codePage) {
    QByteArray out;
    const qsizetype units = text.size();
    // One buffer from the start: a growing one would leave pieces of a password in freed memory.
    constexpr qsizetype kMostBytesPerUnit = 4;
    out.reserve(static_cast<qsizetype>(
        std::min(maxBytes, static_cast<std::size_t>(units * kMostBytesPerUnit))));
    const auto* data = reinterpret_cast<const char16_t*>(text.utf16());
    const Converters& converters = ConvertersFor(codePage);
    for (qsizetype i = 0; i < units;) {
        // A surrogate pair is converted as one character; split, it would give two '?'. An
        // unpaired surrogate goes alone and fails to convert.
        const qsizetype width =
            (QChar::isHighSurrogate(data[i]) && i + 1 < units && QChar::isLowSurrogate(data[i + 1]))
                ? 2
                : 1;
        char bytes[8];
        std::size_t produced = 0;
        // ASCII needs no converter. U+0000 passes as a zero byte too, where AnsiToCString would
        // stop reading.
        if (data[i] < 0x80) {
            bytes[0] = static_cast<char>(data[i]);
            produced = 1;
        } else if (IsValid(converters.fromWide)) {
            iconv(converters.fromWide, nullptr, nullptr, nullptr, nullptr);
            char* in = const_cast<char*>(reinterpret_cast<const char*>(data + i));
            std::size_t inLeft = static_cast<std::size_t>(width) * sizeof(char16_t);
            char* outPtr = bytes;
            std::size_t outLeft = sizeof bytes;
            if (iconv(converters.fromWide, &in, &inLeft, &outPtr, &outLeft) ==
                static_cast<size_t>(-1)) {
                bytes[0] = '?';
                produced = 1;
            } else {
                produced = sizeof bytes - outLeft;
            }
        } else {
            bytes[0] = '?';
            produced = 1;
        }
        // With maxBytes 3 and 2 bytes written, a two-byte character ends the text at 2 bytes;
        // shorter characters after it are not tried.
        if (static_cast<std::size_t>(out.size()) + produced > maxBytes) {
            break;  // cut before a character that does not fit whole
        }
        out.append(bytes, static_cast<qsizetype>(produced));
        i += width;
    }
    return out;
}

void WriteTextField(std::span<std::uint8_t> field, const CString& text) {
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    // Must precede the subtraction below, which would wrap round to a huge limit for a size of 0.
    if (field.empty()) {
        return;
    }
    QByteArray bytes = CStringToAnsi(text, field.size() - 1);
    std::memcpy(field.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The field may be a password's: the only other copy goes too.
    explicit_bzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

// A field filled to its last byte without a zero is read to its end.
CString ReadTextField(std::span<const std::uint8_t> field) {
    return AnsiToCString(field);
}
