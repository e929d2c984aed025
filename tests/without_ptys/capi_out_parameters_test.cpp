// Every out-parameter of the C API on every way a call fails: a bad argument, a NULL among
// the other pointers, and a lookup that finds nothing. Each out-parameter is filled with junk
// first; afterwards it must hold what the header says it holds on that failure, and where the
// header names no value, it must at least have been written. A call of the header that is in
// neither the table nor the list of calls without out-parameters fails the test, so that a new
// call cannot be left out.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tarnix/tarnix.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "temp_folder.h"

namespace {

// The pattern has its top bit clear, so it fits a signed 32-bit number, and as 1515870810 it
// differs from the 0 and -1 that failures leave in numbers. An out-parameter still holding it
// after a call was not written.
constexpr int32_t kJunk = 0x5A5A5A5A;
constexpr uint32_t kJunkU = 0x5A5A5A5Au;
// The junk for any width: on a 64-bit machine the upper half is zero, and a cast to a narrower
// type keeps the low bytes. So it becomes kJunk as int32_t, 0x5A5A as int16_t and 0x5A as char.
// Number() and Written() rely on this.
constexpr size_t kJunkSize = static_cast<size_t>(0x5A5A5A5Au);

// The faults one call showed, as one line; empty when it kept the contract.
class Faults {
public:
    // Each check returns the object itself so that checks can be chained on one line. The order of
    // a chain matters: since C++17 the call inside Returned() is finished before the arguments of
    // the Holds() or Written() that follows are read. The later checks therefore see what the call
    // left in the variables, not the junk from before it.
    Faults& Returned(tarnix_return got, tarnix_return expected) {
        if (got != expected) Add("returned " + std::to_string(got) + ", not " + std::to_string(expected));
        return *this;
    }
    // Two type parameters let a caller pass a plain 0 or -1 for an out-parameter of another type,
    // such as a size_t length against the int 0.
    template <class T, class U>
    Faults& Holds(const char* name, T value, U expected) {
        // The expected value is compared in the out-parameter's type but printed in its own. Both
        // go through std::to_string, so a char shows as its number: '.' would read as 46.
        if (value != static_cast<T>(expected))
            Add(std::string(name) + " holds " + std::to_string(value) + ", not " + std::to_string(expected));
        return *this;
    }
    // For out-parameters whose value on failure the header leaves open: anything but the junk
    // passes, so this shows that something was stored, not that it is right.
    template <class T>
    Faults& Written(const char* name, T value) {
        // The comparison is with the junk cut to T. A struct filled by memset with 0x5A matches it
        // in fields of up to four bytes; a wider field would hold the pattern in its upper bytes
        // too and would pass as written.
        if (value == static_cast<T>(kJunkSize)) Add(std::string(name) + " was not written");
        return *this;
    }
    // The reference points into this object. The test compares it within the same expression as
    // c.run(), whose temporary result lives just that long; a caller who wants the text later has
    // to copy it.
    const std::string& text() const { return text_; }

private:
    // The separator goes in front of each fault but the first, so two faults read "returned 0, not
    // 1; *length holds 5, not 0" and an object without faults keeps the empty text that the test
    // compares with.
    void Add(const std::string& fault) { text_ += (text_.empty() ? "" : "; ") + fault; }
    std::string text_;
};

// A caller's text buffer and length, filled with junk.
struct Text {
    // The eight '#' have no terminator, so the buffer is not a C string until a call has written
    // one.
    Text() { std::memset(buf, '#', sizeof buf); }
    // On a failure other than TARNIX_ERR_SIZE: the empty text and a zero length.
    void Empty(Faults& faults) const {
        // An empty text needs just a terminator in the first byte. The bytes behind it are not
        // looked at and may still be '#'.
        if (buf[0] != '\0') faults.Holds("buf[0]", static_cast<int>(buf[0]), 0);
        faults.Holds("*length", length, 0);
    }
    // Large enough for the short texts used here, such as "Low" or "abcdef" with a terminator. The
    // calls are told this size through sizeof.
    char buf[8];
    // Starts as junk and not as 0, because 0 is what a failure must leave: a call that forgot the
    // length would otherwise pass.
    size_t length = kJunkSize;
};

// A text call given no buffer for a size above 0: TARNIX_ERR_ARG and a zero length.
Faults NoBuffer(const std::function<tarnix_return(char*, size_t, size_t*)>& call) {
    // The parameter is a std::function so that both an API function itself, such as
    // tarnix_last_error_message, and a lambda that binds the leading arguments can be passed. The
    // lambdas bind arguments that are valid in themselves, so that the missing buffer is the one
    // thing wrong.
    size_t length = kJunkSize;
    Faults faults;
    // A size of 4 beside the NULL is what makes the call wrong. The length pointer is valid, so
    // the call has a place to report its zero even though it has none for the text.
    faults.Returned(call(nullptr, 4, &length), TARNIX_ERR_ARG).Holds("*length", length, 0);
    return faults;
}

// A text call that fails as `expected`: the empty text and a zero length.
Faults EmptyText(tarnix_return expected, const std::function<tarnix_return(char*, size_t, size_t*)>& call) {
    // A new Text for each call, so that no case sees an empty text or a zero length left by the
    // one before.
    Text text;
    Faults faults;
    faults.Returned(call(text.buf, sizeof text.buf, &text.length), expected);
    text.Empty(faults);
    return faults;
}

// A call with one number out that fails as `expected`, leaving `holds` in it.
template <class T>
Faults Number(tarnix_return expected, T holds, const std::function<tarnix_return(T*)>& call) {
    // The junk is cut to T: 0x5A5A for int16_t, 'Z' for char. None of these equals a value the
    // cases expect (0, -1 or '.'), so an untouched out-parameter shows as a fault. The callers
    // name T themselves, because it cannot be deduced from a lambda through std::function.
    T value = static_cast<T>(kJunkSize);
    Faults faults;
    faults.Returned(call(&value), expected).Holds("out-parameter", value, holds);
    return faults;
}

// One failing call. The checks sit inside `run`, so nothing is called while the table is being
// built; the test runs the cases one after another, in table order.
struct Case {
    // Compared letter for letter with the names HeaderCalls() finds. A misspelt name would leave
    // the real call reported as missing from the table.
    const char* call;  // as the header names it
    const char* how;   // the way it fails
    // Runs after Cases() has returned, so it must own what it uses: the lambdas take the handles
    // and texts by value. Only the inner lambdas, which are called before `run` returns, may
    // capture locals by reference.
    std::function<Faults()> run;
};

// Calls that write nothing but their result (or nothing at all).
const std::set<std::string> kNothingOut = {
    "tarnix_last_error_code",    "tarnix_last_error_errno",    "tarnix_version",        "tarnix_restore_ports",
    "tarnix_data_free",          "tarnix_data_set_counter",    "tarnix_settings_check", "tarnix_settings_set_string",
    "tarnix_settings_set_dword", "tarnix_settings_set_binary", "tarnix_remember_port",  "tarnix_settings_delete",
    "tarnix_port_free",          "tarnix_port_set_number",     "tarnix_port_close",     "tarnix_port_write_spaced",
    "tarnix_port_purge",         "tarnix_port_discard",        "tarnix_port_drain",     "tarnix_port_set_lines",
    "tarnix_port_send_break",    "tarnix_port_list_free",      "tarnix_port_set_break", "tarnix_port_set_line",
    "tarnix_port_set_exclusive", "tarnix_port_cancel",
};

// The names of the header's calls.
std::set<std::string> HeaderCalls() {
    // The header is read from the source tree when the test runs; TARNIX_SOURCE_DIR is a string
    // literal set by the build and joined with the path. If the file cannot be read, the set comes
    // back empty, and the test then fails on the names in kNothingOut.
    std::ifstream header(TARNIX_SOURCE_DIR "/include/tarnix/tarnix.h");
    std::stringstream text;
    text << header.rdbuf();
    const std::string all = text.str();
    // Starting at TARNIX_API, the pattern may cross neither a semicolon nor an opening
    // parenthesis, so it stays within one declaration and cannot pick up a parameter. In
    // "TARNIX_API tarnix_return tarnix_code(" the return type is tried first, but no parenthesis
    // follows it, so the match moves on to tarnix_code. A call declared without TARNIX_API is not
    // found.
    const std::regex call(R"(TARNIX_API[^;(]*?\b(tarnix_[a-z0-9_]+)\s*\()");
    std::set<std::string> names;
    // The iterator refers to `all` and `call` and does not copy them, which is why both are named
    // variables and not temporaries. Group 1 is the bare name, and the set drops repeats.
    for (std::sregex_iterator it(all.begin(), all.end(), call), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

// Holds the environment and the three objects that the cases share. The cases run in one test on
// the same objects, so a case must leave them as it found them: the port closed and without a
// number, the stored values unchanged.
class CapiOutParameters : public testing::Test {
protected:
    void SetUp() override {
        // The environment is set before the first library call of the test. The final 1 replaces a
        // value inherited from the shell, and the temporary folder keeps the values stored below
        // out of the user's own settings.
        setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        // A port table of one absent device, and a sysfs with no ttys.
        absent_ = folder_.path() + "/absent-tty";
        // The entry reads "3=" and then the path of a file that is never created. Number 3 is thus
        // in the table while its device cannot be opened, which the probe and scan cases need. The
        // other numbers and devices the cases ask for, 9 and /dev/null, are not in the table.
        setenv("TARNIX_PORTS", ("3=" + absent_).c_str(), 1);
        setenv("TARNIX_SYSFS", folder_.path().c_str(), 1);
        // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs. The
        // members start as null pointers, so what TearDown then passes on is never an
        // uninitialised pointer.
        ASSERT_EQ(tarnix_data_new(&data_), TARNIX_OK);
        ASSERT_EQ(tarnix_port_new(&port_), TARNIX_OK);
        // Made after TARNIX_SYSFS points at a folder without ttys, so the list has no devices and
        // index 0 is already past its end. The tarnix_port_list_info and tarnix_port_list_text
        // cases count on this.
        ASSERT_EQ(tarnix_port_list_new(&list_), TARNIX_OK);
        // Six bytes for a two-byte buffer: the case "a buffer too small" expects the length 6
        // back, which leaves out the terminator.
        ASSERT_EQ(tarnix_settings_set_string(kRadio, "Six", "abcdef"), TARNIX_OK);
        // 300 characters, above the 255 that tarnix_settings_get_string gives back. The temporary
        // string lives until the end of this statement, so its c_str() is valid during the call.
        ASSERT_EQ(tarnix_settings_set_string(kRadio, "Long", std::string(300, 'x').c_str()), TARNIX_OK);
        // Five bytes are one more than a dword holds and three more than the two-byte buffer of
        // the tarnix_settings_get_binary case, so one value serves both.
        const uint8_t five[5] = {1, 2, 3, 4, 5};
        ASSERT_EQ(tarnix_settings_set_binary(kRadio, "Five", five, sizeof five), TARNIX_OK);
    }
    void TearDown() override {
        // The objects are freed while the environment they were made in still stands; the
        // variables are removed afterwards so that later tests of this program do not inherit
        // them. The folder goes last, with the fixture itself.
        tarnix_port_list_free(list_);
        tarnix_port_free(port_);
        tarnix_data_free(data_);
        unsetenv("TARNIX_SYSFS");
        unsetenv("TARNIX_PORTS");
        unsetenv("XDG_CONFIG_HOME");
    }
    // To be called from the test body, not before SetUp() has run: it copies the handles as they
    // are at that moment.
    std::vector<Case> Cases();

    static constexpr const char* kRadio = "TX-2000";
    tarnix::testing::TempFolder folder_;
    // Kept besides the table entry because tarnix_port_open_device takes the path itself and not a
    // port number.
    std::string absent_;
    tarnix_data* data_ = nullptr;
    tarnix_port* port_ = nullptr;  // no port number: nothing to open, and nothing open
    tarnix_port_list* list_ = nullptr;
};

// Builds the table without making any call. The members are first copied into locals, because [=]
// captures locals by value but would capture only `this` for members. Each lambda thus carries its
// own handles, its own copy of the codes array and of the path, and stays usable after this
// function returns.
std::vector<Case> CapiOutParameters::Cases() {
    tarnix_data* const data = data_;
    tarnix_port* const port = port_;
    tarnix_port_list* const list = list_;
    const char* const radio = kRadio;
    const std::string absent = absent_;
    // Matches the count of 2 given to tarnix_string_list, so in the cases that pass it the type or
    // the object is the only thing wrong.
    const int16_t codes[] = {0, 1};
    return {
        // The last error.
        {"tarnix_last_error_message", "no buffer", [] { return NoBuffer(tarnix_last_error_message); }},
        {"tarnix_last_error_caption", "no buffer", [] { return NoBuffer(tarnix_last_error_caption); }},
        {"tarnix_not_a_serial_port", "no device",
         [] {
             return EmptyText(TARNIX_ERR_ARG,
                              [](char* b, size_t s, size_t* l) { return tarnix_not_a_serial_port(nullptr, b, s, l); });
         }},
        {"tarnix_not_a_serial_port", "no buffer",
         [] {
             return NoBuffer(
                 [](char* b, size_t s, size_t* l) { return tarnix_not_a_serial_port("/dev/null", b, s, l); });
         }},
        // The vocabulary.
        {"tarnix_value_type_from_name", "a name of no table",
         [] {
             return Number<int32_t>(TARNIX_ERR_ARG, 0,
                                    [](int32_t* v) { return tarnix_value_type_from_name("nonsense", v); });
         }},
        {"tarnix_value_type_from_name", "no name",
         [] {
             return Number<int32_t>(TARNIX_ERR_ARG, 0,
                                    [](int32_t* v) { return tarnix_value_type_from_name(nullptr, v); });
         }},
        {"tarnix_value_type_name", "a type without a table",
         [] {
             // 99 stands for a type without a table here and in the cases for counts, rows, codes,
             // texts and lists below.
             return EmptyText(TARNIX_ERR_ARG,
                              [](char* b, size_t s, size_t* l) { return tarnix_value_type_name(99, b, s, l); });
         }},
        {"tarnix_value_type_name", "no buffer",
         [] {
             return NoBuffer(
                 [](char* b, size_t s, size_t* l) { return tarnix_value_type_name(TARNIX_POWER, b, s, l); });
         }},
        {"tarnix_value_type_at", "past the last",
         [] {
             // An index beyond the end is TARNIX_ERR_NOT_FOUND and not TARNIX_ERR_ARG, so a caller
             // can step through the types until this result without knowing their number.
             return Number<int32_t>(TARNIX_ERR_NOT_FOUND, 0, [](int32_t* v) { return tarnix_value_type_at(999, v); });
         }},
        {"tarnix_value_count", "a type without a table",
         [] { return Number<size_t>(TARNIX_ERR_ARG, 0, [](size_t* v) { return tarnix_value_count(99, v); }); }},
        {"tarnix_value_at", "a type without a table",
         [] {
             Text text;
             int32_t code = kJunk;
             Faults faults;
             // The call has three out-parameters, and a failure must clear them together: the code
             // to -1, the text to empty, the length to 0. The code cannot be cleared to 0, because
             // 0 is a real code ("Low" in the power table).
             faults.Returned(tarnix_value_at(99, 0, &code, text.buf, sizeof text.buf, &text.length), TARNIX_ERR_ARG)
                 .Holds("*code", code, -1);
             text.Empty(faults);
             return faults;
         }},
        {"tarnix_value_at", "past the last row",
         [] {
             Text text;
             int32_t code = kJunk;
             Faults faults;
             faults
                 .Returned(tarnix_value_at(TARNIX_POWER, 999, &code, text.buf, sizeof text.buf, &text.length),
                           TARNIX_ERR_NOT_FOUND)
                 .Holds("*code", code, -1);
             text.Empty(faults);
             return faults;
         }},
        {"tarnix_value_at", "no code",
         [] {
             // Type and row are valid here. The text must come back empty although it could have
             // been given: with one pointer missing, the call delivers nothing.
             return EmptyText(TARNIX_ERR_ARG, [](char* b, size_t s, size_t* l) {
                 return tarnix_value_at(TARNIX_POWER, 0, nullptr, b, s, l);
             });
         }},
        {"tarnix_value_at", "no buffer",
         [] {
             int32_t code = kJunk;
             // The code is captured by reference, which is sound because NoBuffer() makes the call
             // before it returns. Its faults are then extended by the check on the code, which
             // must be -1 even though row 0 exists.
             Faults faults = NoBuffer(
                 [&](char* b, size_t s, size_t* l) { return tarnix_value_at(TARNIX_POWER, 0, &code, b, s, l); });
             return faults.Holds("*code", code, -1);
         }},
        {"tarnix_value_at", "a buffer too small",
         [] {
             // "Low" needs four bytes with its terminator and has two. This failure differs from
             // the others: the code 0 and the length 3 are the real answers, so that a caller can
             // come back with a larger buffer. What the buffer holds is not checked.
             char buf[2];
             size_t length = kJunkSize;
             int32_t code = kJunk;
             Faults faults;
             // Row 0 of the power table is "Low", code 0.
             return faults.Returned(tarnix_value_at(TARNIX_POWER, 0, &code, buf, sizeof buf, &length), TARNIX_ERR_SIZE)
                 .Holds("*code", code, 0)
                 .Holds("*length", length, 3);
         }},
        {"tarnix_data_new", "no place for the object",
         [] { return Faults().Returned(tarnix_data_new(nullptr), TARNIX_ERR_ARG); }},
        {"tarnix_code", "a type without a table",
         [=] {
             return Number<int32_t>(TARNIX_ERR_ARG, -1, [=](int32_t* v) { return tarnix_code(data, 99, "Low", v); });
         }},
        {"tarnix_code", "a text not in the table",
         [=] {
             return Number<int32_t>(TARNIX_ERR_NOT_FOUND, -1,
                                    [=](int32_t* v) { return tarnix_code(data, TARNIX_POWER, "Loud", v); });
         }},
        {"tarnix_code", "no object",
         [=] {
             return Number<int32_t>(TARNIX_ERR_ARG, -1,
                                    [=](int32_t* v) { return tarnix_code(nullptr, TARNIX_POWER, "Low", v); });
         }},
        {"tarnix_code", "no text",
         [=] {
             return Number<int32_t>(TARNIX_ERR_ARG, -1,
                                    [=](int32_t* v) { return tarnix_code(data, TARNIX_POWER, nullptr, v); });
         }},
        {"tarnix_text", "a type without a table",
         [=] {
             return EmptyText(TARNIX_ERR_ARG,
                              [=](char* b, size_t s, size_t* l) { return tarnix_text(data, 99, 0, b, s, l); });
         }},
        {"tarnix_text", "a code not in the table",
         [=] {
             // The type has a table but no code 999, which makes this a miss and not a bad
             // argument: TARNIX_ERR_NOT_FOUND, against TARNIX_ERR_ARG for type 99 in the case
             // before.
             return EmptyText(TARNIX_ERR_NOT_FOUND, [=](char* b, size_t s, size_t* l) {
                 return tarnix_text(data, TARNIX_POWER, 999, b, s, l);
             });
         }},
        {"tarnix_text", "no object",
         [=] {
             return EmptyText(TARNIX_ERR_ARG, [=](char* b, size_t s, size_t* l) {
                 return tarnix_text(nullptr, TARNIX_POWER, 0, b, s, l);
             });
         }},
        {"tarnix_string_list", "a type without a table",
         [=] {
             return EmptyText(TARNIX_ERR_ARG, [=](char* b, size_t s, size_t* l) {
                 return tarnix_string_list(data, 99, codes, 2, b, s, l);
             });
         }},
        {"tarnix_string_list", "no codes for a count",
         [=] {
             // The type is valid and the count is 2, so the NULL is what gets refused. Whether
             // NULL with a count of 0 is accepted is not tested here.
             return EmptyText(TARNIX_ERR_ARG, [=](char* b, size_t s, size_t* l) {
                 return tarnix_string_list(data, TARNIX_POWER, nullptr, 2, b, s, l);
             });
         }},
        {"tarnix_string_list", "no object",
         [=] {
             return EmptyText(TARNIX_ERR_ARG, [=](char* b, size_t s, size_t* l) {
                 return tarnix_string_list(nullptr, TARNIX_POWER, codes, 2, b, s, l);
             });
         }},
        {"tarnix_header", "a column without a heading",
         [] {
             // Column 0 has no heading; column 15, used in the next case, has one, so that only
             // the buffer is missing there.
             return EmptyText(TARNIX_ERR_NOT_FOUND,
                              [](char* b, size_t s, size_t* l) { return tarnix_header(0, b, s, l); });
         }},
        {"tarnix_header", "no buffer",
         [] { return NoBuffer([](char* b, size_t s, size_t* l) { return tarnix_header(15, b, s, l); }); }},
        {"tarnix_data_counter", "no object",
         [] { return Number<int16_t>(TARNIX_ERR_ARG, 0, [](int16_t* v) { return tarnix_data_counter(nullptr, v); }); }},
        // Frequencies and offsets.
        {"tarnix_decimal_separator", "no object",
         [] {
             // The one case with a char out. The expected value is the point and not 0, so a
             // caller that ignores the result still has a usable separator. The junk is 'Z' here.
             return Number<char>(TARNIX_ERR_ARG, '.', [](char* v) { return tarnix_decimal_separator(nullptr, v); });
         }},
        {"tarnix_frequency_text", "no buffer",
         [] {
             return NoBuffer(
                 [](char* b, size_t s, size_t* l) { return tarnix_frequency_text(146520000, 3, '.', b, s, l); });
         }},
        {"tarnix_offset_text", "no object",
         [] {
             return EmptyText(TARNIX_ERR_ARG, [](char* b, size_t s, size_t* l) {
                 return tarnix_offset_text(nullptr, 600000, 2, b, s, l);
             });
         }},
        {"tarnix_offset_text", "no buffer",
         [=] {
             return NoBuffer(
                 [=](char* b, size_t s, size_t* l) { return tarnix_offset_text(data, 600000, 2, b, s, l); });
         }},
        {"tarnix_frequency_from_text", "a text without a frequency",
         [] {
             return Number<int32_t>(TARNIX_ERR_NOT_FOUND, 0,
                                    [](int32_t* v) { return tarnix_frequency_from_text("abc", v); });
         }},
        {"tarnix_frequency_from_text", "no text",
         [] {
             return Number<int32_t>(TARNIX_ERR_ARG, 0,
                                    [](int32_t* v) { return tarnix_frequency_from_text(nullptr, v); });
         }},
        {"tarnix_frequency_in_list", "no item reads so",
         [] {
             // The list has two items parted by a tab, and neither reads as 145000000. A miss
             // leaves -1.
             return Number<int32_t>(TARNIX_ERR_NOT_FOUND, -1,
                                    [](int32_t* v) { return tarnix_frequency_in_list("146.52\t147", 145000000, v); });
         }},
        {"tarnix_frequency_in_list", "no list",
         [] {
             return Number<int32_t>(TARNIX_ERR_ARG, -1,
                                    [](int32_t* v) { return tarnix_frequency_in_list(nullptr, 145000000, v); });
         }},
        {"tarnix_standard_offset", "no place for the offset",
         [] { return Faults().Returned(tarnix_standard_offset(146520000, nullptr), TARNIX_ERR_ARG); }},
        {"tarnix_repeater_shift", "no place for the direction",
         [] { return Faults().Returned(tarnix_repeater_shift(146520000, nullptr), TARNIX_ERR_ARG); }},
        {"tarnix_offset_between", "no place for the offset",
         [] {
             // The two frequencies are valid and 600000 apart, so the missing pointer is the only
             // fault. The other out-parameter is checked with Written(), which accepts any value
             // but the junk.
             int32_t direction = kJunk;
             // The chain returns a reference into the temporary Faults(), but a lambda without a
             // stated return type deduces a plain Faults. The result is copied out before the
             // temporary ends.
             return Faults()
                 .Returned(tarnix_offset_between(0, 146940000, 146340000, nullptr, &direction), TARNIX_ERR_ARG)
                 .Written("*direction", direction);
         }},
        {"tarnix_offset_between", "no place for the direction",
         [] {
             // The mirror of the case before: now the direction has no place and the offset must
             // be written.
             int32_t offset = kJunk;
             return Faults()
                 .Returned(tarnix_offset_between(0, 146940000, 146340000, &offset, nullptr), TARNIX_ERR_ARG)
                 .Written("*offset", offset);
         }},
        {"tarnix_transmit_frequency", "no place for the frequency",
         [] {
             return Faults().Returned(tarnix_transmit_frequency(146940000, 600000, TARNIX_MINUS, nullptr),
                                      TARNIX_ERR_ARG);
         }},
        // Settings.
        {"tarnix_settings_file", "a name that names no file",
         [] {
             // "..", like "a/b" further down, would lead to another place in the file system if
             // used as part of a path. Such a name is refused as a bad argument and not reported
             // as a value that is not stored.
             return EmptyText(TARNIX_ERR_ARG,
                              [](char* b, size_t s, size_t* l) { return tarnix_settings_file("..", b, s, l); });
         }},
        {"tarnix_settings_file", "no radio",
         [] {
             return EmptyText(TARNIX_ERR_ARG,
                              [](char* b, size_t s, size_t* l) { return tarnix_settings_file(nullptr, b, s, l); });
         }},
        {"tarnix_settings_get", "not stored",
         [=] {
             // This call gives back raw bytes, so the char buffer is passed as uint8_t and only
             // type and length are checked. Text::Empty() is not used, because no empty text is
             // asked for.
             uint32_t type = kJunkU;
             Text text;
             Faults faults;
             faults
                 .Returned(tarnix_settings_get(radio, "Missing", &type, reinterpret_cast<uint8_t*>(text.buf),
                                               sizeof text.buf, &text.length),
                           TARNIX_ERR_NOT_FOUND)
                 .Holds("*type", type, 0)
                 .Holds("*length", text.length, 0);
             return faults;
         }},
        {"tarnix_settings_get", "no radio",
         [=] {
             uint32_t type = kJunkU;
             size_t length = kJunkSize;
             uint8_t buf[4];
             return Faults()
                 .Returned(tarnix_settings_get(nullptr, "Six", &type, buf, sizeof buf, &length), TARNIX_ERR_ARG)
                 .Holds("*type", type, 0)
                 .Holds("*length", length, 0);
         }},
        {"tarnix_settings_get", "no place for the type",
         [=] {
             // The value exists and is six bytes long, but with the type's pointer missing the
             // length must be 0 and not 6.
             size_t length = kJunkSize;
             uint8_t buf[4];
             return Faults()
                 .Returned(tarnix_settings_get(radio, "Six", nullptr, buf, sizeof buf, &length), TARNIX_ERR_ARG)
                 .Holds("*length", length, 0);
         }},
        {"tarnix_settings_get", "a buffer too small",
         [=] {
             // The buffer holds two of the six bytes. Type and length are the real ones, so that
             // the caller can make room, and nothing is copied, not even the part that would fit.
             // tarnix_settings_get_binary below differs: for the same failure its length is 0.
             uint32_t type = kJunkU;
             size_t length = kJunkSize;
             uint8_t buf[2] = {'#', '#'};
             return Faults()
                 .Returned(tarnix_settings_get(radio, "Six", &type, buf, sizeof buf, &length), TARNIX_ERR_SIZE)
                 .Holds("*type", type, TARNIX_SETTING_STRING)
                 .Holds("*length", length, 6)
                 .Holds("buf[0] (nothing copied)", static_cast<int>(buf[0]), '#');
         }},
        {"tarnix_settings_get_string", "not stored",
         [=] {
             return EmptyText(TARNIX_ERR_NOT_FOUND, [=](char* b, size_t s, size_t* l) {
                 return tarnix_settings_get_string(radio, "Missing", b, s, l);
             });
         }},
        {"tarnix_settings_get_string", "longer than 255 bytes",
         [=] {
             // The value is stored, yet its 300 bytes exceed the limit of 255, and it counts as
             // not found. That check wins over the eight-byte buffer, which would otherwise call
             // for TARNIX_ERR_SIZE.
             return EmptyText(TARNIX_ERR_NOT_FOUND, [=](char* b, size_t s, size_t* l) {
                 return tarnix_settings_get_string(radio, "Long", b, s, l);
             });
         }},
        {"tarnix_settings_get_string", "no radio",
         [=] {
             return EmptyText(TARNIX_ERR_ARG, [=](char* b, size_t s, size_t* l) {
                 return tarnix_settings_get_string(nullptr, "Six", b, s, l);
             });
         }},
        {"tarnix_settings_get_dword", "not stored",
         [=] {
             return Number<uint32_t>(TARNIX_ERR_NOT_FOUND, 0,
                                     [=](uint32_t* v) { return tarnix_settings_get_dword(radio, "Missing", v); });
         }},
        {"tarnix_settings_get_dword", "longer than 4 bytes",
         [=] {
             // The five stored bytes do not fit the four of a dword. The call must report a miss
             // with 0 and not hand over the first four bytes.
             return Number<uint32_t>(TARNIX_ERR_NOT_FOUND, 0,
                                     [=](uint32_t* v) { return tarnix_settings_get_dword(radio, "Five", v); });
         }},
        {"tarnix_settings_get_dword", "no name",
         [=] {
             return Number<uint32_t>(TARNIX_ERR_ARG, 0,
                                     [=](uint32_t* v) { return tarnix_settings_get_dword(radio, nullptr, v); });
         }},
        {"tarnix_settings_get_binary", "not stored",
         [=] {
             // Only the first element is '#', the others are zero, and the check below looks at
             // that first one. Unlike the string calls, this one leaves the buffer alone when
             // nothing is found.
             uint8_t buf[8] = {'#'};
             size_t length = kJunkSize;
             return Faults()
                 .Returned(tarnix_settings_get_binary(radio, "Missing", buf, sizeof buf, &length), TARNIX_ERR_NOT_FOUND)
                 .Holds("*length", length, 0)
                 .Holds("buf[0] (untouched)", static_cast<int>(buf[0]), '#');
         }},
        {"tarnix_settings_get_binary", "a buffer too small",
         [=] {
             // Two bytes for the five stored. Although the result is TARNIX_ERR_SIZE, the length
             // is 0, so a caller of this function does not learn the size it needs.
             uint8_t buf[2] = {'#', '#'};
             size_t length = kJunkSize;
             return Faults()
                 .Returned(tarnix_settings_get_binary(radio, "Five", buf, sizeof buf, &length), TARNIX_ERR_SIZE)
                 .Holds("*length", length, 0)
                 .Holds("buf[0] (untouched)", static_cast<int>(buf[0]), '#');
         }},
        {"tarnix_settings_get_binary", "no radio",
         [=] {
             uint8_t buf[8] = {'#'};
             size_t length = kJunkSize;
             return Faults()
                 .Returned(tarnix_settings_get_binary(nullptr, "Five", buf, sizeof buf, &length), TARNIX_ERR_ARG)
                 .Holds("*length", length, 0);
         }},
        {"tarnix_settings_each", "no visitor",
         [=] {
             // The radio has stored values to visit, so only the missing visitor can be the reason
             // for the failure, and the count must be 0.
             return Number<size_t>(TARNIX_ERR_ARG, 0,
                                   [=](size_t* v) { return tarnix_settings_each(radio, nullptr, nullptr, v); });
         }},
        {"tarnix_settings_each", "a name that names no file",
         [] {
             // The visitor captures nothing, which is what lets the lambda turn into the plain
             // function pointer a C call takes. It is there so that the name is the only bad
             // argument.
             return Number<size_t>(TARNIX_ERR_ARG, 0, [](size_t* v) {
                 return tarnix_settings_each(
                     "..", [](void*, const char*, size_t, uint32_t, const uint8_t*, size_t) { return 0; }, nullptr, v);
             });
         }},
        {"tarnix_remembered_port", "a name that names no file",
         [] {
             return Number<int32_t>(TARNIX_ERR_ARG, 0, [](int32_t* v) { return tarnix_remembered_port("a/b", v); });
         }},
        {"tarnix_remembered_port", "no radio",
         [] {
             return Number<int32_t>(TARNIX_ERR_ARG, 0, [](int32_t* v) { return tarnix_remembered_port(nullptr, v); });
         }},
        {"tarnix_settings_name_at", "past the last value",
         [=] {
             // SetUp() stored three values for this radio, so 999 is well past the last of them.
             return EmptyText(TARNIX_ERR_NOT_FOUND, [=](char* b, size_t s, size_t* l) {
                 return tarnix_settings_name_at(radio, 999, b, s, l);
             });
         }},
        {"tarnix_settings_name_at", "no radio",
         [] {
             return EmptyText(TARNIX_ERR_ARG, [](char* b, size_t s, size_t* l) {
                 return tarnix_settings_name_at(nullptr, 0, b, s, l);
             });
         }},
        // The port table and the machine's ports.
        {"tarnix_system_error_text", "no buffer",
         [] { return NoBuffer([](char* b, size_t s, size_t* l) { return tarnix_system_error_text(5, b, s, l); }); }},
        {"tarnix_port_table_at", "past the last entry",
         [] {
             // The table has the single entry for port 3. The number must be cleared to 0 along
             // with the text.
             Text text;
             int32_t number = kJunk;
             Faults faults;
             faults
                 .Returned(tarnix_port_table_at(999, &number, text.buf, sizeof text.buf, &text.length),
                           TARNIX_ERR_NOT_FOUND)
                 .Holds("*number", number, 0);
             text.Empty(faults);
             return faults;
         }},
        {"tarnix_port_table_at", "no place for the number",
         [] {
             // Index 0 is the table's one real entry, so the call would succeed if it had a place
             // for the number. The path must still not be handed over.
             return EmptyText(TARNIX_ERR_ARG,
                              [](char* b, size_t s, size_t* l) { return tarnix_port_table_at(0, nullptr, b, s, l); });
         }},
        {"tarnix_port_table_origin", "no buffer", [] { return NoBuffer(tarnix_port_table_origin); }},
        {"tarnix_port_table_problems", "no buffer", [] { return NoBuffer(tarnix_port_table_problems); }},
        {"tarnix_port_device", "a number not in the table",
         [] {
             return EmptyText(TARNIX_ERR_NOT_FOUND,
                              [](char* b, size_t s, size_t* l) { return tarnix_port_device(9, b, s, l); });
         }},
        {"tarnix_port_number_of", "a device not in the table",
         [] {
             return Number<int32_t>(TARNIX_ERR_NOT_FOUND, 0,
                                    [](int32_t* v) { return tarnix_port_number_of("/dev/null", v); });
         }},
        {"tarnix_port_number_of", "no device",
         [] {
             return Number<int32_t>(TARNIX_ERR_ARG, 0, [](int32_t* v) { return tarnix_port_number_of(nullptr, v); });
         }},
        {"tarnix_device_latency", "no converter",
         [] {
             // -1 says that no latency is known, where 0 could be taken for a real value; the
             // writable flag is simply off. /dev/null is named because it exists but is no serial
             // converter.
             int32_t milliseconds = kJunk, writable = kJunk;
             return Faults()
                 .Returned(tarnix_device_latency("/dev/null", &milliseconds, &writable), TARNIX_ERR_NOT_FOUND)
                 .Holds("*milliseconds", milliseconds, -1)
                 .Holds("*writable", writable, 0);
         }},
        {"tarnix_device_latency", "no device",
         [] {
             int32_t milliseconds = kJunk, writable = kJunk;
             return Faults()
                 .Returned(tarnix_device_latency(nullptr, &milliseconds, &writable), TARNIX_ERR_ARG)
                 .Holds("*milliseconds", milliseconds, -1)
                 .Holds("*writable", writable, 0);
         }},
        {"tarnix_port_list_new", "no place for the list",
         [] { return Faults().Returned(tarnix_port_list_new(nullptr), TARNIX_ERR_ARG); }},
        {"tarnix_port_list_count", "no list",
         [] {
             return Number<size_t>(TARNIX_ERR_ARG, 0, [](size_t* v) { return tarnix_port_list_count(nullptr, v); });
         }},
        {"tarnix_port_list_info", "past the last device",
         [=] {
             // The struct is filled byte by byte, so each 32-bit field starts as kJunk. Fields for
             // which 0 could be a real value, such as vid, pid and latency, must become -1; the
             // number and the flags become 0.
             tarnix_port_info info;
             std::memset(&info, 0x5A, sizeof info);
             Faults faults;
             faults.Returned(tarnix_port_list_info(list, 0, &info), TARNIX_ERR_NOT_FOUND)
                 .Holds("number", info.number, 0)
                 .Holds("usb", info.usb, 0)
                 .Holds("vid", info.vid, -1)
                 .Holds("pid", info.pid, -1)
                 .Holds("latency", info.latency, -1)
                 .Holds("latency_writable", info.latency_writable, 0);
             return faults;
         }},
        {"tarnix_port_list_info", "no list",
         [] {
             tarnix_port_info info;
             std::memset(&info, 0x5A, sizeof info);
             return Faults()
                 .Returned(tarnix_port_list_info(nullptr, 0, &info), TARNIX_ERR_ARG)
                 .Holds("vid", info.vid, -1)
                 .Holds("number", info.number, 0);
         }},
        {"tarnix_port_list_text", "past the last device",
         [=] {
             // The list is the empty one from SetUp(), so index 0 is past its end while the field
             // asked for is valid.
             return EmptyText(TARNIX_ERR_NOT_FOUND, [=](char* b, size_t s, size_t* l) {
                 return tarnix_port_list_text(list, 0, TARNIX_FIELD_DEVICE, b, s, l);
             });
         }},
        {"tarnix_port_list_text", "no list",
         [] {
             return EmptyText(TARNIX_ERR_ARG, [](char* b, size_t s, size_t* l) {
                 return tarnix_port_list_text(nullptr, 0, TARNIX_FIELD_DEVICE, b, s, l);
             });
         }},
        // Port objects.
        {"tarnix_port_new", "no place for the object",
         [] { return Faults().Returned(tarnix_port_new(nullptr), TARNIX_ERR_ARG); }},
        {"tarnix_port_number", "no object",
         [] { return Number<int32_t>(TARNIX_ERR_ARG, 0, [](int32_t* v) { return tarnix_port_number(nullptr, v); }); }},
        {"tarnix_port_use_remembered", "no radio",
         [=] {
             // The port is the shared one. The call must fail without giving it a number, since
             // the two cases that open without a number come after this.
             return Number<int32_t>(TARNIX_ERR_ARG, 0,
                                    [=](int32_t* v) { return tarnix_port_use_remembered(port, nullptr, v); });
         }},
        {"tarnix_port_use_remembered", "no object",
         [=] {
             return Number<int32_t>(TARNIX_ERR_ARG, 0,
                                    [=](int32_t* v) { return tarnix_port_use_remembered(nullptr, radio, v); });
         }},
        {"tarnix_port_open", "no port number",
         [=] { return Number<int32_t>(TARNIX_ERR_NO_PORT, 0, [=](int32_t* v) { return tarnix_port_open(port, v); }); }},
        {"tarnix_port_open", "no object",
         [] { return Number<int32_t>(TARNIX_ERR_ARG, 0, [](int32_t* v) { return tarnix_port_open(nullptr, v); }); }},
        {"tarnix_port_open_with", "no port number",
         [=] {
             // The line settings are usable ones (9600, 8 data bits), so the missing number is the
             // reason for the failure. TARNIX_ERR_NO_PORT sets it apart from a bad argument.
             return Number<int32_t>(TARNIX_ERR_NO_PORT, 0,
                                    [=](int32_t* v) { return tarnix_port_open_with(port, 9600, 0, 8, 0, v); });
         }},
        {"tarnix_port_open_device", "a relative path",
         [=] {
             // A relative path is turned down as an argument, before any device is tried; the
             // absolute path in the next case gets as far as an attempt and ends as
             // TARNIX_ERR_FAIL.
             return Number<int32_t>(TARNIX_ERR_ARG, 0, [=](int32_t* v) {
                 return tarnix_port_open_device(port, "ttyS0", 9600, 0, 8, 0, v);
             });
         }},
        {"tarnix_port_open_device", "an absent device",
         [=] {
             // The failed open must leave the shared port closed: the reads, writes and line calls
             // below expect TARNIX_ERR_NO_PORT from this same object.
             return Number<int32_t>(TARNIX_ERR_FAIL, 0, [=](int32_t* v) {
                 return tarnix_port_open_device(port, absent.c_str(), 9600, 0, 8, 0, v);
             });
         }},
        {"tarnix_port_open_device", "no device",
         [=] {
             return Number<int32_t>(TARNIX_ERR_ARG, 0, [=](int32_t* v) {
                 return tarnix_port_open_device(port, nullptr, 9600, 0, 8, 0, v);
             });
         }},
        {"tarnix_port_is_open", "no object",
         [] { return Number<int32_t>(TARNIX_ERR_ARG, 0, [](int32_t* v) { return tarnix_port_is_open(nullptr, v); }); }},
        {"tarnix_port_read", "no open port",
         [=] {
             // Not initialised, since a failing read has nothing to put there and nobody looks at
             // it. The inner lambda may take it by reference, because Number() calls it before
             // this one returns.
             uint8_t buf[4];
             return Number<size_t>(TARNIX_ERR_NO_PORT, 0,
                                   [&](size_t* v) { return tarnix_port_read(port, buf, sizeof buf, v); });
         }},
        {"tarnix_port_read", "no object",
         [] {
             uint8_t buf[4];
             return Number<size_t>(TARNIX_ERR_ARG, 0,
                                   [&](size_t* v) { return tarnix_port_read(nullptr, buf, sizeof buf, v); });
         }},
        {"tarnix_port_write", "no open port",
         [=] {
             // The {} is needed because a const array must be initialised. The port is not open,
             // so none of these four bytes is sent, and the count must be 0.
             const uint8_t buf[4] = {};
             return Number<size_t>(TARNIX_ERR_NO_PORT, 0,
                                   [&](size_t* v) { return tarnix_port_write(port, buf, sizeof buf, v); });
         }},
        {"tarnix_port_errors", "no open port",
         [=] {
             return Number<uint32_t>(TARNIX_ERR_NO_PORT, 0, [=](uint32_t* v) { return tarnix_port_errors(port, v); });
         }},
        {"tarnix_port_read_wait", "no open port",
         [=] {
             // Buffer and wait are valid, so the closed port is the only reason to fail.
             uint8_t buf[4];
             return Number<size_t>(TARNIX_ERR_NO_PORT, 0,
                                   [&](size_t* v) { return tarnix_port_read_wait(port, buf, sizeof buf, 10, v); });
         }},
        {"tarnix_port_write_wait", "no open port",
         [=] {
             const uint8_t buf[4] = {};
             return Number<size_t>(TARNIX_ERR_NO_PORT, 0,
                                   [&](size_t* v) { return tarnix_port_write_wait(port, buf, sizeof buf, 10, v); });
         }},
        {"tarnix_port_read_gap", "no open port",
         [=] {
             uint8_t buf[4];
             return Number<size_t>(TARNIX_ERR_NO_PORT, 0,
                                   [&](size_t* v) { return tarnix_port_read_gap(port, buf, sizeof buf, 10, 5, v); });
         }},
        {"tarnix_port_read_gap", "no gap",
         [=] {
             // Two things are wrong here, the gap of 0 and the port that is not open. The expected
             // TARNIX_ERR_ARG fixes the order: arguments are checked before the port. With a gap
             // of 5, the case above gives TARNIX_ERR_NO_PORT.
             uint8_t buf[4];
             return Number<size_t>(TARNIX_ERR_ARG, 0,
                                   [&](size_t* v) { return tarnix_port_read_gap(port, buf, sizeof buf, 10, 0, v); });
         }},
        {"tarnix_port_descriptor", "no open port",
         [=] {
             // -1 and not 0, because 0 is a valid descriptor (standard input as a rule) that a
             // careless caller might read from or close.
             return Number<int32_t>(TARNIX_ERR_NO_PORT, -1,
                                    [=](int32_t* v) { return tarnix_port_descriptor(port, v); });
         }},
        {"tarnix_port_descriptor", "no object",
         [] {
             return Number<int32_t>(TARNIX_ERR_ARG, -1, [](int32_t* v) { return tarnix_port_descriptor(nullptr, v); });
         }},
        {"tarnix_port_queues", "no open port",
         [=] {
             // Both counts must be cleared, so each has its own junk and its own check.
             size_t input = kJunkSize, output = kJunkSize;
             return Faults()
                 .Returned(tarnix_port_queues(port, &input, &output), TARNIX_ERR_NO_PORT)
                 .Holds("*input", input, 0)
                 .Holds("*output", output, 0);
         }},
        {"tarnix_port_modem_lines", "no open port",
         [=] {
             return Number<uint32_t>(TARNIX_ERR_NO_PORT, 0,
                                     [=](uint32_t* v) { return tarnix_port_modem_lines(port, v); });
         }},
        {"tarnix_port_check_cable", "no open port",
         [=] {
             return Number<int32_t>(TARNIX_ERR_NO_PORT, 0,
                                    [=](int32_t* v) { return tarnix_port_check_cable(port, 0, v); });
         }},
        {"tarnix_port_check_cable", "no object",
         [] {
             return Number<int32_t>(TARNIX_ERR_ARG, 0,
                                    [](int32_t* v) { return tarnix_port_check_cable(nullptr, 0, v); });
         }},
        // Discovery over a table of one absent port: nothing opens, so nothing waits.
        {"tarnix_probe_ports", "no ports for a count",
         [] {
             // A count of 1 with no ports is a bad argument, yet there is a place for one finding.
             // It must have been written, so that a caller who ignores the result does not read
             // what was in its memory before.
             tarnix_probe_finding finding;
             std::memset(&finding, 0x5A, sizeof finding);
             return Faults()
                 .Returned(tarnix_probe_ports(nullptr, nullptr, 1, &finding), TARNIX_ERR_ARG)
                 .Written("port", finding.port);
         }},
        {"tarnix_probe_ports", "no findings",
         [] {
             // Port 3 is in the table and the count fits, so the missing place for the findings is
             // what is refused. There is no out-parameter left to check.
             const int32_t ports[] = {3};
             return Faults().Returned(tarnix_probe_ports(nullptr, ports, 1, nullptr), TARNIX_ERR_ARG);
         }},
        {"tarnix_probe_device", "no device",
         [] {
             // The whole finding is filled with 0x5A bytes, and four fields are checked and not
             // just one, so that a call which sets only the port number is noticed.
             tarnix_probe_finding finding;
             std::memset(&finding, 0x5A, sizeof finding);
             return Faults()
                 .Returned(tarnix_probe_device(nullptr, &finding), TARNIX_ERR_ARG)
                 .Written("port", finding.port)
                 .Written("outcome", finding.outcome)
                 .Written("port_class", finding.port_class)
                 .Written("received_count", finding.received_count);
         }},
        {"tarnix_probe_ports_errno", "no ports for a count",
         [] {
             // The errno is checked for an exact 0: no open was tried, so there is no system error
             // to report. The finding only has to be written.
             tarnix_probe_finding finding;
             std::memset(&finding, 0x5A, sizeof finding);
             int32_t open_errno = kJunk;
             return Faults()
                 .Returned(tarnix_probe_ports_errno(nullptr, nullptr, 1, &finding, &open_errno), TARNIX_ERR_ARG)
                 .Written("port", finding.port)
                 .Holds("open_errnos[0]", open_errno, 0);
         }},
        {"tarnix_probe_device_errno", "no device",
         [] {
             tarnix_probe_finding finding;
             std::memset(&finding, 0x5A, sizeof finding);
             int32_t open_errno = kJunk;
             return Faults()
                 .Returned(tarnix_probe_device_errno(nullptr, &finding, &open_errno), TARNIX_ERR_ARG)
                 .Written("outcome", finding.outcome)
                 .Holds("*open_errno", open_errno, 0);
         }},
        {"tarnix_probe_finding_text", "no finding",
         [] {
             return EmptyText(TARNIX_ERR_ARG, [](char* b, size_t s, size_t* l) {
                 return tarnix_probe_finding_text(nullptr, "/dev/null", b, s, l);
             });
         }},
        {"tarnix_probe_finding_text", "no buffer",
         [] {
             // An all-zero finding is enough, because the call has to fail on the missing buffer.
             tarnix_probe_finding finding{};
             return NoBuffer([&](char* b, size_t s, size_t* l) {
                 return tarnix_probe_finding_text(&finding, "/dev/null", b, s, l);
             });
         }},
        {"tarnix_port_class", "no place for the class",
         [] { return Faults().Returned(tarnix_port_class(nullptr, 3, nullptr), TARNIX_ERR_ARG); }},
        {"tarnix_scan", "the cable on no port",
         [] { return Number<int32_t>(TARNIX_ERR_NO_CABLE, 0, [](int32_t* v) { return tarnix_scan(nullptr, v); }); }},
        {"tarnix_scan", "no place for the number",
         [] { return Faults().Returned(tarnix_scan(nullptr, nullptr), TARNIX_ERR_ARG); }},
    };
}

TEST_F(CapiOutParameters, EveryFailureLeavesEveryOutParameterAsTheHeaderSays) {
    // Collects the names of the calls the table exercises, for the comparison with the header
    // below.
    std::set<std::string> covered;
    // The vector returned by Cases() is kept alive for the whole loop by the range-for, so the
    // reference to each case stays valid.
    for (const Case& c : Cases()) {
        covered.insert(c.call);
        // EXPECT and not ASSERT, so that one faulty call does not hide the others. The message
        // adds the call and the way it fails to the list of faults.
        EXPECT_EQ(c.run().text(), "") << c.call << ", " << c.how;
    }
    // A new call must get a case in the table if it has out-parameters, or a place in kNothingOut
    // if it has none. One case is enough to count as covered; further ways to fail have to be
    // added by hand.
    for (const std::string& call : HeaderCalls())
        EXPECT_TRUE(covered.count(call) || kNothingOut.count(call))
            << call << " is in the header but neither in the table nor among the calls without out-parameters";
    // The reverse check keeps kNothingOut from holding calls that were removed or renamed. It also
    // fails when HeaderCalls() finds nothing, in which case the loop above would pass without
    // having compared anything.
    for (const std::string& call : kNothingOut)
        EXPECT_TRUE(HeaderCalls().count(call)) << call << " is no longer in the header";
}

}  // namespace
