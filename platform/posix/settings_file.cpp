/*
 * Turns the text of a settings file into typed values and back. Reading goes through EachValue,
 * which splits the text into lines, skips blank ones and comments, and hands the rest to
 * ParseLine, whose LineReader consumes a line from the left. ParseSettingsFile collects the values
 * and FindInSettingsFile keeps one; both return the first damage instead when there is any.
 * FormatSettingsFile writes the forms that ParseLine takes back. The functions that find, set and
 * remove a value in a list share FindFolded, so they agree on which value a name means.
 */
#include "platform/posix/settings_file.h"

#include "platform/posix/letter_case.h"
#include "platform/registry.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_set>

namespace tarnix::platform {
namespace {

// The registry types with a form of their own in the file; other types are written as hex(TYPE):.
constexpr uint32_t kString = 1;
constexpr uint32_t kBinary = 3;
constexpr uint32_t kDword = 4;

// Both lines start with ';', so EachValue skips them when the file is read back.
constexpr char kHeader[] =
    "; Tarnix settings: one value a line.\n"
    "; \"name\" = \"text\" | dword:NUMBER | hex:BYTES | hex(TYPE):BYTES\n";

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    // Unsigned, because a signed char would make bytes from 0x80 up negative, and the test below
    // 0x20 would then escape them.
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // Backslash, x, two digits and the terminator make five; byte 27 becomes \x1b.
                    char escaped[5];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);  // other bytes, ANSI or UTF-8, as they are
                }
        }
    }
    out += '"';
}

void AppendHex(std::string& out, const std::vector<uint8_t>& data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Room for a blank, two digits and the terminator; the bytes 1, 2 and 255 come out as "01
        // 02 ff".
        char byte[4];
        std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : " %02x", data[i]);
        out += byte;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one line's parts from its start; each reader moves past what it took.
class LineReader {
public:
    // Only a view is kept, so the line's text must outlive the reader.
    explicit LineReader(std::string_view line) : rest_(line) {}

    void SkipBlanks() {
        while (!rest_.empty() && (rest_[0] == ' ' || rest_[0] == '\t')) rest_.remove_prefix(1);
    }
    bool AtEnd() {
        SkipBlanks();
        return rest_.empty();
    }
    bool Peek(char c) {
        SkipBlanks();
        return !rest_.empty() && rest_[0] == c;
    }
    // On a mismatch only blanks are consumed, so ParseLine can try one form after another at the
    // same place.
    bool Take(std::string_view word) {
        SkipBlanks();
        if (rest_.substr(0, word.size()) != word) return false;
        rest_.remove_prefix(word.size());
        return true;
    }

    // A quoted text's bytes, appended to `text` (a string or a byte vector); false, with the
    // reason in *error, when it is none.
    template <class Out>
    bool Quoted(Out& text, std::string* error) {
        using Unit = typename Out::value_type;
        SkipBlanks();
        if (rest_.empty() || rest_[0] != '"') return Refused(error, "a quoted text was expected");
        // Starts behind the opening quote. The reader itself moves on only after the closing quote
        // is found, though `text` may already hold part of a damaged text.
        std::size_t i = 1;
        for (; i < rest_.size() && rest_[i] != '"'; ++i) {
            if (rest_[i] != '\\') {
                // The bytes up to the next quote or escape, at once.
                std::size_t stop = i;
                while (stop < rest_.size() && rest_[stop] != '"' && rest_[stop] != '\\') ++stop;
                text.insert(text.end(), rest_.data() + i, rest_.data() + stop);
                // The loop's ++i brings i back to stop. With "ab" and then an escape, the run goes
                // from 1 to 3, i becomes 2 and the next round starts at the backslash.
                i = stop - 1;
                continue;
            }
            // A backslash as the last character leaves nothing to escape; i then equals the size
            // and the text is reported as not ended.
            if (++i >= rest_.size()) break;
            switch (rest_[i]) {
                case '\\':
                    text.push_back(Unit('\\'));
                    break;
                case '"':
                    text.push_back(Unit('"'));
                    break;
                case 'n':
                    text.push_back(Unit('\n'));
                    break;
                case 'r':
                    text.push_back(Unit('\r'));
                    break;
                case 't':
                    text.push_back(Unit('\t'));
                    break;
                case 'x': {
                    // A digit missing at the end of the line counts as -1, so the line is not read
                    // past its end. For \x1b the result is 1 * 16 + 11 = 27, and i += 2 leaves i
                    // on the last digit.
                    const int high = i + 1 < rest_.size() ? HexDigit(rest_[i + 1]) : -1;
                    const int low = i + 2 < rest_.size() ? HexDigit(rest_[i + 2]) : -1;
                    if (high < 0 || low < 0) return Refused(error, "\\x takes two hexadecimal digits");
                    text.push_back(static_cast<Unit>(high * 16 + low));
                    i += 2;
                    break;
                }
                default:
                    return Refused(error, std::string("unknown escape \\") + rest_[i]);
            }
        }
        if (i >= rest_.size()) return Refused(error, "the quoted text does not end");
        // i is at the closing quote, which goes too.
        rest_.remove_prefix(i + 1);
        return true;
    }

