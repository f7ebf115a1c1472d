/*
 * Builds archives in memory with libarchive's writer. make_archive picks the format and filter
 * from the set_ups table, opens the writer on a callback that appends each output block to a
 * string, then writes a header and the data for each member. The order matters: format and filter
 * come before the open, and the string is complete only after the close. A failed open, header or
 * data write throws with libarchive's text.
 */
#include "dos_runtime/testing/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>

namespace dos_testing {

namespace {

// `into` is the string given to archive_write_open; returning n tells libarchive the whole block
// was taken.
la_ssize_t append(struct archive*, void* into, const void* bytes, size_t n)
{
    static_cast<std::string*>(into)->append(static_cast<const char*>(bytes), n);
    return static_cast<la_ssize_t>(n);
}

// How the writer is set up for each kind.
struct KindSetUp {
    ArchiveKind kind;
    int (*format)(struct archive*);
    int (*filter)(struct archive*); // nullptr: none
};

constexpr KindSetUp set_ups[] = {
    {ArchiveKind::zip, archive_write_set_format_zip, nullptr},
    {ArchiveKind::seven_zip, archive_write_set_format_7zip, nullptr},
    {ArchiveKind::tar, archive_write_set_format_ustar, nullptr},
    {ArchiveKind::tar_gz, archive_write_set_format_ustar, archive_write_add_filter_gzip},
    {ArchiveKind::tar_bz2, archive_write_set_format_ustar, archive_write_add_filter_bzip2},
    {ArchiveKind::tar_xz, archive_write_set_format_ustar, archive_write_add_filter_xz},
};

void set_kind(struct archive* a, ArchiveKind kind)
{
    for (const KindSetUp& s : set_ups) {
        if (s.kind != kind)
            continue;
        s.format(a);
        if (s.filter != nullptr)
            s.filter(a);
    }
}

} // namespace

std::string make_archive(ArchiveKind kind, const std::vector<ArchiveMember>& members)
{
    std::string out;
    struct archive* a = archive_write_new();
    set_kind(a, kind);
    archive_write_set_bytes_in_last_block(a, 1); // no padding after a tar's end
    if (archive_write_open(a, &out, nullptr, append, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const ArchiveMember& m : members) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, m.name.c_str());
        const bool folder = !m.name.empty() && m.name.back() == '/';
        archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, folder ? 0755 : 0644);
        // The size goes into the entry before its header is written, as a tar header holds it
        // ahead of the data.
        archive_entry_set_size(entry, static_cast<la_int64_t>(m.bytes.size()));
        archive_entry_set_mtime(entry, 1000000000, 0);
        if (archive_write_header(a, entry) != ARCHIVE_OK ||
            (!m.bytes.empty() &&
             archive_write_data(a, m.bytes.data(), m.bytes.size()) != static_cast<la_ssize_t>(m.bytes.size())))
            throw std::runtime_error(archive_error_string(a));
        archive_entry_free(entry);
    }
    // Closing writes what the format puts last, such as a zip's directory, into `out`, so it comes
    // before the return.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

std::string empty_zip()
{
    // 4 signature bytes and 18 zeros make the 22-byte end record: no entries, no comment.
    return std::string("PK\x05\x06", 4) + std::string(18, '\0');
}

} // namespace dos_testing
