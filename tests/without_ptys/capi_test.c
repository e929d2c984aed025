/* The C API from C, through its header alone: the buffer and out-parameter contract, the
   last error, the vocabulary, frequencies and settings. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <tarnix/tarnix.h>
#include <unistd.h>

#include "../../support/check.h"

/* Calls the library's C functions in one process and checks their status codes, out-parameters and
   error messages. main points XDG_CONFIG_HOME at a new temporary folder, selects the C locale and
   runs the test functions in a fixed order, because some of the settings tests build on what
   earlier ones stored there. A failed CHECK does not leave its function; main turns the count in
   `failures` into the exit status. The two message helpers read what the preceding call left
   behind, so no other library call that sets the last error may come between. */
static int last_message_is(const char* expected) {
    char message[512];
    size_t length = 0;
    if (tarnix_last_error_message(message, sizeof message, &length) != TARNIX_OK) return 0;
    /* The reported length has to match as well as the text, so for "" it must be 0. */
    return strcmp(message, expected) == 0 && length == strlen(expected);
}

/* Passes NULL for the length, so it also shows that this out-parameter is optional. Any status but
   TARNIX_OK counts as no match, even if part of the message was written. */
static int last_message_holds(const char* part) {
    char message[512];
    return tarnix_last_error_message(message, sizeof message, NULL) == TARNIX_OK && strstr(message, part) != NULL;
}

/* A text never overflows the caller's buffer, is always terminated, and its full length is
   told so that a second call can take it. */
static void test_text_buffers(void) {
    char buf[16];
    size_t length = 99;
    /* No buffer, room for the terminator alone, three sizes that cut the text, and the whole
       array. */
    size_t sizes[] = {0, 1, 4, 5, 6, 16};
    size_t i;
    for (i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        const size_t size = sizes[i];
        enum tarnix_return r;
        memset(buf, '#', sizeof buf);
        /* Set again in each round, or the 8 left by the round before would hide a call that writes
           no length. */
        length = 99;
        /* "Tarnix"'s column 15 heading is "Tx\nPower": 8 bytes. */
        r = tarnix_header(15, size ? buf : NULL, size, &length);
        CHECK(length == 8);
        /* Eight characters and the terminator need nine bytes, so a size of 8 would still be too
           small. */
        if (size > 8) {
            CHECK(r == TARNIX_OK && strcmp(buf, "Tx\nPower") == 0);
            CHECK(last_message_is(""));
        } else {
            CHECK(r == TARNIX_ERR_SIZE);
            CHECK(last_message_holds("too small"));
            /* Size 5 must leave "Tx\nP", four characters and the terminator. Size 0 is left out
               because buf then holds sixteen '#' and no terminator, and strlen would run past it. */
            if (size > 0) CHECK(strlen(buf) == size - 1 && strncmp(buf, "Tx\nPower", size - 1) == 0);
        }
        /* The first operand keeps buf[16] from being read when the size is the whole array. */
        CHECK(size == sizeof buf || buf[size] == '#'); /* nothing past the buffer */
    }
    /* NULL is accepted with size 0, as the loop shows, but is an argument error with any room
       claimed for it. */
    CHECK(tarnix_header(15, NULL, 4, &length) == TARNIX_ERR_ARG && length == 0);
    CHECK(tarnix_header(15, buf, sizeof buf, NULL) == TARNIX_OK);
    /* Other failures leave the empty text and a zero length. */
    memset(buf, '#', sizeof buf);
    length = 99;
    CHECK(tarnix_header(57, buf, sizeof buf, &length) == TARNIX_ERR_NOT_FOUND && buf[0] == '\0' && length == 0);
    CHECK(last_message_is("Column 57 has no heading."));
    /* A missing heading is no system error, so the code is 0 and the caption read below is empty. */
    CHECK(tarnix_last_error_code() == 0);
    /* The readers of the last error leave it as it is. */
    CHECK(last_message_is("Column 57 has no heading."));
    CHECK(tarnix_last_error_caption(buf, sizeof buf, &length) == TARNIX_OK && length == 0);
}

