#pragma once
// -P: the whole picture that ANSI text draws, as pages of 23 rows. The picture is
// every row that scrolled off the top, in order, then the 25 rows of the final
// screen, without the rows at its end that draw nothing. Page k holds picture rows
// 23(k-1)+1 to 23k in its rows 1 to 23 (the last page filled out with blank rows),
// rows 24 and 25 blank; a picture that draws nothing is one blank page. A page is
// written as soon as its rows have scrolled off, since such a row never changes
// again: only one page of rows is held, and a count of pages that draw nothing
// (written once something follows them, dropped when nothing does).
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

    // After finish(): whether the whole picture draws nothing.
    bool blank() const { return drawn_pages_ == 0; }

private:
    int take_row(const std::uint8_t* cells);
    int write_page();

    ScreenFileWriter& writer_;
    ConsoleOutput& console_;
    ScreenImage page_;            // rows 1 to 23 fill up; 24 and 25 stay blank
    int rows_held_ = 0;
    bool page_draws_ = false;     // something on the rows held draws
    long blank_pages_held_ = 0;   // whole pages that draw nothing, not written yet
    long pages_written_ = 0;
    long drawn_pages_ = 0;        // written pages that draw something
    int status_ = 0;              // of the first failed write
};

} // namespace veldran
