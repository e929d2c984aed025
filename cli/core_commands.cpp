// The commands of the vocabulary, frequencies and settings.
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "cli/command.h"
#include "cli/text_out.h"
#include "tarnix/tarnix.h"

namespace tarnix::cli {
namespace {

// A whole decimal number in the signed 32-bit range, and nothing else.
std::optional<int32_t> ParseInt32(const std::string& word) {
    // strtoll would read an empty word as 0 and leave `end` on the terminating zero, which passes
    // the checks below, so "" is turned away first.
    if (word.empty()) return std::nullopt;
    // strtoll sets errno on overflow but doesn't clear it on success; without this reset an older
    // error would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    // `*end` must be the terminating zero, so "12a" fails, and so does "-", where nothing is
    // converted. The value is read in a wider type first: 2147483648 converts without an error and
    // is then refused by the range test, while a number too large even for long long is caught
    // through errno.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    // strtoll skips leading blanks and takes a plus sign by itself, so words such as " 5" and "+5"
    // get through the test above and are refused here.
    if (word[0] == ' ' || word[0] == '\t' || word[0] == '+') return std::nullopt;
    return static_cast<int32_t>(value);
}

// The handle comes from the library and goes back through the library's own free function, so
// every return path of a command releases it without further code.
struct DataFree {
    void operator()(tarnix_data* data) const { tarnix_data_free(data); }
};
using Data = std::unique_ptr<tarnix_data, DataFree>;

// Makes the library handle that the lookups and the offset texts need. A null result means the
// library refused; callers then return Failed(call), which reports the library's last error, so no
// other library call should come in between.
Data NewData() {
    tarnix_data* data = nullptr;
    if (tarnix_data_new(&data) != TARNIX_OK) return nullptr;
    return Data(data);
}

// The lambda binds the value type and leaves buffer, size and length to TextOut, which turns the
// library's fill-a-buffer call into a string. The same pattern serves the other texts in the
// commands below.
std::string TypeName(int32_t value_type) {
    return TextOut([&](char* b, std::size_t s, std::size_t* l) { return tarnix_value_type_name(value_type, b, s, l); });
}

// The library's failure, with the system's code and errno behind it.
int Failed(const Invocation& call) { return LibraryFailure(call); }

// TYPE as a name or a number.
bool ReadType(const std::string& word, int32_t* value_type) {
    return tarnix_value_type_from_name(word.c_str(), value_type) == TARNIX_OK;
}

// Words joined by blanks into lines of at most 90 characters, each ended by a newline.
std::string Wrapped(const std::string& text) {
    // `word` collects characters up to a blank, `line` collects words up to the limit, and `lines`
    // holds the finished lines.
    std::string lines, line, word;
    // The index runs one past the last character: that extra round acts as a closing blank and
    // moves the last word into `line`.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] != ' ') {
            word += text[at];
            continue;
        }
        // The 1 is the blank that would join the word. With 85 characters in the line, a word of 4
        // gives 90 and stays; a word of 5 gives 91 and starts a new line. A word longer than 90
        // isn't split but gets a line of its own. The comma puts the clear() under the same
        // condition as the append.
        if (!line.empty() && line.size() + 1 + word.size() > 90) lines += line + "\n", line.clear();
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    }
    // The last line hasn't been moved to `lines` by the loop, so it is added here; an empty text
    // comes out as a single newline.
    return lines + line + "\n";
}

// The list command's help names the value types as the library's rows give them.
const char* ListHelp() {
    // Built on the first call and kept in a static, because Command::Help() hands out a bare
    // pointer: the characters must outlive this function.
    static const std::string help = [] {
        std::string text = "TYPE is a value type's number or name:";
        int32_t value_type = 0;
        // The library gives no count of types here; the loop ends at the first index it does not
        // answer with TARNIX_OK.
        for (std::size_t i = 0; tarnix_value_type_at(i, &value_type) == TARNIX_OK; ++i)
            text += (i ? ", " : " ") + TypeName(value_type) + " (" + std::to_string(value_type) + ")";
        return Wrapped(text + ". Each row is printed as CODE, a TAB, and TEXT.");
    }();
    return help.c_str();
}

// Declared ahead because the table below holds the functions' addresses, while the functions come
// after it.
int RunList(Invocation& call, const Command& command);
int RunCode(Invocation& call, const Command& command);
int RunText(Invocation& call, const Command& command);
int RunHeader(Invocation& call, const Command& command);
int RunFreq(Invocation& call, const Command& command);
int RunFreqText(Invocation& call, const Command& command);
int RunOffset(Invocation& call, const Command& command);
int RunSettings(Invocation& call, const Command& command);
int RunPort(Invocation& call, const Command& command);