static void test_vocabulary(void) {
    /* The order in which tarnix_value_type_at hands out the types. Index and type number differ
       because the numbers have gaps: TARNIX_STEP is number 9 but stands at index 6. */
    const int32_t in_order[10] = {TARNIX_DCS_POLARITY,  TARNIX_OFFSET_DIRECTION,
                                  TARNIX_PRESET_OFFSET, TARNIX_OPERATING_MODE,
                                  TARNIX_PAGER,         TARNIX_SKIP,
                                  TARNIX_STEP,          TARNIX_TONE_MODE,
                                  TARNIX_POWER,         TARNIX_CTCSS};
    struct tarnix_data* data = NULL;
    int32_t code = 0, value_type = 0;
    char text[64];
    size_t length = 0, count = 0, i;
    /* 99 has no text in the power table. It stands between known codes so that the list can be
       taken with it in the middle and, from codes + 3, with it in front. */
    const int16_t codes[] = {0, 1, 2, 99, 6};
    CHECK(tarnix_data_new(&data) == TARNIX_OK && data != NULL);
    CHECK(tarnix_data_new(NULL) == TARNIX_ERR_ARG);

    CHECK(tarnix_code(data, TARNIX_POWER, "High", &code) == TARNIX_OK && code == 2);
    /* Texts are matched with their case, unlike the type names further down. A failed lookup gives
       -1, since 0 is a real code, that of "Low". */
    CHECK(tarnix_code(data, TARNIX_POWER, "high", &code) == TARNIX_ERR_NOT_FOUND && code == -1);
    CHECK(tarnix_code(data, 5, "High", &code) == TARNIX_ERR_ARG && code == -1);
    CHECK(last_message_is("Value type 5 has no table."));
    CHECK(tarnix_code(data, TARNIX_POWER, NULL, &code) == TARNIX_ERR_ARG && code == -1);
    CHECK(tarnix_text(data, TARNIX_POWER, 2, text, sizeof text, &length) == TARNIX_OK);
    CHECK(strcmp(text, "High") == 0 && length == 4);
    CHECK(tarnix_text(data, TARNIX_POWER, 7, text, sizeof text, &length) == TARNIX_ERR_NOT_FOUND && length == 0);
    CHECK(tarnix_text(NULL, TARNIX_POWER, 2, text, sizeof text, &length) == TARNIX_ERR_ARG);

    /* The unknown 99 leaves an empty field, seen as two tabs in a row, so the later texts keep
       their positions. */
    CHECK(tarnix_string_list(data, TARNIX_POWER, codes, 5, text, sizeof text, &length) == TARNIX_OK);
    CHECK(strcmp(text, "Low\tMedium\tHigh\t\tMid-H") == 0);
    /* An unknown code in front leaves no tab: {99, 6} gives "Mid-H" and not "\tMid-H". */
    CHECK(tarnix_string_list(data, TARNIX_POWER, codes + 3, 2, text, sizeof text, &length) == TARNIX_OK);
    CHECK(strcmp(text, "Mid-H") == 0);
    /* NULL codes are accepted when the count is 0 and refused when it is 1. */
    CHECK(tarnix_string_list(data, TARNIX_POWER, NULL, 0, text, sizeof text, &length) == TARNIX_OK && length == 0);
    CHECK(tarnix_string_list(data, TARNIX_POWER, NULL, 1, text, sizeof text, &length) == TARNIX_ERR_ARG);

    /* A type is given by its name in any case or by its number as text. A refused one sets
       value_type to 0, which is no type. */
    CHECK(tarnix_value_type_from_name("ctcss", &value_type) == TARNIX_OK && value_type == TARNIX_CTCSS);
    CHECK(tarnix_value_type_from_name("Power", &value_type) == TARNIX_OK && value_type == TARNIX_POWER);
    CHECK(tarnix_value_type_from_name("9", &value_type) == TARNIX_OK && value_type == TARNIX_STEP);
    CHECK(tarnix_value_type_from_name("12", &value_type) == TARNIX_ERR_ARG && value_type == 0);
    CHECK(tarnix_value_type_from_name("volume", &value_type) == TARNIX_ERR_ARG && value_type == 0);
    CHECK(tarnix_value_type_name(TARNIX_TONE_MODE, text, sizeof text, &length) == TARNIX_OK);
    CHECK(strcmp(text, "tone-mode") == 0);
    /* The test of i comes first, so that an eleventh type fails the check instead of reading past
       in_order. */
    for (i = 0; tarnix_value_type_at(i, &value_type) == TARNIX_OK; ++i) CHECK(i < 10 && value_type == in_order[i]);
    /* The call that ended the loop also had to reset value_type. */
    CHECK(i == 10 && value_type == 0);

    CHECK(tarnix_value_count(TARNIX_POWER, &count) == TARNIX_OK && count == 7);
    CHECK(tarnix_value_count(0, &count) == TARNIX_ERR_ARG && count == 0);
    CHECK(tarnix_value_at(TARNIX_POWER, 6, &code, text, sizeof text, &length) == TARNIX_OK);
    CHECK(code == 6 && strcmp(text, "Mid-H") == 0);
    /* Seven values have the indexes 0 to 6, so 7 is the first one past the end. */
    CHECK(tarnix_value_at(TARNIX_POWER, 7, &code, text, sizeof text, &length) == TARNIX_ERR_NOT_FOUND && code == -1);

    {
        int16_t counter = 1;
        CHECK(tarnix_data_set_counter(data, -3) == TARNIX_OK);
        CHECK(tarnix_data_counter(data, &counter) == TARNIX_OK && counter == -3);
    }
    tarnix_data_free(data);
    /* Freeing NULL must do nothing, as with free(). */
    tarnix_data_free(NULL);
}

