/*
 * Tarnix: the channel-field vocabulary, frequency arithmetic, per-radio settings and the
 * serial link to the radio, for C and for any language with a C foreign-function interface.
 *
 * Conventions of every call:
 *
 * - Results. Every call that can fail returns an enum tarnix_return: TARNIX_OK (0) on success,
 *   a negative value otherwise. Every such call also sets the calling thread's last error
 *   (tarnix_last_error_code, tarnix_last_error_errno, tarnix_last_error_message,
 *   tarnix_last_error_caption): cleared on success, describing the failure otherwise, on
 *   every way out. One success leaves a notice in the message: a settings write that kept a
 *   damaged file aside says so. The four readers of the last error leave it as it is.
 *
 * - Texts in. NUL-terminated texts in the encoding of the environment's locale (LC_CTYPE of
 *   LC_ALL, LC_CTYPE, LANG: UTF-8 on current systems, and UTF-8 in the C locale), as the tool
 *   and the Python package pass them; taken byte for byte (no recoding), and texts out are
 *   the same bytes. A NULL text where a text is expected is TARNIX_ERR_ARG unless the call
 *   says otherwise.
 *
 * - Texts out: a caller's buffer `buf` of `size` bytes and an optional `length` (may be NULL).
 *   The library never writes more than `size` bytes, and when size > 0 the buffer always ends
 *   with a NUL. On TARNIX_OK the buffer holds the whole text and *length its length without
 *   the NUL. On TARNIX_ERR_SIZE the buffer holds the text cut to size - 1 bytes and *length the
 *   whole text's length, so that a buffer of *length + 1 bytes takes it. On every other
 *   failure the buffer holds the empty text (when size > 0) and *length is 0. buf may be NULL
 *   only when size is 0 (a call that asks only for the length).
 *
 * - Numbers out: every out-parameter is written on every way out; what it holds on failure
 *   is said at each call.
 *
 * - Objects are opaque: created by a *_new call, released by the matching *_free call, which
 *   takes NULL. An object is used by one thread at a time (tarnix_port_cancel excepted);
 *   different objects, and the calls without an object, may be used from several threads at
 *   once.
 *
 * - Where the Windows library shows a message box (a serial port that cannot be opened, a
 *   failed check of the cable), the call fails instead and the box's text and caption become
 *   the last error's message and caption.
 */
#ifndef TARNIX_TARNIX_H
#define TARNIX_TARNIX_H

/* The header is C89 and C++98 as well as every later standard: block comments only, no
   enumerator list that ends with a comma, no type wider than 32 bits. The fixed-width types
   come from the C99 header stdint.h, which the C libraries this builds on give to C89 and
   C++98 programs too. */
#include <stddef.h>
#include <stdint.h>

/* The version of this header; tarnix_version() gives the library's. */
#define TARNIX_VERSION_MAJOR 1
#define TARNIX_VERSION_MINOR 1
#define TARNIX_VERSION_PATCH 0
/* The same as a text, "1.1.0"; TARNIX_VERSION_TEXT_ makes it from the numbers. */
#define TARNIX_VERSION_TEXT_(major, minor, patch) #major "." #minor "." #patch
#define TARNIX_VERSION_TEXT(major, minor, patch) TARNIX_VERSION_TEXT_(major, minor, patch)
#define TARNIX_VERSION_STRING TARNIX_VERSION_TEXT(TARNIX_VERSION_MAJOR, TARNIX_VERSION_MINOR, TARNIX_VERSION_PATCH)
/* One number that grows with every version: 10100 for 1.1.0. */
#define TARNIX_VERSION_NUMBER (TARNIX_VERSION_MAJOR * 10000 + TARNIX_VERSION_MINOR * 100 + TARNIX_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TARNIX_BUILDING_LIBRARY)
#define TARNIX_API __attribute__((visibility("default")))
#else
#define TARNIX_API
#endif

/* ---------------------------------------------------------------------------------------- */
/* Results and the last error                                                               */
/* ---------------------------------------------------------------------------------------- */

/* The result of every call that can fail: TARNIX_OK or a negative value (see "Results" above). */
enum tarnix_return {
    TARNIX_OK = 0,
    /* An argument is invalid: a NULL pointer, a value type without a table, a radio name
       that cannot name a settings file, a size the call cannot take. */
    TARNIX_ERR_ARG = -1,
    /* The system or a device failed; the last error's code and message say why. */
    TARNIX_ERR_FAIL = -2,
    /* Memory ran out. */
    TARNIX_ERR_MEM = -3,
    /* A lookup found nothing: a text not in its table, a code without a text, a setting
       that is not stored. Not a fault: the answer is "none". */
    TARNIX_ERR_NOT_FOUND = -4,
    /* The caller's buffer is too small; see "Texts out" above and each call. */
    TARNIX_ERR_SIZE = -5,
    /* A settings file exists but cannot be read as settings. */
    TARNIX_ERR_DAMAGED = -6,
    /* The serial link's results follow from -20 on. */
    /* The port object has no port to act on: no port number (0) to open, or no open port for
       a transfer or for the cable check ("No comport is open"). */
    TARNIX_ERR_NO_PORT = -20,
    /* The programming cable is not on the port, or on none of the ports. */
    TARNIX_ERR_NO_CABLE = -21,
    /* A write's time-out ran out before every byte was sent. */
    TARNIX_ERR_TIMEOUT = -22,
    /* A waiting read or write was stopped by tarnix_port_cancel. */
    TARNIX_ERR_CANCELLED = -23
};

/* The system error code of the calling thread's last failed call, in the numbering the
   Windows library reports (2: no such file or device, 5: access denied, ...); 0 after a
   successful call or when the failure has no system code. */
TARNIX_API int32_t tarnix_last_error_code(void);

/* The errno of the calling thread's last failed call, as the system gave it (EACCES 13 for
   a device the user may not open, EBUSY 16 for one another program holds, ENOENT 2, EISDIR
   21 for a folder, ENOSPC 28 for a full disk, ...), beside the Windows code of
   tarnix_last_error_code, which cannot tell some of them apart (EACCES and EBUSY are both
   5); strerror gives its text. 0 after a successful call, and when the failure was no system
   call's (a wrong argument, a text not found, a write's time-out). */
