#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace packet_test {

// A message as the tests write it into a MESSAGES.DAT stream.
struct TestMessage {
    char status = ' ';                 // offset 0: 'V' for a vote or poll record
    std::string number = "1";
    std::string date = "05-12-91";
    std::string time = "21:03";
    std::string to = "ALL";
    std::string from = "SYSOP";
    std::string subject = "Test";
    std::string reference = "";
    std::uint8_t conference = 0;       // offset 123
    std::uint8_t conference_high = 0;  // offset 124
    std::string text;                  // padded with spaces to whole records
    std::string block_count;           // "" gives the right count
    std::uint8_t active = 0xE1;
};

inline constexpr char qwk_line_end = '\xE3';

// Lines joined and ended by the QWK line end.
std::string qwk_lines(const std::vector<std::string>& lines);

std::string header_record(const TestMessage& m);       // 128 bytes
std::string message_records(const TestMessage& m);     // header and text records
// The 128-byte first record a packer writes, then the messages.
std::string packet(const std::vector<TestMessage>& messages);

// The heading a message gets in its log, as stored on disk (CR LF), for messages
// without a reference.
std::string logged_heading(const TestMessage& m);

} // namespace packet_test
