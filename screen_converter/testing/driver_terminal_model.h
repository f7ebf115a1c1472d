#pragma once
// For the tests and the fuzz target of the terminal view: a model of the part of a
// VT100-like terminal (80 columns wide unless told otherwise) that the view is
// allowed to use. Carriage return, line feed, ESC[nA/B/C/D, ESC[...m with the
// colours the view sends, and UTF-8 glyphs; any other byte is a fault, so nothing
// the console was fed can slip through to a real terminal. It counts what a view
// fitted to the terminal must never cause: a line that wraps, a cursor move that
// stops at the terminal's edge, a glyph in the last column.
#include "dos_runtime/screen_image.h"
#include "dos_runtime/cp437_glyphs.h"
#include "dos_runtime/pc_colours.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace veldran::testing_model {

struct ModelCell {
    char glyph[5] = " "; // one UTF-8 code point, NUL-terminated
    int attribute = -1;  // the PC attribute the colours stand for; -1 = terminal default
};

class TerminalModel {
public:
    TerminalModel(int rows, int cursor_row, int columns = 80)
        : width_(columns), grid_(static_cast<std::size_t>(rows), std::vector<ModelCell>(static_cast<std::size_t>(columns))),
          row_(cursor_row)
    {
    }

    // Feeds the bytes; false (with fault() telling why) at the first byte outside the
    // grammar. Sequences never arrive split: the view flushes whole pieces.
    bool feed(const std::string& bytes)
    {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto byte = static_cast<std::uint8_t>(bytes[i]);
            if (byte == '\r') {
                column_ = 0;
                pending_wrap_ = false;
                ++i;
            } else if (byte == '\n') {
                line_feed();
                ++i;
            } else if (byte == 0x1b) {
                if (!sequence(bytes, i))
                    return false;
            } else if (!glyph(bytes, i)) {
                return false;
            }
        }
        return true;
    }

    const std::string& fault() const { return fault_; }
    int rows() const { return static_cast<int>(grid_.size()); }
    int columns() const { return width_; }
    int wrap_count() const { return wraps_; }
    int stopped_move_count() const { return stopped_moves_; }
    int last_column_count() const { return last_column_glyphs_; }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    int attribute() const { return attribute_; }
    int scroll_count() const { return scrolls_; }
    const ModelCell& cell(int row, int column) const
    {
        return grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }

    // "" when rows top..top+24 show the screen exactly (glyphs and colours), else the
    // first difference.
    std::string difference(const dos::ScreenImage& screen, int top) const
    {
        return difference(screen, top, dos::screen_rows, dos::screen_columns);
    }

    // "" when the terminal shows exactly the top-left picture_rows x picture_columns
    // cells of the screen from row top down, and nothing beside or below them (those
    // cells still blank in the terminal's own colours), else the first difference.
    std::string difference(const dos::ScreenImage& screen, int top, int picture_rows,
                           int picture_columns) const
    {
        if (picture_columns > width_)
            return "the picture is wider than the terminal";
        for (int r = 0; r < picture_rows; ++r) {
            for (int c = 0; c < picture_columns; ++c) {
                const std::size_t at = static_cast<std::size_t>(r * dos::screen_columns + c) * 2;
                if (top + r < 0 || top + r >= rows())
                    return "picture row " + std::to_string(r + 1) + " is off the terminal";
                const ModelCell& shown = cell(top + r, c);
                if (std::strcmp(shown.glyph, dos::cp437_glyph(screen[at])) != 0 ||
                    shown.attribute != screen[at + 1])
                    return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                           ": shows '" + std::string(shown.glyph) + "' in " + std::to_string(shown.attribute) +
                           ", screen has byte " + std::to_string(screen[at]) + " in " +
                           std::to_string(screen[at + 1]);
            }
        }
        for (int r = top < 0 ? 0 : top; r < rows(); ++r) {
            for (int c = r < top + picture_rows ? picture_columns : 0; c < width_; ++c) {
                const ModelCell& outside = cell(r, c);
                if (std::strcmp(outside.glyph, " ") != 0 || outside.attribute != -1)
                    return "terminal row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                           ", outside the picture, shows '" + std::string(outside.glyph) + "' in " +
                           std::to_string(outside.attribute);
            }
        }
        return {};
    }