static void test_frequencies(void) {
    struct tarnix_data* data = NULL;
    char text[32];
    size_t length = 0;
    int32_t hz = 1, position = 0, offset = 0, direction = 0, tx = 0;
    char decimal = 0;
    CHECK(tarnix_data_new(&data) == TARNIX_OK);

    /* 146520000 Hz is 146.52 MHz, and three places pad it to "146,520". The separator is the
       caller's here, not the locale's. */
    CHECK(tarnix_frequency_text(146520000, 3, ',', text, sizeof text, &length) == TARNIX_OK);
    CHECK(strcmp(text, "146,520") == 0 && length == 7);
    CHECK(tarnix_frequency_from_text("146.525 MHz", &hz) == TARNIX_OK && hz == 146525000);
    CHECK(tarnix_frequency_from_text("7125 kHz", &hz) == TARNIX_OK && hz == 7125000);
    CHECK(tarnix_frequency_from_text("abc", &hz) == TARNIX_ERR_NOT_FOUND && hz == 0);
    /* The position counts the tab-separated entries from 0, so the second is 1 and a failure needs
       -1. */
    CHECK(tarnix_frequency_in_list("146.520\t147.000", 147000000, &position) == TARNIX_OK && position == 1);
    CHECK(tarnix_frequency_in_list("146.520\t147.000", 145000000, &position) == TARNIX_ERR_NOT_FOUND);
    CHECK(position == -1);

    /* The C locale of this test gives ".". */
    CHECK(tarnix_decimal_separator(data, &decimal) == TARNIX_OK && decimal == '.');
    /* Below one megahertz the text is in whole kilohertz and the 2 places have no effect; 5000000
       Hz uses them. */
    CHECK(tarnix_offset_text(data, 600000, 2, text, sizeof text, &length) == TARNIX_OK);
    CHECK(strcmp(text, "600 kHz") == 0);
    CHECK(tarnix_offset_text(data, 5000000, 2, text, sizeof text, &length) == TARNIX_OK);
    CHECK(strcmp(text, "5.00 MHz") == 0);

    CHECK(tarnix_standard_offset(146520000, &offset) == TARNIX_OK && offset == 600000);
    CHECK(tarnix_repeater_shift(146940000, &direction) == TARNIX_OK && direction == TARNIX_MINUS);
    CHECK(tarnix_offset_between(0, 146940000, 146340000, &offset, &direction) == TARNIX_OK);
    CHECK(offset == 600000 && direction == TARNIX_MINUS);
    /* The frequencies are 146545000 - 146520000 = 25000 Hz apart, which gives no usable offset
       when the first argument is 0. The call still succeeds: offset holds the standard 600000 and
       the direction carries the result. */
    CHECK(tarnix_offset_between(0, 146520000, 146545000, &offset, &direction) == TARNIX_OK);
    CHECK(offset == 600000 && direction == TARNIX_NO_USABLE_OFFSET);
    /* With 1 as the first argument, two equal frequencies give a different "no usable offset"
       value. */
    CHECK(tarnix_offset_between(1, 1296000000, 1296000000, &offset, &direction) == TARNIX_OK);
    CHECK(offset == 25000000 && direction == TARNIX_NO_USABLE_OFFSET_TYPE1);
    CHECK(tarnix_transmit_frequency(146940000, 600000, TARNIX_PLUS, &tx) == TARNIX_OK && tx == 147540000);
    /* Success with -1: a caller has to look at the frequency as well as the status. */
    CHECK(tarnix_transmit_frequency(146940000, 600000, TARNIX_NO_USABLE_OFFSET, &tx) == TARNIX_OK && tx == -1);
    CHECK(tarnix_transmit_frequency(146940000, 600000, TARNIX_PLUS, NULL) == TARNIX_ERR_ARG);
    tarnix_data_free(data);
}