TARNIX_API int tarnix_last_error_errno(void);

/* The message of the calling thread's last failed call: one line, or several joined by
   line feeds when the Windows library would have shown several boxes. Empty after a
   successful call. Returns TARNIX_OK or TARNIX_ERR_SIZE; TARNIX_ERR_ARG when buf is NULL
   with size > 0. Does not change the last error. */
TARNIX_API enum tarnix_return tarnix_last_error_message(char* buf, size_t size, size_t* length);

/* The caption of the box the Windows library would have shown for the last failure
   ("Com port error", "Error", "Validate Comm Port"), or empty. As tarnix_last_error_message. */
TARNIX_API enum tarnix_return tarnix_last_error_caption(char* buf, size_t size, size_t* length);

/* ---------------------------------------------------------------------------------------- */
/* The library and the process                                                              */
/* ---------------------------------------------------------------------------------------- */

/* The library's version, "MAJOR.MINOR.PATCH": a text that lives as long as the library is loaded. Compare
   it with TARNIX_VERSION_STRING to find a program running with another library than the one
   it was built with. */
TARNIX_API const char* tarnix_version(void);

/* Puts back the terminal settings and the exclusive flags of every serial port the library
   holds open in this process, and leaves the ports open; no port opens after it (code 995).
   For a program about to end on a signal (SIGINT, SIGTERM, SIGHUP): call it from a thread
   that waits for the signal (not from a signal handler), then end. */
TARNIX_API void tarnix_restore_ports(void);

/* Why the library does not take a device as a serial port, in a few words: "a directory",
   "a regular file", "a FIFO", "a socket", "a block device", "a console", "the controlling
   terminal"; the empty text when it may be one. Such a device fails to open with code 50
   and is never written to; a character device that turns out to be no terminal (/dev/null)
   fails so too, when it is opened. TARNIX_ERR_ARG for a NULL device. */
TARNIX_API enum tarnix_return tarnix_not_a_serial_port(const char* device, char* buf, size_t size, size_t* length);

/* ---------------------------------------------------------------------------------------- */
/* Channel-field vocabulary                                                                 */
/* ---------------------------------------------------------------------------------------- */

/* The value types: which table a code or a text belongs to. */
enum tarnix_value_type {
    TARNIX_DCS_POLARITY = 1,
    TARNIX_OFFSET_DIRECTION = 2,
    TARNIX_PRESET_OFFSET = 3,
    TARNIX_OPERATING_MODE = 4,
    TARNIX_PAGER = 7,
    TARNIX_SKIP = 8,
    TARNIX_STEP = 9,
    TARNIX_TONE_MODE = 10,
    TARNIX_POWER = 11,
    TARNIX_CTCSS = 13
};

/* The value type of a name ("power", "ctcss", "tone-mode", ...; letter case ignored) or of a
   decimal number that is a value type ("11"). *value_type is 0 on failure (TARNIX_ERR_ARG for
   a text that names no table, or NULL pointers). */
TARNIX_API enum tarnix_return tarnix_value_type_from_name(const char* name, int32_t* value_type);

/* The name of a value type ("power" for 11). TARNIX_ERR_ARG for a value type without a table. */
TARNIX_API enum tarnix_return tarnix_value_type_name(int32_t value_type, char* buf, size_t size, size_t* length);

/* The value types in their order, for index 0 up: TARNIX_ERR_NOT_FOUND (and *value_type 0)
   past the last one. */
TARNIX_API enum tarnix_return tarnix_value_type_at(size_t index, int32_t* value_type);

/* The rows of a value type's table: *count is the number of rows, 0 on failure
   (TARNIX_ERR_ARG for a value type without a table). */
TARNIX_API enum tarnix_return tarnix_value_count(int32_t value_type, size_t* count);

/* Row `index` of a value type's table in its order: its code in *code and its text.
   On failure *code is -1; TARNIX_ERR_NOT_FOUND for an index past the last row. On
   TARNIX_ERR_SIZE *code is the row's code. */
TARNIX_API enum tarnix_return tarnix_value_at(int32_t value_type, size_t index, int32_t* code, char* buf, size_t size,
                                              size_t* length);

/* What a Data object of the Windows library holds: the lookup maps of the ten tables, the
   user's decimal character (fetched once) and the Counter value. Here every object reads the
   library's one set of maps, and a table's maps are built at its first lookup (of any object
   or thread): tarnix_code, tarnix_text and tarnix_string_list fail with TARNIX_ERR_MEM when
   memory runs out for them, and a later call tries again. */
struct tarnix_data;

/* A new object in *data; *data is NULL on failure (TARNIX_ERR_MEM, TARNIX_ERR_ARG). */
TARNIX_API enum tarnix_return tarnix_data_new(struct tarnix_data** data);
TARNIX_API void tarnix_data_free(struct tarnix_data* data);

/* The code of a display text (letter case and blanks count). *code is -1 on failure:
   TARNIX_ERR_NOT_FOUND for a text not in the table (or longer than 99 bytes), TARNIX_ERR_ARG
   for a value type without a table. */
TARNIX_API enum tarnix_return tarnix_code(const struct tarnix_data* data, int32_t value_type, const char* text,
                                          int32_t* code);

/* The display text of a code. TARNIX_ERR_NOT_FOUND for a code not in the table,
   TARNIX_ERR_ARG for a value type without a table. */
TARNIX_API enum tarnix_return tarnix_text(const struct tarnix_data* data, int32_t value_type, int32_t code, char* buf,
                                          size_t size, size_t* length);

/* The texts of `count` codes joined by TAB characters, as a drop-down list is filled: each
   code is taken as an unsigned 16-bit number, a code without a text gives an empty item, and
   a TAB goes before an item only when the list built so far is not empty ({0, 99, 2} gives
   "Low\t\tHigh", {99, 0} gives "Low"). codes may be NULL when count is 0.
   TARNIX_ERR_ARG for a value type without a table. */
TARNIX_API enum tarnix_return tarnix_string_list(const struct tarnix_data* data, int32_t value_type,
                                                 const int16_t* codes, size_t count, char* buf, size_t size,
                                                 size_t* length);

