#include "addressbook/AddressBook.h"

#include "BuildSettings.h"
#include "core/RegistryStore.h"

#include <algorithm>
#include <cstdint>

namespace {

CString ValueName(int position) {
    return QStringLiteral("Address%1").arg(position);
}

CString Text(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

CAddressBook::CAddressBook() {
    AddDemoItems();
}

CAddressItem CAddressBook::GetAt(int index) const {
    return IsIndex(index) ? m_items[static_cast<std::size_t>(index)] : CAddressItem();
}

void CAddressBook::SetAt(const CAddressItem& item, int index) {
    if (index == -1) {
        m_items.push_back(item);
    } else if (IsIndex(index)) {
        m_items[static_cast<std::size_t>(index)] = item;
    }
}

void CAddressBook::RemoveAt(int index) {
    if (IsIndex(index)) {
        m_items.erase(m_items.begin() + index);
    }
}

void CAddressBook::MoveToTop(int index) {
    if (index >= 1 && index < GetCount()) {
        std::rotate(m_items.begin(), m_items.begin() + index, m_items.begin() + index + 1);
    }
}

void CAddressBook::RemoveAll() {
    m_items.clear();
}

void CAddressBook::Load() {
    RemoveAll();
    HKEY key = nullptr;
    if (OpenStore(&key)) {
        for (int n = 0;; ++n) {
            std::uint8_t record[CAddressItem::kMaxRecord];
            DWORD size = sizeof record;
            if (!ReadBinary(key, ValueName(n), record, &size) || size == 0) {
                break;
            }
            CAddressItem item;
            item.Deserialize(record, static_cast<int>(size));
            SetAt(item, -1);
        }
        CloseStore(&key);
    }
    if (GetCount() == 0) {
        AddDemoItems();
    }
}

void CAddressBook::Save() const {
    HKEY key = nullptr;
    if (!OpenStore(&key)) {
        return;
    }
    for (int n = 0; DeleteValue(key, ValueName(n)); ++n) {
    }
    // Records are numbered as they are written: an item that cannot be stored must not leave a
    // gap, because loading stops at the first missing number.
    int written = 0;
    for (const CAddressItem& item : m_items) {
        std::uint8_t record[CAddressItem::kMaxRecord];
        const int length = item.Serialize(record, sizeof record);
        if (length > 0) {
            WriteBinary(key, ValueName(written), record, static_cast<DWORD>(length));
            ++written;
        }
    }
    // Loading stops at the first missing number: the one after the book's last item must be
    // missing, or records left behind a gap would join the book.
    for (int n = written; DeleteValue(key, ValueName(n)); ++n) {
    }
    CloseStore(&key);
}

void CAddressBook::AddDemoItems() {
    using namespace build_settings;
    SetAt(CAddressItem(QStringLiteral("Tarnwick DEMO HD, EUROPE"), Text(kDemoLogin),
                       Text(kDemoPassword), Text(kDemoHostEurope), Text(kDemoPort)),
          -1);
    SetAt(CAddressItem(QStringLiteral("Tarnwick DEMO HD, USA"), Text(kDemoLogin),
                       Text(kDemoPassword), Text(kDemoHostUsa), Text(kDemoPort)),
          -1);
}