// One row per command, in the order of Command's members. A row with five values leaves
// library_help null and shows its fixed help; `list` has a null help and a sixth value, so its
// help must come from ListHelp. The word counts in each usage text are enforced separately by the
// CheckWordCount call in the row's function, so a change to one needs the other.
const Command kCommands[] = {
    {"list", "[TYPE]", "the codes and texts of a value type's table, or the value types", nullptr, RunList, ListHelp},
    {"code", "TYPE TEXT", "the code of a display text",
     "Texts are compared byte for byte: letter case and blanks count.\n"
     "Exit code 1 when TEXT is not in the table.\n",
     RunCode},
    {"text", "TYPE CODE", "the display text of a code", "Exit code 1 when CODE is not in the table.\n", RunText},
    {"header", "[COLUMN]", "the heading of a channel grid's column (1 to 56), or all of them",
     "A heading's two lines are printed as two lines; in the list of all headings they are\n"
     "joined by a blank. Exit code 1 for a column without a heading.\n",
     RunHeader},
    {"freq", "TEXT", "the frequency in hertz of a text a user typed",
     "TEXT is in megahertz (\"146.52\", \"146,52\", \"146.525 MHz\") or kilohertz (\"7125 kHz\"; six or\n"
     "more digits without decimals, \"146520\", are kilohertz too). Exit code 1 when TEXT holds no\n"
     "frequency.\n",
     RunFreq},
    {"freq-text", "HZ [PLACES] [--decimal C]", "a frequency in hertz as megahertz text",
     "PLACES is the number of decimals, 1 to 6 (default 4). The decimal character is the\n"
     "user's (LC_NUMERIC; \".\" where that takes more than one byte) unless --decimal gives\n"
     "one: any one character of the locale's encoding.\n",
     RunFreqText},
    {"offset", "RX [TX] [--radio-type N] [--places N]", "repeater offset, direction and transmit frequency",
     "RX and TX are frequencies as \"tarnix freq\" reads them. With RX alone: the band tables'\n"
     "standard offset and direction of RX, and the transmit frequency they give. With TX too:\n"
     "the offset and direction between RX and TX. --radio-type 0 or 1 applies that radio\n"
     "type's rule of usable offsets; exit code 1 when the distance is no usable offset (the\n"
     "standard offset is shown then). --places sets the decimals of both texts (default 2 for\n"
     "an offset of 1 MHz or more, 4 for the transmit frequency).\n",
     RunOffset},
    {"settings", "get|list|set [--string|--dword|--binary] RADIO [NAME [VALUE]]", "a radio's stored settings",
     "get prints a value as its type is: a string as it is, a number in decimal, a byte block\n"
     "as hexadecimal bytes (\"01 a0 ff\"). list prints every stored value, NAME, a TAB and the\n"
     "value as get prints it, one a line, in the file's order. set stores VALUE as a string unless --dword (a\n"
     "number, decimal or 0x...) or --binary (hexadecimal bytes) says otherwise. The values live\n"
     "in $XDG_CONFIG_HOME/tarnix/Varnok/RADIO/Settings.reg (default ~/.config/tarnix).\n"
     "Exit code 1 when the value is not stored, or the file is damaged.\n",
     RunSettings},
    {"port", "RADIO [N]", "the serial port remembered for a radio, or remember N",
     "The port is the number n of COM n (the port table maps it to a device). Exit code 1 when\n"
     "no port is remembered.\n",
     RunPort},
};

// Without TYPE the value types themselves are listed, with TYPE the rows of its table. Both
// branches build the JSON array and the plain lines in the same loop, so the two outputs hold the
// same rows in the same order, and Print picks one.
int RunList(Invocation& call, const Command& command) {
    // Exit code 0 is success, so any nonzero result of the check ends the command with that code.
    // The other commands use the same form; it also guarantees that the words indexed afterwards
    // exist.
    if (int bad = CheckWordCount(call, command, 0, 1)) return bad;
    const auto words = call.Positional();
    if (words.empty()) {
        Json types = Json::Array();
        std::string plain;
        int32_t value_type = 0;
        for (std::size_t i = 0; tarnix_value_type_at(i, &value_type) == TARNIX_OK; ++i) {
            const std::string name = TypeName(value_type);
            types.Push(Json::Object().Add("type", Json::Number(value_type)).Add("name", Json::Text(name)));
            plain += std::to_string(value_type) + "\t" + name + "\n";
        }
        Print(call, Json::Object().Add("types", std::move(types)), plain);
        return kSuccess;
    }
    int32_t value_type = 0;
    // An unknown type is a wrong command line (exit code 2), unlike a text or code that is missing
    // from a known table (exit code 1).
    if (!ReadType(words[0], &value_type)) return Usage(call, "unknown value type \"" + words[0] + "\"");
    std::size_t count = 0;
    tarnix_value_count(value_type, &count);
    Json values = Json::Array();
    std::string plain;
    for (std::size_t i = 0; i < count; ++i) {
        int32_t code = -1;
        // This one call delivers both halves of the row: the text through the buffer and the code
        // through the captured variable. It has to run before `code` is used below.
        const std::string text = TextOut(
            [&](char* b, std::size_t s, std::size_t* l) { return tarnix_value_at(value_type, i, &code, b, s, l); });
        values.Push(Json::Object().Add("code", Json::Number(code)).Add("text", Json::Text(text)));
        plain += std::to_string(code) + "\t" + text + "\n";
    }
    Print(call,
          Json::Object()
              .Add("type", Json::Number(value_type))
              .Add("name", Json::Text(TypeName(value_type)))
              .Add("values", std::move(values)),
          plain);
    return kSuccess;
}