/* What tarnix_settings_each handed out: the names joined by commas with their types and
   sizes, up to `stop` values. */
struct listing {
    /* Grows by strncat, so it has to start as an empty string. */
    char seen[256];
    /* Compared with visits after counting, so 1 stops at the first value and 0 never matches,
       which lists them all. */
    size_t stop;
    size_t visits;
};

/* Appends one entry, such as "Count:4:4" for a four-byte value of type 4, and returns non-zero to
   end the walk. */
static int list_value(void* context, const char* name, size_t name_length, uint32_t type, const uint8_t* data,
                      size_t size) {
    struct listing* into = (struct listing*)context;
    char entry[64];
    snprintf(entry, sizeof entry, "%s%.*s:%u:%u", into->visits ? "," : "", (int)name_length, name, (unsigned)type,
             (unsigned)size);
    /* The bound of strncat leaves out the terminator, hence the - 1. */
    strncat(into->seen, entry, sizeof into->seen - strlen(into->seen) - 1);
    CHECK(name[name_length] == '\0' && data != NULL);
    return ++into->visits == into->stop;
}

/* Relies on the four values that test_settings has stored by the time it calls this, in the order
   in which they were first set. */
static void test_settings_each(void) {
    struct listing all = {"", 0, 0}, first = {"", 1, 0};
    size_t count = 9;
    CHECK(tarnix_settings_each("TX-2000", list_value, &all, &count) == TARNIX_OK && count == 4);
    CHECK(strcmp(all.seen, "LastFile:1:5,Count:4:4,Block:3:5,comport:4:4") == 0);
    /* The value at which the callback stopped is counted too. */
    CHECK(tarnix_settings_each("TX-2000", list_value, &first, &count) == TARNIX_OK && count == 1);
    CHECK(strcmp(first.seen, "LastFile:1:5") == 0);
    /* A radio with no settings is an empty listing, not an error. */
    CHECK(tarnix_settings_each("Unknown", list_value, &all, &count) == TARNIX_OK && count == 0);
    /* The call before left 0, so without a new value the reset on failure would not show. */
    count = 9;
    CHECK(tarnix_settings_each("TX-2000", NULL, NULL, &count) == TARNIX_ERR_ARG && count == 0);
    count = 9;
    CHECK(tarnix_settings_each("../outside", list_value, &all, &count) == TARNIX_ERR_ARG && count == 0);
    CHECK(tarnix_settings_each("TX-2000", list_value, &all, NULL) == TARNIX_OK);
}

/* The steps depend on their order: the first read needs an empty folder, test_settings_each needs
   exactly four values, and the file is damaged last because its old values can't be read
   afterwards. */
