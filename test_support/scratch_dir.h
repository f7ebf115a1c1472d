#pragma once
#include <map>
#include <string>

namespace testing_support {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Makes the folder and everything in it the unprivileged user's, for a program run
    // with RunOptions::unprivileged. True when file permissions will then apply to the
    // program: always for a test that is not root; for root, when the unprivileged user
    // can be taken on and can reach the folder.
    bool hand_to_unprivileged_user() const;

private:
    std::string path_;
};

std::string read_file(const std::string& path);        // whole file as bytes; "" if missing
bool file_exists(const std::string& path);             // lstat succeeds
void write_file(const std::string& path, const std::string& bytes);
std::string dos_text(const std::string& text);          // every line feed preceded by a CR
// Every file of the folder (not below it) by name, with what it holds.
std::map<std::string, std::string> files_with_contents(const ScratchDir& dir);

} // namespace testing_support
