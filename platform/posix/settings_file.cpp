#include "platform/posix/settings_file.h"

#include "platform/posix/letter_case.h"
#include "platform/registry.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_set>

namespace tarnix::platform {
namespace {

constexpr uint32_t kString = 1;
constexpr uint32_t kBinary = 3;
constexpr uint32_t kDword = 4;

constexpr char kHeader[] =
    "; Tarnix settings: one value a line.\n"
    "; \"name\" = \"text\" | dword:NUMBER | hex:BYTES | hex(TYPE):BYTES\n";

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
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
    bool Take(std::string_view word) {
        SkipBlanks();
        if (rest_.substr(0, word.size()) != word) return false;
        rest_.remove_prefix(word.size());
        return true;
    }

    std::optional<std::string> Quoted(std::string* error) {
        SkipBlanks();
        if (rest_.empty() || rest_[0] != '"') return Failed(error, "a quoted text was expected");
        std::string text;
        std::size_t i = 1;
        for (; i < rest_.size() && rest_[i] != '"'; ++i) {
            if (rest_[i] != '\\') {
                // The bytes up to the next quote or escape, at once.
                const std::size_t end = rest_.find_first_of("\"\\", i);
                const std::size_t stop = end == std::string_view::npos ? rest_.size() : end;
                text.append(rest_.data() + i, stop - i);
                i = stop - 1;
                continue;
            }
            if (++i >= rest_.size()) break;
            switch (rest_[i]) {
                case '\\':
                    text += '\\';
                    break;
                case '"':
                    text += '"';
                    break;
                case 'n':
                    text += '\n';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'x': {
                    const int high = i + 1 < rest_.size() ? HexDigit(rest_[i + 1]) : -1;
                    const int low = i + 2 < rest_.size() ? HexDigit(rest_[i + 2]) : -1;
                    if (high < 0 || low < 0) return Failed(error, "\\x takes two hexadecimal digits");
                    text += static_cast<char>(high * 16 + low);
                    i += 2;
                    break;
                }
                default:
                    return Failed(error, std::string("unknown escape \\") + rest_[i]);
            }
        }
        if (i >= rest_.size()) return Failed(error, "the quoted text does not end");
        rest_.remove_prefix(i + 1);
        return text;
    }

    std::optional<uint32_t> Number(std::string* error) {
        SkipBlanks();
        int base = 10;
        if (rest_.size() > 2 && rest_[0] == '0' && (rest_[1] == 'x' || rest_[1] == 'X')) {
            base = 16;
            rest_.remove_prefix(2);
        }
        uint64_t value = 0;
        std::size_t digits = 0;
        for (; digits < rest_.size(); ++digits) {
            const int d = HexDigit(rest_[digits]);
            if (d < 0 || d >= base) break;
            value = value * base + d;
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
            if (rest_.empty()) return data;
            const int high = HexDigit(rest_[0]);
            const int low = rest_.size() > 1 ? HexDigit(rest_[1]) : -1;
            if (high < 0 || low < 0) return Failed(error, "a byte is two hexadecimal digits");
            data.push_back(static_cast<uint8_t>(high * 16 + low));
            rest_.remove_prefix(2);
            if (!rest_.empty() && rest_[0] != ' ' && rest_[0] != '\t' && rest_[0] != ',')
                return Failed(error, "bytes are separated by blanks or commas");
        }
    }

private:
    static std::nullopt_t Failed(std::string* error, const std::string& what) {
        *error = what;
        return std::nullopt;
    }