static void test_settings(const char* folder) {
    /* The leading zero would cut the value short if it were handled as a string. */
    const uint8_t block[5] = {0, 1, 2, 0xfe, 0xff};
    uint8_t back[8];
    char text[256], path[512];
    size_t length = 0;
    uint32_t number = 1, type = 9;
    int32_t port = 9;
    FILE* file;

    CHECK(tarnix_settings_get_string("TX-2000", "LastFile", text, sizeof text, &length) == TARNIX_ERR_NOT_FOUND);
    CHECK(text[0] == '\0' && length == 0);
    CHECK(tarnix_settings_set_string("TX-2000", "LastFile", "a.dat") == TARNIX_OK);
    CHECK(tarnix_settings_get_string("TX-2000", "lastfile", text, sizeof text, &length) == TARNIX_OK);
    CHECK(strcmp(text, "a.dat") == 0 && length == 5);
    /* Above the largest int32_t, so a signed conversion on the way would show. */
    CHECK(tarnix_settings_set_dword("TX-2000", "Count", 4000000000u) == TARNIX_OK);
    CHECK(tarnix_settings_get_dword("TX-2000", "Count", &number) == TARNIX_OK && number == 4000000000u);
    CHECK(tarnix_settings_get_dword("TX-2000", "Missing", &number) == TARNIX_ERR_NOT_FOUND && number == 0);
    CHECK(tarnix_settings_set_binary("TX-2000", "Block", block, sizeof block) == TARNIX_OK);
    memset(back, 0xaa, sizeof back);
    CHECK(tarnix_settings_get_binary("TX-2000", "Block", back, sizeof back, &length) == TARNIX_OK && length == 5);
    CHECK(memcmp(back, block, 5) == 0 && back[5] == 0xaa);
    /* Here a buffer that is too small gives length 0, while tarnix_settings_get below tells the
       size needed. */
    CHECK(tarnix_settings_get_binary("TX-2000", "Block", back, 4, &length) == TARNIX_ERR_SIZE && length == 0);
    CHECK(tarnix_settings_set_binary("TX-2000", "Block", block, 0) == TARNIX_ERR_ARG);
    /* block has 5 bytes, so this size has to be refused before the data is read. */
    CHECK(tarnix_settings_set_binary("TX-2000", "Block", block, 32768) == TARNIX_ERR_ARG);

    CHECK(tarnix_settings_get("TX-2000", "Block", &type, back, sizeof back, &length) == TARNIX_OK);
    CHECK(type == TARNIX_SETTING_BINARY && length == 5);
    /* With NULL and size 0 the type and the length are still told, so a caller can ask first and
       then allocate. */
    CHECK(tarnix_settings_get("TX-2000", "Count", &type, NULL, 0, &length) == TARNIX_ERR_SIZE);
    CHECK(type == TARNIX_SETTING_DWORD && length == 4);
    CHECK(tarnix_settings_get("TX-2000", "Missing", &type, back, sizeof back, &length) == TARNIX_ERR_NOT_FOUND);
    CHECK(type == 0 && length == 0);

    /* A radio without a remembered port is a success with 0. */
    CHECK(tarnix_remembered_port("TX-2000", &port) == TARNIX_OK && port == 0);
    CHECK(tarnix_remember_port("TX-2000", 3) == TARNIX_OK);
    CHECK(tarnix_remembered_port("TX-2000", &port) == TARNIX_OK && port == 3);
    /* The port is an ordinary dword named "comport" in the same settings, so it counts among the
       values listed next. */
    CHECK(tarnix_settings_get_dword("TX-2000", "comport", &number) == TARNIX_OK && number == 3);
    test_settings_each();

    /* Hostile names are refused before anything is touched. */
    CHECK(tarnix_settings_set_string("../outside", "x", "y") == TARNIX_ERR_ARG);
    CHECK(last_message_is("The radio name \"../outside\" cannot name a settings folder."));
    CHECK(tarnix_settings_set_string("..", "x", "y") == TARNIX_ERR_ARG);
    CHECK(tarnix_settings_set_string("", "x", "y") == TARNIX_ERR_ARG);
    CHECK(tarnix_settings_set_string(NULL, "x", "y") == TARNIX_ERR_ARG);
    CHECK(tarnix_settings_set_string("TX-2000", NULL, "y") == TARNIX_ERR_ARG);
    CHECK(tarnix_remembered_port("a/b", &port) == TARNIX_ERR_ARG && port == 0);

    /* The file is where the header says, and a damaged one is reported, then kept aside. */
    CHECK(tarnix_settings_file("TX-2000", path, sizeof path, &length) == TARNIX_OK);
    CHECK(strncmp(path, folder, strlen(folder)) == 0 && strstr(path, "/tarnix/Varnok/TX-2000/Settings.reg") != NULL);
    CHECK(tarnix_settings_check("TX-2000") == TARNIX_OK);
    CHECK(tarnix_settings_check("Unknown") == TARNIX_OK);
    /* Appending keeps the good lines in place, and the read of LastFile below shows that one bad
       line makes them unreadable too. */
    file = fopen(path, "a");
    CHECK(file != NULL);
    if (file) {
        fputs("not a value\n", file);
        fclose(file);
    }
    CHECK(tarnix_settings_check("TX-2000") == TARNIX_ERR_DAMAGED);
    CHECK(last_message_holds("Settings.reg, line "));
    CHECK(tarnix_settings_get_string("TX-2000", "LastFile", text, sizeof text, &length) == TARNIX_ERR_NOT_FOUND);
    /* The write succeeds and still leaves a message, which says where the damaged file went. It
       must be read before tarnix_settings_check, which clears it. */
    CHECK(tarnix_settings_set_string("TX-2000", "LastFile", "b.dat") == TARNIX_OK);
    CHECK(last_message_holds("could not be read as settings: kept as "));
    CHECK(last_message_holds("Settings.reg.bad."));
    CHECK(tarnix_settings_check("TX-2000") == TARNIX_OK && last_message_is(""));
    strcat(path, ".bad");
    CHECK(access(path, R_OK) == 0);
}