// Looks up in the direction opposite to RunText: the word is handed to the library as typed, and
// the answer is a number. Type errors end with exit code 2 before a handle is made; a text without
// a code ends with 1.
int RunCode(Invocation& call, const Command& command) {
    if (int bad = CheckWordCount(call, command, 2, 2)) return bad;
    const auto words = call.Positional();
    int32_t value_type = 0;
    if (!ReadType(words[0], &value_type)) return Usage(call, "unknown value type \"" + words[0] + "\"");
    Data data = NewData();
    if (!data) return Failed(call);
    int32_t code = -1;
    if (tarnix_code(data.get(), value_type, words[1].c_str(), &code) != TARNIX_OK)
        return Negative(call, "\"" + words[1] + "\" is not a text of " + TypeName(value_type));
    Print(call,
          Json::Object()
              .Add("type", Json::Number(value_type))
              .Add("text", Json::Text(words[1]))
              .Add("code", Json::Number(code)),
          std::to_string(code) + "\n");
    return kSuccess;
}

// CODE must be a signed 32-bit decimal number, or the command line is wrong; whether such a number
// is in the table is for the library to say.
int RunText(Invocation& call, const Command& command) {
    if (int bad = CheckWordCount(call, command, 2, 2)) return bad;
    const auto words = call.Positional();
    int32_t value_type = 0;
    if (!ReadType(words[0], &value_type)) return Usage(call, "unknown value type \"" + words[0] + "\"");
    const auto code = ParseInt32(words[1]);
    if (!code) return Usage(call, "CODE \"" + words[1] + "\" is not a number");
    Data data = NewData();
    if (!data) return Failed(call);
    tarnix_return result = TARNIX_OK;
    const std::string text = TextOut(
        [&](char* b, std::size_t s, std::size_t* l) { return tarnix_text(data.get(), value_type, *code, b, s, l); },
        &result);
    // The decision rests on the library's result and not on the returned string, so an entry whose
    // text is empty would still count as found.
    if (result != TARNIX_OK)
        return Negative(call, "code " + words[1] + " is not in the table of " + TypeName(value_type));
    Print(call,
          Json::Object()
              .Add("type", Json::Number(value_type))
              .Add("code", Json::Number(*code))
              .Add("text", Json::Text(text)),
          text + "\n");
    return kSuccess;
}

// Fetches one column's heading, line feed included. Whether the column has one is told through
// *result, so the caller must look there before using the string.
std::string Heading(int32_t column, tarnix_return* result) {
    return TextOut([&](char* b, std::size_t s, std::size_t* l) { return tarnix_header(column, b, s, l); }, result);
}

// The list form skips columns without a heading, while a single column without one is a negative
// finding. Line feeds are kept for a single heading and replaced in the plain list.
int RunHeader(Invocation& call, const Command& command) {
    if (int bad = CheckWordCount(call, command, 0, 1)) return bad;
    const auto words = call.Positional();
    if (words.empty()) {
        Json headings = Json::Array();
        std::string plain;
        for (int32_t column = 1; column <= 56; ++column) {
            tarnix_return result = TARNIX_OK;
            std::string heading = Heading(column, &result);
            // A gap in the numbering isn't an error in the list: the column is left out of both
            // outputs and the loop goes on.
            if (result != TARNIX_OK) continue;
            headings.Push(Json::Object().Add("column", Json::Number(column)).Add("text", Json::Text(heading)));
            // The plain list has one line per column, so a heading "A\nB" of column 3 must become
            // "3", a TAB and "A B". The replacement comes after the JSON row is built, since that
            // row is meant to carry the heading with its line feed.
            for (char& c : heading)
                if (c == '\n') c = ' ';
            plain += std::to_string(column) + "\t" + heading + "\n";
        }
        Print(call, Json::Object().Add("headings", std::move(headings)), plain);
        return kSuccess;
    }
    // There is no range test here: 0 or 57 is a well-formed number, goes to the library, and ends
    // with exit code 1 when it has no heading. A word that is no number ends with 2.
    const auto column = ParseInt32(words[0]);
    if (!column) return Usage(call, "COLUMN \"" + words[0] + "\" is not a number");
    tarnix_return result = TARNIX_OK;
    const std::string heading = Heading(*column, &result);
    if (result != TARNIX_OK) return Negative(call, "column " + words[0] + " has no heading");
    Print(call, Json::Object().Add("column", Json::Number(*column)).Add("text", Json::Text(heading)), heading + "\n");
    return kSuccess;
}

// A text without a frequency is this command's negative finding (exit code 1), whereas RunOffset
// treats the same failure in RX or TX as a wrong command line.
int RunFreq(Invocation& call, const Command& command) {
    if (int bad = CheckWordCount(call, command, 1, 1)) return bad;
    const std::string text = call.Positional()[0];
    int32_t hz = 0;
    if (tarnix_frequency_from_text(text.c_str(), &hz) != TARNIX_OK)
        return Negative(call, "\"" + text + "\" holds no frequency");
    Print(call, Json::Object().Add("text", Json::Text(text)).Add("hz", Json::Number(hz)), std::to_string(hz) + "\n");
    return kSuccess;
}