    std::optional<uint32_t> Number(std::string* error) {
        SkipBlanks();
        int base = 10;
        // At least one character must follow the prefix. A bare "0x" is read as the number 0, and
        // the x left over is then refused by the caller.
        if (rest_.size() > 2 && rest_[0] == '0' && (rest_[1] == 'x' || rest_[1] == 'X')) {
            base = 16;
            rest_.remove_prefix(2);
        }
        uint64_t value = 0;
        std::size_t digits = 0;
        for (; digits < rest_.size(); ++digits) {
            const int d = HexDigit(rest_[digits]);
            // HexDigit also knows a to f, so the base decides: "12ab" in decimal gives 12 and
            // leaves "ab" for the caller.
            if (d < 0 || d >= base) break;
            value = value * base + d;
            // Checked after each digit, so the value going into a step fits 32 bits and the
            // multiplication by at most 16 cannot overflow 64 bits.
            if (value > UINT32_MAX) return Failed(error, "the number does not fit 32 bits");
        }
        if (digits == 0) return Failed(error, "a number was expected");
        rest_.remove_prefix(digits);
        return static_cast<uint32_t>(value);
    }

    // Pairs of hexadecimal digits, separated by blanks or commas; none is an empty block.
    std::optional<std::vector<uint8_t>> Bytes(std::string* error) {
        std::vector<uint8_t> data;
        for (;;) {
            while (!rest_.empty() && (rest_[0] == ' ' || rest_[0] == '\t' || rest_[0] == ',')) rest_.remove_prefix(1);
            // The only successful end, so a byte block runs to the end of its line and no comment
            // can follow it.
            if (rest_.empty()) return data;
            const int high = HexDigit(rest_[0]);
            const int low = rest_.size() > 1 ? HexDigit(rest_[1]) : -1;
            if (high < 0 || low < 0) return Failed(error, "a byte is two hexadecimal digits");
            // Exactly two digits make a byte, and a separator or the line's end must follow:
            // "01,02" gives two bytes, "0102" is refused.
            data.push_back(static_cast<uint8_t>(high * 16 + low));
            rest_.remove_prefix(2);
            if (!rest_.empty() && rest_[0] != ' ' && rest_[0] != '\t' && rest_[0] != ',')
                return Failed(error, "bytes are separated by blanks or commas");
        }
    }

private:
    static bool Refused(std::string* error, const std::string& what) {
        *error = what;
        return false;
    }
    // nullopt_t converts to either optional type, so Number and Bytes can both return it directly.
    static std::nullopt_t Failed(std::string* error, const std::string& what) {
        *error = what;
        return std::nullopt;
    }

    std::string_view rest_;
};

// Reads one line into `value`, whose buffers are reused from line to line; false, with the
// reason in *error, for a damaged line.
bool ParseLine(std::string_view line, StoredValue& value, std::string* error) {
    LineReader reader(line);
    // clear also makes the buffers usable again after a callback has moved them out.
    value.name.clear();
    value.data.clear();
    if (!reader.Quoted(value.name, error)) return false;
    if (!reader.Take("=")) {
        *error = "\"=\" was expected after the name";
        return false;
    }
    reader.SkipBlanks();
    // The type is set in each branch only after its data was read. For dword:3 the data is the
    // four bytes 03 00 00 00 with type 4.
    if (reader.Take("dword:")) {
        auto number = reader.Number(error);
        if (!number) return false;
        value.type = kDword;
        const auto bytes = platform::DwordBytes(*number);
        value.data.assign(bytes.begin(), bytes.end());
    } else if (reader.Take("hex(")) {
        auto type = reader.Number(error);
        if (!type) return false;
        if (!reader.Take("):")) {
            *error = "\"):\" was expected after the type";
            return false;
        }
        auto bytes = reader.Bytes(error);
        if (!bytes) return false;
        value.type = *type;
        value.data.swap(*bytes);
    } else if (reader.Take("hex:")) {
        auto bytes = reader.Bytes(error);
        if (!bytes) return false;
        value.type = kBinary;
        value.data.swap(*bytes);
    } else {
        // Peek leaves the quote in place for Quoted, and an unknown form gets a message that lists
        // the accepted ones.
        if (!reader.Peek('"')) {
            *error = "a value is a quoted text, dword:, hex: or hex(TYPE):";
            return false;
        }
        if (!reader.Quoted(value.data, error)) return false;
        value.type = kString;
    }
    // AtEnd skips blanks first, so trailing blanks are accepted and anything else makes the line
    // damaged.
    if (!reader.AtEnd()) {
        *error = "more after the value";
        return false;
    }
    return true;
}

}  // namespace

bool SameValueName(std::string_view a, std::string_view b) { return SameLetters(a, b); }