/* A value that would make the file larger than a settings file can be read back is refused:
   the values already stored stay readable, and nothing is kept aside as damaged. */
static void test_settings_too_large(void) {
    /* 17 * 1048576 = 17825792 characters. */
    const size_t size = 17u * 1024 * 1024;
    char* huge = malloc(size + 1);
    char text[16], path[512];
    size_t length = 0;
    CHECK(huge != NULL);
    /* Needed because CHECK goes on after a failure. */
    if (!huge) return;
    memset(huge, 'x', size);
    huge[size] = '\0';
    CHECK(tarnix_settings_set_string("Huge", "Kept", "yes") == TARNIX_OK);
    CHECK(tarnix_settings_set_string("Huge", "Big", huge) == TARNIX_ERR_FAIL && tarnix_last_error_code() == 223);
    CHECK(last_message_holds("could not be written: The file size exceeds the limit allowed and cannot be saved."));
    /* There is no errno behind this refusal, in contrast to the EISDIR in
       test_settings_not_a_file. */
    CHECK(tarnix_last_error_errno() == 0);
    /* The length of a name counts towards the limit as well. */
    CHECK(tarnix_settings_set_string("Huge", huge, "v") == TARNIX_ERR_FAIL && tarnix_last_error_code() == 223);
    free(huge);
    CHECK(tarnix_settings_check("Huge") == TARNIX_OK);
    CHECK(tarnix_settings_get_string("Huge", "Kept", text, sizeof text, &length) == TARNIX_OK && length == 3);
    /* Holds back four bytes of path for the ".bad" appended next. */
    CHECK(tarnix_settings_file("Huge", path, sizeof path - 4, &length) == TARNIX_OK);
    strcat(path, ".bad");
    CHECK(access(path, F_OK) != 0);
}

/* A settings file that is no file: every write fails with the system's code, remembering a
   port too, and reading never waits for a writer that is not there. */
