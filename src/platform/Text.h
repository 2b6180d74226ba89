// Text: the program's UTF-16 string, and the 8-bit text of the wire and of translation keys in
// the code page the user's locale implies (what the device called its ANSI code page).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

using CString = QString;

// The Windows code page for a POSIX locale name such as "pl_PL.UTF-8": 1250 for Central
// European languages, 1251 Cyrillic, 1253 Greek, 1254 Turkish, ...; 1252 otherwise.
unsigned CodePageForLocale(const char* localeName);

// The code page of this process, from LC_ALL, LC_CTYPE or LANG (looked up once).
unsigned GetACP();
// Replaces the process code page; 0 goes back to the locale's.
void OverrideACP(unsigned codePage);

// 8-bit text up to its first zero byte or the end of the bytes, whichever comes first.
// Bytes the code page does not define become U+FFFD.
CString AnsiToCString(std::span<const std::uint8_t> bytes, unsigned codePage = GetACP());
CString AnsiToCString(const char* text);

// As many whole characters as fit in maxBytes; a character the code page lacks becomes '?'.
QByteArray CStringToAnsi(const CString& text, std::size_t maxBytes, unsigned codePage = GetACP());

// A fixed-size wire field: zero-filled, then the text, never more than size - 1 bytes, so the
// last byte is always 0.
void WriteTextField(std::span<std::uint8_t> field, const CString& text);
CString ReadTextField(std::span<const std::uint8_t> field);

// printf-style formatting of a (translated) pattern.
template <class... Args>
CString FormatText(const CString& pattern, Args... args) {
    return QString::asprintf(pattern.toUtf8().constData(), args...);
}
