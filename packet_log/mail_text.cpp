/*
 * Turns raw header bytes into UTF-8 text fit for one line of a mail head. Record bytes are mapped
 * from code page 437 glyph by glyph, with a short way for plain ASCII; side file bytes are checked
 * first and join that path when they are not UTF-8. The forms that return a string wrap the assign
 * forms, which replace whatever the caller's string held.
 */
#include "packet_log/mail_text.h"

#include "dos_runtime/cp437_glyphs.h"

#include <cstdint>

namespace packet_log {

namespace {

// Cuts spaces alone, so callers turn control bytes into spaces first.
void trim(std::string& text)
{
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(' '));
}
bool is_valid_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        std::uint32_t value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 could only begin overlong forms and are refused here, so the later check can
        // leave out n == 1. For C3 A9 the value is 0x03 << 6 | 0x29 = 0xE9.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        // i + n is the index of the character's last byte, so a text cut short inside a character
        // is refused.
        if (i + n >= text.size())
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            value = value << 6 | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
        if ((n == 2 && value < 0x800) || (n == 3 && value < 0x10000) || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

} // namespace

void assign_head_text_from_cp437(std::string& out, std::string_view bytes)
{
    // Mostly printable ASCII: taken in one piece, less the blanks at either end.
    std::size_t first = 0;
    std::size_t last = bytes.size();
    while (first < last && bytes[first] == ' ')
        ++first;
    while (last > first && bytes[last - 1] == ' ')
        --last;
    bool printable = true;
    for (std::size_t i = first; i < last; ++i)
        printable = printable && bytes[i] >= 0x20 && bytes[i] < 0x7F;
    if (printable) {
        out.assign(bytes.data() + first, last - first);
        return;
    }
    // Starts again from all the bytes, since a NUL or TAB at either end becomes a space only here.
    out.clear();
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b > 0x20 && b < 0x7F)
            out += c; // its own glyph
        else if (b == '\t' || b == '\n' || b == '\r' || b == 0 || b == ' ')
            out += ' ';
        else
            out += dos::cp437_glyph(b);
    }
    trim(out);
}

std::string head_text_from_cp437(std::string_view bytes)
{
    std::string text;
    assign_head_text_from_cp437(text, bytes);
    return text;
}

void assign_head_text_from_side_file(std::string& out, std::string_view bytes)
{
    if (!is_valid_utf8(bytes)) {
        assign_head_text_from_cp437(out, bytes);
        return;
    }
    out.assign(bytes);
    // Bytes of a longer character are all 0x80 or more, so none is changed.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    trim(out);
}

std::string head_text_from_side_file(std::string_view bytes)
{
    std::string text;
    assign_head_text_from_side_file(text, bytes);
    return text;
}

} // namespace packet_log