/* The heading of a column of a channel grid (1 to 56), two lines joined by a line feed
   ("Tx\nPower" for 15). TARNIX_ERR_NOT_FOUND for a column without a heading. */
TARNIX_API enum tarnix_return tarnix_header(int32_t column, char* buf, size_t size, size_t* length);

/* The Counter value of the object: *counter is 0 on failure. */
TARNIX_API enum tarnix_return tarnix_data_counter(const struct tarnix_data* data, int16_t* counter);
TARNIX_API enum tarnix_return tarnix_data_set_counter(struct tarnix_data* data, int16_t counter);

/* ---------------------------------------------------------------------------------------- */
/* Frequencies and offsets (frequencies are signed 32-bit numbers of hertz)                 */
/* ---------------------------------------------------------------------------------------- */

/* The user's decimal character from the regional settings (LC_NUMERIC of the environment),
   '.' when they give none or one of more than one byte ("\xd9\xab", U+066B, of ps_AF.UTF-8).
   The object keeps it, and its offset texts use it. *decimal is '.' on failure. */
TARNIX_API enum tarnix_return tarnix_decimal_separator(struct tarnix_data* data, char* decimal);

/* A frequency in megahertz with `places` decimals (1 to 6; other values show as 4) and the
   given decimal character: (146520000, 3, '.') gives "146.520". */
TARNIX_API enum tarnix_return tarnix_frequency_text(int32_t hz, int32_t places, char decimal, char* buf, size_t size,
                                                    size_t* length);

/* An offset as the grid shows it: below 1 MHz in whole kilohertz ("600 kHz"), else megahertz
   with `places` decimals and the object's decimal character ("5.00 MHz"). The object fetches
   its decimal character first when it has none yet. */
TARNIX_API enum tarnix_return tarnix_offset_text(struct tarnix_data* data, int32_t offset, int32_t places, char* buf,
                                                 size_t size, size_t* length);

/* A frequency typed by a user, in megahertz or kilohertz ("146.52", "146,52", "7125 kHz",
   "146520"). TARNIX_ERR_NOT_FOUND, with *hz 0, when the text holds no frequency (no digits,
   a negative number, beyond 2147.483647 MHz). */
TARNIX_API enum tarnix_return tarnix_frequency_from_text(const char* text, int32_t* hz);

/* The zero-based position of the first item of a TAB-separated list of frequency texts that
   reads as hz. TARNIX_ERR_NOT_FOUND, with *position -1, when none does. */
TARNIX_API enum tarnix_return tarnix_frequency_in_list(const char* list, int32_t hz, int32_t* position);

/* The offset directions, the codes of the offset-direction table. */
enum tarnix_direction {
    TARNIX_SIMPLEX = 0,
    TARNIX_MINUS = 1,
    TARNIX_PLUS = 2,
    TARNIX_NO_USABLE_OFFSET = 3,       /* radio type 0: the distance is no usable offset */
    TARNIX_NO_USABLE_OFFSET_TYPE1 = -1 /* radio type 1: the same */
};

/* The standard repeater offset of a frequency by the band table (600000 for 146520000). */
TARNIX_API enum tarnix_return tarnix_standard_offset(int32_t hz, int32_t* offset);

/* The direction the automatic-repeater-shift table gives a frequency: TARNIX_SIMPLEX,
   TARNIX_MINUS or TARNIX_PLUS. */
TARNIX_API enum tarnix_return tarnix_repeater_shift(int32_t hz, int32_t* direction);

/* The offset and direction between a receive and a transmit frequency under the usable-offset
   rule of radio type 0 or 1 (any other type takes every distance). When the distance is no
   usable offset, *offset is the receive frequency's standard offset and *direction
   TARNIX_NO_USABLE_OFFSET (type 0) or TARNIX_NO_USABLE_OFFSET_TYPE1 (type 1). */
TARNIX_API enum tarnix_return tarnix_offset_between(int32_t radio_type, int32_t rx, int32_t tx, int32_t* offset,
                                                    int32_t* direction);

/* The transmit frequency of a receive frequency, an offset and a direction: rx - offset for
   TARNIX_MINUS, rx + offset for TARNIX_PLUS, rx for every other direction, and -1 for
   TARNIX_NO_USABLE_OFFSET or a result beyond the signed 32-bit range. */
TARNIX_API enum tarnix_return tarnix_transmit_frequency(int32_t rx, int32_t offset, int32_t direction, int32_t* tx);

/* ---------------------------------------------------------------------------------------- */
/* Per-radio settings                                                                       */
/* ---------------------------------------------------------------------------------------- */
/*
 * One file per radio: $XDG_CONFIG_HOME/tarnix/Varnok/<radio>/Settings.reg (XDG_CONFIG_HOME
 * defaults to ~/.config), read at every call. A text file a person can edit, one value a line,
 * with the types and bytes of the Windows registry. Writes are atomic and serialised between
 * processes. A file that cannot be read as settings reads as empty; the next write keeps it
 * beside the new one as Settings.reg.bad (or .bad.1, .bad.2, ... when that name is taken)
 * and succeeds with a notice in the last error's message ("<file> could not be read as
 * settings: kept as <file>.bad."). tarnix_settings_check tells whether a file is damaged.
 *
 * Radio names are file names: NULL, empty, ".", "..", a name holding "/" (or an empty part
 * between backslashes) is TARNIX_ERR_ARG. A backslash makes deeper folders, as it makes
 * deeper keys on Windows. A NULL setting name is TARNIX_ERR_ARG; the empty name is the
 * unnamed value of the key.
 *
 * Radio names and setting names ignore the case of every letter that has one, by Unicode
 * simple case folding (U+00C4 is U+00E4, a Cyrillic or Greek capital is its small letter,
 * U+1E9E is U+00DF but "SS" is not), the same in every locale: "I" is "i" in tr_TR too, and
 * U+0130 and U+0131 (dotted I, dotless i) are letters of their own. The existing spelling of
 * a folder or a name wins. A text that is not valid in the locale's encoding matches only its
 * own bytes. In a UTF-8 locale a name also finds the folder or value that earlier versions of
 * the Python package wrote under its latin-1 spelling, and writes go there.
 */

