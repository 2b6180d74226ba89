// JPEGs for tests, encoded with TurboJPEG from tightly packed 3-byte pixels.
#pragma once

#include <cstdint>
#include <vector>

using JpegBytes = std::vector<std::uint8_t>;

// pixelFormat and subsampling are TurboJPEG's (TJPF_RGB, TJPF_BGR; TJSAMP_444, TJSAMP_420).
// Empty when the encoder fails.
JpegBytes EncodeTestJpeg(const std::vector<std::uint8_t>& pixels, int width, int height,
                         int pixelFormat, int subsampling, int quality = 100);
