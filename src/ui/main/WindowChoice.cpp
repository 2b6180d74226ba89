#include "ui/main/WindowChoice.h"

#include "core/RegistryStore.h"
#include "platform/Screen.h"

#include <cstdint>

namespace {

constexpr const char* kWindowedValue = "Windowed";
// The largest handheld screen: anything larger in either direction is a desktop's.
constexpr int kHandheldWidth = 800;
constexpr int kHandheldHeight = 600;

}  // namespace

bool IsDesktopScreen() {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    return width >= kHandheldWidth && height >= kHandheldHeight &&
           (width > kHandheldWidth || height > kHandheldHeight);
}

bool ReadWindowChoice() {
    if (!IsDesktopScreen()) {
        return false;
    }
    // Quietly: an unreadable store is reported where the address book is read, and without
    // a choice the window is full screen.
    HKEY key = nullptr;
    if (TryOpenStore(&key) != ERROR_SUCCESS) {
        return false;
    }
    std::uint8_t value = 0;
    DWORD size = sizeof value;
    const bool read =
        ReadBinary(key, QLatin1String(kWindowedValue), &value, &size) && size == sizeof value;
    CloseStore(&key);
    return read && value != 0;
}

void StoreWindowChoice(bool windowed) {
    HKEY key = nullptr;
    if (OpenStore(&key)) {
        const std::uint8_t value = windowed ? 1 : 0;
        WriteBinary(key, QLatin1String(kWindowedValue), &value, sizeof value);
        CloseStore(&key);
    }
}
