// Standard input as a byte source: plain input handed over unchanged however it
// arrives, archives read member by member, failures kept and never taken for the end.
#include "dos_runtime/archive_library.h"
#include "dos_runtime/standard_input.h"
#include "dos_runtime/testing/archive_builder.h"
#include "test_support/scratch_dir.h"
#include "test_support/trickle_pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using dos::StandardInput;
using dos_testing::ArchiveKind;
using dos_testing::make_archive;
using testing_support::ScratchDir;
using testing_support::TricklePipe;

const std::string archive_failure = "Error reading the archive on standard input: ";

// The current stream, read `piece` bytes at a time.
std::string drain(dos::ByteSource& source, std::size_t piece = 8192)
{
    std::string bytes;
    std::vector<std::uint8_t> buffer(piece);
    // A read of 0 ends the loop for a failure as well as for the end, so the tests look at
    // failure() too.
    while (std::size_t n = source.read(buffer.data(), piece))
        bytes.append(reinterpret_cast<const char*>(buffer.data()), n);
    return bytes;
}

std::vector<std::string> streams_of(dos::ByteSource& source)
{
    // The first stream is drained before next_stream() is asked, so a source without members still
    // gives one empty string, never an empty list.
    std::vector<std::string> streams{drain(source)};
    while (source.next_stream())
        streams.push_back(drain(source));
    return streams;
}

// A file holding the bytes, open for reading, removed with the test.
class InputFile {
public:
    explicit InputFile(const std::string& bytes)
    {
        testing_support::write_file(dir_ / "in", bytes);
        fd_ = open((dir_ / "in").c_str(), O_RDONLY | O_CLOEXEC);
    }
    // StandardInput leaves the descriptor open, so it is closed here; this object must outlive the
    // StandardInput that reads from it.
    ~InputFile() { close(fd_); }
    int fd() const { return fd_; }

private:
    ScratchDir dir_;
    int fd_;
};

// --- what counts as an archive ----------------------------------------------------

struct SignatureCase {
    // Also the case's name in the suite, so letters, digits and underscores only.
    const char* name;
    std::string start;
    const char* format; // nullptr: not an archive
};

// Without it googletest would print a failing case as the raw bytes of the struct.
void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

class ArchiveSignatures : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(ArchiveSignatures, AreToldByTheirMagicAlone)
{
    const SignatureCase& c = GetParam();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.start.data());
    const dos::ArchiveSignature* found = dos::find_archive_signature(bytes, c.start.size());
    if (c.format == nullptr) {
        EXPECT_EQ(found, nullptr);
    } else {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->format, c.format);
    }
}

const std::string nul30(30, '\0');

