#include "screen_converter/picture_pages.h"

#include "screen_converter/encoder_cells.h"

#include <cstring>

namespace veldran {

namespace {

constexpr std::size_t row_size = dos::screen_columns * 2;

void blank_rows(ScreenImage& image, int first, int last)
{
    for (std::size_t at = static_cast<std::size_t>(first) * row_size;
         at < static_cast<std::size_t>(last + 1) * row_size; at += 2) {
        image[at] = space;
        image[at + 1] = normal_attribute;
    }
}

} // namespace

PicturePages::PicturePages(ScreenFileWriter& writer, ConsoleOutput& console)
    : writer_(writer), console_(console)
{
    blank_rows(page_, 0, dos::screen_rows - 1);
}

void PicturePages::keep_row(const std::uint8_t* cells)
{
    if (status_ != 0)
        return;
    status_ = take_row(cells);
    if (status_ != 0)
        console_.stop_playing(status_);
}

// With --art the pages are drawn for iCE colours while the text has them on: a space
// whose top bit is set then shows a bright background.
std::uint8_t PicturePages::drawn_background_bits() const
{
    return background_bits_for(console_.art_rules() && console_.ice_colours());
}

// Whether the row shows anything in the outputs: as ANSI, a cell that the encoder
// draws; as UTF-8 text or a picture, any cell that shows something there.
bool PicturePages::row_shows(const std::uint8_t* cells) const
{
    if (writer_.shows_every_glyph())
        return row_shows_something(cells, console_.ice_colours());
    return row_draws(cells, drawn_background_bits());
}

int PicturePages::take_row(const std::uint8_t* cells)
{
    std::memcpy(page_.data() + static_cast<std::size_t>(rows_held_) * row_size, cells, row_size);
    if (row_shows(cells))
        last_drawn_row_ = rows_held_;
    if (++rows_held_ < page_rows)
        return 0;
    const int last_drawn_row = last_drawn_row_;
    rows_held_ = 0;
    last_drawn_row_ = -1;
    if (last_drawn_row < 0) {
        ++blank_pages_held_; // nothing to write yet: it may be the picture's end
        return 0;
    }
    // Something drawn follows whatever waits: none of it ends the picture.
    if (const int status = write_waiting_pages())
        return status;
    if (last_drawn_row == page_rows - 1)
        return write_page(page_, true, TextRows::all);
    waiting_page_ = page_;
    page_waits_ = true;
    return 0;
}

// The page that waits and the pages that draw nothing after it, all followed by more
// of the picture.
int PicturePages::write_waiting_pages()
{
    if (page_waits_) {
        page_waits_ = false;
        if (const int status = write_page(waiting_page_, true, TextRows::all))
            return status;
    }
    if (blank_pages_held_ > 0) {
        ScreenImage blank_page;
        blank_rows(blank_page, 0, dos::screen_rows - 1);
        for (; blank_pages_held_ > 0; --blank_pages_held_)
            if (const int status = write_page(blank_page, false, TextRows::all))
                return status;
    }
    return 0;
}

int PicturePages::write_page(const ScreenImage& page, bool draws, TextRows rows)
{
    ++pages_written_;
    if (draws)
        ++drawn_pages_;
    return writer_.write_screen_file(page, rows);
}

int PicturePages::finish(const ScreenImage& final_screen)
{
    if (status_ != 0)
        return status_;
    int last_drawn = -1;
    for (int row = 0; row < dos::screen_rows; ++row)
        if (row_shows(final_screen.data() + static_cast<std::size_t>(row) * row_size))
            last_drawn = row;
    for (int row = 0; row <= last_drawn; ++row)
        if (const int status = take_row(final_screen.data() + static_cast<std::size_t>(row) * row_size))
            return status;
    return end_picture();
}

// What is held now ends the picture: the last rows that draw something are the last
// page, and pages and rows that draw nothing after them dropped; nothing at all is a
// page.
int PicturePages::end_picture()
{
    if (last_drawn_row_ >= 0) {
        if (const int status = write_waiting_pages())
            return status;
        blank_rows(page_, last_drawn_row_ + 1, dos::screen_rows - 1);
        rows_held_ = 0;
        last_drawn_row_ = -1;
        return write_page(page_, true, TextRows::up_to_last_shown);
    }
    blank_pages_held_ = 0;
    rows_held_ = 0;
    if (page_waits_) {
        page_waits_ = false;
        return write_page(waiting_page_, true, TextRows::up_to_last_shown);
    }
    if (pages_written_ == 0) {
        blank_rows(page_, 0, dos::screen_rows - 1);
        return write_page(page_, false, TextRows::up_to_last_shown);
    }
    return 0;
}

} // namespace veldran
