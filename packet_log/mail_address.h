#pragma once
#include <string>
#include <string_view>

namespace packet_log {

// Addresses and message IDs for mail made from a packet. What the packet does not
// give is made under the board's own domain in the reserved top-level domain
// ".invalid", so that no reply can ever reach a real mailbox.

// The board's domain: its ID in lower case, letters, digits and hyphens only ("qwk"
// when nothing is left), then ".invalid": "vert.invalid".
std::string board_domain(std::string_view board_id);

// Whether the text is a bare RFC 5322 address of dot-atoms ("john.doe@example.org").
bool is_addr_spec(std::string_view text);

// The address made from a name (UTF-8): its ASCII letters and digits in lower case,
// words joined by dots, at the board's domain ("John Doe" gives john.doe@DOMAIN;
// "nobody" stands in for a name without any).
std::string made_address(std::string_view name, std::string_view domain);
void append_made_address(std::string& out, std::string_view name, std::string_view domain);

// The name's address as the packet gives it when it is a bare address, else one made.
std::string address_for(std::string_view name, std::string_view given_address, std::string_view domain);
void assign_address_for(std::string& out, std::string_view name, std::string_view given_address,
                        std::string_view domain);

// A message ID as the packet gives it, with its angle brackets (they are added when
// missing); empty when it is no RFC 5322 msg-id.
std::string message_id_from(std::string_view text);

// The ID made for a message of the board: "<CONFERENCE.NUMBER@DOMAIN>", the same in
// every run and in every packet of that board. `number` is the header's message
// number, cut of blanks; empty when it holds nothing an ID can carry.
std::string made_message_id(int conference, std::string_view number, std::string_view domain);
void assign_made_message_id(std::string& out, int conference, std::string_view number, std::string_view domain);

} // namespace packet_log
