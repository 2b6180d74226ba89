/*
 * Converts a server entry to and from its stored record. Serialize measures the five texts, writes
 * each as 16-bit units closed by a zero unit, then scrambles the whole. Deserialize undoes the
 * scrambling first and splits the texts at those zeros.
 */
#include "addressbook/AddressItem.h"

#include "BuildSettings.h"
#include "core/LittleEndian.h"

#include <array>

CAddressItem::CAddressItem(const CString& title, const CString& login, const CString& password,
                           const CString& address, const CString& port)
    : m_password(password), m_title(title), m_login(login), m_port(port), m_address(address) {}

bool CAddressItem::operator==(const CAddressItem& other) const {
    return m_password == other.m_password && m_title == other.m_title && m_login == other.m_login &&
           m_port == other.m_port && m_address == other.m_address;
}

CString CAddressItem::FormatConnectionText() const {
    return m_login + QLatin1Char('@') + m_address + QLatin1Char(':') + m_port;
}

bool CAddressItem::IsEmpty() const {
    return m_password.isEmpty() && m_title.isEmpty() && m_login.isEmpty() && m_port.isEmpty() &&
           m_address.isEmpty();
}

void ScrambleRecord(std::uint8_t* buffer, int length) {
    const auto l = static_cast<std::uint32_t>(length);
    for (std::uint32_t i = 0; i < l; ++i) {
        // The key depends on the length, so a record descrambles only with exactly the length it
        // was scrambled with. Unsigned arithmetic may wrap; just the low byte is used.
        const std::uint32_t key = i * i * build_settings::kScrambleTable[i % 10] * l - i;
        buffer[i] ^= static_cast<std::uint8_t>(key);
    }
}

namespace {

// The stored order of the fields.
std::array<const CString*, 5> StoredOrder(const CAddressItem& item) {
    // Deserialize lists the fields in this same order; changing either alone would put stored
    // texts into the wrong fields.
    return {&item.m_title, &item.m_address, &item.m_port, &item.m_login, &item.m_password};
}

}  // namespace

int CAddressItem::GetRecordLength() const {
    qsizetype units = 0;
    for (const CString* text : StoredOrder(*this)) {
        units += text->size() + 1;
    }
    // Capped just above the limit, so the int cannot overflow and Serialize still refuses. With
    // 251 characters in all, (251 + 5) * 2 = 512 fits; one more gives 514.
    return static_cast<int>(std::min<qsizetype>(units * 2, kMaxRecord + 2));
}

int CAddressItem::Serialize(std::uint8_t* buffer, int capacity) const {
    const int length = GetRecordLength();
    if (length > capacity || length > kMaxRecord) {
        return 0;
    }
    int offset = 0;
    for (const CString* text : StoredOrder(*this)) {
        for (const QChar unit : *text) {
            WriteU16(buffer + offset, unit.unicode());
            offset += 2;
        }
        WriteU16(buffer + offset, 0);
        offset += 2;
    }
    ScrambleRecord(buffer, offset);
    return offset;
}

int CAddressItem::Deserialize(std::uint8_t* buffer, int length) {
    if (length <= 0) {
        *this = CAddressItem();
        return 0;
    }
    ScrambleRecord(buffer, length);
    CString* fields[5] = {&m_title, &m_address, &m_port, &m_login, &m_password};
    int cursor = 0;
    for (CString* field : fields) {
        field->clear();
        const int remaining = length - cursor;
        if (remaining < 2) {
            continue;
        }
        // Without a zero unit the field stays empty and the cursor stays put, so the later fields
        // find none either.
        for (int k = 0; k + 1 < remaining; k += 2) {
            if (ReadU16(buffer + cursor + k) == 0) {
                field->reserve(k / 2);
                for (int j = 0; j < k; j += 2) {
                    field->append(QChar(ReadU16(buffer + cursor + j)));
                }
                // Steps over the text and its zero: two characters give k = 4 and advance 6 bytes.
                cursor += k + 2;
                break;
            }
        }
    }
    return cursor;
}
