// veldran with a real terminal on standard output: run inside a detached tmux pane,
// whose captured contents must be the picture of the emulated console (glyphs and
// colours), or the part of it that fits a small pane, with the cursor left below it
// and the attributes reset.
#include "dos_runtime/cp437_glyphs.h"
#include "dos_runtime/pc_colours.h"
#include "screen_converter/testing/driver_test_screens.h"
#include "screen_converter/terminal_view.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <chrono>
#include <cstdlib>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veldran::driver_testing;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

std::string tmux_path()
{
    const RunResult r = run_program("/bin/sh", {"-c", "command -v tmux"});
    std::string path = r.status == 0 ? r.out : "";
    while (!path.empty() && path.back() == '\n')
        path.pop_back();
    return path;
}

// One tmux server of its own, with a UTF-8 locale so that the glyphs are kept, and
// without a status line, so that the pane is as large as the session. Its socket is
// in a folder of its own under /tmp, not in the scratch folder: a long $TMPDIR would
// push the socket's path past what a Unix socket address holds.
class TmuxPane {
public:
    TmuxPane(std::string tmux, const ScratchDir& dir)
        : tmux_(std::move(tmux)), config_(dir / "tmux.conf")
    {
        write_file(config_, "set -g status off\n");
        char folder[] = "/tmp/veldran-tmux-XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            socket_folder_ = folder;
            socket_ = socket_folder_ + "/s";
        }
    }
    ~TmuxPane()
    {
        if (socket_folder_.empty())
            return;
        tmux({"kill-server"});
        unlink(socket_.c_str());
        rmdir(socket_folder_.c_str());
    }

    // Why the pane cannot be had, or "".
    std::string unusable() const
    {
        if (socket_folder_.empty())
            return "no folder for the tmux socket could be made in /tmp";
        if (socket_.size() >= sizeof(sockaddr_un{}.sun_path))
            return "the tmux socket's path " + socket_ + " is too long for a Unix socket";
        return {};
    }

    RunResult tmux(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"LC_ALL=C.UTF-8", tmux_, "-u", "-S", socket_, "-f", config_});
        return run_program("/usr/bin/env", args);
    }

    bool start(const std::string& command, veldran::TerminalSize size) const
    {
        return tmux({"new-session", "-d", "-x", std::to_string(size.columns), "-y",
                     std::to_string(size.rows), command})
                   .status == 0;
    }

    // The pane's lines once `marker` shows in it ("" after 20 seconds without).
    std::string capture_when_showing(const std::string& marker, bool colours) const
    {
        for (int i = 0; i < 400; ++i) {
            const RunResult r = tmux({"capture-pane", "-p"});
            if (r.out.find(marker) != std::string::npos)
                return colours ? tmux({"capture-pane", "-p", "-e"}).out : r.out;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

private:
    std::string tmux_;
    std::string config_;
    std::string socket_folder_;
    std::string socket_;
};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The picture's rows as the pane shows them: glyphs, trailing spaces dropped.
std::vector<std::string> picture_rows(const dos::ScreenImage& screen, veldran::TerminalSize picture)
{
    std::vector<std::string> rows;
    for (int row = 0; row < picture.rows; ++row) {
        std::string text;
        for (int column = 0; column < picture.columns; ++column)
            text += dos::cp437_glyph(screen[static_cast<std::size_t>(row * 80 + column) * 2]);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

// A cell of the pane as tmux's capture with colours gives it.
struct PaneCell {
    int foreground = -1; // the terminal's colour code (30-37, 90-97), -1 = default
    int background = -1; // 40-47, -1 = default
    bool blink = false;
};

// Cells of the captured lines with their colours; tmux carries the colours from
// one line to the next.
std::vector<std::vector<PaneCell>> pane_cells(const std::string& capture)
{
    std::vector<std::vector<PaneCell>> cells;
    PaneCell state;
    for (const std::string& line : lines_of(capture)) {
        std::vector<PaneCell>& row = cells.emplace_back();
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b') {
                const std::size_t end = line.find('m', i);
                std::istringstream parameters(line.substr(i + 2, end - i - 2));
                for (std::string p; std::getline(parameters, p, ';');) {
                    const int n = p.empty() ? 0 : std::stoi(p);
                    if (n == 0) state = PaneCell{};
                    else if (n == 5) state.blink = true;
                    else if (n == 25) state.blink = false;
                    else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) state.foreground = n;
                    else if (n == 39) state.foreground = -1;
                    else if (n >= 40 && n <= 47) state.background = n;
                    else if (n == 49) state.background = -1;
                }
                i = end + 1;
                continue;
            }
            const auto lead = static_cast<unsigned char>(line[i]);
            i += lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            row.push_back(state);
        }
    }
    return cells;
}

