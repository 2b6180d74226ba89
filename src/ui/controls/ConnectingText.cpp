/*
 * Picks one of four texts by the tick modulo four, so ticks 1 and 5 both show one dot.
 */
#include "ui/controls/ConnectingText.h"

#include "settings/Translation.h"

#include <array>

namespace {
constexpr std::array kConnectingTexts{"Connecting    ", "Connecting .  ", "Connecting .. ",
                                      "Connecting ..."};
}

CString ConnectingText(std::uint32_t tick) {
    return Translate(kConnectingTexts[tick % kConnectingTexts.size()]);
}
