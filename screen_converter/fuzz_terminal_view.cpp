// Any console stream, in chunks of varying size, drawn by the terminal view on a
// terminal of any size: the drawing must stay inside the view's small grammar (no
// byte of the stream passes through), and the model terminal must show exactly the
// part of the console that fits after each chunk, with no line wrapped, no move
// stopped at an edge, the last column untouched up to 80 columns, and the picture
// still in place when the cursor is left below it.
#include "screen_converter/testing/driver_terminal_model.h"
#include "screen_converter/terminal_view.h"

#include "dos_runtime/ansi_console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class StringOutput : public veldran::TerminalOutput {
public:
    void write(const char* bytes, std::size_t count) override { text.append(bytes, count); }
    std::string text;
};

[[noreturn]] void fault(const std::string& why)
{
    std::fprintf(stderr, "terminal view fault: %s\n", why.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // The first byte sets the chunk length: 1 byte, or 16 to 4080 (the program plays
    // chunks of about 512 and of 4000 bytes); the next two the terminal's rows (1 to
    // 64) and columns (1 to 160).
    const std::size_t chunk = data[0] == 0 ? 1 : static_cast<std::size_t>(data[0]) * 16;
    const veldran::TerminalSize terminal{1 + data[1] % 64, 1 + data[2] % 160};
    data += 3;
    size -= 3;
    const veldran::TerminalSize picture = veldran::picture_size(terminal);
    const int start_row = terminal.rows * 2 / 3; // near the bottom: making room scrolls
    StringOutput output;
    veldran::TerminalView view(output, terminal);
    dos::AnsiConsole console;
    veldran::testing_model::TerminalModel model(terminal.rows, start_row, terminal.columns);
    auto check = [&] {
        const std::string difference = model.difference(
            console.screen(), start_row - model.scroll_count(), picture.rows, picture.columns);
        if (!difference.empty())
            fault(difference);
        if (model.wrap_count() != 0 || model.stopped_move_count() != 0 || model.last_column_count() != 0)
            fault("a line wrapped, a move ran into an edge or the last column was written");
    };
    for (std::size_t at = 0; at < size; at += chunk) {
        const std::size_t n = size - at < chunk ? size - at : chunk;
        console.write(data + at, n);
        view.show(console.screen());
        if (!model.feed(output.text))
            fault(model.fault());
        output.text.clear();
        check();
    }
    const int scrolls = model.scroll_count();
    view.finish();
    if (!model.feed(output.text))
        fault(model.fault());
    if (view.showing() || model.attribute() != -1 || model.cursor_column() != 0)
        fault("picture not closed");
    if (size == 0 || picture.rows == 0) // nothing was shown
        return 0;
    check();
    if (model.scroll_count() != scrolls || model.cursor_row() != start_row - scrolls + picture.rows)
        fault("the cursor is not on the line below the picture");
    return 0;
}
