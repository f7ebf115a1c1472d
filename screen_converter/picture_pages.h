#pragma once
// -P: the whole picture that ANSI text draws, as pages of 23 rows. The picture is
// every row that scrolled off the top, in order, then the 25 rows of the final
// screen, without the rows at its end that draw nothing; or, with -B, the rows of a
// screen image of any height, without those at its end that draw nothing. Page k holds picture rows
// 23(k-1)+1 to 23k in its rows 1 to 23 (the last page filled out with blank rows),
// rows 24 and 25 blank; a picture that draws nothing is one blank page. A page is
// written as soon as its rows have scrolled off, since such a row never changes
// again, unless its last rows draw nothing: it waits until something drawn follows
// it, or the picture ends, because as UTF-8 text a page that more pages follow holds
// all its rows and the last page only those up to its last that shows something.
// Only two pages of rows are held, and a count of pages that draw nothing (written
// once something follows them, dropped when nothing does).
#include "screen_converter/screen_files.h"

#include "dos_runtime/ansi_console.h"

#include <array>

namespace veldran {

inline constexpr int page_rows = 23;

class PicturePages final : public dos::ScrolledRowKeeper {
public:
    // A page that fails to be written stops the console's playing with the status.
    PicturePages(ScreenFileWriter& writer, ConsoleOutput& console);

    void keep_row(const std::uint8_t* cells) override;

    // After the text was played: the rest of the picture from the final screen.
    // Returns 0, or the status of the write that failed (reported).
    int finish(const ScreenImage& final_screen);

    // -B: the next row of the image, and the end of the image after its last row.
    // Each returns 0, or the status of the write that failed (reported).
    int add_row(const std::uint8_t* cells) { return take_row(cells); }
    int finish() { return end_picture(); }

    // After finish(): whether the whole picture draws nothing.
    bool blank() const { return drawn_pages_ == 0; }

private:
    int take_row(const std::uint8_t* cells);
    std::uint8_t drawn_background_bits() const;
    bool row_shows(const std::uint8_t* cells) const;
    int end_picture();
    int write_waiting_pages();
    int write_page(const ScreenImage& page, bool draws, TextRows rows);

    ScreenFileWriter& writer_;
    ConsoleOutput& console_;
    ScreenImage page_;            // rows 1 to 23 fill up; 24 and 25 stay blank
    int rows_held_ = 0;
    int last_drawn_row_ = -1;     // of the rows held, the last that draws (from 0)
    ScreenImage waiting_page_;    // a page that draws but ends in rows that draw nothing
    bool page_waits_ = false;
    long blank_pages_held_ = 0;   // whole pages that draw nothing, not written yet
    long pages_written_ = 0;
    long drawn_pages_ = 0;        // written pages that draw something
    int status_ = 0;              // of the first failed write
};

} // namespace veldran
