// The zoom rules of state/mapping.h: what the ZoomTable gives for every
// 16-bit offset inside its build, at its end and past it, and how the
// table-free quotients and the 16-bit product round and wrap.
#include <algorithm>

#include "state/mapping.h"
#include "support.h"

using ncr::test::Driver;

namespace {

TEST(ZoomRules, TableOffsetsOfEverySixteenBitOffset) {
    for (int z : {1, 2, 3, 51, 52, 103, 200}) {
        Driver d;
        d.run("Open 200\n");  // a full table: 32768 entries, each i until a build
        d.call("SetZoom", {uint16_t(z)});
        // Groups of z entries: one per screen column, all below entry 32768.
        const int groups = std::min(640, 32767 / z), span = groups * z;
        EXPECT_EQ(ncr::ZoomTableGroups(uint16_t(z)), groups);
        for (int v = 0; v < 65536; ++v) {
            const int exact = z == 1 ? v : v / z;
            // A negative offset lies past the end like a large one.
            const int clamped = z == 1 ? int16_t(v) : v < span ? exact : groups;
            ASSERT_EQ(ncr::ClampedTableOffset(int16_t(v)), clamped) << "zoom " << z << ", offset " << v;
            // Unchecked: past the build the fresh entries' identity; from
            // 32768 on the index wraps to the table's start.
            const int entry = v & 0x7FFF;
            const int unchecked = z == 1 ? v : entry < span ? entry / z : entry;
            ASSERT_EQ(ncr::UncheckedTableOffset(uint16_t(v)), unchecked) << "zoom " << z << ", offset " << v;
        }
    }
}

TEST(ZoomRules, QuotientsRoundAsNamedAndProductsWrap) {
    struct Quotient {
        int32_t v;
        uint16_t z;
        int32_t towardZero, up;
    };
    const Quotient quotients[] = {
        {7, 2, 3, 4},           {-7, 2, -3, 0},        {1, 65535, 0, 1},
        {-1, 65535, 0, 0},      {131071, 65535, 2, 3}, {2147483647, 65535, 32768, 32769},
        {-2147483647, 3, -715827882, 0},
    };
    for (const Quotient& c : quotients) {
        EXPECT_EQ(ncr::QuotientTowardZero(c.v, c.z), c.towardZero) << c.v << " / " << c.z;
        EXPECT_EQ(ncr::OverhangQuotientUp(c.v, c.z), c.up) << c.v << " / " << c.z;
    }
    // Rounding up never passes through v + z - 1, which leaves 32 bits here.
    EXPECT_EQ(ncr::QuotientUp(0xFFFFFFFFu, 2), 0x80000000u);
    EXPECT_EQ(ncr::QuotientUp(0xFFFEFFFFu, 65535), 65536u);

    struct Product {
        int16_t v;
        uint16_t k;
        int16_t product;
    };
    const Product products[] = {{-8, 3, -24}, {10, 6554, 4}, {-1, 65535, 1}, {16384, 4, 0},
                                {-32768, 65535, -32768}};
    for (const Product& c : products) EXPECT_EQ(ncr::mul16(c.v, c.k), c.product) << c.v << " * " << c.k;
}

}  // namespace
