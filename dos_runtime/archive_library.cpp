/*
 * Binds libarchive at run time through dlopen and dlsym. The first call of archive_library runs
 * load, which opens the first library name that works and fills a table of function pointers. The
 * table, the outcome and the failure text live in statics, so later calls repeat the first answer
 * without another try.
 */
#include "dos_runtime/archive_library.h"

#include <dlfcn.h>

namespace dos {

namespace {

// The library as the runtime package installs it, then as the development one does.
constexpr const char* library_names[] = {"libarchive.so.13", "libarchive.so"};

template <typename Function>
bool find(void* handle, const char* name, Function& into)
{
    into = reinterpret_cast<Function>(dlsym(handle, name));
    return into != nullptr;
}

bool load(ArchiveLibrary& library, std::string& why)
{
    for (const char* name : library_names) {
        library.handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library.handle != nullptr)
            break;
        // A failure of the first name stays in `why` even when the second one loads, so only the
        // returned pointer tells success.
        why = dlerror();
    }
    if (library.handle == nullptr)
        return false;
    void* h = library.handle;
    // The chain stops at the first missing function, so the dlerror text taken below names that
    // one.
    const bool found = find(h, "archive_read_new", library.read_new) &&
                       find(h, "archive_read_free", library.read_free) &&
                       find(h, "archive_read_set_callback_data", library.set_callback_data) &&
                       find(h, "archive_read_set_read_callback", library.set_read_callback) &&
                       find(h, "archive_read_set_seek_callback", library.set_seek_callback) &&
                       find(h, "archive_read_open1", library.open) &&
                       find(h, "archive_read_next_header", library.next_header) &&
                       find(h, "archive_read_data", library.read_data) &&
                       find(h, "archive_error_string", library.error_string) &&
                       find(h, "archive_set_error", library.set_error) &&
                       find(h, "archive_entry_filetype", library.entry_filetype) &&
                       find(h, "archive_entry_pathname", library.entry_pathname);
    if (!found)
        why = dlerror();
    return found;
}

} // namespace

ArchiveLibrary::EnableFunction ArchiveLibrary::enable(const char* name) const
{
    return reinterpret_cast<EnableFunction>(dlsym(handle, name));
}

const ArchiveLibrary* archive_library(std::string& why)
{
    static std::string load_failure;
    static ArchiveLibrary library{};
    // Initialised once, even with several threads calling; it must follow the two statics that
    // load fills.
    static const bool loaded = load(library, load_failure);
    why = load_failure;
    return loaded ? &library : nullptr;
}

} // namespace dos
