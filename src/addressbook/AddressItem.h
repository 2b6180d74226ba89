// One server entry: what is needed to open a session with a server.
#pragma once

#include "platform/Text.h"

#include <cstdint>

class CAddressItem {
public:
    static constexpr int kMaxRecord = 512;  // bytes of a stored record

    CAddressItem() = default;
    CAddressItem(const CString& title, const CString& login, const CString& password,
                 const CString& address, const CString& port);
    virtual ~CAddressItem() = default;
    CAddressItem(const CAddressItem&) = default;
    CAddressItem& operator=(const CAddressItem&) = default;

    bool operator==(const CAddressItem& other) const;

    // login@address:port
    CString FormatConnectionText() const;
    bool IsEmpty() const;

    // Length of the record these texts need; more than kMaxRecord cannot be stored.
    int GetRecordLength() const;
    // Writes the scrambled record and returns its length; 0, with nothing written, when the
    // record would not fit in capacity.
    int Serialize(std::uint8_t* buffer, int capacity) const;
    // Descrambles length bytes in place, reads the five texts, returns the bytes read.
    int Deserialize(std::uint8_t* buffer, int length);

    CString m_password;
    CString m_title;
    CString m_login;
    CString m_port;
    CString m_address;
};

// XOR of every byte with a key byte that depends on its position and the record length; the
// same call scrambles and descrambles.
void ScrambleRecord(std::uint8_t* buffer, int length);