// The environment's LC_CTYPE, where the C locale's ASCII counts as UTF-8, as the library and
// Python take its texts; null when there is none.
locale_t TextLocale() {
    // The empty name asks for the locale set in the environment. The mask covers character types
    // alone, so number formats and messages are untouched. "ANSI_X3.4-1968" is the name glibc
    // gives the ASCII codeset.
    const locale_t ctype = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (ctype == static_cast<locale_t>(0) || std::string(nl_langinfo_l(CODESET, ctype)) != "ANSI_X3.4-1968")
        return ctype;
    // The ASCII locale is released before its replacement is made. The returned object belongs to
    // the caller, who must free it; it is null if the system has no "C.UTF-8".
    freelocale(ctype);
    return newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
}

// How many characters of the environment's encoding (LC_CTYPE) the word holds; nothing when
// it is not text of that encoding. The tool's own locale stays "C".
std::optional<std::size_t> CharacterCount(const std::string& word) {
    const locale_t ctype = TextLocale();
    // uselocale changes the locale of this thread alone and returns the previous one, which is put
    // back below. Without a text locale the global one is used for the count.
    const locale_t saved = uselocale(ctype ? ctype : LC_GLOBAL_LOCALE);
    std::optional<std::size_t> count = 0;
    std::mbstate_t state{};
    // The loop ends at the end of the word or as soon as `count` has been emptied by a bad
    // sequence.
    for (std::size_t at = 0; at < word.size() && count;) {
        // With a null target mbrtowc stores no character but still returns the number of bytes it
        // used. In UTF-8 the bytes c3 a9 give 2 in one step, so the word counts as one character.
        const std::size_t used = std::mbrtowc(nullptr, word.data() + at, word.size() - at, &state);
        // -1 is an invalid sequence and -2 an incomplete one. As the call is given all the bytes
        // that are left, an incomplete character can't be completed later and is treated as not
        // being text.
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            count.reset();
        } else {
            // mbrtowc returns 0 for a zero byte; stepping by 1 keeps the loop moving.
            at += used == 0 ? 1 : used;
            ++*count;
        }
    }
    // The old locale must be back in place before the other is freed, because a locale object
    // still in use must not be released.
    uselocale(saved);
    if (ctype) freelocale(ctype);
    return count;
}

// --decimal C, or the user's decimal character. C is one character of the locale's encoding,
// of one byte or more.
bool ReadDecimal(Invocation& call, std::string* decimal, int* bad) {
    // The function returns true with *decimal set, or false with *bad holding the exit code of an
    // error it has already reported; the caller has just to return that code.
    bool missing = false;
    const auto given = call.TakeOption("--decimal", &missing);
    if (missing) {
        *bad = Usage(call, "--decimal takes one character");
        return false;
    }
    if (given) {
        const auto count = CharacterCount(*given);
        // An empty optional also compares unequal to 1, so this catches a word that is not valid
        // text as well as one with the wrong length. An empty value counts 0 characters and is
        // refused too.
        if (count != 1u) {
            *bad = Usage(call, "--decimal takes one character, and \"" + *given + "\" is " +
                                   (count ? std::to_string(*count) + " characters"
                                          : std::string("not text in the locale's encoding")));
            return false;
        }
        *decimal = *given;
        return true;
    }
    // The user's character is a convenience, not a requirement: when the handle or the query
    // fails, the text is made with "." and the command goes on.
    char user = '.';
    Data data = NewData();
    if (!data || tarnix_decimal_separator(data.get(), &user) != TARNIX_OK) user = '.';
    *decimal = std::string(1, user);
    return true;
}

// The library's text has a decimal character of one byte: a longer one takes the place of
// the "." it is given instead.
std::string FrequencyText(int32_t hz, int32_t places, const std::string& decimal) {
    // The library takes a single char, so a decimal of several bytes is first rendered as "." and
    // swapped afterwards.
    const char one = decimal.size() == 1 ? decimal[0] : '.';
    std::string text = TextOut(
        [&](char* b, std::size_t s, std::size_t* l) { return tarnix_frequency_text(hz, places, one, b, s, l); });
    const std::size_t mark = text.find('.');
    // A library text "146.5200" has its mark at position 3; that one byte is replaced by all the
    // bytes of the decimal. For a one-byte decimal the library has already placed it, and a text
    // without a mark is left as it is.
    if (decimal.size() != 1 && mark != std::string::npos) text.replace(mark, 1, decimal);
    return text;
}

