// The packet read through a byte source that fails part way: the messages read
// before the failure are logged whole, and the failure is kept for the program to
// report (as status 3), never taken for the end of the packet.
#include "packet_log/packet_input.h"
#include "packet_log/packet_reader.h"
#include "packet_log/testing/packet_builder.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

namespace {

using namespace packet_test;

// Hands over the bytes a few at a time, then fails.
class FailingSource final : public dos::ByteSource {
public:
    explicit FailingSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(std::uint8_t* into, std::size_t n) override
    {
        const std::size_t take = std::min({n, std::size_t{100}, bytes_.size() - at_});
        std::copy_n(bytes_.data() + at_, take, into);
        at_ += take;
        if (take == 0)
            failure_ = "Error reading standard input: Input/output error\n";
        return take;
    }
    const std::string& failure() const override { return failure_; }

private:
    std::string bytes_;
    std::size_t at_ = 0;
    std::string failure_;
};

// Taken in place, the bytes come in pieces that end where a read ended, and in
// input order with the other kinds of read.
TEST(PacketInput, BytesTakenInPlaceAreTheInputInOrder)
{
    std::string bytes;
    for (int i = 0; i < 450; ++i)
        bytes += static_cast<char>(i * 7);
    FailingSource source(bytes);
    packet_log::PacketInput input(source);
    std::string taken;
    taken += static_cast<char>(input.get_byte());
    const std::uint8_t* piece = nullptr;
    std::vector<std::size_t> sizes;
    while (const std::size_t n = input.take_in_place(120, piece)) {
        taken.append(reinterpret_cast<const char*>(piece), n);
        sizes.push_back(n);
        if (taken.size() == 300) {
            std::uint8_t item[5];
            ASSERT_TRUE(input.read_item(item, sizeof item));
            taken.append(reinterpret_cast<const char*>(item), sizeof item);
        }
    }
    EXPECT_EQ(taken, bytes);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{99, 100, 100, 95, 50}));
    EXPECT_EQ(input.bytes_taken(), bytes.size());
}

TEST(PacketInput, FailedReadEndsThePacketAndIsKept)
{
    TestMessage first, second;
    first.text = qwk_lines({"first message"});
    second.number = "2";
    second.text = qwk_lines({"second message, cut", "never read"});
    const std::string bytes = packet({first, second});
    const std::size_t cut = 128 + 256 + 128 + 20; // after the second message's first line

    testing_support::ScratchDir dir;
    FailingSource source(bytes.substr(0, cut));
    packet_log::PacketInput input(source);
    packet_log::LogFailures failures(-1);
    const packet_log::PacketRun run = packet_log::convert_packet(input, dir / "R", failures);
    EXPECT_TRUE(run.header_found);
    EXPECT_TRUE(run.logs_written);
    EXPECT_EQ(input.failure(), "Error reading standard input: Input/output error\n");
    EXPECT_EQ(input.bytes_taken(), cut);
    EXPECT_EQ(testing_support::read_file(dir / "R00.log"),
              logged_heading(first) + "first message\r\n" + logged_heading(second) + "second message, cut\r\n");
}

} // namespace
