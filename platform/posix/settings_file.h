// The text form of one settings key: its values with their registry types and exact bytes,
// one a line, in a form a person can read and edit.
//
//   ; comment
//   "LastFile" = "a.dat"          a string (type 1): \\ \" \n \r \t \xHH escapes
//   "comport" = dword:3           a 32-bit number (type 4, four bytes little-endian)
//   "Window" = hex:01 02 ff       a byte block (type 3)
//   "Other" = hex(7):61 00        any other type, or a number that is not four bytes
//
// The empty name "" is the key's unnamed value. Names compare without regard to letter case
// (FoldedLetters, platform/posix/letter_case.h), as registry value names do; of two names that
// fold to one, or a name given twice, the first line wins and the later ones are left out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnix::platform {

struct StoredValue {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// Where and why a text is not a settings file.
struct FileDamage {
    std::size_t line = 0;  // 1 for the first line; 0 when the whole text is at fault
    std::string what;
};

// Longest text taken as a settings file: a larger one counts as damaged.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

std::variant<std::vector<StoredValue>, FileDamage> ParseSettingsFile(std::string_view text);
// The value of that name as ParseSettingsFile's values give it (or nothing), or the damage:
// for one lookup, every line is read and only that value kept.
std::variant<std::optional<StoredValue>, FileDamage> FindInSettingsFile(std::string_view text, std::string_view name);
std::string FormatSettingsFile(const std::vector<StoredValue>& values);

bool SameValueName(std::string_view a, std::string_view b);
// The value of that name, or null.
const StoredValue* FindValue(const std::vector<StoredValue>& values, std::string_view name);
// Sets a value: an existing one keeps its place and the spelling of its name.
void PutValue(std::vector<StoredValue>& values, StoredValue value);
// Removes a value; false when there was none.
bool RemoveValue(std::vector<StoredValue>& values, std::string_view name);

}  // namespace tarnix::platform
