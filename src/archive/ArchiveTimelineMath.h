// The timeline's arithmetic on times from the server, which come unchecked: products and sums
// of two of them are formed wide enough that no value can overflow, then clamped back.
#pragma once

#include "platform/Time.h"

#include <algorithm>
#include <limits>

namespace timeline_math {

__extension__ using Wide = __int128;

inline FILETIME ClampTime(Wide value) {
    return static_cast<FILETIME>(std::clamp<Wide>(value, std::numeric_limits<FILETIME>::min(),
                                                  std::numeric_limits<FILETIME>::max()));
}

inline int ClampX(Wide value) {
    return static_cast<int>(
        std::clamp<Wide>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace timeline_math
