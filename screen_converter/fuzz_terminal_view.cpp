// Any console stream, in chunks of varying size, drawn by the terminal view: the
// drawing must stay inside the view's small grammar (no byte of the stream passes
// through), and the model terminal must show exactly the console after each chunk.
#include "screen_converter/driver_terminal_model.h"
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
    if (size == 0)
        return 0;
    // The first byte sets the chunk length: 1 byte, or 16 to 4080 (the program plays
    // chunks of about 512 and of 4000 bytes).
    const std::size_t chunk = data[0] == 0 ? 1 : static_cast<std::size_t>(data[0]) * 16;
    ++data;
    --size;
    constexpr int terminal_rows = 30;
    constexpr int start_row = 20; // near the bottom: the room for the picture scrolls
    StringOutput output;
    veldran::TerminalView view(output);
    dos::AnsiConsole console;
    veldran::testing_model::TerminalModel model(terminal_rows, start_row);
    for (std::size_t at = 0; at < size; at += chunk) {
        const std::size_t n = size - at < chunk ? size - at : chunk;
        console.write(data + at, n);
        view.show(console.screen());
        if (!model.feed(output.text))
            fault(model.fault());
        output.text.clear();
        const std::string difference =
            model.difference(console.screen(), start_row - model.scroll_count());
        if (!difference.empty())
            fault(difference);
    }
    view.finish();
    if (!model.feed(output.text))
        fault(model.fault());
    if (view.showing() || model.attribute() != -1 || model.cursor_column() != 0)
        fault("picture not closed");
    return 0;
}