/* The registry's value types, with their Windows numbers. */
enum tarnix_setting_type {
    TARNIX_SETTING_STRING = 1, /* text, every byte, no terminating NUL */
    TARNIX_SETTING_BINARY = 3, /* bytes as they are */
    TARNIX_SETTING_DWORD = 4   /* 4 bytes, little-endian */
};

/* The path of a radio's settings file (whether or not it exists). */
TARNIX_API enum tarnix_return tarnix_settings_file(const char* radio, char* buf, size_t size, size_t* length);

/* TARNIX_OK when the radio's settings file is sound or absent; TARNIX_ERR_DAMAGED when it
   cannot be read as settings (the message names the file and the first bad line);
   TARNIX_ERR_FAIL when it cannot be read at all. */
TARNIX_API enum tarnix_return tarnix_settings_check(const char* radio);

/* A stored value as it is: its type in *type and its bytes in buf (size bytes), their number
   in *length. buf may be NULL when size is 0. On TARNIX_ERR_SIZE nothing is copied, *type is
   the value's type and *length its size. On every other failure *type and *length are 0:
   TARNIX_ERR_NOT_FOUND when the value is not stored (or the file is damaged). */
TARNIX_API enum tarnix_return tarnix_settings_get(const char* radio, const char* name, uint32_t* type, uint8_t* buf,
                                                  size_t size, size_t* length);

/* A string as the Windows library reads it: through 255 bytes, up to the first NUL, whatever
   the stored type. TARNIX_ERR_NOT_FOUND when not stored or longer than 255 bytes. */
TARNIX_API enum tarnix_return tarnix_settings_get_string(const char* radio, const char* name, char* buf, size_t size,
                                                         size_t* length);
/* Stores the text's bytes as a string value (without the NUL). */
TARNIX_API enum tarnix_return tarnix_settings_set_string(const char* radio, const char* name, const char* value);

/* A 32-bit number: a stored value of up to 4 bytes fills its own bytes of a zeroed number.
 *value is 0 on failure: TARNIX_ERR_NOT_FOUND when not stored or longer than 4 bytes. */
TARNIX_API enum tarnix_return tarnix_settings_get_dword(const char* radio, const char* name, uint32_t* value);
TARNIX_API enum tarnix_return tarnix_settings_set_dword(const char* radio, const char* name, uint32_t value);

/* A byte block into buf (size bytes, at most 32767): *length is the number of bytes copied.
   TARNIX_ERR_NOT_FOUND when not stored; TARNIX_ERR_SIZE when the stored block is larger than
   size (nothing is copied). On failure *length is 0 and buf is untouched. */
TARNIX_API enum tarnix_return tarnix_settings_get_binary(const char* radio, const char* name, uint8_t* buf, size_t size,
                                                         size_t* length);
/* Stores size bytes (1 to 32767) as a byte block; TARNIX_ERR_ARG for other sizes. */
TARNIX_API enum tarnix_return tarnix_settings_set_binary(const char* radio, const char* name, const uint8_t* buf,
                                                         size_t size);

/* The radio's remembered serial port: the number n of COM n kept as "comport", 0 when none
   is stored. Like the Windows library, reading it creates the radio's (empty) settings.
   *port is 0 on failure. */
TARNIX_API enum tarnix_return tarnix_remembered_port(const char* radio, int32_t* port);
/* Remembers a port for the radio (any number; 0 is "no port"). */
TARNIX_API enum tarnix_return tarnix_remember_port(const char* radio, int32_t port);

/* The name of the radio's stored value `index` (0 up, in the file's order), so that a
   program can list them. TARNIX_ERR_NOT_FOUND past the last one; a damaged or absent file
   has none. */
TARNIX_API enum tarnix_return tarnix_settings_name_at(const char* radio, size_t index, char* buf, size_t size,
                                                      size_t* length);

/* One stored value as tarnix_settings_each hands it to the caller: the name's name_length
   bytes (a NUL follows them; a name may hold NULs of its own), the value's type (enum
   tarnix_setting_type, or any other registry type) and its size bytes (never NULL, also
   when size is 0). Both are the library's, valid during the call only. A result other than
   0 ends the walk. */
typedef int (*tarnix_setting_visitor)(void* context, const char* name, size_t name_length, uint32_t type,
                                      const uint8_t* data, size_t size);

/* Every stored value of the radio, in the file's order, from one reading of the file:
   visit(context, ...) once for each, so that a program can list them all at the cost of
   one call. *count (which may be NULL) is the number of values visited, 0 on failure. A
   damaged or absent file has none (TARNIX_OK); TARNIX_ERR_FAIL when the file cannot be
   read; TARNIX_ERR_ARG for a NULL visit. */
TARNIX_API enum tarnix_return tarnix_settings_each(const char* radio, tarnix_setting_visitor visit, void* context,
                                                   size_t* count);

/* Removes a stored value. TARNIX_ERR_NOT_FOUND when it is not stored. */
TARNIX_API enum tarnix_return tarnix_settings_delete(const char* radio, const char* name);

/* ==== Serial link: begin ================================================================ */
/*
 * Opening with the remembered or a given port, configuring, reading, writing, purging and
 * closing; the probe of a port, the port classes and the scan of the port table.
 *
 * Port numbers are those of the Windows library: port n is COM n, the entry n of the port
 * table. The table is, in this order:
 * - TARNIX_PORTS, when it is set and not empty: "3=/dev/ttyUSB0,4=/dev/pts/7";
 * - else the settings folder's file `ports` ($XDG_CONFIG_HOME/tarnix/ports): the same
 *   entries, separated by commas or line ends, '#' starting a comment;
 * - else the machine's ports: the links of /dev/serial/by-id in name order (stable across
 *   replugging), then the ttyUSB*, ttyACM* and ttyS* devices that no link leads to (ttyS
 *   only with a UART behind it), numbered from 1.
 * Numbers run from 1 to 255, devices are absolute paths. The table is read again by every
 * call that needs it, and by a port object at every open.
 *
 * A port is taken exclusively (unless tarnix_port_set_exclusive asks for a shared open): a
 * second open, by this process or another, fails with ": Is already open." (code 5, errno
 * EBUSY; "Device or resource busy" by path), and so does a port whose exclusive flag (TIOCEXCL)
 * another program set, for root too. A device the user may not open fails with code 5 too,
 * but errno EACCES ("Permission denied"). An open saves the terminal's settings and its close
 * puts them back; only an exclusive flag this library set is cleared. A process that ends
 * normally (exit, a return from main) or unloads the library with ports open has them put
 * back too; a child made by fork leaves its parent's ports alone. Consoles and the
 * controlling terminal are never opened and never in the machine's table (see
 * tarnix_not_a_serial_port). Running out of descriptors fails with code 4, never as an absent
 * port (2).
 *
 * While a port whose device is an FTDI converter (a ttyUSB device of the ftdi_sio driver) is
 * open, the converter's latency timer is lowered to 2 ms when it is higher, and put back when
 * the port is closed or its object freed; where the timer's file may not be written, nothing
 * changes and nothing fails. TARNIX_SYSFS names
 * where sysfs is mounted (default /sys).
 *
 * Reads never wait for a full buffer: a read returns at once with the bytes that have
 * arrived, or waits at most about 3 ms for a first byte and returns 0 bytes when none came.
 */

