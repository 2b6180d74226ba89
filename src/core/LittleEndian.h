// Little-endian numbers in byte buffers, read and written a byte at a time (no alignment, no
// host byte order). Callers check the bounds against their payload first.
#pragma once

#include <bit>
#include <cstdint>

inline std::uint16_t ReadU16(const std::uint8_t* p) {
    // The bytes 34 12 (hex) give 0x1234.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadU32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before its shift; as an int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t ReadI32(const std::uint8_t* p) {
    // The bits are kept and read as two's complement: four FF bytes give -1.
    return static_cast<std::int32_t>(ReadU32(p));
}
inline std::uint64_t ReadU64(const std::uint8_t* p) {
    // The low half comes first, so p must have eight readable bytes.
    return static_cast<std::uint64_t>(ReadU32(p)) |
           (static_cast<std::uint64_t>(ReadU32(p + 4)) << 32);
}
inline std::int64_t ReadI64(const std::uint8_t* p) {
    return static_cast<std::int64_t>(ReadU64(p));
}
inline double ReadF64(const std::uint8_t* p) {
    // Reinterprets the bits without converting the number: 0x3FF0000000000000 gives 1.0.
    return std::bit_cast<double>(ReadU64(p));
}

inline void WriteU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // The cast keeps the low eight bits of each shift: 0x12345678 is stored as 78 56 34 12.
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
inline void WriteI32(std::uint8_t* p, std::int32_t v) {
    WriteU32(p, static_cast<std::uint32_t>(v));
}
inline void WriteU64(std::uint8_t* p, std::uint64_t v) {
    // The cast drops the upper half, which the next line writes four bytes further on.
    WriteU32(p, static_cast<std::uint32_t>(v));
    WriteU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void WriteI64(std::uint8_t* p, std::int64_t v) {
    WriteU64(p, static_cast<std::uint64_t>(v));
}
inline void WriteF64(std::uint8_t* p, double v) {
    WriteU64(p, std::bit_cast<std::uint64_t>(v));
}
