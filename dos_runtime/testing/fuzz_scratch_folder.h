#pragma once
// A fuzz target's scratch folder in the temporary folder: made at its first use and
// removed with everything in it when the fuzzer ends. libFuzzer ends by exit(), which
// runs the exit handlers (a run that stops on a finding ends at once and leaves it,
// beside the finding).
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace dos_testing {

// One folder for the process, named by the first call's prefix: TMPDIR/PREFIX-XXXXXX.
// The name lives in a plain array, so that it outlives the static destructors that run
// before the exit handler.
inline const char* fuzz_scratch_folder(const char* prefix)
{
    static char name[256];
    static const bool made = [prefix] {
        const std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
        if (pattern.size() >= sizeof name)
            std::abort();
        std::memcpy(name, pattern.c_str(), pattern.size() + 1);
        if (mkdtemp(name) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(name, ec);
        });
        return true;
    }();
    (void)made;
    return name;
}

} // namespace dos_testing
