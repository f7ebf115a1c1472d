#pragma once

namespace dos {

// The words every program of the suite takes as its only argument.
enum class StandardOption { none, help, version };

// `-h` or `--help`, `--version`, when it is the only argument; none otherwise.
StandardOption standard_option(int argc, char** argv);

} // namespace dos