static void test_settings_not_a_file(const char* folder) {
    char path[512];
    const uint8_t byte = 1;
    int32_t port = 9;
    char text[16];
    size_t length = 9;
    snprintf(path, sizeof path, "%s/tarnix/Varnok/Folder", folder);
    /* mkdir makes one level, so tarnix/Varnok must already exist from test_settings. */
    CHECK(mkdir(path, 0700) == 0);
    strcat(path, "/Settings.reg");
    CHECK(mkdir(path, 0700) == 0);
    CHECK(tarnix_settings_set_string("Folder", "x", "v") == TARNIX_ERR_FAIL && tarnix_last_error_code() == 5);
    CHECK(tarnix_settings_set_dword("Folder", "x", 1) == TARNIX_ERR_FAIL && tarnix_last_error_code() == 5);
    CHECK(tarnix_settings_set_binary("Folder", "x", &byte, 1) == TARNIX_ERR_FAIL && tarnix_last_error_code() == 5);
    CHECK(tarnix_remember_port("Folder", 4) == TARNIX_ERR_FAIL && tarnix_last_error_code() == 5);
    CHECK(last_message_holds("could not be written: Is a directory.") && tarnix_last_error_errno() == EISDIR);
    /* Reading treats the unusable file as having no port; tarnix_settings_check is what reports
       it. */
    CHECK(tarnix_remembered_port("Folder", &port) == TARNIX_OK && port == 0);
    CHECK(tarnix_settings_check("Folder") == TARNIX_ERR_FAIL);

    snprintf(path, sizeof path, "%s/tarnix/Varnok/Fifo", folder);
    CHECK(mkdir(path, 0700) == 0);
    strcat(path, "/Settings.reg");
    /* A blocking open of a FIFO for reading waits for a writer, so a reader that did so would hang
       the test here. */
    CHECK(mkfifo(path, 0600) == 0);
    CHECK(tarnix_settings_get_string("Fifo", "x", text, sizeof text, &length) == TARNIX_ERR_NOT_FOUND && length == 0);
    CHECK(tarnix_settings_check("Fifo") == TARNIX_ERR_FAIL);
    CHECK(tarnix_settings_set_string("Fifo", "x", "v") == TARNIX_ERR_FAIL);
}

/* A port object takes the radio's remembered port, and a radio without one leaves it with
   none. */
static void test_port_use_remembered(void) {
    struct tarnix_port* port = NULL;
    int32_t number = -1;
    CHECK(tarnix_port_new(&port) == TARNIX_OK);
    CHECK(tarnix_remember_port("TX-3000", 3) == TARNIX_OK);
    /* A different number first, so that the 3 can come only from the remembered port. */
    CHECK(tarnix_port_set_number(port, 9) == TARNIX_OK);
    CHECK(tarnix_port_use_remembered(port, "TX-3000", &number) == TARNIX_OK && number == 3);
    CHECK(tarnix_port_number(port, &number) == TARNIX_OK && number == 3);
    CHECK(tarnix_remember_port("TX-3000", 7) == TARNIX_OK);
    CHECK(tarnix_port_use_remembered(port, "TX-3000", NULL) == TARNIX_OK);
    CHECK(tarnix_port_number(port, &number) == TARNIX_OK && number == 7);
    CHECK(tarnix_port_use_remembered(port, "Unknown", &number) == TARNIX_OK && number == 0);
    CHECK(tarnix_port_number(port, &number) == TARNIX_OK && number == 0);
    CHECK(tarnix_port_set_number(port, 9) == TARNIX_OK);
    number = -1;
    /* A refused name clears the port as well: the 9 just set becomes 0. */
    CHECK(tarnix_port_use_remembered(port, "a/b", &number) == TARNIX_ERR_ARG && number == 0);
    CHECK(tarnix_port_number(port, &number) == TARNIX_OK && number == 0);
    CHECK(tarnix_port_use_remembered(NULL, "TX-3000", &number) == TARNIX_ERR_ARG && number == 0);
    tarnix_port_free(port);
}

/* A callback for nftw. A non-zero result from remove ends the walk and becomes nftw's own result. */
static int remove_entry(const char* path, const struct stat* info, int flag, struct FTW* walk) {
    (void)info;
    (void)flag;
    (void)walk;
    return remove(path);
}

int main(void) {
    /* An array, because mkdtemp writes the final name over the X's. */
    char folder[] = "/tmp/tarnix-capi-XXXXXX";
    if (!mkdtemp(folder)) return 2;
    /* Set before the first library call, so that the user's own settings are not touched. */
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("LC_ALL", "C", 1);
    test_text_buffers();
    test_vocabulary();
    test_frequencies();
    test_settings(folder);
    test_settings_not_a_file(folder);
    test_settings_too_large();
    test_port_use_remembered();
    /* FTW_DEPTH visits a folder after its contents, as remove needs it empty, and FTW_PHYS does
       not follow links. A failure here is printed but does not fail the test. */
    if (nftw(folder, remove_entry, 8, FTW_DEPTH | FTW_PHYS) != 0) fprintf(stderr, "could not remove %s\n", folder);
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
