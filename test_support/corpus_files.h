#pragma once
// The real inputs that nobody here wrote (SUITE_CORPUS_DIR), as the tests that run on
// them walk them: every copy of the corpus may hold other files under other names, so
// a test finds what it needs by looking at the files, and a file it cannot judge is
// named in its skip message rather than failed.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Every regular file under the folder (a link to one counts as the file), in name order; none
// when the folder is absent.
std::vector<std::filesystem::path> corpus_files(const std::filesystem::path& folder);

// Whether the file's extension is `extension` (".qwk") in any case.
bool has_extension(const std::filesystem::path& file, const std::string& extension);

// The files a test could not judge, each with the reason. The test judges every other
// file first; it skips with text() only when it could judge none of the files it looked
// at, and otherwise passes or fails on those it judged and names the others (tell()).
class Unjudged {
public:
    void add(const std::filesystem::path& file, const std::string& why);
    bool empty() const { return entries_.empty(); }
    bool none_judged(std::size_t looked_at) const { return entries_.size() >= looked_at; }
    std::string text() const;
    // The list on standard output, where ctest --output-on-failure and -V show it.
    void tell() const;

private:
    std::vector<std::string> entries_;
};

} // namespace testing_support
