#include "dos_runtime/line_end_expansion.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Every version against the plain one, on texts of every length up to a few blocks
// with line feeds from none to all, each written into exactly the room it may use
// (on the heap, so that the sanitizer sees a store beyond it).
TEST(LineEndExpansion, EveryVersionGivesThePlainResult)
{
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto draw = [&state](std::uint64_t below) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return (state >> 33) % below;
    };
    for (const dos::LineEndExpansion& version : dos::line_end_expansions()) {
        SCOPED_TRACE(version.name);
        for (std::size_t n = 0; n <= 100; ++n) {
            for (std::uint64_t one_in : {1u, 2u, 5u, 19u, 1000u}) {
                std::string text;
                for (std::size_t i = 0; i < n; ++i)
                    text += draw(one_in) == 0 ? '\n' : static_cast<char>(draw(256));
                std::string expected(2 * n, '\0');
                expected.resize(dos::expand_line_ends_plainly(text.data(), n, expected.data()));
                const auto room = std::make_unique<char[]>(2 * n);
                const std::size_t put = version.expand(text.data(), n, room.get());
                ASSERT_EQ(std::string(room.get(), put), expected) << "n " << n << ", one in " << one_in;
            }
        }
    }
}

} // namespace