int RunFreqText(Invocation& call, const Command& command) {
    std::string decimal = ".";
    int bad = kSuccess;
    // Runs before the word count because it takes --decimal and its value out of the words;
    // counted with them, "146520000 --decimal ," would be three words and fail.
    if (!ReadDecimal(call, &decimal, &bad)) return bad;
    if (int wrong = CheckWordCount(call, command, 1, 2)) return wrong;
    const auto words = call.Positional();
    const auto hz = ParseInt32(words[0]);
    if (!hz) return Usage(call, "HZ \"" + words[0] + "\" is not a number of hertz");
    std::optional<int32_t> places = 4;
    if (words.size() > 1) places = ParseInt32(words[1]);
    // An empty optional means PLACES was not a number. It is tested first, so the value is not
    // read when there is none.
    if (!places || *places < 1 || *places > 6) return Usage(call, "PLACES is a number from 1 to 6");
    const std::string text = FrequencyText(*hz, *places, decimal);
    Print(
        call,
        Json::Object().Add("hz", Json::Number(*hz)).Add("places", Json::Number(*places)).Add("text", Json::Text(text)),
        text + "\n");
    return kSuccess;
}

// What `offset` found for RX (and TX), with the texts it prints.
struct OffsetFinding {
    // The frequencies and the offset are in hertz. `tx` is empty when the user gave RX alone,
    // which is how ComputeOffset chooses between its two ways.
    int32_t rx = 0;
    std::optional<int32_t> tx;
    int32_t offset = 0;
    int32_t direction = 0;
    int32_t transmit = 0;  // below 0: none
    bool usable = true;
    std::string offset_text;
    std::string direction_text;
    std::string transmit_text;
};

OffsetFinding ComputeOffset(tarnix_data* data, int32_t radio_type, int32_t rx, std::optional<int32_t> tx,
                            int32_t places, int32_t offset_places) {
    // Gathers numbers and texts without printing, so RunOffset can show the finding and choose the
    // exit code separately. `places` is for the transmit frequency and `offset_places` for the
    // offset text, as their defaults differ.
    OffsetFinding f;
    f.rx = rx;
    f.tx = tx;
    // With TX, the offset and direction come from the distance between the two frequencies under
    // the radio type's rule. Without it they come from RX alone, and radio_type plays no part.
    if (tx) {
        tarnix_offset_between(radio_type, rx, *tx, &f.offset, &f.direction);
    } else {
        tarnix_standard_offset(rx, &f.offset);
        tarnix_repeater_shift(rx, &f.direction);
    }
    // Needs the offset and direction found just above, so it has to follow both branches.
    tarnix_transmit_frequency(rx, f.offset, f.direction, &f.transmit);
    // Two direction values report that the distance can't be used. They are turned into one flag
    // here, so the printing and the exit code need not know either of them.
    f.usable = f.direction != TARNIX_NO_USABLE_OFFSET && f.direction != TARNIX_NO_USABLE_OFFSET_TYPE1;

    char decimal = '.';
    tarnix_decimal_separator(data, &decimal);
    f.offset_text = TextOut([&](char* b, std::size_t s, std::size_t* l) {
        return tarnix_offset_text(data, f.offset, offset_places, b, s, l);
    });
    // The direction table is asked for usable directions alone; the two special values get a fixed
    // text instead.
    f.direction_text = f.usable ? TextOut([&](char* b, std::size_t s, std::size_t* l) {
        return tarnix_text(data, TARNIX_OFFSET_DIRECTION, f.direction, b, s, l);
    })
                                : std::string("no usable offset");
    f.transmit_text = f.transmit < 0 ? std::string("none") : FrequencyText(f.transmit, places, std::string(1, decimal));
    return f;
}

// `tx` appears in the JSON when it was given. A missing transmit frequency is null as a number but
// "none" as text. In the plain output the labels are padded to 11 characters so the values line
// up.
void PrintOffset(const Invocation& call, const OffsetFinding& f) {
    Json json = Json::Object();
    json.Add("rx", Json::Number(f.rx));
    if (f.tx) json.Add("tx", Json::Number(*f.tx));
    json.Add("offset", Json::Number(f.offset))
        .Add("offset_text", Json::Text(f.offset_text))
        .Add("direction", Json::Number(f.direction))
        .Add("direction_text", Json::Text(f.direction_text))
        .Add("transmit", f.transmit < 0 ? Json::Null() : Json::Number(f.transmit))
        .Add("transmit_text", Json::Text(f.transmit_text))
        .Add("usable", Json::Bool(f.usable));
    Print(call, json,
          "offset     " + f.offset_text + "\n" + "direction  " + f.direction_text + "\n" + "transmit   " +
              f.transmit_text + "\n");
}

