// The application object: owns one instance of every model, constructed in this order and
// destroyed in reverse, for the whole life of the program.
#pragma once

#include "addressbook/AddressBook.h"
#include "settings/Settings.h"

#include <cstdint>

inline constexpr int kCameraCount = 32;

class CClientApp {
public:
    CClientApp() = default;
    ~CClientApp() = default;
    CClientApp(const CClientApp&) = delete;
    CClientApp& operator=(const CClientApp&) = delete;

    // Start-up: sockets, language, address book, then the main dialog until it closes. Always
    // returns false: there is no message pump after the dialog. socketInit stands in for the
    // platform's socket start-up.
    bool InitInstance(bool (*socketInit)() = nullptr);

    CSettings m_settings;
    CAddressBook m_addressBook;
    // Written on the user-interface thread only, so without a lock.
    std::uint8_t m_zoomedCameras[kCameraCount] = {};
    std::uint8_t m_autoFollow = 0;
    std::uint8_t m_domeMode = 0;
};

extern CClientApp theApp;