/* The system's text for a system error code, as the Windows library's boxes show it
   ("Access is denied." for 5). */
TARNIX_API enum tarnix_return tarnix_system_error_text(int32_t code, char* buf, size_t size, size_t* length);

/* The port table's entry `index` (0 up, in the order of the numbers): its number in *number
   and its device path. TARNIX_ERR_NOT_FOUND (and *number 0) past the last entry. */
TARNIX_API enum tarnix_return tarnix_port_table_at(size_t index, int32_t* number, char* buf, size_t size,
                                                   size_t* length);

/* Where the port table comes from: "TARNIX_PORTS", the path of the `ports` file, or
   "devices". */
TARNIX_API enum tarnix_return tarnix_port_table_origin(char* buf, size_t size, size_t* length);

/* The entries of TARNIX_PORTS or of the `ports` file that were left out (not N=/path with N
   from 1 to 255, or a number given twice), one line each; empty when there are none. */
TARNIX_API enum tarnix_return tarnix_port_table_problems(char* buf, size_t size, size_t* length);

/* The device of port n. TARNIX_ERR_NOT_FOUND when the table has no port n. */
TARNIX_API enum tarnix_return tarnix_port_device(int32_t number, char* buf, size_t size, size_t* length);

/* The number of the port whose device is `device` (the same path, or a link to the same
   node). TARNIX_ERR_NOT_FOUND, with *number 0, when the table has none. */
TARNIX_API enum tarnix_return tarnix_port_number_of(const char* device, int32_t* number);

/* The latency timer, in milliseconds, of the FTDI converter behind a device (a node or a
   link to one). TARNIX_ERR_NOT_FOUND, with *milliseconds -1, when the device is no such
   converter. *writable (may be NULL) is 1 when the timer may be changed. */
TARNIX_API enum tarnix_return tarnix_device_latency(const char* device, int32_t* milliseconds, int32_t* writable);

/* The port classes and the probe's outcomes, as the Windows library numbers them. */
enum tarnix_port_class {
    TARNIX_CLASS_CABLE = 1,   /* the programming cable is on this port */
    TARNIX_CLASS_USABLE = 2,  /* a usable port without the cable */
    TARNIX_CLASS_UNUSABLE = 3 /* held elsewhere, absent, or a device that answers */
};
enum tarnix_probe_outcome {
    TARNIX_PROBE_HELD = 0,          /* another program holds the port (or it is the object's own) */
    TARNIX_PROBE_ABSENT = 1,        /* the port could not be opened for another reason */
    TARNIX_PROBE_OTHER = 2,         /* opened; neither the exact echo nor the lines alone */
    TARNIX_PROBE_ANSWERED = 3,      /* 5 bytes or more came back: a device that answers */
    TARNIX_PROBE_CABLE = 5,         /* the exact echo of "at\r\n", with CTS and DSR on */
    TARNIX_PROBE_ECHO_NO_LINES = 6, /* the exact echo, but CTS and DSR not both on */
    TARNIX_PROBE_LINES_ONLY = 7     /* nothing came back, but CTS and DSR were on */
};

/* What the probe found on one port. */
struct tarnix_probe_finding {
    int32_t port;            /* the port number; 0 for a device outside the table */
    int32_t outcome;         /* enum tarnix_probe_outcome */
    int32_t port_class;      /* enum tarnix_port_class */
    int32_t open_error;      /* the system error code when no name opened, else 0 */
    int32_t lines;           /* 1 when CTS and DSR were both on */
    int32_t write_error;     /* the system error code when the probe bytes could not be written */
    uint32_t received_count; /* bytes that came back, at most 19 */
    uint8_t received[19];    /* those bytes */
    uint8_t vanished;        /* 1 when the device failed or went away during the probe: a read
                                failed, the line hung up, or the probe bytes could not be written */
};

/* A SerialPort object of the Windows library: a port number (0: none), the line settings
   (9600 baud, 8 data bits, no parity, 2 stop bits until an open gives others), at most one
   open port. */
struct tarnix_port;

/* A new object in *port; *port is NULL on failure. */
TARNIX_API enum tarnix_return tarnix_port_new(struct tarnix_port** port);
/* Closes the object's open port (DTR and RTS off), puts a lowered latency back, frees it. */
TARNIX_API void tarnix_port_free(struct tarnix_port* port);

/* The object's port number (*number 0 on failure), and setting it: neither opens nor closes
   anything, and no range is checked. */
TARNIX_API enum tarnix_return tarnix_port_number(const struct tarnix_port* port, int32_t* number);
TARNIX_API enum tarnix_return tarnix_port_set_number(struct tarnix_port* port, int32_t number);

/* The radio's remembered port (as tarnix_remembered_port) becomes the object's port number,
   also in *number; 0 when none is stored. The radio name follows the settings' rules. */
TARNIX_API enum tarnix_return tarnix_port_use_remembered(struct tarnix_port* port, const char* radio, int32_t* number);

