// The demo server's cameras that look at the places of its alarm inputs: the server reports
// their activity while an input is raised, and the montage frames their tiles. A real server
// does not tell which camera watches which input.
#pragma once

#include <array>

namespace demo_site {

inline constexpr std::array<int, 8> kInputCameras{0, 4, 1, 2, 3, 6, 5, 2};
// The name the demo server gives itself unless told otherwise.
inline constexpr const char* kServerName = "Kestro demo";

}  // namespace demo_site