// Starts that hold a NUL are built with an explicit length, as a plain literal would be cut at the
// first NUL: "Rar!\x1A\x07\x00" would keep 6 of its 7 bytes. The xz literal is split because \xFD7
// would be read as one escape. Some signatures do not stand at the start: "ustar" counts at offset
// 257 and not at 256, and the LHA method word at offset 2 and not at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveSignatures,
    ::testing::Values(
        SignatureCase{"zip", std::string("PK\x03\x04", 4) + nul30, "zip"},
        SignatureCase{"empty_zip", dos_testing::empty_zip(), "zip"},
        SignatureCase{"seven_zip", std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8), "7z"},
        SignatureCase{"rar4", std::string("Rar!\x1A\x07\x00", 7) + nul30, "rar"},
        SignatureCase{"rar5", std::string("Rar!\x1A\x07\x01\x00", 8) + nul30, "rar"},
        SignatureCase{"lha", std::string("\x20\x00-lh5-", 7) + nul30, "lha"},
        SignatureCase{"lha_lz", "xx-lzs-" + nul30, "lha"},
        SignatureCase{"tar", std::string(257, 'n') + "ustar", "tar"},
        SignatureCase{"gzip", "\x1F\x8B\x08" + nul30, "tar.gz"},
        SignatureCase{"bzip2", "BZh91AY&SY" + nul30, "tar.bz2"},
        SignatureCase{"xz", std::string("\xFD" "7zXZ\x00", 6) + nul30, "tar.xz"},
        // Text, a MESSAGES.DAT, and starts that are cut or off by one.
        SignatureCase{"empty", "", nullptr},
        SignatureCase{"pk_cut", "PK\x03", nullptr},
        SignatureCase{"zip_central_record", std::string("PK\x01\x02", 4) + nul30, nullptr},
        SignatureCase{"capture", "Scanning (1) General\r\nDate: 01-01-95\r\n", nullptr},
        SignatureCase{"dump", "Msg #: 1 of 2\r\n", nullptr},
        SignatureCase{"packet_first_record", "Produced by Qmail...Copyright (c) 1987" + std::string(90, ' '), nullptr},
        SignatureCase{"ustar_one_early", std::string(256, 'n') + "ustar", nullptr},
        SignatureCase{"lha_at_start", "-lh5-" + nul30, nullptr},
        SignatureCase{"bzip2_word_in_text", "BZh9 is what it says" + nul30, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader of each format is set up by name, from the library loaded when needed.
TEST(ArchiveSignatures, EverySetUpFunctionIsInTheLibrary)
{
    std::string why;
    const dos::ArchiveLibrary* library = dos::archive_library(why);
    ASSERT_NE(library, nullptr) << why;
    // open_archive() looks these functions up by the same names and refuses the archive when one
    // is null; here each name in the table is tried without needing an archive of that kind.
    for (const dos::ArchiveSignature& s : dos::archive_signatures()) {
        EXPECT_NE(library->enable(s.format_reader), nullptr) << s.format_reader;
        if (s.filter != nullptr) {
            EXPECT_NE(library->enable(s.filter), nullptr) << s.filter;
        }
    }
}

TEST(ArchiveSignatures, EveryArchiveTheWriterMakesIsRecognised)
{
    for (ArchiveKind kind : {ArchiveKind::zip, ArchiveKind::seven_zip, ArchiveKind::tar, ArchiveKind::tar_gz,
                             ArchiveKind::tar_bz2, ArchiveKind::tar_xz}) {
        const std::string archive = make_archive(kind, {{"A.CAP", "text\n"}});
        EXPECT_NE(dos::find_archive_signature(reinterpret_cast<const std::uint8_t*>(archive.data()),
                                              archive.size()),
                  nullptr)
            << static_cast<int>(kind);
    }
}

// --- plain input ------------------------------------------------------------------

std::string pattern(std::size_t n)
{
    std::string s;
    // i * 7 alone would repeat every 256 bytes, so a lost or doubled block of 256 would not show.
    // The slow second term shifts each repeat: byte 0 is 0, but byte 256 is 1792 + 1, which is 1
    // in eight bits.
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>(i * 7 + i / 251);
    return s;
}

TEST(StandardInput, PlainInputPassesThroughUnchanged)
{
    // Around the size of the look at the start, and past the reader's buffers.
    for (std::size_t size : {0u, 1u, 3u, 261u, 262u, 263u, 9000u, 40000u}) {
        // Three bytes of a zip signature and then the end: the look must hand them back as plain
        // input.
        const std::string bytes = size == 3 ? std::string("PK\x03", 3) : pattern(size);
        for (std::size_t piece : {1u, 100u, 8192u}) {
            InputFile file(bytes);
            StandardInput from_file(file.fd());
            EXPECT_FALSE(from_file.is_archive());
            EXPECT_TRUE(drain(from_file, piece) == bytes) << size << " from a file, pieces of " << piece;
            EXPECT_FALSE(from_file.next_stream());
            EXPECT_EQ(from_file.failure(), "");
        }
        if (size <= 9000) {
            TricklePipe pipe(bytes);
            StandardInput from_pipe(pipe.read_fd());
            EXPECT_TRUE(drain(from_pipe) == bytes) << size << " through a pipe, a byte at a time";
            EXPECT_EQ(from_pipe.failure(), "");
        }
    }
}

TEST(StandardInput, NonBlockingPipeIsWaitedFor)
{
    const std::string bytes = pattern(3000);
    TricklePipe pipe(bytes);
    // An empty non-blocking pipe answers a read with EAGAIN, which must be waited out and not
    // taken for a failure or the end.
    fcntl(pipe.read_fd(), F_SETFL, fcntl(pipe.read_fd(), F_GETFL) | O_NONBLOCK);
    StandardInput source(pipe.read_fd());
    EXPECT_TRUE(drain(source) == bytes);
    EXPECT_EQ(source.failure(), "");
}

// --- archives ---------------------------------------------------------------------

const std::vector<dos_testing::ArchiveMember> members = {
    {"CAPS/", ""}, {"A.CAP", "first\r\n\x1A"}, {"CAPS/B.CAP", pattern(20000)}};
// The folder entry is left out, and the Ctrl-Z byte in the first text must come through as data.
const std::vector<std::string> regular_members = {"first\r\n\x1A", pattern(20000)};

// Sizes only: the members are too long to print.
std::vector<std::size_t> sizes(const std::vector<std::string>& streams)
{
    std::vector<std::size_t> n;
    for (const std::string& s : streams)
        n.push_back(s.size());
    return n;
}

TEST(StandardInput, ArchiveMembersAreStreamsInTheirOrder)
{
    for (ArchiveKind kind : {ArchiveKind::zip, ArchiveKind::seven_zip, ArchiveKind::tar, ArchiveKind::tar_gz,
                             ArchiveKind::tar_bz2, ArchiveKind::tar_xz}) {
        const std::string archive = make_archive(kind, members);
        InputFile file(archive);
        StandardInput from_file(file.fd());
        ASSERT_TRUE(from_file.is_archive());
        const std::vector<std::string> streams = streams_of(from_file);
        // The sizes come first since a mismatch there prints usefully; the full comparison below
        // only says true or false.
        EXPECT_EQ(sizes(streams), sizes(regular_members)) << static_cast<int>(kind);
        EXPECT_TRUE(streams == regular_members) << static_cast<int>(kind);
        EXPECT_EQ(from_file.failure(), "") << static_cast<int>(kind);
        // An archive is never counted, not even one read to its end.
        EXPECT_EQ(from_file.count_rest(), std::nullopt);

        if (kind == ArchiveKind::seven_zip)
            continue; // needs to seek: below
        TricklePipe pipe(archive);
        StandardInput from_pipe(pipe.read_fd());
        EXPECT_TRUE(streams_of(from_pipe) == regular_members) << static_cast<int>(kind) << " through a pipe";
        EXPECT_EQ(from_pipe.failure(), "");
    }
}

TEST(StandardInput, SevenZipNeedsAFile)
{
    TricklePipe pipe(make_archive(ArchiveKind::seven_zip, members));
    StandardInput from_pipe(pipe.read_fd());
    // A pipe gets no seek callback from open_archive(), so the 7z reader fails: the first read
    // gives 0 and next_stream() false, hence one empty string.
    EXPECT_EQ(streams_of(from_pipe), std::vector<std::string>{""});
    // rfind with position 0 looks only at the start, so 0 means that the text begins with the
    // prefix; what follows is not compared, being the failure's own text.
    EXPECT_EQ(from_pipe.failure().rfind(archive_failure, 0), 0u) << from_pipe.failure();
}

TEST(StandardInput, EmptyZipHasNoStream)
{
    InputFile file(dos_testing::empty_zip());
    StandardInput source(file.fd());
    ASSERT_TRUE(source.is_archive());
    // The one empty string is drain()'s, not a member: the archive's end is met at the first
    // header, which is no failure. After it open_member_named() finds no member left and returns
    // false.
    EXPECT_EQ(streams_of(source), std::vector<std::string>{""});
    EXPECT_EQ(source.failure(), "");
    EXPECT_FALSE(source.open_member_named("MESSAGES.DAT"));
}

TEST(StandardInput, MemberFoundByNameRegardlessOfCase)
{
    // The folder of that name is passed over though it comes earlier, and the lower-case file
    // beats the later exact match, as the first in archive order is taken.
    const std::string archive = make_archive(ArchiveKind::zip, {{"CONTROL.DAT", "control"},
                                                                {"MESSAGES.DAT/", ""},
                                                                {"messages.dat", "first"},
                                                                {"MESSAGES.DAT", "second"}});
    InputFile file(archive);
    StandardInput source(file.fd());
    ASSERT_TRUE(source.open_member_named("MESSAGES.DAT"));
    EXPECT_EQ(drain(source), "first");

    InputFile without(make_archive(ArchiveKind::zip, {{"CONTROL.DAT", "control"}, {"MESSAGES.DA", "x"}}));
    StandardInput other(without.fd());
    EXPECT_FALSE(other.open_member_named("MESSAGES.DAT"));
    EXPECT_EQ(other.failure(), "");
}

TEST(StandardInput, DamagedArchiveIsReportedAfterWhatCameWhole)
{
    const std::string archive =
        make_archive(ArchiveKind::zip, {{"A.CAP", "whole\n"}, {"B.CAP", pattern(50000)}});
    // Half the archive holds A.CAP whole and ends inside B.CAP, so the damage is met only in the
    // second stream.
    const std::string cut = archive.substr(0, archive.size() / 2);
    InputFile file(cut);
    StandardInput source(file.fd());
    EXPECT_EQ(drain(source), "whole\n");
    EXPECT_EQ(source.failure(), "");
    ASSERT_TRUE(source.next_stream());
    const std::string partial = drain(source);
    EXPECT_LT(partial.size(), 50000u);
    EXPECT_TRUE(partial == pattern(50000).substr(0, partial.size()));
    EXPECT_EQ(source.failure().rfind(archive_failure, 0), 0u) << source.failure();
    // The failed read set the state to none_left, so nothing after the damage is tried.
    EXPECT_FALSE(source.next_stream());

    std::string flipped = archive;
    // XOR with 0x55 changes the byte whatever it was. All streams are drained, since a wrong
    // checksum shows only once a member's data is read to its end.
    flipped[archive.size() / 2] = static_cast<char>(flipped[archive.size() / 2] ^ 0x55);
    InputFile damaged(flipped);
    StandardInput damaged_source(damaged.fd());
    streams_of(damaged_source);
    EXPECT_EQ(damaged_source.failure().rfind(archive_failure, 0), 0u) << damaged_source.failure();
}

// --- failed reads -----------------------------------------------------------------

TEST(StandardInput, FailedReadIsKeptAndNeverTheEnd)
{
    ScratchDir dir;
    // A folder can be opened for reading, but read() on it fails with EISDIR, so there are no
    // bytes before the error.
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    StandardInput source(folder);
    EXPECT_EQ(drain(source), "");
    // The error was met by the look in the constructor and kept in pending_error_; it became the
    // failure only when drain() read. With a failure set, count_rest() gives no number.
    EXPECT_EQ(source.failure(), "Error reading standard input: Is a directory\n");
    EXPECT_EQ(source.count_rest(), std::nullopt);
    close(folder);
}

// The controlling side of a pseudo-terminal gives what its other side wrote, then,
// with that side closed, fails with EIO.
TEST(StandardInput, BytesBeforeAFailedReadAreHandedOver)
{
    int controller = -1, terminal = -1;
    if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    termios raw{};
    tcgetattr(terminal, &raw);
    // In its default mode a terminal turns the written LF into CR LF; raw mode passes the 8 bytes
    // unchanged.
    cfmakeraw(&raw);
    tcsetattr(terminal, TCSANOW, &raw);
    ASSERT_EQ(write(terminal, "written\n", 8), 8);
    close(terminal);
    StandardInput source(controller);
    EXPECT_EQ(drain(source), "written\n");
    EXPECT_EQ(source.failure(), "Error reading standard input: Input/output error\n");
    close(controller);
}

// --- counting what was left -------------------------------------------------------

TEST(StandardInput, RestOfThePlainInputIsCounted)
{
    const std::string bytes = pattern(30000);
    InputFile file(bytes);
    StandardInput from_file(file.fd());
    std::uint8_t some[100];
    ASSERT_EQ(from_file.read(some, sizeof some), sizeof some);
    EXPECT_EQ(from_file.count_rest(), 29900u);

    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::thread writer([&] {
        // 30000 is a multiple of 1000, so the last write starts at 29000 and stays inside the
        // string.
        for (std::size_t at = 0; at < bytes.size(); at += 1000)
            ASSERT_EQ(write(fds[1], bytes.data() + at, 1000), 1000);
        // count_rest() reads the pipe to its end, which comes only when the write side is closed.
        close(fds[1]);
    });
    StandardInput from_pipe(fds[0]);
    ASSERT_EQ(from_pipe.read(some, sizeof some), sizeof some);
    EXPECT_EQ(from_pipe.count_rest(), 29900u);
    // The thread must be joined before it goes out of scope, or std::terminate is called.
    writer.join();
    close(fds[0]);

    const int device = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    StandardInput endless(device);
    EXPECT_EQ(endless.count_rest(), std::nullopt); // a device is never read to its end
    close(device);
}

} // namespace
