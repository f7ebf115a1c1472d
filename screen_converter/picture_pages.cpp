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

int PicturePages::take_row(const std::uint8_t* cells)
{
    std::memcpy(page_.data() + static_cast<std::size_t>(rows_held_) * row_size, cells, row_size);
    page_draws_ = page_draws_ || row_draws(cells);
    if (++rows_held_ < page_rows)
        return 0;
    if (!page_draws_) {
        ++blank_pages_held_; // nothing to write yet: it may be the picture's end
        rows_held_ = 0;
        return 0;
    }
    return write_page();
}

// The pages that draw nothing held back, then the page of the rows held.
int PicturePages::write_page()
{
    if (blank_pages_held_ > 0) {
        ScreenImage blank_page;
        blank_rows(blank_page, 0, dos::screen_rows - 1);
        for (; blank_pages_held_ > 0; --blank_pages_held_, ++pages_written_)
            if (const int status = writer_.write_screen_file(blank_page))
                return status;
    }
    blank_rows(page_, rows_held_, dos::screen_rows - 1);
    rows_held_ = 0;
    const bool draws = page_draws_;
    page_draws_ = false;
    ++pages_written_;
    if (draws)
        ++drawn_pages_;
    return writer_.write_screen_file(page_);
}

int PicturePages::finish(const ScreenImage& final_screen)
{
    if (status_ != 0)
        return status_;
    int last_drawn = -1;
    for (int row = 0; row < dos::screen_rows; ++row)
        if (row_draws(final_screen.data() + static_cast<std::size_t>(row) * row_size))
            last_drawn = row;
    for (int row = 0; row <= last_drawn; ++row)
        if (const int status = take_row(final_screen.data() + static_cast<std::size_t>(row) * row_size))
            return status;
    // What is held now ends the picture: rows that draw something are written, and
    // pages and rows that draw nothing after them dropped; nothing at all is a page.
    if (page_draws_)
        return write_page();
    if (pages_written_ == 0) {
        blank_pages_held_ = 0;
        rows_held_ = 0;
        return write_page();
    }
    return 0;
}

} // namespace veldran