/* Opens the object's port at its line settings, closing an open one first. DTR and RTS go
   on; no flow control. TARNIX_ERR_NO_PORT when the port number is 0. TARNIX_ERR_FAIL when
   the device cannot be opened, with the Windows library's text ("COM7: Invalid or
   unsupported port.", "COM3: Is already open.", "COM3:  Unknown error #-31.") and caption
   "Com port error", the system error code as the code and the errno behind it as
   tarnix_last_error_errno (EACCES beside code 5 for a device the user may not open, EBUSY
   for one another program holds); for a device the user may not open a second line says so
   ("/dev/ttyUSB0: Permission denied"), and for a device that is no serial port
   (code 50) a second line says what it is ("/dev/null is not a serial port: a device that is
   not a terminal."). A line setting the device refuses (a speed it does not have, parity
   above 4, a byte size outside 5 to 8, stop bits above 2) fails the open: TARNIX_ERR_FAIL with
   the system's code and text (87, "The parameter is incorrect.", caption "Error"), and the
   port is closed again. *open (may be NULL) is 1 when the port is open afterwards. */
TARNIX_API enum tarnix_return tarnix_port_open(struct tarnix_port* port, int32_t* open);

/* Keeps the line settings in the object, then opens as tarnix_port_open. parity: 0 none,
   1 odd, 2 even, 3 mark, 4 space; stop_bits: 0 one, 1 one and a half, 2 two. */
TARNIX_API enum tarnix_return tarnix_port_open_with(struct tarnix_port* port, uint32_t baud_rate, uint8_t parity,
                                                    uint8_t byte_size, uint8_t stop_bits, int32_t* open);

/* 1 in *open while the object holds an open port. */
TARNIX_API enum tarnix_return tarnix_port_is_open(const struct tarnix_port* port, int32_t* open);

/* Closes the object's port, if one is open, with DTR and RTS off. */
TARNIX_API enum tarnix_return tarnix_port_close(struct tarnix_port* port);

/* Reads up to size bytes (at most INT32_MAX) into buf, under the quick time-outs above:
   *count is the number of bytes read, 0 when none arrived. TARNIX_ERR_NO_PORT when no port
   is open; TARNIX_ERR_FAIL with the system's text (caption "Error") when the read fails,
   for example 21 "The device is not ready." once the far end has gone. */
TARNIX_API enum tarnix_return tarnix_port_read(struct tarnix_port* port, uint8_t* buf, size_t size, size_t* count);

/* Writes the size bytes (at most INT32_MAX); writes do not time out. *count is the number of
   bytes written. Failures as tarnix_port_read. */
TARNIX_API enum tarnix_return tarnix_port_write(struct tarnix_port* port, const uint8_t* buf, size_t size,
                                                size_t* count);

/* Writes the bytes one at a time, waiting delay_ms milliseconds after each (also after the
   last). A byte that fails does not stop the others: TARNIX_ERR_FAIL afterwards, with one
   line "Error" per failed byte (caption "Error"). */
TARNIX_API enum tarnix_return tarnix_port_write_spaced(struct tarnix_port* port, const uint8_t* buf, size_t size,
                                                       int32_t delay_ms);

/* Drops what was received and not yet read, and what waits to be sent. */
TARNIX_API enum tarnix_return tarnix_port_purge(struct tarnix_port* port);

/* Returns and clears the port's error flags (CE_RXOVER 0x1, CE_OVERRUN 0x2, CE_RXPARITY
   0x4, CE_FRAME 0x8, CE_BREAK 0x10) in *flags; 0 where the device counts no errors.
   TARNIX_ERR_NO_PORT when no port is open. */
TARNIX_API enum tarnix_return tarnix_port_errors(struct tarnix_port* port, uint32_t* flags);

/* Probes the count ports of `ports` together, on the calling thread: each is opened, set to
   9600 baud, asked for CTS and DSR, emptied of what waits to be read, sent "at\r\n" and read
   until it has sent 19 bytes or been quiet for 3 seconds. findings[i] is what port ports[i]
   shows when probed alone: a port that received bytes or showed both lines, which another
   port joined to it could have given, is probed again by itself afterwards. `own` (may be
   NULL) is the probing object: its own open port is held, and reported so without being
   touched. Blocks for about 3 seconds when any port opens, and 3 more for each port probed
   again. */
TARNIX_API enum tarnix_return tarnix_probe_ports(const struct tarnix_port* own, const int32_t* ports, size_t count,
                                                 struct tarnix_probe_finding* findings);

/* The probe of one device by its path, in the table or not (finding->port 0 when not). */
TARNIX_API enum tarnix_return tarnix_probe_device(const char* device, struct tarnix_probe_finding* finding);

/* As tarnix_probe_ports, and the errno of each port's failed open in open_errnos[i] (may be
   NULL): what the finding's Windows code cannot tell apart. A port of outcome
   TARNIX_PROBE_HELD (code 5) has EACCES or EPERM when the user may not open the device (its
   mode and group forbid it), EBUSY when another program holds it, and 0 when it is the
   object's own open port; TARNIX_PROBE_ABSENT has ENOENT for no such device, EISDIR for a
   folder, ENOTTY for another device that is no terminal, and so on. 0 where a name opened.
   Every element is written on every way out (0 on failure). */
TARNIX_API enum tarnix_return tarnix_probe_ports_errno(const struct tarnix_port* own, const int32_t* ports,
                                                       size_t count, struct tarnix_probe_finding* findings,
                                                       int32_t* open_errnos);

/* As tarnix_probe_device, and the errno of its failed open in *open_errno (may be NULL), as
   tarnix_probe_ports_errno gives it. */
TARNIX_API enum tarnix_return tarnix_probe_device_errno(const char* device, struct tarnix_probe_finding* finding,
                                                        int32_t* open_errno);

/* What a finding says, in a few words (as `tarnix ports` shows it): "programming cable (echo
   with CTS and DSR)", "echoes, but CTS/DSR off: a loop-back plug?", "CTS and DSR on, but no
   echo", "free, nothing attached", "free, but what came back is not the echo", "answers like
   a modem" (the echo and more, or an answer without it), "sends data unasked" (bytes without
   the echo that are no answer to it), "went away during the probe" (the device failed or
   vanished), "held by another program", "no such device", "not probed: too many open files",
   "not a serial port: a FIFO" (what tarnix_not_a_serial_port says of the device), or "cannot
   be opened: " and the system's text. device (may be NULL: the device of port finding->port
   in the table) is the one probed. TARNIX_ERR_ARG for a NULL finding. */
