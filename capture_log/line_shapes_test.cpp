/*
 * Checks how normalised lines are classified and how conference numbers are read from scan
 * headers. Two tests send lines through the classify helper, both outside and inside a message,
 * and the last one calls conference_from_scan_header directly. The tests that loop over
 * line_shapes cover a shape added to that table without a new case here. Lines are passed with
 * their newline, which the length leaves out.
 */
#include "capture_log/line_shapes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using capture_log::classify_line;
using capture_log::conference_from_scan_header;
using capture_log::LineKind;

LineKind classify(const std::string& text, bool in_message)
{
    // For empty text the newline is the first byte classify_line reads, with a length of 0.
    std::string line = text + "\n"; // a normalised line: its text, then the newline
    return classify_line(line.c_str(), static_cast<std::int16_t>(text.size()), in_message);
}

TEST(LineShapes, EveryShapeHasAKeyThatStartsItsDispatch)
{
    // classify_line returns text when nothing matches, so a shape of that kind could not be told
    // from no match, and one that counts nowhere would never enter a dispatch table.
    for (const auto& shape : capture_log::line_shapes) {
        EXPECT_FALSE(shape.key.empty());
        EXPECT_NE(shape.kind, LineKind::text);
        EXPECT_TRUE(shape.counts_inside_message || shape.counts_outside_message) << shape.key;
    }
}

struct ClassifyCase {
    const char* text;
    LineKind outside;
    LineKind inside;
};

TEST(LineShapes, EachShapeCountsWhereItCounts)
{
    // The near misses fail at different steps: "Scanning" has 8 characters against a key of 9,
    // "<<<>>>x" has 7 where the whole-line key needs exactly 6, and "Date:x" is long enough but
    // differs in the last byte compared.
    const ClassifyCase cases[] = {
        {"Scanning (1) Main", LineKind::scan_header, LineKind::text},
        {"Scanning x", LineKind::scan_header, LineKind::text},
        {"Scanning", LineKind::text, LineKind::text},       // a normalised "Scanning   "
        {"scanning (1)", LineKind::text, LineKind::text},
        {" Scanning (1)", LineKind::text, LineKind::text},
        {"Date: 01-02-93", LineKind::date, LineKind::text},
        {"Date:", LineKind::text, LineKind::text},           // a normalised "Date: "
        {"Date:x", LineKind::text, LineKind::text},
        {"DATE: x", LineKind::text, LineKind::text},
        {"<<<>>>", LineKind::separator, LineKind::separator},
        {"<<<>>>x", LineKind::text, LineKind::text},
        {"<<<>>> x", LineKind::text, LineKind::text},
        {" <<<>>>", LineKind::text, LineKind::text},
        {"<<<>>", LineKind::text, LineKind::text},
        {"SEEN-BY: 1/2 3/4", LineKind::text, LineKind::seen_by},
        {"SEEN-BY:", LineKind::text, LineKind::text},        // a normalised "SEEN-BY: "
        {"SEEN-BY:1", LineKind::text, LineKind::text},
        {"", LineKind::text, LineKind::text},
        {"plain text", LineKind::text, LineKind::text},
        {"\tDate: x", LineKind::text, LineKind::text},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classify(c.text, false), c.outside) << "outside: '" << c.text << "'";
        EXPECT_EQ(classify(c.text, true), c.inside) << "inside: '" << c.text << "'";
    }
}

// Every byte of a key counts: a line that differs from a key at any one byte (as
// "SEEN BY: " or "ScanXing " do) is text, in and out of a message.
TEST(LineShapes, ALineThatDiffersFromAKeyAtAnyByteIsText)
{
    for (const auto& shape : capture_log::line_shapes) {
        const std::string whole = std::string(shape.key) + (shape.whole_line ? "" : "x");
        // The flag picks a place where the shape counts. Without this match first, the checks
        // below could pass for some reason other than the changed byte.
        ASSERT_EQ(classify(whole, shape.counts_inside_message), shape.kind) << shape.key;
        for (std::size_t i = 0; i < shape.key.size(); ++i) {
            // None of these bytes starts a key, so a change at index 0 already misses in the
            // dispatch table; a change further on is caught only by the byte comparison.
            for (const char other : {'-', ' ', 'X', '\0'}) {
                std::string line = whole;
                // Writing the same byte again, such as '-' at index 4 of "SEEN-BY: ", would leave
                // a line that still matches.
                if (line[i] == other)
                    continue;
                line[i] = other;
                EXPECT_EQ(classify(line, false), LineKind::text) << "'" << line << "' outside";
                EXPECT_EQ(classify(line, true), LineKind::text) << "'" << line << "' inside";
            }
        }
    }
}

TEST(LineShapes, ConferenceFromTheFirstParenthesis)
{
    constexpr int above_65535 = -1; // any number that has no log, with every conference logged
    const struct {
        const char* line;
        int conference;
    } cases[] = {
        {"Scanning (12) Fidonet", 12},
        {"Scanning Main (7", 7},
        {"Scanning (0)", 0},
        {"Scanning (0012)", 12},
        {"Scanning (99)", 99},
        {"Scanning Main", 0},                    // no "("
        {"Scanning (a1)", 0},                    // a letter after it
        {"Scanning ( 3)", 0},
        {"Scanning ((3)", 0},                    // only the first "(" counts
        {"Scanning (5) then (7)", 5},
        {"Scanning x(", 0},
        {"Scanning (100", 100},
        {"Scanning (4001) Echo", 4001},
        {"Scanning (65535)", 65535},
        {"Scanning (0000065535)", 65535},
        {"Scanning (65536)", above_65535},
        {"Scanning (655350)", above_65535},                // past 65535 only at its last digit
        {"Scanning (65539)", above_65535},                 // 65539 wraps to 3 in 16 bits
        {"Scanning (4294967299)", above_65535},            // and to 3 in 32 bits
        {"Scanning (18446744073709551619)", above_65535},  // and in 64
        {"Scanning (123456789012345678901234567890123456789003)", above_65535},
    };
    for (const auto& c : cases) {
        const auto length = static_cast<std::int16_t>(std::strlen(c.line));
        const std::string line = std::string(c.line) + "\n";
        const int got = conference_from_scan_header(line.c_str(), length);
        // The exact value past the limit is left open: "4294967299" stops at 429496, one step
        // after 42949.
        if (c.conference == above_65535) {
            EXPECT_GT(got, 65535) << c.line;
        } else {
            EXPECT_EQ(got, c.conference) << c.line;
        }
    }
}

} // namespace
