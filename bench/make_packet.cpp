// Writes a MESSAGES.DAT of SIZE bytes (or a little more) to standard output: the first
// record (the packer's notice) of the first packet once, then the messages of every
// packet given (their records after the first) over and over, whole messages only.
#include "generator_support.h"

namespace {

constexpr std::size_t record_size = 128;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_packet SIZE MESSAGES.DAT... > packet.dat\n");
        return 2;
    }
    const std::uint64_t size = bench::parse_size(argv[1]);
    std::vector<unsigned char> first_record;
    std::vector<unsigned char> messages;
    for (int i = 2; i < argc; ++i) {
        std::vector<unsigned char> packet = bench::read_file(argv[i]);
        if (packet.size() < 2 * record_size || packet.size() % record_size != 0) {
            std::fprintf(stderr, "%s: not a whole number of records with messages\n", argv[i]);
            return 1;
        }
        if (first_record.empty()) first_record.assign(packet.begin(), packet.begin() + record_size);
        messages.insert(messages.end(), packet.begin() + record_size, packet.end());
    }
    bench::Output out;
    out.write(first_record);
    while (out.written() < size) out.write(messages);
}