namespace {

// The first value whose name folds to `folded`, with one fold of each name on the way; else
// the first whose name is `name` as earlier Python programs spelled it (in latin-1).
std::vector<StoredValue>::const_iterator FindFolded(const std::vector<StoredValue>& values, const std::string& folded,
                                                    std::string_view name) {
    // Two passes over the list: a folded match far down still wins over an earlier latin-1 match.
    const auto same = std::find_if(values.begin(), values.end(),
                                   [&](const StoredValue& value) { return FoldedLetters(value.name) == folded; });
    if (same != values.end()) return same;
    return std::find_if(values.begin(), values.end(),
                        [&](const StoredValue& value) { return LatinOneSpelling(value.name, name); });
}

}  // namespace

// The pointer leads into the vector and holds only until the vector is changed.
const StoredValue* FindValue(const std::vector<StoredValue>& values, std::string_view name) {
    const auto found = FindFolded(values, FoldedLetters(name), name);
    return found == values.end() ? nullptr : &*found;
}

void PutValue(std::vector<StoredValue>& values, StoredValue value) {
    const auto found = FindFolded(values, FoldedLetters(value.name), value.name);
    if (found == values.end()) {
        values.push_back(std::move(value));
        return;
    }
    // FindFolded gives a const iterator; its distance from the start gives the element to write
    // to.
    StoredValue& stored = values[static_cast<std::size_t>(found - values.begin())];
    stored.type = value.type;
    stored.data = std::move(value.data);
}

bool RemoveValue(std::vector<StoredValue>& values, std::string_view name) {
    const auto found = FindFolded(values, FoldedLetters(name), name);
    if (found == values.end()) return false;
    // The values behind it move up, so the order is kept; one call removes one value.
    values.erase(found);
    return true;
}

namespace {

// Calls take(value) for each value line in order; the damage of the first damaged line.
template <class Take>
std::optional<FileDamage> EachValue(std::string_view text, Take take) {
    if (text.size() > kMaxFileBytes) return FileDamage{0, "larger than a settings file can be"};
    // One value serves all lines; `take` may move from it, since ParseLine clears it before the
    // next.
    StoredValue value;
    std::string error;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' gives npos, and the rest of the text is consumed, which ends
        // the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // edited on Windows
        const std::size_t first = line.find_first_not_of(" \t");
        // A comment mark counts only as the first character that is no blank, so a ';' inside a
        // quoted name or text is plain data.
        if (first == std::string_view::npos || line[first] == ';' || line[first] == '#') continue;
        // Reading stops here, but values of earlier lines have already gone to `take`; the callers
        // drop them.
        if (!ParseLine(line, value, &error)) return FileDamage{number, error};
        take(value);
    }
    return std::nullopt;
}

}  // namespace

std::variant<std::vector<StoredValue>, FileDamage> ParseSettingsFile(std::string_view text) {
    std::vector<StoredValue> values;
    std::unordered_set<std::string> names;  // folded: one look per line, whatever the count
    const auto damage = EachValue(text, [&](StoredValue& value) {
        // The first of names that differ only in letter case wins, as a lookup finds it.
        if (names.insert(FoldedLetters(value.name)).second) values.push_back(std::move(value));
    });
    // Damage anywhere discards what was collected, so a caller does not get half a file.
    if (damage) return *damage;
    return values;
}

std::variant<std::optional<StoredValue>, FileDamage> FindInSettingsFile(std::string_view text, std::string_view name) {
    const std::string wanted = FoldedLetters(name);
    std::optional<StoredValue> found;
    std::optional<StoredValue> latin_one;  // the name as earlier Python programs spelled it
    const auto damage = EachValue(text, [&](StoredValue& value) {
        // This leaves only the callback; the later lines are still parsed, so damage below the
        // match is still reported.
        if (found) return;
        if (FoldedLetters(value.name) == wanted)
            found = std::move(value);
        else if (!latin_one && LatinOneSpelling(value.name, name))
            latin_one = std::move(value);
    });
    if (damage) return *damage;
    // The latin-1 match counts only when no name folded to the wanted one, the same preference as
    // in FindFolded.
    return found ? found : latin_one;
}

std::string FormatSettingsFile(const std::vector<StoredValue>& values) {
    std::string out = kHeader;
    for (const StoredValue& value : values) {
        AppendQuoted(out, value.name);
        out += " = ";
        if (value.type == kString) {
            // The length is passed along, so a zero byte inside the text does not end it; it is
            // written as \x00.
            AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
        } else if (value.type == kDword && value.data.size() == 4) {
            // Only four bytes make a number here; type 4 with two bytes goes out as hex(4): below,
            // which keeps its exact bytes.
            out += "dword:" + std::to_string(platform::DwordValue(value.data));
        } else if (value.type == kBinary) {
            out += "hex:";
            AppendHex(out, value.data);
        } else {
            // The type is written in decimal, which Number reads back; empty data leaves nothing
            // after the colon, and Bytes takes that as an empty block.
            out += "hex(" + std::to_string(value.type) + "):";
            AppendHex(out, value.data);
        }
        out += '\n';
    }
    return out;
}

}  // namespace tarnix::platform
