/*
 * Builds mail header fields as text ending in a line feed, folding and encoding them where the
 * value needs it. Each appending function first tries to write the field on one line as it stands.
 * Otherwise, unstructured text and display names are cut into words, some of them RFC 2047 encoded
 * words, and folded() lays those words out on lines. Plain fields skip the encoding and fold at
 * most once, before the value. No state is kept between calls.
 */
#include "packet_log/header_field.h"

#include "packet_log/mail_chars.h"

#include <vector>

namespace packet_log {

namespace {

constexpr std::size_t longest_line = 78;
constexpr std::size_t longest_encoded_word = 75;
constexpr std::string_view word_start = "=?UTF-8?";
constexpr std::size_t word_overhead = 12; // "=?UTF-8?Q?" and "?="
// 75 - 12 leaves 63 characters of encoded text in each word.
constexpr std::size_t room_in_word = longest_encoded_word - word_overhead;
// A word longer than this could not stand on a line of its own after the space that
// folds it: it is written as encoded words, which can be split.
constexpr std::size_t longest_plain_word = longest_line - 2;

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Printable ASCII only: control bytes, tab and DEL also make it false, so text holding them gets
// encoded.
bool is_ascii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

using mail_chars::is_atext;

// Characters a Q-encoded word may carry as they are, even in a display name.
bool is_q_plain(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '*' ||
           c == '+' || c == '-' || c == '/';
}

// Must agree with append_q: a space becomes one '_', a plain character stays one, and any other
// byte takes three, as "=E9". encode() measures its words with this.
std::size_t q_size(unsigned char c)
{
    return is_q_plain(static_cast<char>(c)) || c == ' ' ? 1 : 3;
}

// The length of the UTF-8 character that begins with this byte (1 for a stray byte).
std::size_t character_size(std::string_view text, std::size_t at)
{
    // Malformed text still moves forward: a stray continuation byte counts as 1, and a character
    // cut short by the end or by a wrong byte counts only the bytes that belong to it. The result
    // is at least 1, which encode() needs in order to finish.
    const auto c = static_cast<unsigned char>(text[at]);
    std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (at + n > text.size())
        n = text.size() - at;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return i;
    return n;
}

void append_q(std::string& word, std::string_view bytes)
{
    constexpr char hex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ')
            word += '_';
        else if (is_q_plain(ch))
            word += ch;
        else {
            word += '=';
            word += hex[c >> 4];
            word += hex[c & 15];
        }
    }
}

void append_b(std::string& word, std::string_view bytes)
{
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Three bytes make 24 bits, read as four groups of six. A short last group is filled with zero
    // bits and padded with '=': the single byte 0x41 gives "QQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        unsigned v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            word += k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
}

// The text cut into encoded words, whole characters in each.
std::vector<std::string> encode(std::string_view text)
{
    // Q is taken while it is at most one and a half times as long as B. The two bytes of "é" cost
    // 6 in Q against 4 in B, so Q wins (12 <= 12); a three-byte character alone costs 9 against 4,
    // so B wins.
    std::size_t q_total = 0;
    for (char c : text)
        q_total += q_size(static_cast<unsigned char>(c));
    // Q keeps the text readable, and wins unless B is much shorter.
    const bool use_q = 2 * q_total <= 3 * ((text.size() + 2) / 3 * 4);
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        std::size_t size = 0;
        while (end < text.size()) {
            const std::size_t n = character_size(text, end);
            std::size_t grown = 0;
            if (use_q) {
                for (std::size_t i = end; i < end + n; ++i)
                    grown += q_size(static_cast<unsigned char>(text[i]));
                grown += size;
            } else {
                // Base64 length goes by groups of three bytes, so it is worked out afresh from the
                // word's start: 45 bytes take 60 characters and fit, while 46 take 64 and do not.
                grown = (end + n - at + 2) / 3 * 4;
            }
            // The first character is taken whatever its size, so no word is empty and the loop
            // advances. Breaking before a whole character lets each word be decoded by itself.
            if (grown > room_in_word && end > at)
                break;
            size = grown;
            end += n;
        }
        std::string word(word_start);
        word += use_q ? "Q?" : "B?";
        if (use_q)
            append_q(word, text.substr(at, end - at));
        else
            append_b(word, text.substr(at, end - at));
        word += "?=";
        words.push_back(std::move(word));
        at = end;
    }
    return words;
}

// The tokens are views into the text, which must outlive them. Runs of blanks, and blanks at
// either end, give no empty tokens.
std::vector<std::string_view> split_blanks(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_blank(text[at]))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !is_blank(text[end]))
            ++end;
        if (end > at)
            tokens.push_back(text.substr(at, end - at));
        at = end;
    }
    return tokens;
}

// A literal "=?" is encoded too, since a mail reader could take it for the start of an encoded
// word.
bool needs_encoding(std::string_view token)
{
    return !is_ascii(token) || token.find("=?") != std::string_view::npos || token.size() > longest_plain_word;
}

// The words of unstructured text: tokens as they are, and each run of tokens that
// need encoding, with the spaces between them, as encoded words.
std::vector<std::string> unstructured_words(std::string_view text)
{
    const std::vector<std::string_view> tokens = split_blanks(text);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < tokens.size();) {
        if (!needs_encoding(tokens[i])) {
            words.emplace_back(tokens[i]);
            ++i;
            continue;
        }
        // Decoders drop the white space between neighbouring encoded words, so the spaces within a
        // run have to be encoded with it. "a é ü b" gives three words: "a", one encoded word for
        // "é ü", and "b".
        std::string run(tokens[i]);
        std::size_t j = i + 1;
        for (; j < tokens.size() && needs_encoding(tokens[j]); ++j) {
            run += ' ';
            run += tokens[j];
        }
        for (std::string& w : encode(run))
            words.push_back(std::move(w));
        i = j;
    }
    return words;
}

