#include "ui/main/WindowChoice.h"

#include "core/LittleEndian.h"
#include "core/RegistryStore.h"
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr const char* kWindowedValue = "Windowed";
// Left, top, width and height of the client area, little-endian 32-bit each. A value of its
// own, so that files written before it are read as they were.
constexpr const char* kGeometryValue = "WindowGeometry";
constexpr int kGeometryFields = 4;
constexpr DWORD kGeometrySize = kGeometryFields * sizeof(std::int32_t);
// How much of a stored window must lie on one screen to be reached by the pointer.
constexpr int kReachableWidth = 64;
constexpr int kReachableHeight = 32;

constexpr const char* kScaleValue = "LayoutScale";  // the percent, little-endian 32-bit
// The layout the controls are made for, turned to landscape: the least a scale may leave, and
// what an automatic one leaves at least.
constexpr double kLeastLong = 320;
constexpr double kLeastShort = 240;
constexpr double kAutomaticLong = 480;
constexpr double kAutomaticShort = 300;
constexpr double kLargestAutomatic = 3.0;

// The largest half step at which a window of that size keeps long × short layout pixels.
double HalfStepFitting(int width, int height, double longSide, double shortSide) {
    const double fit =
        std::min(std::max(width, height) / longSide, std::min(width, height) / shortSide);
    return std::max(1.0, std::floor(fit * 2) / 2);
}

}  // namespace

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

namespace {

bool IsReachable(const QRect& geometry) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(geometry);
        if (shared.width() >= kReachableWidth && shared.height() >= kReachableHeight) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<QRect> ReadWindowGeometry() {
    HKEY key = nullptr;
    if (TryOpenStore(&key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::array<std::uint8_t, kGeometrySize> bytes{};
    DWORD size = kGeometrySize;
    const bool read = ReadBinary(key, QLatin1String(kGeometryValue), bytes.data(), &size) &&
                      size == kGeometrySize;
    CloseStore(&key);
    if (!read) {
        return std::nullopt;
    }
    std::array<std::int32_t, kGeometryFields> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i] = ReadI32(bytes.data() + i * sizeof(std::int32_t));
    }
    const QRect geometry(fields[0], fields[1], fields[2], fields[3]);
    if (geometry.isEmpty() || !IsReachable(geometry)) {
        return std::nullopt;
    }
    return geometry;
}

void StoreWindowGeometry(const QRect& geometry) {
    std::array<std::uint8_t, kGeometrySize> bytes{};
    const std::array<std::int32_t, kGeometryFields> fields{geometry.x(), geometry.y(),
                                                           geometry.width(), geometry.height()};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        WriteI32(bytes.data() + i * sizeof(std::int32_t), fields[i]);
    }
    HKEY key = nullptr;
    if (OpenStore(&key)) {
        WriteBinary(key, QLatin1String(kGeometryValue), bytes.data(), kGeometrySize);
        CloseStore(&key);
    }
}

int ReadScaleChoice() {
    HKEY key = nullptr;
    if (TryOpenStore(&key) != ERROR_SUCCESS) {
        return kAutomaticScale;
    }
    std::array<std::uint8_t, sizeof(std::int32_t)> bytes{};
    DWORD size = bytes.size();
    const bool read =
        ReadBinary(key, QLatin1String(kScaleValue), bytes.data(), &size) && size == bytes.size();
    CloseStore(&key);
    const std::int32_t percent = read ? ReadI32(bytes.data()) : kAutomaticScale;
    return std::ranges::find(kScaleChoices, percent) != kScaleChoices.end() ? percent
                                                                            : kAutomaticScale;
}

void StoreScaleChoice(int percent) {
    std::array<std::uint8_t, sizeof(std::int32_t)> bytes{};
    WriteI32(bytes.data(), percent);
    HKEY key = nullptr;
    if (OpenStore(&key)) {
        WriteBinary(key, QLatin1String(kScaleValue), bytes.data(), bytes.size());
        CloseStore(&key);
    }
}

double LayoutScaleFor(int width, int height, int choice) {
    if (!IsDesktopScreen() || width <= 0 || height <= 0) {
        return 1.0;
    }
    const double largest = HalfStepFitting(width, height, kLeastLong, kLeastShort);
    if (choice != kAutomaticScale) {
        return std::min(largest, choice / 100.0);
    }
    return std::min(kLargestAutomatic,
                    HalfStepFitting(width, height, kAutomaticLong, kAutomaticShort));
}

bool FitsScaleChoice(int width, int height, int percent) {
    return std::lround(LayoutScaleFor(width, height, percent) * 100) == percent;
}
