#pragma once
#include <archive.h>
#include <archive_entry.h>
#include <string>

namespace dos {

// The archive reader's functions, loaded from libarchive only when an archive is
// met on standard input: a run on plain input never maps it, nor the dozen
// libraries it brings, and keeps its small memory.
struct ArchiveLibrary {
    decltype(&archive_read_new) read_new;
    decltype(&archive_read_free) read_free;
    decltype(&archive_read_set_callback_data) set_callback_data;
    decltype(&archive_read_set_read_callback) set_read_callback;
    decltype(&archive_read_set_seek_callback) set_seek_callback;
    decltype(&archive_read_open1) open;
    decltype(&archive_read_next_header) next_header;
    decltype(&archive_read_data) read_data;
    decltype(&archive_error_string) error_string;
    decltype(&archive_set_error) set_error;
    decltype(&archive_entry_filetype) entry_filetype;
    decltype(&archive_entry_pathname) entry_pathname;
    void* handle;

    // A reader's set-up function (a format or a filter) by its name, or nullptr.
    using EnableFunction = int (*)(struct archive*);
    EnableFunction enable(const char* name) const;
};

// The library, loaded at the first call; nullptr when it cannot be, with the
// loader's text in `why`.
const ArchiveLibrary* archive_library(std::string& why);

} // namespace dos
