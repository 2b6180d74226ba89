// A stored address book record is read back from whatever the registry holds. Whatever is read
// must store again as a record that reads back as the same item.
#include "addressbook/AddressItem.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kMaxRecord = CAddressItem::kMaxRecord;
    if (size > static_cast<std::size_t>(kMaxRecord)) {
        return -1;  // loading never reads a longer value
    }
    const int length = static_cast<int>(size);
    std::array<std::uint8_t, kMaxRecord> record{};
    std::memcpy(record.data(), data, size);

    CAddressItem first;
    const int consumed = first.Deserialize(record.data(), length);
    if (consumed < 0 || consumed > length || consumed % 2 != 0) {
        std::abort();
    }

    // Texts read from a full record plus the terminators of the fields that were not found
    // can need more than a record holds: then nothing may be written.
    std::array<std::uint8_t, kMaxRecord + 1> again{};
    again.back() = 0xA5;
    const int written = first.Serialize(again.data(), kMaxRecord);
    if (again.back() != 0xA5) {
        std::abort();
    }
    if (written == 0) {
        if (first.GetRecordLength() <= kMaxRecord) {
            std::abort();
        }
        return 0;
    }
    if (written != first.GetRecordLength()) {
        std::abort();
    }

    CAddressItem second;
    if (second.Deserialize(again.data(), written) != written || !(second == first)) {
        std::abort();
    }
    return 0;
}