TARNIX_API enum tarnix_return tarnix_probe_finding_text(const struct tarnix_probe_finding* finding, const char* device,
                                                        char* buf, size_t size, size_t* length);

/* The class of port n (the Windows library's FindComPorts): *port_class 3 on failure. */
TARNIX_API enum tarnix_return tarnix_port_class(const struct tarnix_port* own, int32_t number, int32_t* port_class);

/* The scan: the lowest port of the table where the cable is, in *number. The ports are opened
   together to read their lines; those that show both are probed alone, lowest first, until
   one is the cable. Ports above it are sent nothing. TARNIX_ERR_NO_CABLE, with *number 0 and
   the message "No Varnok cable has been found connected to the computer serial ports.", when
   it is on none. */
TARNIX_API enum tarnix_return tarnix_scan(const struct tarnix_port* own, int32_t* number);

/* The cable check of the object's open port (the Windows library's ValidateIsVarnokCable).
   When CTS or DSR is on: TARNIX_OK and *present 1. Otherwise the Windows library asks "Com 3
   does not appear to have an Varnok cable connected." and `scan` gives the answer:
   - scan 0: the port stays as it is; TARNIX_ERR_NO_CABLE with that question as the message;
   - scan 1: the port is closed and the table scanned; where the cable is found, that port
     becomes the object's port number (not remembered for any radio) and is opened at the
     object's line settings: TARNIX_OK and *present 1 when it opens; when the cable is on
     none, TARNIX_ERR_NO_CABLE with "No Varnok cable has been found connected to the
     computer serial ports." and the object's port closed.
   TARNIX_ERR_NO_PORT ("No comport is open") when no port is open. Captions are "Validate
   Comm Port". *present is 0 on every failure. */
TARNIX_API enum tarnix_return tarnix_port_check_cable(struct tarnix_port* port, int32_t scan, int32_t* present);

/* ==== Serial link: end ================================================================== */

/* ==== Serial transfers that wait, modem lines, and the machine's ports ================== */
/*
 * What programs need beyond the Windows library's own calls, on the same port objects.
 * Time-outs are in milliseconds: 0 does what can be done at once, a negative time waits
 * without limit. Every call on a port fails with TARNIX_ERR_NO_PORT ("No comport is open")
 * when the object has no open port, and with TARNIX_ERR_FAIL, the system's text, caption
 * "Error" and the system error code as the code, when the device fails.
 */

/* Opens a device by its path (/dev/ttyUSB0, a link such as /dev/serial/by-id/..., a pty)
   at the given line settings, as tarnix_port_open_with. A device of the port table takes
   its number there; a device outside it takes, for this object only, the lowest number the
   table leaves free. Either way the number becomes the object's port number. Failure texts
   name the device and say what is wrong in the system's words (strerror of the errno that
   tarnix_last_error_errno gives), beside the Windows code: "/dev/ttyUSB0: Device or resource
   busy" (code 5, EBUSY: another program holds it), "/dev/ttyUSB0: Permission denied" (code 5,
   EACCES), "/dev/ttyUSB9: No such file or directory" (code 2, ENOENT), and for what is no
   serial port a second line says what it is: "/tmp: Is a directory" then "/tmp is not a
   serial port: a directory." (code 50, EISDIR). TARNIX_ERR_ARG for a path that is not
   absolute. */
TARNIX_API enum tarnix_return tarnix_port_open_device(struct tarnix_port* port, const char* device, uint32_t baud_rate,
                                                      uint8_t parity, uint8_t byte_size, uint8_t stop_bits,
                                                      int32_t* open);

/* Reads up to size bytes (at most INT32_MAX), returning as soon as size bytes have come or
   when timeout_ms has passed: *count is the number read, fewer than size (even 0) when the
   time ran out, which is no failure. A line whose far end has gone fails with code 21 once
   what arrived before has been read. */
TARNIX_API enum tarnix_return tarnix_port_read_wait(struct tarnix_port* port, uint8_t* buf, size_t size,
                                                    int32_t timeout_ms, size_t* count);

/* Writes the size bytes (at most INT32_MAX), waiting for room at most timeout_ms.
   TARNIX_ERR_TIMEOUT ("Write timeout.", code 1460) when the time ran out first; *count is
   the number of bytes written, on every way out. */
TARNIX_API enum tarnix_return tarnix_port_write_wait(struct tarnix_port* port, const uint8_t* buf, size_t size,
                                                     int32_t timeout_ms, size_t* count);

/* The bytes received and not yet read in *input, and written and not yet sent in *output
   (either may be NULL). Both are 0 on failure. */
TARNIX_API enum tarnix_return tarnix_port_queues(struct tarnix_port* port, size_t* input, size_t* output);

/* Drops what was received and not yet read (input 1) and what waits to be sent (output 1);
   0 leaves that queue as it is. */
TARNIX_API enum tarnix_return tarnix_port_discard(struct tarnix_port* port, int32_t input, int32_t output);

/* Waits until every byte written has been sent. */
TARNIX_API enum tarnix_return tarnix_port_drain(struct tarnix_port* port);

/* Switches DTR and RTS: 1 on, 0 off, -1 leaves the line as it is. A device without modem
   lines (a pty) has nothing to switch, which is no failure. Opening puts both on. */
TARNIX_API enum tarnix_return tarnix_port_set_lines(struct tarnix_port* port, int32_t dtr, int32_t rts);

/* The modem lines the far end drives, in the Windows library's bits. */
enum tarnix_modem_line {
    TARNIX_LINE_CTS = 0x10,
    TARNIX_LINE_DSR = 0x20,
    TARNIX_LINE_RI = 0x40,
    TARNIX_LINE_DCD = 0x80
};

/* The lines that are on, as enum tarnix_modem_line bits, in *lines (0 on failure). A device
   without modem lines (a pty) fails. */
TARNIX_API enum tarnix_return tarnix_port_modem_lines(struct tarnix_port* port, uint32_t* lines);

/* Sends a break for milliseconds (0 up; TARNIX_ERR_ARG below 0), blocking meanwhile. */
TARNIX_API enum tarnix_return tarnix_port_send_break(struct tarnix_port* port, int32_t milliseconds);

