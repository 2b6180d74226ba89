// Moving 32-bit pixels between images: a quarter turn clockwise, as the turned display shows a
// picture, whose loads walk source rows and stores target rows in small square tiles so that
// both sides' cache lines are used whole; and a plain copy of a row.
#pragma once

#include <cstddef>
#include <cstdint>

// Source (x, y) of a width x height block lands at target (height - 1 - y, x); pitches are in
// pixels. The two blocks must not overlap.
void TurnClockwise(const std::uint32_t* from, std::ptrdiff_t fromPitch, int width, int height,
                   std::uint32_t* to, std::ptrdiff_t toPitch);

// count pixels of a row. By vector moves: the C library copies rows of a kilobyte or two with a
// string instruction that ran at a fifth of that speed on this path's images (measured).
void CopyPixels(const std::uint32_t* from, std::uint32_t* to, int count);
