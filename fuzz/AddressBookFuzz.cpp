// Whatever the registry file holds under the program's key: values of any type and length,
// under the address book's names and others. Each typed value reads back as the registry
// promises, and the address book loads whatever is there, saving and loading back the same.
#include "StreamFuzz.h"
#include "addressbook/AddressBook.h"
#include "core/RegistryStore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kNames = 12;   // Address0 … Address9 and two names of no item
constexpr DWORD kTypes = 6;  // the four the program knows and two it does not

CString NameOf(std::uint8_t selector) {
    const int n = selector % kNames;
    return n < 10 ? QStringLiteral("Address%1").arg(n) : QStringLiteral("Other%1").arg(n);
}

// The registry's promises for one value, as written.
void CheckValue(HKEY key, const CString& name, DWORD type, const std::vector<std::uint8_t>& bytes) {
    const auto size = static_cast<DWORD>(bytes.size());
    DWORD seenType = REG_NONE;
    DWORD seenSize = 0;
    if (RegQueryValueEx(key, name, &seenType, nullptr, &seenSize) != ERROR_SUCCESS ||
        seenType != type || seenSize != size) {
        std::abort();
    }
    std::vector<std::uint8_t> buffer(bytes.size() + 1, 0xA5);
    if (size > 0) {
        DWORD small = size - 1;
        if (RegQueryValueEx(key, name, &seenType, buffer.data(), &small) != ERROR_MORE_DATA ||
            small != size || buffer[0] != 0xA5) {
            std::abort();
        }
    }
    DWORD exact = size;
    if (RegQueryValueEx(key, name, &seenType, buffer.data(), &exact) != ERROR_SUCCESS ||
        exact != size || !std::equal(bytes.begin(), bytes.end(), buffer.begin()) ||
        buffer[bytes.size()] != 0xA5) {
        std::abort();
    }
    // A binary read: only of a binary value that fits, zero-filled past it.
    std::uint8_t record[CAddressItem::kMaxRecord];
    DWORD recordSize = sizeof record;
    const bool read = ReadBinary(key, name, record, &recordSize);
    if (read != (type == REG_BINARY && size <= sizeof record)) {
        std::abort();
    }
    if (read && (recordSize != size || !std::equal(bytes.begin(), bytes.end(), record) ||
                 std::any_of(record + size, record + sizeof record,
                             [](std::uint8_t b) { return b != 0; }))) {
        std::abort();
    }
}

bool SameItems(const CAddressBook& a, const CAddressBook& b) {
    if (a.GetCount() != b.GetCount()) {
        return false;
    }
    for (int i = 0; i < a.GetCount(); ++i) {
        if (!(a.GetAt(i) == b.GetAt(i))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Never the user's own settings; in memory, where the registry's flush to disk costs nothing.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    char folder[] = "/dev/shm/address-book-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr || !qputenv("XDG_CONFIG_HOME", folder)) {
        std::abort();
    }
    static CSilentFeedback silent;
    SetFeedbackSink(&silent);
    return 0;
}

// Values one after another: name selector, type, length (16-bit), bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 4;
    std::remove(GetRegistryFilePath().toLocal8Bit().constData());
    HKEY key = nullptr;
    if (!OpenStore(&key)) {
        std::abort();
    }
    for (std::size_t at = 0; at + kHeader <= size;) {
        const CString name = NameOf(data[at]);
        const DWORD type = data[at + 1] % kTypes;
        const std::size_t length =
            std::min<std::size_t>(data[at + 2] | (data[at + 3] << 8U), size - at - kHeader);
        const std::vector<std::uint8_t> bytes(data + at + kHeader, data + at + kHeader + length);
        at += kHeader + length;
        if (RegSetValueEx(key, name, type, bytes.data(), static_cast<DWORD>(length)) !=
            ERROR_SUCCESS) {
            std::abort();
        }
        CheckValue(key, name, type, bytes);
    }
    CloseStore(&key);

    CAddressBook loaded;
    loaded.Load();
    bool fits = true;
    for (int i = 0; i < loaded.GetCount(); ++i) {
        fits = fits && loaded.GetAt(i).GetRecordLength() <= CAddressItem::kMaxRecord;
    }
    if (!fits) {
        return 0;  // such an item cannot be stored again; the item's own target covers it
    }
    loaded.Save();
    CAddressBook again;
    again.Load();
    if (!SameItems(loaded, again)) {
        std::fprintf(stderr, "%d items loaded, %d after saving them\n", loaded.GetCount(),
                     again.GetCount());
        for (int i = 0; i < std::max(loaded.GetCount(), again.GetCount()); ++i) {
            std::fprintf(stderr, "  %d: \"%s\" / \"%s\"\n", i,
                         qPrintable(loaded.GetAt(i).FormatConnectionText()),
                         qPrintable(again.GetAt(i).FormatConnectionText()));
        }
        std::abort();
    }
    return 0;
}