    std::string_view rest_;
};

std::optional<StoredValue> ParseLine(std::string_view line, std::string* error) {
    LineReader reader(line);
    StoredValue value;
    auto name = reader.Quoted(error);
    if (!name) return std::nullopt;
    value.name = std::move(*name);
    if (!reader.Take("=")) {
        *error = "\"=\" was expected after the name";
        return std::nullopt;
    }
    reader.SkipBlanks();
    if (reader.Take("dword:")) {
        auto number = reader.Number(error);
        if (!number) return std::nullopt;
        value.type = kDword;
        const auto bytes = platform::DwordBytes(*number);
        value.data.assign(bytes.begin(), bytes.end());
    } else if (reader.Take("hex(")) {
        auto type = reader.Number(error);
        if (!type) return std::nullopt;
        if (!reader.Take("):")) {
            *error = "\"):\" was expected after the type";
            return std::nullopt;
        }
        auto bytes = reader.Bytes(error);
        if (!bytes) return std::nullopt;
        value.type = *type;
        value.data = std::move(*bytes);
    } else if (reader.Take("hex:")) {
        auto bytes = reader.Bytes(error);
        if (!bytes) return std::nullopt;
        value.type = kBinary;
        value.data = std::move(*bytes);
    } else {
        if (!reader.Peek('"')) {
            *error = "a value is a quoted text, dword:, hex: or hex(TYPE):";
            return std::nullopt;
        }
        auto text = reader.Quoted(error);
        if (!text) return std::nullopt;
        value.type = kString;
        value.data.assign(text->begin(), text->end());
    }
    if (!reader.AtEnd()) {
        *error = "more after the value";
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool SameValueName(std::string_view a, std::string_view b) { return SameLetters(a, b); }

namespace {

// The first value whose name folds to `folded`: one fold of each name on the way.
std::vector<StoredValue>::const_iterator FindFolded(const std::vector<StoredValue>& values, const std::string& folded) {
    return std::find_if(values.begin(), values.end(),
                        [&](const StoredValue& value) { return FoldedLetters(value.name) == folded; });
}

}  // namespace

const StoredValue* FindValue(const std::vector<StoredValue>& values, std::string_view name) {
    const auto found = FindFolded(values, FoldedLetters(name));
    return found == values.end() ? nullptr : &*found;
}

void PutValue(std::vector<StoredValue>& values, StoredValue value) {
    const auto found = FindFolded(values, FoldedLetters(value.name));
    if (found == values.end()) {
        values.push_back(std::move(value));
        return;
    }
    StoredValue& stored = values[static_cast<std::size_t>(found - values.begin())];
    stored.type = value.type;
    stored.data = std::move(value.data);
}

bool RemoveValue(std::vector<StoredValue>& values, std::string_view name) {
    const auto found = FindFolded(values, FoldedLetters(name));
    if (found == values.end()) return false;
    values.erase(found);
    return true;
}

std::variant<std::vector<StoredValue>, FileDamage> ParseSettingsFile(std::string_view text) {
    if (text.size() > kMaxFileBytes) return FileDamage{0, "larger than a settings file can be"};
    std::vector<StoredValue> values;
    std::unordered_set<std::string> names;  // folded: one look per line, whatever the count
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    values.reserve(lines);
    names.reserve(lines);
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // edited on Windows
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == ';' || line[first] == '#') continue;
        std::string error;
        auto value = ParseLine(line, &error);
        if (!value) return FileDamage{number, error};
        // The first of names that differ only in letter case wins, as a lookup finds it.
        if (!names.insert(FoldedLetters(value->name)).second) continue;
        values.push_back(std::move(*value));
    }
    return values;
}

std::string FormatSettingsFile(const std::vector<StoredValue>& values) {
    std::string out = kHeader;
    for (const StoredValue& value : values) {
        AppendQuoted(out, value.name);
        out += " = ";
        if (value.type == kString) {
            AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
        } else if (value.type == kDword && value.data.size() == 4) {
            out += "dword:" + std::to_string(platform::DwordValue(value.data));
        } else if (value.type == kBinary) {
            out += "hex:";
            AppendHex(out, value.data);
        } else {
            out += "hex(" + std::to_string(value.type) + "):";
            AppendHex(out, value.data);
        }
        out += '\n';
    }
    return out;
}

}  // namespace tarnix::platform