/* Holds the line in a break (on 1) until it is released (on 0), without blocking. */
TARNIX_API enum tarnix_return tarnix_port_set_break(struct tarnix_port* port, int32_t on);

/* Flow control for tarnix_port_set_line: bits to combine, 0 for none. */
enum tarnix_flow {
    TARNIX_FLOW_XONXOFF = 1, /* XON and XOFF characters, both ways */
    TARNIX_FLOW_RTSCTS = 2,  /* the RTS and CTS handshake: RTS is the device's */
    TARNIX_FLOW_DSRDTR = 4   /* the DSR and DTR handshake; Linux has none, and DTR is left alone */
};

/* Keeps the line settings in the object (as tarnix_port_open_with) and, when a port is open,
   applies them and the flow control (enum tarnix_flow bits) to it without closing it: DTR and
   RTS stay as they are, unless a handshake takes RTS over or, ended, gives it back on. Flow
   control lasts until the port is closed; opens set none. A setting the device refuses
   (as at an open) fails with code 87 and changes nothing, on the device or in the object.
   TARNIX_ERR_ARG for bits outside enum tarnix_flow. */
TARNIX_API enum tarnix_return tarnix_port_set_line(struct tarnix_port* port, uint32_t baud_rate, uint8_t parity,
                                                   uint8_t byte_size, uint8_t stop_bits, uint32_t flow);

/* Whether the object's next opens take their port exclusively: 1, the default, or 0 for a
   shared open, which another shared open of the same device may join and which still fails
   with ": Is already open." where another program holds the port exclusively. */
TARNIX_API enum tarnix_return tarnix_port_set_exclusive(struct tarnix_port* port, int32_t exclusive);

/* Reads as tarnix_port_read_wait, and also returns once interval_ms (1 up; TARNIX_ERR_ARG
   otherwise) have passed after a byte without another: the gap between bytes ends the read,
   from the first byte on. *count is the number read, on every way out. */
TARNIX_API enum tarnix_return tarnix_port_read_gap(struct tarnix_port* port, uint8_t* buf, size_t size,
                                                   int32_t timeout_ms, int32_t interval_ms, size_t* count);

/* Stops a read (read 1) or a write (write 1) that waits on the object's port, from another
   thread: the one call that may be made while another thread is inside a call on the same
   object. The waiting call returns TARNIX_ERR_CANCELLED (code 995) with the bytes it moved in
   its *count. Made while no transfer waits, it stops the next one that would wait. */
TARNIX_API enum tarnix_return tarnix_port_cancel(struct tarnix_port* port, int32_t read, int32_t write);

/* The file descriptor of the object's open port in *descriptor (-1 on failure): for poll or
   select, not to be closed, read or reconfigured by the caller. */
TARNIX_API enum tarnix_return tarnix_port_descriptor(const struct tarnix_port* port, int32_t* descriptor);

/* The machine's serial devices, found without opening any: every entry of
   <sysfs>/class/tty that has a `device` link (a ttyS entry only with a UART behind it), in
   name order (ttyS2 before ttyS10). TARNIX_SYSFS names the sysfs root, as above. For a USB
   device the identity is read from the USB device folder that is the tty's ancestor. The
   list is taken once, by tarnix_port_list_new. */
struct tarnix_port_list;

/* A new list of the devices there are now; *list is NULL on failure. No devices is an
   empty list, not a failure. */
TARNIX_API enum tarnix_return tarnix_port_list_new(struct tarnix_port_list** list);
TARNIX_API void tarnix_port_list_free(struct tarnix_port_list* list);

/* The number of devices in the list; *count is 0 on failure. */
TARNIX_API enum tarnix_return tarnix_port_list_count(const struct tarnix_port_list* list, size_t* count);

/* The numbers of one device. */
struct tarnix_port_info {
    int32_t number;           /* its number in the port table: the entry that is the device or
                                 a link to it, else one whose links pass a node of the
                                 device's name (ttyUSB0); 0 when the table has none */
    int32_t usb;              /* 1 for a USB device */
    int32_t vid;              /* the USB vendor id, -1 when not USB */
    int32_t pid;              /* the USB product id, -1 when not USB */
    int32_t latency;          /* an FTDI converter's latency timer in ms, else -1 */
    int32_t latency_writable; /* 1 when that timer may be changed */
};

/* Device `index` of the list (0 up). TARNIX_ERR_NOT_FOUND past the last one. On failure
   every field is 0 but vid, pid and latency, which are -1. */
TARNIX_API enum tarnix_return tarnix_port_list_info(const struct tarnix_port_list* list, size_t index,
                                                    struct tarnix_port_info* info);

/* The texts of a device; the empty text where the device has none. */
enum tarnix_port_field {
    TARNIX_FIELD_DEVICE = 0,        /* /dev/ttyUSB0 */
    TARNIX_FIELD_NAME = 1,          /* ttyUSB0 */
    TARNIX_FIELD_DESCRIPTION = 2,   /* the USB product (with its interface's text when that
                                       adds one), else the manufacturer, else the name */
    TARNIX_FIELD_SERIAL_NUMBER = 3, /* USB */
    TARNIX_FIELD_MANUFACTURER = 4,  /* USB */
    TARNIX_FIELD_PRODUCT = 5,       /* USB */
    TARNIX_FIELD_INTERFACE = 6,     /* the USB interface's text */
    TARNIX_FIELD_LOCATION = 7,      /* the USB interface's place: 1-1.2:1.0 */
    TARNIX_FIELD_DRIVER = 8         /* ftdi_sio, cdc_acm, serial8250 */
};

/* A text of device `index`. TARNIX_ERR_NOT_FOUND past the last device, TARNIX_ERR_ARG for
   a field outside enum tarnix_port_field. */
TARNIX_API enum tarnix_return tarnix_port_list_text(const struct tarnix_port_list* list, size_t index, int32_t field,
                                                    char* buf, size_t size, size_t* length);

/* ==== Serial transfers that wait, modem lines, and the machine's ports: end ============= */

#ifdef __cplusplus
}
#endif

#endif /* TARNIX_TARNIX_H */
