// The tiled quarter turn against the rule it follows, over sizes that are and are not whole
// tiles and vector quads, inside larger images so that a write past the block shows.
#include "platform/PixelTurn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kUntouched = 0xDEADBEEF;
// The blocks lie this far inside their images on every side.
constexpr int kMargin = 3;

struct TurnCase {
    int width;
    int height;
};

std::string Name(const testing::TestParamInfo<TurnCase>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class PixelTurnTest : public testing::TestWithParam<TurnCase> {};

TEST_P(PixelTurnTest, EverySourcePixelLandsWhereTheRuleSaysAndNothingElseIsWritten) {
    const TurnCase c = GetParam();
    const int fromPitch = c.width + 2 * kMargin;
    const int toPitch = c.height + 2 * kMargin;
    const int toRows = c.width + 2 * kMargin;
    std::vector<std::uint32_t> from(static_cast<std::size_t>(fromPitch) * (c.height + 2 * kMargin));
    for (std::size_t i = 0; i < from.size(); ++i) {
        from[i] = static_cast<std::uint32_t>(i * 2654435761U);  // every pixel its own value
    }
    std::vector<std::uint32_t> to(static_cast<std::size_t>(toPitch) * toRows, kUntouched);
    const std::uint32_t* source = from.data() + kMargin * fromPitch + kMargin;
    std::uint32_t* target = to.data() + kMargin * toPitch + kMargin;

    TurnClockwise(source, fromPitch, c.width, c.height, target, toPitch);

    std::vector<std::uint32_t> expected(to.size(), kUntouched);
    std::uint32_t* reference = expected.data() + kMargin * toPitch + kMargin;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            reference[x * toPitch + (c.height - 1 - y)] = source[y * fromPitch + x];
        }
    }
    for (std::size_t i = 0; i < to.size(); ++i) {
        const int row = static_cast<int>(i) / toPitch;
        const int column = static_cast<int>(i) % toPitch;
        ASSERT_EQ(to[i], expected[i])
            << "target (" << column - kMargin << ", " << row - kMargin << ")";
    }
}

// 1 x 1 and single lines; below, at and past one quad (4) and one tile (32); odd sides both
// ways; a picture of the default window's turned size.
INSTANTIATE_TEST_SUITE_P(Sizes, PixelTurnTest,
                         testing::Values(TurnCase{1, 1}, TurnCase{1, 7}, TurnCase{9, 1},
                                         TurnCase{3, 3}, TurnCase{4, 4}, TurnCase{5, 4},
                                         TurnCase{4, 5}, TurnCase{7, 13}, TurnCase{31, 33},
                                         TurnCase{32, 32}, TurnCase{33, 31}, TurnCase{65, 3},
                                         TurnCase{3, 65}, TurnCase{283, 239}, TurnCase{100, 64}),
                         Name);

}  // namespace
