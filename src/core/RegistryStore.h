// Everything the program remembers between runs goes through these: one key, binary values.
#pragma once

#include "platform/Registry.h"
#include "platform/Text.h"

inline constexpr const char* kStoreKeyPath = R"(Software\Tarnwick\PocketKestro-C\1.0)";

// How a failure to open or close the key reaches the user. The explanation of a code belongs to a
// layer above the store, so the application object puts in the reporter; until then the code
// alone is shown.
using StoreFailureReporter = void (*)(LONG code);
void SetStoreFailureReporter(StoreFailureReporter reporter);

// Opens (creating when missing) the program's key. On failure reports the error and returns
// false.
bool OpenStore(HKEY* key);
// Opens the key as OpenStore does, but shows nothing: the result is the registry's code, and a
// failure is the caller's to report.
LONG TryOpenStore(HKEY* key);
// Closes the key when open; the handle is null afterwards. A failure to write the changes is
// reported.
void CloseStore(HKEY* key);
bool WriteBinary(HKEY key, const CString& name, const void* data, DWORD size);
// Zero-fills size bytes of the buffer first; true only for a REG_BINARY value that fits. *size
// becomes the value's length.
bool ReadBinary(HKEY key, const CString& name, void* buffer, DWORD* size);
bool DeleteValue(HKEY key, const CString& name);

// The folder of the program's file, where the language file lies.
CString GetModuleFolder();
// The path cut before its last separator; empty when it has none.
CString GetFolderOfPath(const CString& path);