std::string quoted_string(std::string_view text)
{
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    q += '"';
    return q;
}

// Tries the most readable form first: bare atoms, then one quoted string, then encoded words. A
// quoted string is a single word, so folded() cannot break inside it. An empty or blank name gives
// no words, which append_mailbox_field tests for.
std::vector<std::string> phrase_words(std::string_view name)
{
    const std::vector<std::string_view> tokens = split_blanks(name);
    bool atoms = true;
    std::string joined;
    for (std::string_view t : tokens) {
        for (char c : t)
            atoms = atoms && is_atext(c);
        atoms = atoms && !needs_encoding(t);
        if (!joined.empty())
            joined += ' ';
        joined += t;
    }
    if (atoms)
        return {tokens.begin(), tokens.end()};
    if (is_ascii(joined) && joined.find("=?") == std::string::npos && joined.size() + 2 <= longest_plain_word)
        return {quoted_string(joined)};
    return encode(joined);
}

// The field's name, then each word after a space, a line folded before a word that
// would make it longer than 78 characters.
std::string folded(std::string_view name, const std::vector<std::string>& words)
{
    std::string field(name);
    field += ':';
    std::size_t line = field.size();
    for (const std::string& word : words) {
        // The 1 is the space before the word. After "Subject:" (8 characters) a word of 69 just
        // fits, 8 + 1 + 69 = 78, and one of 70 goes to the next line, where the same space marks
        // the continuation.
        if (line + 1 + word.size() > longest_line) {
            field += '\n';
            line = 0;
        }
        field += ' ';
        field += word;
        line += 1 + word.size();
    }
    field += '\n';
    return field;
}

} // namespace

Plainness plainness(std::string_view text)
{
    // Returning here also keeps the reads of the first and last byte below within the text.
    if (text.empty())
        return Plainness::atoms;
    // Whole text at once, without a branch a byte.
    unsigned classes = 0;
    // Splitting into words would collapse double spaces and drop those at the ends, so such text
    // must not count as plain.
    unsigned pairs = 0; // two spaces, or "=?"
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); ++i)
        classes |= mail_chars::field_class[b[i]];
    for (std::size_t i = 1; i < text.size(); ++i)
        pairs |= static_cast<unsigned>((b[i - 1] == ' ') & (b[i] == ' ')) |
                 static_cast<unsigned>((b[i - 1] == '=') & (b[i] == '?'));
    if ((classes & 1) != 0 || pairs != 0 || b[0] == ' ' || b[text.size() - 1] == ' ')
        return Plainness::neither;
    return (classes & 2) != 0 ? Plainness::printable : Plainness::atoms;
}

void append_unstructured_field(std::string& out, std::string_view name, std::string_view text)
{
    // The 2 is for ": ". Text that passes needs no change, and an empty one leaves no space after
    // the colon.
    if (name.size() + 2 + text.size() <= longest_line && plainness(text) != Plainness::neither) {
        out += name;
        out += text.empty() ? ":" : ": ";
        out += text;
        out += '\n';
        return;
    }
    out += folded(name, unstructured_words(text));
}

std::string unstructured_field(std::string_view name, std::string_view text)
{
    std::string field;
    append_unstructured_field(field, name, text);
    return field;
}

void append_mailbox_field(std::string& out, std::string_view name, std::string_view display_name,
                          std::string_view address)
{
    // The 3 is for " <" and ">". Only a name made of atoms may stand unquoted here; the rest go
    // through phrase_words.
    if (name.size() + 2 + display_name.size() + 3 + address.size() <= longest_line &&
        plainness(display_name) == Plainness::atoms) {
        out += name;
        out += ": ";
        if (!display_name.empty()) {
            out += display_name;
            out += " <";
            out += address;
            out += ">\n";
        } else {
            out += address;
            out += '\n';
        }
        return;
    }
    // The address is neither encoded nor split. It is a word of its own, so a fold can fall
    // between it and the name; without a name it stands bare, with no angle brackets.
    std::vector<std::string> words = phrase_words(display_name);
    if (words.empty()) {
        out += folded(name, {std::string(address)});
        return;
    }
    words.push_back("<" + std::string(address) + ">");
    out += folded(name, words);
}

std::string mailbox_field(std::string_view name, std::string_view display_name, std::string_view address)
{
    std::string field;
    append_mailbox_field(field, name, display_name, address);
    return field;
}

// The value is written unchanged, so it must already be fit for a header and hold no line breaks.
void append_plain_field(std::string& out, std::string_view name, std::string_view value)
{
    out += name;
    // Too long for the line: on the next, where it is as short as it can be.
    out += name.size() + 2 + value.size() <= longest_line ? ": " : ":\n ";
    out += value;
    out += '\n';
}

std::string plain_field(std::string_view name, std::string_view value)
{
    std::string field;
    append_plain_field(field, name, value);
    return field;
}

// Encodes even plain text, and does no folding: the words are joined by single spaces, which a
// decoder drops. Empty text gives an empty string.
std::string encoded_words(std::string_view text)
{
    std::string joined;
    for (const std::string& w : encode(text)) {
        if (!joined.empty())
            joined += ' ';
        joined += w;
    }
    return joined;
}

} // namespace packet_log
