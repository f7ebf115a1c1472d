// Writes SIZE bytes (or a little more) of ANSI art that changes colour as often as
// block art drawn cell by cell does: rows of 80 cells ended by CR LF, in runs of one
// cell (about half of them), two (a fifth) or more, each run after a colour change of
// one, two or three parameters (ESC[0m, ESC[1;33m, ESC[30m, ESC[1;30;47m, ...), a
// cursor move over a gap now and then, the glyphs blocks, shades, halves and spaces.
// KIND says how the colours are written:
//   dos        SGR 0, 1, 5, 30-37 and 40-47 only, as the DOS console knows them;
//   pablodraw  each change followed by the 24-bit form ESC[1;R;G;Bt / ESC[0;R;G;Bt of
//              the colours it set, as PabloDraw writes them;
//   256        the colours as 38;5;N and 48;5;N of the 256-colour table, and the
//              bright ones as 90-97.
#include "generator_support.h"

#include <cstring>
#include <string>

namespace {

enum class Kind { dos, pablodraw, table_256 };

constexpr const char* glyphs[] = {"\xdb", "\xdb", "\xdc", "\xdf", " ", " ", "\xb0", "\xb1",
                                  "\xb2", "\xdd", "\xde", "\xfe"};

// How many cells a colour holds: 1 about half of the time, 2 a fifth, then fewer.
int run_length(bench::Random& random)
{
    const unsigned draw = random.below(100);
    if (draw < 52) return 1;
    if (draw < 74) return 2;
    if (draw < 83) return 3;
    if (draw < 90) return 4;
    return 5 + static_cast<int>(random.below(6));
}

// The 24-bit form of a PC colour (0-15) as PabloDraw writes it.
std::string rgb_of(int pc)
{
    static const int levels[16][3] = {{0, 0, 0},      {0, 0, 171},     {0, 171, 0},     {0, 171, 171},
                                      {171, 0, 0},    {171, 0, 171},   {171, 87, 0},    {171, 171, 171},
                                      {87, 87, 87},   {87, 87, 255},   {87, 255, 87},   {87, 255, 255},
                                      {255, 87, 87},  {255, 87, 255},  {255, 255, 87},  {255, 255, 255}};
    std::string out = std::to_string(levels[pc][0]);
    out.append(";").append(std::to_string(levels[pc][1])).append(";").append(std::to_string(levels[pc][2]));
    return out;
}

constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class Painter {
public:
    Painter(Kind kind, bench::Random& random) : kind_(kind), random_(random) {}

    // A change of colour before the next run.
    std::string change()
    {
        const int foreground = static_cast<int>(random_.below(8));
        const int background = random_.one_in(4) ? static_cast<int>(random_.below(8)) : 0;
        const bool bright = random_.below(3) != 0;
        char sgr[24];
        switch (random_.below(6)) {
        case 0: std::snprintf(sgr, sizeof sgr, "0"); fg_ = 7; bg_ = 0; bright_ = false; break;
        case 1: std::snprintf(sgr, sizeof sgr, "%d", 30 + foreground); fg_ = foreground; break;
        case 2:
            std::snprintf(sgr, sizeof sgr, "1;%d", 30 + foreground);
            fg_ = foreground; bright_ = true;
            break;
        case 3: std::snprintf(sgr, sizeof sgr, "%d", 40 + background); bg_ = background; break;
        case 4:
            std::snprintf(sgr, sizeof sgr, "%s%d", bright ? "0;1;" : "0;", 30 + foreground);
            fg_ = foreground; bg_ = 0; bright_ = bright;
            break;
        default:
            std::snprintf(sgr, sizeof sgr, "1;%d;%d", 30 + foreground, 40 + background);
            fg_ = foreground; bg_ = background; bright_ = true;
            break;
        }
        const int fg_pc = ansi_of_pc[fg_] | (bright_ ? 8 : 0);
        const int bg_pc = ansi_of_pc[bg_];
        std::string out = "\x1b[";
        switch (kind_) {
        case Kind::dos:
            out.append(sgr).append("m");
            break;
        case Kind::pablodraw:
            out.append(sgr).append("m\x1b[0;").append(rgb_of(bg_pc)).append("t\x1b[1;");
            out.append(rgb_of(fg_pc)).append("t");
            break;
        case Kind::table_256:
            // The same colours by number: the first sixteen entries are the PC colours
            // in ANSI order; a bright foreground is sometimes written as 90-97.
            out.append("0;");
            if (bright_ && random_.one_in(2))
                out.append(std::to_string(90 + fg_));
            else
                out.append("38;5;").append(std::to_string(fg_ + (bright_ ? 8 : 0)));
            if (bg_ != 0 || random_.one_in(3))
                out.append(";48;5;").append(std::to_string(bg_));
            out.append("m");
            break;
        }
        return out;
    }

private:
    Kind kind_;
    bench::Random& random_;
    int fg_ = 7;
    int bg_ = 0;
    bool bright_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_colour_dense SIZE dos|pablodraw|256 > art.ans\n");
        return 2;
    }
    const std::uint64_t size = bench::parse_size(argv[1]);
    Kind kind;
    if (std::strcmp(argv[2], "dos") == 0) kind = Kind::dos;
    else if (std::strcmp(argv[2], "pablodraw") == 0) kind = Kind::pablodraw;
    else if (std::strcmp(argv[2], "256") == 0) kind = Kind::table_256;
    else {
        std::fprintf(stderr, "make_colour_dense: no kind %s\n", argv[2]);
        return 2;
    }
    bench::Random random(27);
    Painter painter(kind, random);
    bench::Output out;
    while (out.written() < size) {
        std::string row;
        for (int column = 0; column < 80;) {
            if (random.one_in(30) && column < 70) {
                const int gap = 2 + static_cast<int>(random.below(8));
                row.append("\x1b[").append(std::to_string(gap)).append("C");
                column += gap;
                continue;
            }
            row += painter.change();
            for (int n = run_length(random); n > 0 && column < 80; --n, ++column)
                row += random.pick(glyphs);
        }
        out.line(row);
    }
}