private:
    bool fail(const std::string& why)
    {
        fault_ = why;
        return false;
    }

    void line_feed()
    {
        pending_wrap_ = false;
        if (row_ + 1 < rows()) {
            ++row_;
            return;
        }
        grid_.erase(grid_.begin());
        grid_.emplace_back(static_cast<std::size_t>(width_));
        ++scrolls_;
    }

    bool sequence(const std::string& bytes, std::size_t& i)
    {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[')
            return fail("ESC not followed by [");
        std::vector<int> parameters{0};
        bool given = false;
        for (std::size_t j = i + 2; j < bytes.size(); ++j) {
            const char c = bytes[j];
            if (c >= '0' && c <= '9') {
                parameters.back() = parameters.back() * 10 + (c - '0');
                given = true;
                if (parameters.back() > 1000)
                    return fail("parameter out of range");
            } else if (c == ';') {
                parameters.push_back(0);
            } else {
                i = j + 1;
                return finish_sequence(c, parameters, given);
            }
        }
        return fail("sequence without final byte");
    }

    bool finish_sequence(char final_byte, const std::vector<int>& parameters, bool given)
    {
        const int n = given && parameters[0] > 0 ? parameters[0] : 1;
        if (final_byte == 'm')
            return colours(parameters);
        if (parameters.size() != 1)
            return fail(std::string("several parameters for ") + final_byte);
        pending_wrap_ = false;
        switch (final_byte) {
        case 'A': row_ = stop(row_ - n, rows()); return true;
        case 'B': row_ = stop(row_ + n, rows()); return true;
        case 'C': column_ = stop(column_ + n, width_); return true;
        case 'D': column_ = stop(column_ - n, width_); return true;
        default: return fail(std::string("unexpected final byte ") + final_byte);
        }
    }

    // A cursor move stops at the terminal's edge.
    int stop(int to, int size)
    {
        if (to >= 0 && to < size)
            return to;
        ++stopped_moves_;
        return to < 0 ? 0 : size - 1;
    }

    // The view's colours: 0, 30-37 and 90-97 (bright), 40-47, 5 (blink).
    bool colours(const std::vector<int>& parameters)
    {
        auto pc = [](int ansi) { return dos::pc_colour_of_ansi(static_cast<std::uint8_t>(ansi)); };
        for (int p : parameters) {
            if (p == 0)
                attribute_ = -1;
            else if (p == 5)
                attribute_ = explicit_attribute() | 0x80;
            else if (p >= 30 && p <= 37)
                attribute_ = (explicit_attribute() & 0xF0) | pc(p - 30);
            else if (p >= 90 && p <= 97)
                attribute_ = (explicit_attribute() & 0xF0) | 0x08 | pc(p - 90);
            else if (p >= 40 && p <= 47)
                attribute_ = (explicit_attribute() & 0x8F) | pc(p - 40) << 4;
            else
                return fail("unexpected colour parameter " + std::to_string(p));
        }
        return true;
    }
    int explicit_attribute() const { return attribute_ < 0 ? 0x07 : attribute_; }

    bool glyph(const std::string& bytes, std::size_t& i)
    {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead < 0x20 || lead == 0x7F || (lead >= 0x80 && lead < 0xC2) || lead > 0xF4)
            return fail("control or invalid byte " + std::to_string(lead));
        if (i + length > bytes.size())
            return fail("glyph cut short");
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return fail("invalid UTF-8");
            code = code << 6 | (next & 0x3F);
        }
        if (code >= 0x80 && code < 0xA0)
            return fail("C1 control code point");
        if (pending_wrap_) {
            column_ = 0;
            line_feed();
            ++wraps_;
        }
        ModelCell& cell = grid_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)];
        bytes.copy(cell.glyph, length, i);
        cell.glyph[length] = '\0';
        cell.attribute = attribute_;
        if (column_ == width_ - 1) {
            pending_wrap_ = true;
            ++last_column_glyphs_;
        }
        else
            ++column_;
        i += length;
        return true;
    }

    int width_;
    std::vector<std::vector<ModelCell>> grid_;
    int row_ = 0;
    int column_ = 0;
    bool pending_wrap_ = false;
    int attribute_ = -1;
    int scrolls_ = 0;
    int wraps_ = 0;
    int stopped_moves_ = 0;
    int last_column_glyphs_ = 0;
    std::string fault_;
};

} // namespace veldran::testing_model
