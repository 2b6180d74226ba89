#include "archive/TimeFormat.h"

#include "settings/Translation.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <iterator>
#include <vector>

namespace {

// A piece of a Qt time format: a field ("hh", "AP", "t") with the unit word that follows it
// ("時"), or literal text between fields.
struct FormatToken {
    QString text;
    QChar field;             // the field's letter in lower case; null for literal text
    bool separator = false;  // literal without letters: spaces or punctuation
};

bool IsFieldLetter(QChar c) {
    return QStringView(u"hHmszaAt").contains(c);
}

bool HasLetter(QStringView text) {
    for (const QChar c : text) {
        if (c.isLetter()) {
            return true;
        }
    }
    return false;
}

qsizetype QuotedEnd(const QString& format, qsizetype start) {
    qsizetype i = start + 1;
    while (i < format.size()) {
        if (format[i] == u'\'') {
            if (i + 1 < format.size() && format[i + 1] == u'\'' && i > start + 1) {
                i += 2;  // '' inside quotes is one quote
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return format.size();
}

std::vector<FormatToken> Tokenize(const QString& format) {
    std::vector<FormatToken> tokens;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        qsizetype end = i + 1;
        FormatToken token;
        if (c == u'\'') {
            end = QuotedEnd(format, i);
        } else if (IsFieldLetter(c)) {
            token.field = c.toLower();
            if (token.field == u'a') {
                if (end < format.size() && format[end].toLower() == u'p') {
                    ++end;
                }
            } else {
                while (end < format.size() && format[end] == c) {
                    ++end;
                }
            }
        } else if (c.isLetter()) {
            while (end < format.size() && format[end].isLetter() && !IsFieldLetter(format[end])) {
                ++end;
            }
        } else {
            const bool space = c.isSpace();
            while (end < format.size() && format[end] != u'\'' && !format[end].isLetter() &&
                   format[end].isSpace() == space) {
                ++end;
            }
        }
        token.text = format.mid(i, end - i);
        if (token.field.isNull()) {
            token.separator = !HasLetter(token.text);
            // A unit word written straight after a field ("H時") goes with that field.
            if (!token.separator && !tokens.empty() && !tokens.back().field.isNull()) {
                tokens.back().text += token.text;
                i = end;
                continue;
            }
        }
        tokens.push_back(token);
        i = end;
    }
    return tokens;
}

// The format without the given fields. The separator that tied a dropped field to the rest
// goes with it: "h:mm:ss AP t" without minutes, seconds and zone is "h AP".
QString WithoutFields(const QString& format, QStringView dropped) {
    const std::vector<FormatToken> tokens = Tokenize(format);
    const auto isDropped = [&](std::size_t i) {
        return !tokens[i].field.isNull() && dropped.contains(tokens[i].field);
    };
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].field.isNull() && !isDropped(i)) {
            kept.push_back(i);
        }
    }
    if (kept.empty()) {
        return {};
    }

    QString result;
    // Emits the literals of [from, to), where to == tokens.size() marks the trailing part.
    const auto emitRegion = [&](std::size_t from, std::size_t to, bool leading) {
        std::size_t first = to;
        std::size_t last = to;
        for (std::size_t i = from; i < to; ++i) {
            if (isDropped(i)) {
                first = first == to ? i : first;
                last = i;
            }
        }
        if (first == to) {
            for (std::size_t i = from; i < to; ++i) {
                result += tokens[i].text;
            }
            return;
        }
        const bool trailing = to == tokens.size();
        std::size_t begin = trailing ? from : last + 1;
        std::size_t end = trailing ? first : to;
        if (leading && begin < end && tokens[begin].separator) {
            ++begin;
        }
        if (trailing && begin < end && tokens[end - 1].separator) {
            --end;
        }
        for (std::size_t i = begin; i < end; ++i) {
            result += tokens[i].text;
        }
    };

    emitRegion(0, kept.front(), true);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        result += tokens[kept[k]].text;
        const std::size_t next = k + 1 < kept.size() ? kept[k + 1] : tokens.size();
        emitRegion(kept[k] + 1, next, false);
    }
    return result;
}

QTime ToQTime(const SYSTEMTIME& fields) {
    return QTime(fields.wHour, fields.wMinute, fields.wSecond, fields.wMilliseconds);
}

// A locale gives two formats of a time to take apart; a few more do no harm.
constexpr std::size_t kKeptFormats = 8;