int RunOffset(Invocation& call, const Command& command) {
    // Both options share this flag, so it is tested once after the two calls. They must be taken
    // out before the words are counted, or their names and values would count as RX and TX.
    bool missing = false;
    const auto type_word = call.TakeOption("--radio-type", &missing);
    const auto places_word = call.TakeOption("--places", &missing);
    if (missing) return Usage(call, "an option lacks its value");
    if (int bad = CheckWordCount(call, command, 1, 2)) return bad;
    std::optional<int32_t> radio_type = 2;  // a type without a rule: every distance is an offset
    if (type_word) {
        radio_type = ParseInt32(*type_word);
        if (!radio_type || (*radio_type != 0 && *radio_type != 1)) return Usage(call, "--radio-type is 0 or 1");
    }
    // The defaults are 4 decimals for the transmit frequency and 2 for the offset. --places
    // overwrites both with the same parse result, so the single range test below covers both
    // before they are read.
    std::optional<int32_t> places = 4, offset_places = 2;
    if (places_word) places = offset_places = ParseInt32(*places_word);
    if (!places || *places < 1 || *places > 6) return Usage(call, "--places is a number from 1 to 6");

    const auto words = call.Positional();
    int32_t rx = 0, tx = 0;
    if (tarnix_frequency_from_text(words[0].c_str(), &rx) != TARNIX_OK)
        return Usage(call, "RX \"" + words[0] + "\" is not a frequency");
    // The size test comes first, so words[1] is not touched when RX stands alone. `tx` then stays
    // 0, and an empty optional is passed on instead of it.
    if (words.size() > 1 && tarnix_frequency_from_text(words[1].c_str(), &tx) != TARNIX_OK)
        return Usage(call, "TX \"" + words[1] + "\" is not a frequency");

    Data data = NewData();
    if (!data) return Failed(call);
    const OffsetFinding found =
        ComputeOffset(data.get(), *radio_type, rx, words.size() > 1 ? std::optional<int32_t>(tx) : std::nullopt,
                      *places, *offset_places);
    // Printed before the usability test: with an unusable distance the user still gets the finding
    // on the output, followed by the error line and exit code 1.
    PrintOffset(call, found);
    if (!found.usable)
        return Negative(call, "the distance is no usable offset for radio type " + std::to_string(*radio_type) +
                                  ": the standard offset is shown");
    return kSuccess;
}

// Two lowercase digits per byte with a blank between bytes, so 1, 160 and 255 give "01 a0 ff"; no
// bytes give an empty string. ParseHex reads this form back.
std::string Hex(const uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // Room for the longest piece: a blank, two digits and the terminating zero.
        char byte[4];
        std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : " %02x", data[i]);
        out += byte;
    }
    return out;
}

