/*
 * Collects test inputs from a folder tree and keeps a list of those a test could not judge. The
 * walk reports errors through error codes instead of throwing.
 */
#include "test_support/corpus_files.h"

#include <iostream>

#include <algorithm>
#include <cctype>

namespace testing_support {

namespace fs = std::filesystem;

std::vector<fs::path> corpus_files(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return files;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    // Directory iteration has no defined order; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

bool has_extension(const fs::path& file, const std::string& extension)
{
    const std::string got = file.extension().string();
    // The sizes are compared first because this form of std::equal reads as many characters from
    // extension as got has.
    return got.size() == extension.size() &&
           std::equal(got.begin(), got.end(), extension.begin(), [](unsigned char a, unsigned char b) {
               // tolower is only defined for unsigned char values and EOF, hence the unsigned
               // parameters.
               return std::tolower(a) == std::tolower(b);
           });
}

void Unjudged::add(const fs::path& file, const std::string& why)
{
    entries_.push_back(file.string() + ": " + why);
}

void Unjudged::tell() const
{
    if (!entries_.empty())
        std::cout << text() << '\n';
}

std::string Unjudged::text() const
{
    std::string text = "not judged, " + std::to_string(entries_.size()) + " file(s):";
    for (const std::string& e : entries_)
        text += "\n  " + e;
    return text;
}

} // namespace testing_support
