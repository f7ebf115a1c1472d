#pragma once
#include "dos_runtime/archive_signatures.h"
#include "dos_runtime/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

struct archive;
struct archive_entry;

namespace dos {
struct ArchiveLibrary;
}

namespace dos {

// Standard input as the log converters read it. Its first bytes are looked at
// (never those of a character device: a terminal is typed into) and, when they are
// an archive's, the input is read through the archive reader, member by member:
// each regular member is a stream of its own. Anything else is handed over exactly
// as it comes, the bytes looked at first. Every buffer is of fixed size.
class StandardInput final : public ByteSource {
public:
    // Reads from a character device are kept small, so that no more is taken from
    // a terminal than a line.
    static constexpr std::size_t device_read_size = 512;
    static constexpr std::size_t archive_block_size = 8192;

    explicit StandardInput(int fd);
    ~StandardInput() override;
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    // The signature of the archive on the input, or nullptr when it is none.
    const ArchiveSignature* archive_signature() const { return signature_; }
    bool is_archive() const { return signature_ != nullptr; }

    // In an archive, moves to the first regular member, from the current one on,
    // whose name is `name` regardless of case. False when there is none or a read
    // failed (failure() says which).
    bool open_member_named(const char* name);

    // In an archive: the name of the member being read; empty before the first and
    // after the last.
    std::string member_name() const;

    // After a member whose bytes could not be read whole (a bad checksum, say) where
    // the archive reader can go on to the next member: forgets the failure, so that
    // next_stream() goes on. False, the failure kept, when the archive cannot be read
    // on.
    bool pass_over_damaged_member();

    // Whether the archive can be read again from its start: standard input is a file.
    bool can_rewind() const { return is_archive() && origin_ >= 0 && library_ != nullptr; }
    // Reads the archive again from its start, as if nothing had been read of it (an
    // earlier failure forgotten); false when it cannot be, failure() then saying why.
    bool rewind_archive();

    std::size_t read(std::uint8_t* into, std::size_t n) override;
    // In an archive: the next regular member.
    bool next_stream() override;
    bool streams_are_whole_files() const override { return is_archive(); }
    const std::string& failure() const override { return failure_; }
    // A stop signal came: the input has ended for the run, without a failure.
    bool stopped() const override { return stopped_; }
    std::optional<std::uint64_t> count_rest() override;

private:
    void peek();
    void open_archive();
    bool next_regular_member();
    std::size_t read_plain(std::uint8_t* into, std::size_t n);
    std::size_t read_member(std::uint8_t* into, std::size_t n);
    // A read() of the descriptor, retried after interrupts; -1 with errno set, 0 at
    // the end of the input or once a stop signal came (stopped_ then set).
    ssize_t read_descriptor(std::uint8_t* into, std::size_t n);
    // Waits until the descriptor has bytes (or its end) or a stop is requested; false
    // for the stop.
    bool wait_for_input();
    void fail_reading(int error_number);
    void fail_in_archive();

    static ssize_t feed_archive(struct archive*, void* self, const void** block);
    static std::int64_t seek_archive(struct archive*, void* self, std::int64_t offset, int whence);

    enum class MemberState { before_first, open, none_left };

    int fd_;
    bool character_device_ = false;
    bool regular_file_ = false; // a read never waits: only the stop flag is looked at
    bool stopped_ = false;
    bool input_ended_ = false; // the descriptor has said end of input
    int pending_error_ = 0;    // a read that failed after the bytes looked at
    std::string failure_;

    std::uint8_t peeked_[archive_signature_span];
    std::size_t peeked_size_ = 0;
    std::size_t peeked_taken_ = 0;

    const ArchiveSignature* signature_ = nullptr;
    const ArchiveLibrary* library_ = nullptr;
    struct archive* archive_ = nullptr;
    struct archive_entry* entry_ = nullptr; // the archive reader's, until the next header
    MemberState member_ = MemberState::before_first;
    bool member_ended_ = false;
    int member_read_result_ = 0; // the archive reader's answer to a read that failed
    std::int64_t origin_ = -1;        // where a seekable input started; -1: not seekable
    std::int64_t archive_position_ = 0; // how far into the input the archive reader is
    std::uint8_t block_[archive_block_size];
};

} // namespace dos