// The locale's format without the fields, taken apart once for each format the locale gives:
// the cursor's time is formatted with every archive picture. Per thread, as the data thread and
// the user-interface thread format at once.
const QString& DerivedFormat(const QString& format, QStringView dropped) {
    struct CDerived {
        QString format;
        QString dropped;
        QString derived;
    };
    thread_local std::vector<CDerived> derived;
    for (const CDerived& known : derived) {
        if (known.dropped == dropped && known.format == format) {
            return known.derived;
        }
    }
    if (derived.size() == kKeptFormats) {
        derived.erase(derived.begin());
    }
    derived.push_back({format, dropped.toString(), WithoutFields(format, dropped)});
    return derived.back().derived;
}

// The server's times carry no zone and are shown unconverted, so no zone is ever printed.
CString FormatTimeWithout(FILETIME time, QStringView dropped) {
    SYSTEMTIME fields;
    if (!FileTimeToSystemTime(time, &fields)) {
        return {};
    }
    const QLocale locale = LanguageLocale();
    const QString& format = DerivedFormat(locale.timeFormat(QLocale::LongFormat), dropped);
    return locale.toString(ToQTime(fields), format).trimmed();
}

}  // namespace

FILETIME GetNowTime() {
    // Whole milliseconds, as the calendar fields of the clock give them.
    FILETIME now = GetSystemTimeAsFileTime();
    TruncateTime(&now, time_unit::kMilliseconds);
    return now;
}

void TruncateTime(FILETIME* time, int unit) {
    SYSTEMTIME fields;
    if (!FileTimeToSystemTime(*time, &fields)) {
        return;
    }
    switch (unit) {
        case time_unit::kYears:
            fields.wMonth = 1;
            [[fallthrough]];
        case time_unit::kMonths:
            fields.wDay = 1;
            [[fallthrough]];
        case time_unit::kDays:
            fields.wHour = 0;
            [[fallthrough]];
        case time_unit::kHours:
            fields.wMinute = 0;
            [[fallthrough]];
        case time_unit::kMinutes:
            fields.wSecond = 0;
            [[fallthrough]];
        case time_unit::kSeconds:
            fields.wMilliseconds = 0;
            break;
        default:
            break;
    }
    FILETIME truncated = 0;
    if (SystemTimeToFileTime(fields, &truncated)) {
        *time = truncated;
    }
}

int GetTimeField(FILETIME time, int unit) {
    SYSTEMTIME fields;
    if (!FileTimeToSystemTime(time, &fields)) {
        return 0;
    }
    switch (unit) {
        case time_unit::kMilliseconds:
            return fields.wMilliseconds;
        case time_unit::kSeconds:
            return fields.wSecond;
        case time_unit::kMinutes:
            return fields.wMinute;
        case time_unit::kHours:
            return fields.wHour;
        case time_unit::kDays:
            return fields.wDay;
        case time_unit::kMonths:
            return fields.wMonth;
        case time_unit::kYears:
            return fields.wYear;
        default:
            return 0;
    }
}

CString FormatTime(FILETIME time) {
    return FormatTimeWithout(time, u"t");
}

CString FormatDate(FILETIME time) {
    SYSTEMTIME fields;
    if (!FileTimeToSystemTime(time, &fields)) {
        return {};
    }
    // The cursor's date changes once a day, its time with every picture: the last date's text
    // is kept, with the locale's format it was made from.
    struct CLastDate {
        QString format;
        QDate date;
        QString text;
    };
    thread_local CLastDate last;
    const QLocale locale = LanguageLocale();
    const QDate date(fields.wYear, fields.wMonth, fields.wDay);
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (date != last.date || format != last.format) {
        last = {std::move(format), date, locale.toString(date, QLocale::ShortFormat)};
    }
    return last.text;
}

CString FormatHour(FILETIME time) {
    return FormatTimeWithout(time, u"mszt");
}

CString FormatTickLabel(FILETIME time, int unit) {
    if (unit == time_unit::kHours) {
        return FormatHour(time);
    }
    return QString::number(GetTimeField(time, unit));
}

CString UnitName(int unit) {
    static constexpr const char* kNames[] = {"msecs", "secs",   "mins", "hours",
                                             "days",  "months", "years"};
    if (unit < 0 || unit >= static_cast<int>(std::size(kNames))) {
        return Translate("Unknown");
    }
    return Translate(kNames[unit]);
}
