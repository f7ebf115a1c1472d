// The block-wise scans against the plain rules they stand for.
#include "dos_runtime/text_line_scan.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using dos::text_scan::trailing_blanks;
using dos::text_scan::trailing_blanks_with_room;

std::size_t plain_trailing_blanks(const std::string& text)
{
    std::size_t n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == ' ')
        ++n;
    return n;
}

// Every length up to past two blocks, every run of blanks at its end, with blanks and
// with other bytes in front of the text (never counted), and blanks elsewhere in it.
TEST(TextScan, TrailingBlanksAgreeWithThePlainCount)
{
    for (char before : {' ', 'x'}) {
        for (std::size_t length = 0; length <= 40; ++length) {
            for (std::size_t run = 0; run <= length; ++run) {
                std::string text(length - run, 'a') ;
                for (std::size_t i = 0; i < text.size(); i += 3)
                    text[i] = ' ';
                text += std::string(run, ' ');
                const std::string room(16, before);
                const std::string all = room + text;
                const char* end = all.data() + all.size();
                const std::size_t expected = plain_trailing_blanks(text);
                EXPECT_EQ(trailing_blanks(end, text.size()), expected) << "'" << text << "'";
                EXPECT_EQ(trailing_blanks_with_room(end, text.size()), expected) << "'" << text << "'";
            }
        }
    }
}

TEST(TextScan, SpecialsInABlockOf64)
{
    for (std::size_t at = 0; at < 64; ++at) {
        for (char special : {'\n', '\r', '\x1A', '\0'}) {
            std::string block(64, 'a');
            block[at] = special;
            block[(at * 7 + 5) % 64] = ' '; // blanks and other bytes are not special
            EXPECT_EQ(dos::text_scan::specials_in_64(reinterpret_cast<const std::uint8_t*>(block.data())),
                      std::uint64_t{1} << at);
            const auto* from = reinterpret_cast<const std::uint8_t*>(block.data());
            EXPECT_EQ(dos::text_scan::first_special(from, 64) - from, static_cast<std::ptrdiff_t>(at));
        }
    }
}

} // namespace
