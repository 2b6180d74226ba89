// The registry: keys holding named values of a type and exact bytes. It is kept in one file in
// the user's configuration folder. Between the open and the close of a key the file is locked
// against other instances; the changes are written when the last open key closes, atomically
// (a crash leaves the old or the new content, never a mix).
#pragma once

#include "platform/Text.h"

#include <QByteArray>
#include <cstdint>
#include <map>

struct HKEY__;
using HKEY = HKEY__*;
using DWORD = std::uint32_t;
using LONG = std::int32_t;

inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});

// Result codes, numbered as the platform numbered them so that error texts can explain them.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_WRITE_FAULT = 29;
inline constexpr LONG ERROR_READ_FAULT = 30;
inline constexpr LONG ERROR_GEN_FAILURE = 31;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_DISK_FULL = 112;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_FILE_CORRUPT = 1392;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Opens the key under root, creating it when missing.
LONG RegCreateKeyEx(HKEY root, const CString& subKey, HKEY* result);
// Closes the key; the last close writes the changes and reports a failure to write them.
LONG RegCloseKey(HKEY key);
LONG RegSetValueEx(HKEY key, const CString& name, DWORD type, const void* data, DWORD size);
// With data null, only the type and size are returned. A buffer too small for the value gives
// ERROR_MORE_DATA with *size set to the value's length, and the buffer untouched.
LONG RegQueryValueEx(HKEY key, const CString& name, DWORD* type, void* data, DWORD* size);
LONG RegDeleteValue(HKEY key, const CString& name);

// $XDG_CONFIG_HOME/PocketKestro-C/registry (default ~/.config), read when a key is opened.
CString GetRegistryFilePath();

// The file's text form, exposed for its tests and fuzz target.
namespace registry_file {
struct Value {
    DWORD type = REG_NONE;
    QByteArray bytes;
};
// key path → (value name → value)
using Contents = std::map<QString, std::map<QString, Value>>;
// A whole file: its last line that is not empty must be the end marker, unless the file starts
// with the header of version 1, which had no marker. A file cut short fails.
bool Read(const QByteArray& text, Contents* contents);
// The lines alone: keys, values, comments and blank lines, whatever the file ends with.
bool Parse(const QByteArray& text, Contents* contents);
// Header, keys and values, end marker.
QByteArray Format(const Contents& contents);
}  // namespace registry_file