std::string colour_difference(const dos::ScreenImage& screen, veldran::TerminalSize picture,
                              const std::string& capture)
{
    const auto cells = pane_cells(capture);
    const auto picture_rows = static_cast<std::size_t>(picture.rows);
    if (cells.size() < picture_rows + 1)
        return "capture too short";
    for (int row = 0; row < picture.rows; ++row) {
        if (cells[static_cast<std::size_t>(row)].size() > static_cast<std::size_t>(picture.columns))
            return "row " + std::to_string(row + 1) + " is wider than the picture";
        for (std::size_t column = 0; column < cells[static_cast<std::size_t>(row)].size(); ++column) {
            const std::uint8_t a = screen[(static_cast<std::size_t>(row) * 80 + column) * 2 + 1];
            const PaneCell& cell = cells[static_cast<std::size_t>(row)][column];
            const int foreground = ((a & 0x08) ? 90 : 30) + dos::ansi_colour_of_pc(a & 7);
            const int background = 40 + dos::ansi_colour_of_pc((a >> 4) & 7);
            if (cell.foreground != foreground || cell.background != background ||
                cell.blink != ((a & 0x80) != 0))
                return "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
                       ": attribute " + std::to_string(a) + " shown as " +
                       std::to_string(cell.foreground) + "/" + std::to_string(cell.background) +
                       (cell.blink ? " blinking" : "");
        }
    }
    for (const PaneCell& cell : cells[picture_rows])
        if (cell.foreground != -1 || cell.background != -1 || cell.blink)
            return "the line after the picture is not in the terminal's own colours";
    return {};
}

struct TerminalCase {
    const char* name;
    std::string mode;
    std::string input;
    veldran::TerminalSize pane{32, 100};
    std::string notes = ""; // what standard error gets, kept out of the pane
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class VeldranOnATerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(VeldranOnATerminal, ShowsTheEmulatedConsole)
{
    const std::string tmux = tmux_path();
    if (tmux.empty())
        GTEST_SKIP() << "tmux is not installed";
    const TerminalCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "in", c.input);
    TmuxPane pane(tmux, dir);
    if (const std::string why = pane.unusable(); !why.empty())
        GTEST_SKIP() << why;
    // Standard error goes to a file: a note after the picture would stand between it
    // and the status line.
    ASSERT_TRUE(pane.start("cd '" + dir.path() + "' && '" VELDRAN_PATH "' " + c.mode +
                               " in OUT 2>notes; printf 'status=%s' $?; exec sleep 120",
                           c.pane));
    const std::string capture = pane.capture_when_showing("status=", true);
    ASSERT_FALSE(capture.empty()) << "veldran did not finish in the pane";
    const std::string text = pane.tmux({"capture-pane", "-p"}).out;

    // What the console shows at the end: the input (for -T), then every output
    // file's bytes, each of which goes to the console while it is written.
    dos::AnsiConsole console;
    auto play = [&](const std::string& bytes) {
        console.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
    if (c.mode == "-T")
        play(c.input.substr(0, c.input.find('\x1a')));
    for (const char* name : {"OUT.001", "OUT.002"})
        play(read_file(dir / name));

    const veldran::TerminalSize picture = veldran::picture_size(c.pane);
    const std::vector<std::string> expected = picture_rows(console.screen(), picture);
    const std::vector<std::string> shown = lines_of(text);
    const auto rows = static_cast<std::size_t>(picture.rows);
    ASSERT_GE(shown.size(), rows + 1) << text;
    for (std::size_t row = 0; row < rows; ++row)
        EXPECT_EQ(shown[row], expected[row]) << "row " << row + 1;
    EXPECT_EQ(shown[rows], "status=0") << "the cursor is not on the line below the picture";
    EXPECT_EQ(colour_difference(console.screen(), picture, capture), "");
    EXPECT_EQ(read_file(dir / "notes"), c.notes);
}

const std::string hostile_ansi_text =
    "\xc9\xcd\xcd\xbb Hi \x01\x02\x7f\r\n"
    "\x1b[1;31;44mRed\x1b[5mBlink\x1b[0m\r\n"
    "\x1b]0;title\x07\x1b[?1049h\x1b[6n\x9b" "31m\xdb\xb0\xb1\xb2\r\n"
    "\x1b[10;70Hwrapping past the end\x1a" "SAUCE00 not drawn";

// The ESC ] of the title is drawn as text, which a console of today would not draw.
const std::string hostile_ansi_notes =
    "Note: 'in' holds 1 control sequence that the DOS console draws as text; --art plays"
    " them as art viewers of today do.\n";

// Text in every column of every row, in colours, so that a small pane shows where
// the picture is cut.
std::string full_coloured_page()
{
    std::string s;
    for (int row = 1; row <= 25; ++row) {
        s += "\x1b[" + std::to_string(row) + ";1H\x1b[" + std::to_string(30 + row % 8) + ";" +
             std::to_string(40 + (row + 3) % 8) + "m";
        for (int column = 1; column <= 80; ++column)
            s += column == 80 ? '|' : static_cast<char>(row == 25 ? '_' : 'A' + (row + column) % 26);
    }
    return s.substr(0, s.size() - 1); // the last cell left alone: writing it would scroll
}

std::string two_screens()
{
    dos::ScreenImage first = screen_with_text(2, 3, "first screen", 0x1E);
    dos::ScreenImage second = screen_with_text(5, 10, "\xc9\xcd\xcd\xbb second \x01\x7f", 0xCE);
    return image_bytes(first) + image_bytes(second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranOnATerminal,
    ::testing::Values(
        TerminalCase{"ansi_text_with_glyphs_colours_and_hostile_sequences", "-T", hostile_ansi_text,
                     {32, 100}, hostile_ansi_notes},
        TerminalCase{"screen_images", "-B", two_screens()},
        TerminalCase{"ansi_text_in_a_60x20_pane", "-T", hostile_ansi_text, {20, 60}, hostile_ansi_notes},
        TerminalCase{"full_page_in_a_60x20_pane", "-T", full_coloured_page(), {20, 60}},
        TerminalCase{"screen_images_in_a_60x20_pane", "-B", two_screens(), {20, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