// Hexadecimal bytes, two digits each, with or without blanks, commas or colons between them.
std::optional<std::vector<uint8_t>> ParseHex(const std::string& text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == ':') {
            // A separator may stand between whole bytes but not inside one. "01 a0" has 2 digits
            // at the blank and passes; "01a 0" has 3 there and is refused, although its total is
            // even.
            if (digits.size() % 2 != 0) return std::nullopt;
            continue;
        }
        // The character functions take values of unsigned char; a negative char from a non-ASCII
        // byte would be undefined without the cast.
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        digits += c;
    }
    // Catches a half byte at the end, such as "01 a". A text without digits passes and gives an
    // empty vector, so a caller that needs at least one byte must test for that.
    if (digits.size() % 2 != 0) return std::nullopt;
    // The checks above leave pairs of hexadecimal digits, so stoul can neither fail nor exceed
    // 255.
    for (std::size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Decimal (a leading 0 too: 010 is ten), or hexadecimal after 0x.
std::optional<uint32_t> ParseDword(const std::string& word) {
    // strtoull accepts a minus sign and negates in unsigned arithmetic, so signs are refused
    // before it sees the word.
    if (word.empty() || word[0] == '-' || word[0] == '+' || word[0] == ' ') return std::nullopt;
    // More than two characters are required: a bare "0x" is read as decimal, stops at the "x" and
    // is refused by the `end` test.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    if (hex && !std::isxdigit(static_cast<unsigned char>(word[2]))) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(word.c_str(), &end, hex ? 16 : 10);
    // 4294967295 is the largest number taken; 4294967296 converts without an error in the wider
    // type and fails the last test.
    if (errno != 0 || *end != '\0' || value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// A radio name that cannot name a settings file is a wrong command line.
int RadioProblem(const Invocation& call, const std::string& radio) {
    // Asks for the file's path with no buffer, just to have the radio name judged. A bad-argument
    // result becomes a usage error with the library's own message; any other result passes, and
    // the commands' later calls report their own failures.
    std::size_t length = 0;
    if (tarnix_settings_file(radio.c_str(), nullptr, 0, &length) == TARNIX_ERR_ARG)
        return Usage(call, LastLibraryError());
    return kSuccess;
}

// The value's type and value in `json`; the value as a line shows it: a string as it is, a
// number in decimal, other bytes in hexadecimal.
std::string AddValue(Json& json, uint32_t type, const uint8_t* data, size_t size) {
    // Shared by get and list, so a value looks the same in both. The string is built from its size
    // and does not rely on a terminating zero.
    if (type == TARNIX_SETTING_STRING) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        json.Add("type", Json::Text("string")).Add("value", Json::Text(text));
        return text;
    }
    // A value marked as a number but not 4 bytes long can't be read as one; it falls through to
    // the hexadecimal form, with its type given as a number.
    if (type == TARNIX_SETTING_DWORD && size == 4) {
        // The bytes are stored lowest first: 39 30 00 00 gives 0x39 + 0x3000 = 12345. Each is
        // widened to uint32_t before shifting, so a high last byte isn't shifted into the sign of
        // an int.
        const uint32_t number =
            uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
        json.Add("type", Json::Text("dword")).Add("value", Json::Number(number));
        return std::to_string(number);
    }
    const std::string hex = Hex(data, size);
    // Types this tool has no word for keep their number in the JSON, so nothing about the value is
    // lost.
    json.Add("type", type == TARNIX_SETTING_BINARY ? Json::Text("binary") : Json::Number(type))
        .Add("value", Json::Text(hex));
    return hex;
}

// Expects the three words get, RADIO and NAME; RunSettings has checked the count.
int SettingsGet(Invocation& call, const std::vector<std::string>& words) {
    const std::string& radio = words[1];
    const std::string& name = words[2];
    if (int bad = RadioProblem(call, radio)) return bad;
    uint32_t type = 0;
    std::size_t length = 0;
    std::vector<uint8_t> data(256);
    tarnix_return got = tarnix_settings_get(radio.c_str(), name.c_str(), &type, data.data(), data.size(), &length);
    // The first buffer of 256 bytes holds ordinary values. For a longer one the library reports
    // the needed size in `length`, and the read is repeated once with a buffer of that size.
    if (got == TARNIX_ERR_SIZE) {
        data.resize(length);
        got = tarnix_settings_get(radio.c_str(), name.c_str(), &type, data.data(), data.size(), &length);
    }
    if (got != TARNIX_OK) {
        // Not stored, or in a file that cannot be read: the check tells which (a file read once
        // more only when the value is not found).
        const tarnix_return checked = tarnix_settings_check(radio.c_str());
        // Damage is a finding with its own message, since the value may have been in the file;
        // other failures of the check go out as library failures. Only when the check succeeds is
        // the name reported as not stored.
        if (checked == TARNIX_ERR_DAMAGED)
            return Negative(call, LastLibraryError() + "; its values read as not stored");
        if (checked != TARNIX_OK) return Failed(call);
        return Negative(call, "no setting \"" + name + "\" for the radio \"" + radio + "\"");
    }
    // Cuts the buffer to the bytes really delivered; otherwise a 3-byte value would be shown with
    // 253 zero bytes behind it.
    data.resize(length);

    Json json = Json::Object().Add("radio", Json::Text(radio)).Add("name", Json::Text(name));
    const std::string plain = AddValue(json, type, data.data(), data.size());
    Print(call, json, plain + "\n");
    return kSuccess;
}

// Every stored value, read in one pass: NAME, a TAB and the value as get prints it, a line each.
int SettingsList(Invocation& call, const std::vector<std::string>& words) {
    const std::string& radio = words[1];
    if (int bad = RadioProblem(call, radio)) return bad;
    // Checked before the values are visited, so a damaged file is reported as such and not as a
    // listing.
    const tarnix_return checked = tarnix_settings_check(radio.c_str());
    if (checked == TARNIX_ERR_DAMAGED) return Negative(call, LastLibraryError() + "; its values read as not stored");
    if (checked != TARNIX_OK) return Failed(call);
    // Gathers both outputs for the callback, which can reach them through the context pointer
    // alone.
    struct Listing {
        Json values = Json::Array();
        std::string plain;
    } listing;
    // The lambda captures nothing, so it converts to the plain function pointer the C interface
    // takes; `listing` travels as the void* and is cast back inside.
    const auto visit = [](void* context, const char* name, size_t name_length, uint32_t type, const uint8_t* data,
                          size_t size) {
        Listing& into = *static_cast<Listing*>(context);
        const std::string text(name, name_length);
        Json value = Json::Object().Add("name", Json::Text(text));
        // AddValue both returns the line's text and puts the type and value into `value`, so it
        // must run before `value` is moved into the array below.
        into.plain += text + "\t" + AddValue(value, type, data, size) + "\n";
        into.values.Push(std::move(value));
        return 0;
    };
    if (tarnix_settings_each(radio.c_str(), visit, &listing, nullptr) != TARNIX_OK) return Failed(call);
    // Nothing is printed until every value has been visited, so a failure midway leaves no partial
    // listing. The array is moved out, and `listing` is not used for it again.
    Print(call, Json::Object().Add("radio", Json::Text(radio)).Add("values", std::move(listing.values)), listing.plain);
    return kSuccess;
}

// A write that kept a damaged file aside leaves a notice: the user hears of it.
void TellNotice(const Invocation& call) {
    // Reads the library's last error after a write that succeeded, when a text there is a notice
    // and not a failure. It must follow the write before other library calls, and the exit code
    // stays success.
    const std::string notice = LastLibraryError();
    if (!notice.empty()) Warn(call, notice);
}

// Expects the four words set, RADIO, NAME and VALUE. `kind` is the flag's name without its dashes;
// anything but "dword" and "binary" is stored as a string. The JSON is filled in along the way but
// printed only after the write has succeeded.
int SettingsSet(Invocation& call, const std::vector<std::string>& words, const std::string& kind) {
    const std::string& radio = words[1];
    const std::string& name = words[2];
    const std::string& value = words[3];
    if (int bad = RadioProblem(call, radio)) return bad;
    Json json = Json::Object().Add("radio", Json::Text(radio)).Add("name", Json::Text(name));
    tarnix_return stored = TARNIX_OK;
    if (kind == "dword") {
        const auto number = ParseDword(value);
        if (!number) return Usage(call, "VALUE \"" + value + "\" is not a 32-bit unsigned number");
        stored = tarnix_settings_set_dword(radio.c_str(), name.c_str(), *number);
        json.Add("type", Json::Text("dword")).Add("value", Json::Number(*number));
    } else if (kind == "binary") {
        const auto bytes = ParseHex(value);
        // ParseHex returns an empty vector for an empty text, so emptiness is tested apart from a
        // parse failure; the size is limited before the library is called.
        if (!bytes || bytes->empty() || bytes->size() > 32767)
            return Usage(call, "VALUE is 1 to 32767 hexadecimal bytes (\"01 a0 ff\")");
        stored = tarnix_settings_set_binary(radio.c_str(), name.c_str(), bytes->data(), bytes->size());
        // The bytes are written out again in the tool's own form, so a VALUE typed as "01A0" is
        // reported as "01 a0".
        json.Add("type", Json::Text("binary")).Add("value", Json::Text(Hex(bytes->data(), bytes->size())));
    } else {
        stored = tarnix_settings_set_string(radio.c_str(), name.c_str(), value.c_str());
        json.Add("type", Json::Text("string")).Add("value", Json::Text(value));
    }
    if (stored != TARNIX_OK) return Failed(call);
    TellNotice(call);
    // The plain text is empty, so the stored value is shown just in the JSON form.
    Print(call, json, "");
    return kSuccess;
}

int RunSettings(Invocation& call, const Command& command) {
    // `kind` starts as the default, and `kinds` counts the flags given, so an explicit --string
    // can be told from none at all. The flags are taken out first, which leaves the words for the
    // count below.
    std::string kind = "string";
    int kinds = 0;
    for (const char* flag : {"string", "dword", "binary"}) {
        if (call.TakeFlag(std::string("--") + flag)) {
            kind = flag;
            ++kinds;
        }
    }
    if (kinds > 1) return Usage(call, "give one of --string, --dword, --binary");
    // A wide check that makes words[0] exist; each action then tests its own exact count before
    // its function indexes the words.
    if (int bad = CheckWordCount(call, command, 1, 4)) return bad;
    const auto words = call.Positional();
    if (words[0] == "get") {
        // The type flags choose how a value is stored, so even --string, which matches the
        // default, is refused when reading.
        if (kinds > 0) return Usage(call, "--" + kind + " is for set");
        if (words.size() != 3) return Usage(call, "usage: tarnix settings get RADIO NAME");
        return SettingsGet(call, words);
    }
    if (words[0] == "list") {
        if (kinds > 0) return Usage(call, "--" + kind + " is for set");
        if (words.size() != 2) return Usage(call, "usage: tarnix settings list RADIO");
        return SettingsList(call, words);
    }
    if (words[0] == "set") {
        if (words.size() != 4)
            return Usage(call, "usage: tarnix settings set [--string|--dword|--binary] RADIO NAME VALUE");
        return SettingsSet(call, words, kind);
    }
    return Usage(call, "\"" + words[0] + "\" is neither get, list nor set");
}

// Two words store a port and one word reads it back. The radio name is checked before either, so a
// bad name is a usage error in both forms.
int RunPort(Invocation& call, const Command& command) {
    if (int bad = CheckWordCount(call, command, 1, 2)) return bad;
    const auto words = call.Positional();
    const std::string& radio = words[0];
    if (int bad = RadioProblem(call, radio)) return bad;
    if (words.size() == 2) {
        const auto port = ParseInt32(words[1]);
        // Zero and above are accepted, negative numbers are not; the empty optional of a word that
        // is no number is tested first.
        if (!port || *port < 0) return Usage(call, "N \"" + words[1] + "\" is not a port number");
        if (tarnix_remember_port(radio.c_str(), *port) != TARNIX_OK) return Failed(call);
        TellNotice(call);
        Print(call, Json::Object().Add("radio", Json::Text(radio)).Add("port", Json::Number(*port)), "");
        return kSuccess;
    }
    int32_t port = 0;
    if (tarnix_remembered_port(radio.c_str(), &port) != TARNIX_OK) return Failed(call);
    // The library's call succeeds here with 0 when nothing is remembered, so that is a negative
    // finding and not a library failure.
    if (port == 0) return Negative(call, "no port remembered for the radio \"" + radio + "\"");
    Print(call, Json::Object().Add("radio", Json::Text(radio)).Add("port", Json::Number(port)),
          std::to_string(port) + "\n");
    return kSuccess;
}

}  // namespace

// The span takes its length from the array, so a new row needs no count to be changed. It points
// into a table of static lifetime and stays valid for the whole run.
std::span<const Command> CoreCommands() { return kCommands; }

}  // namespace tarnix::cli
