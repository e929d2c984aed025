/*
 * Tarnix: the channel-field vocabulary, frequency arithmetic, per-radio settings and the
 * serial link to the radio, for C and for any language with a C foreign-function interface.
 *
 * Conventions of every call:
 *
 * - Results. Every call that can fail returns an enum tarnix_return: TARNIX_OK (0) on success,
 *   a negative value otherwise. Every such call also sets the calling thread's last error
 *   (tarnix_last_error_code, tarnix_last_error_message, tarnix_last_error_caption): cleared
 *   on success, describing the failure otherwise. One success leaves a notice in the message:
 *   a settings write that kept a damaged file aside says so. The three readers of the last
 *   error leave it as it is.
 *
 * - Texts in. NUL-terminated 8-bit texts, taken byte for byte (no recoding). A NULL text
 *   where a text is expected is TARNIX_ERR_ARG unless the call says otherwise.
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
 *   takes NULL. An object is used by one thread at a time; different objects, and the calls
 *   without an object, may be used from several threads at once.
 *
 * - Where the Windows library shows a message box (a serial port that cannot be opened, a
 *   failed check of the cable), the call fails instead and the box's text and caption become
 *   the last error's message and caption.
 */
#ifndef TARNIX_TARNIX_H
#define TARNIX_TARNIX_H

#include <stddef.h>
#include <stdint.h>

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
};

/* The system error code of the calling thread's last failed call, in the numbering the
   Windows library reports (2: no such file or device, 5: access denied, ...); 0 after a
   successful call or when the failure has no system code. */
TARNIX_API int32_t tarnix_last_error_code(void);

/* The message of the calling thread's last failed call: one line, or several joined by
   line feeds when the Windows library would have shown several boxes. Empty after a
   successful call. Returns TARNIX_OK or TARNIX_ERR_SIZE; TARNIX_ERR_ARG when buf is NULL
   with size > 0. Does not change the last error. */
TARNIX_API enum tarnix_return tarnix_last_error_message(char *buf, size_t size, size_t *length);

/* The caption of the box the Windows library would have shown for the last failure
   ("Com port error", "Error", "Validate Comm Port"), or empty. As tarnix_last_error_message. */
TARNIX_API enum tarnix_return tarnix_last_error_caption(char *buf, size_t size, size_t *length);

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
    TARNIX_CTCSS = 13,
};

/* The value type of a name ("power", "ctcss", "tone-mode", ...; letter case ignored) or of a
   decimal number that is a value type ("11"). *value_type is 0 on failure (TARNIX_ERR_ARG for
   a text that names no table, or NULL pointers). */
TARNIX_API enum tarnix_return tarnix_value_type_from_name(const char *name, int32_t *value_type);

/* The name of a value type ("power" for 11). TARNIX_ERR_ARG for a value type without a table. */
TARNIX_API enum tarnix_return tarnix_value_type_name(int32_t value_type, char *buf, size_t size, size_t *length);

/* The value types in their order, for index 0 up: TARNIX_ERR_NOT_FOUND (and *value_type 0)
   past the last one. */
TARNIX_API enum tarnix_return tarnix_value_type_at(size_t index, int32_t *value_type);

/* The rows of a value type's table: *count is the number of rows, 0 on failure
   (TARNIX_ERR_ARG for a value type without a table). */
TARNIX_API enum tarnix_return tarnix_value_count(int32_t value_type, size_t *count);

/* Row `index` of a value type's table in its order: its code in *code and its text.
   On failure *code is -1; TARNIX_ERR_NOT_FOUND for an index past the last row. On
   TARNIX_ERR_SIZE *code is the row's code. */
TARNIX_API enum tarnix_return tarnix_value_at(int32_t value_type, size_t index, int32_t *code, char *buf, size_t size,
                                              size_t *length);

/* What a Data object of the Windows library holds: the lookup maps of the ten tables, the
   user's decimal character (fetched once) and the Counter value. */
struct tarnix_data;

/* A new object in *data; *data is NULL on failure (TARNIX_ERR_MEM, TARNIX_ERR_ARG). */
TARNIX_API enum tarnix_return tarnix_data_new(struct tarnix_data **data);
TARNIX_API void tarnix_data_free(struct tarnix_data *data);

/* The code of a display text (letter case and blanks count). *code is -1 on failure:
   TARNIX_ERR_NOT_FOUND for a text not in the table (or longer than 99 bytes), TARNIX_ERR_ARG
   for a value type without a table. */
TARNIX_API enum tarnix_return tarnix_code(const struct tarnix_data *data, int32_t value_type, const char *text,
                                          int32_t *code);

/* The display text of a code. TARNIX_ERR_NOT_FOUND for a code not in the table,
   TARNIX_ERR_ARG for a value type without a table. */
TARNIX_API enum tarnix_return tarnix_text(const struct tarnix_data *data, int32_t value_type, int32_t code, char *buf,
                                          size_t size, size_t *length);

/* The texts of `count` codes joined by TAB characters, as a drop-down list is filled: each
   code is taken as an unsigned 16-bit number, a code without a text gives an empty item, and
   a TAB goes before an item only when the list built so far is not empty ({0, 99, 2} gives
   "Low\t\tHigh", {99, 0} gives "Low"). codes may be NULL when count is 0.
   TARNIX_ERR_ARG for a value type without a table. */
TARNIX_API enum tarnix_return tarnix_string_list(const struct tarnix_data *data, int32_t value_type,
                                                 const int16_t *codes, size_t count, char *buf, size_t size,
                                                 size_t *length);

/* The heading of a column of a channel grid (1 to 56), two lines joined by a line feed
   ("Tx\nPower" for 15). TARNIX_ERR_NOT_FOUND for a column without a heading. */
TARNIX_API enum tarnix_return tarnix_header(int32_t column, char *buf, size_t size, size_t *length);

/* The Counter value of the object: *counter is 0 on failure. */
TARNIX_API enum tarnix_return tarnix_data_counter(const struct tarnix_data *data, int16_t *counter);
TARNIX_API enum tarnix_return tarnix_data_set_counter(struct tarnix_data *data, int16_t counter);

/* ---------------------------------------------------------------------------------------- */
/* Frequencies and offsets (frequencies are signed 32-bit numbers of hertz)                 */
/* ---------------------------------------------------------------------------------------- */

/* The user's decimal character from the regional settings (LC_NUMERIC of the environment),
   '.' when they give none. The object keeps it, and its offset texts use it. *decimal is
   '.' on failure. */
TARNIX_API enum tarnix_return tarnix_decimal_separator(struct tarnix_data *data, char *decimal);

/* A frequency in megahertz with `places` decimals (1 to 6; other values show as 4) and the
   given decimal character: (146520000, 3, '.') gives "146.520". */
TARNIX_API enum tarnix_return tarnix_frequency_text(int32_t hz, int32_t places, char decimal, char *buf, size_t size,
                                                    size_t *length);

/* An offset as the grid shows it: below 1 MHz in whole kilohertz ("600 kHz"), else megahertz
   with `places` decimals and the object's decimal character ("5.00 MHz"). The object fetches
   its decimal character first when it has none yet. */
TARNIX_API enum tarnix_return tarnix_offset_text(struct tarnix_data *data, int32_t offset, int32_t places, char *buf,
                                                 size_t size, size_t *length);

/* A frequency typed by a user, in megahertz or kilohertz ("146.52", "146,52", "7125 kHz",
   "146520"). TARNIX_ERR_NOT_FOUND, with *hz 0, when the text holds no frequency (no digits,
   a negative number, beyond 2147.483647 MHz). */
TARNIX_API enum tarnix_return tarnix_frequency_from_text(const char *text, int32_t *hz);

/* The zero-based position of the first item of a TAB-separated list of frequency texts that
   reads as hz. TARNIX_ERR_NOT_FOUND, with *position -1, when none does. */
TARNIX_API enum tarnix_return tarnix_frequency_in_list(const char *list, int32_t hz, int32_t *position);

/* The offset directions, the codes of the offset-direction table. */
enum tarnix_direction {
    TARNIX_SIMPLEX = 0,
    TARNIX_MINUS = 1,
    TARNIX_PLUS = 2,
    TARNIX_NO_USABLE_OFFSET = 3,         /* radio type 0: the distance is no usable offset */
    TARNIX_NO_USABLE_OFFSET_TYPE1 = -1,  /* radio type 1: the same */
};

/* The standard repeater offset of a frequency by the band table (600000 for 146520000). */
TARNIX_API enum tarnix_return tarnix_standard_offset(int32_t hz, int32_t *offset);

/* The direction the automatic-repeater-shift table gives a frequency: TARNIX_SIMPLEX,
   TARNIX_MINUS or TARNIX_PLUS. */
TARNIX_API enum tarnix_return tarnix_repeater_shift(int32_t hz, int32_t *direction);

/* The offset and direction between a receive and a transmit frequency under the usable-offset
   rule of radio type 0 or 1 (any other type takes every distance). When the distance is no
   usable offset, *offset is the receive frequency's standard offset and *direction
   TARNIX_NO_USABLE_OFFSET (type 0) or TARNIX_NO_USABLE_OFFSET_TYPE1 (type 1). */
TARNIX_API enum tarnix_return tarnix_offset_between(int32_t radio_type, int32_t rx, int32_t tx, int32_t *offset,
                                                    int32_t *direction);

/* The transmit frequency of a receive frequency, an offset and a direction: rx - offset for
   TARNIX_MINUS, rx + offset for TARNIX_PLUS, rx for every other direction, and -1 for
   TARNIX_NO_USABLE_OFFSET or a result beyond the signed 32-bit range. */
TARNIX_API enum tarnix_return tarnix_transmit_frequency(int32_t rx, int32_t offset, int32_t direction, int32_t *tx);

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
 */

/* The registry's value types, with their Windows numbers. */
enum tarnix_setting_type {
    TARNIX_SETTING_STRING = 1, /* text, every byte, no terminating NUL */
    TARNIX_SETTING_BINARY = 3, /* bytes as they are */
    TARNIX_SETTING_DWORD = 4,  /* 4 bytes, little-endian */
};

/* The path of a radio's settings file (whether or not it exists). */
TARNIX_API enum tarnix_return tarnix_settings_file(const char *radio, char *buf, size_t size, size_t *length);

/* TARNIX_OK when the radio's settings file is sound or absent; TARNIX_ERR_DAMAGED when it
   cannot be read as settings (the message names the file and the first bad line);
   TARNIX_ERR_FAIL when it cannot be read at all. */
TARNIX_API enum tarnix_return tarnix_settings_check(const char *radio);

/* A stored value as it is: its type in *type and its bytes in buf (size bytes), their number
   in *length. buf may be NULL when size is 0. On TARNIX_ERR_SIZE nothing is copied, *type is
   the value's type and *length its size. On every other failure *type and *length are 0:
   TARNIX_ERR_NOT_FOUND when the value is not stored (or the file is damaged). */
TARNIX_API enum tarnix_return tarnix_settings_get(const char *radio, const char *name, uint32_t *type, uint8_t *buf,
                                                  size_t size, size_t *length);

/* A string as the Windows library reads it: through 255 bytes, up to the first NUL, whatever
   the stored type. TARNIX_ERR_NOT_FOUND when not stored or longer than 255 bytes. */
TARNIX_API enum tarnix_return tarnix_settings_get_string(const char *radio, const char *name, char *buf, size_t size,
                                                         size_t *length);
/* Stores the text's bytes as a string value (without the NUL). */
TARNIX_API enum tarnix_return tarnix_settings_set_string(const char *radio, const char *name, const char *value);

/* A 32-bit number: a stored value of up to 4 bytes fills its own bytes of a zeroed number.
   *value is 0 on failure: TARNIX_ERR_NOT_FOUND when not stored or longer than 4 bytes. */
TARNIX_API enum tarnix_return tarnix_settings_get_dword(const char *radio, const char *name, uint32_t *value);
TARNIX_API enum tarnix_return tarnix_settings_set_dword(const char *radio, const char *name, uint32_t value);

/* A byte block into buf (size bytes, at most 32767): *length is the number of bytes copied.
   TARNIX_ERR_NOT_FOUND when not stored; TARNIX_ERR_SIZE when the stored block is larger than
   size (nothing is copied). On failure *length is 0 and buf is untouched. */
TARNIX_API enum tarnix_return tarnix_settings_get_binary(const char *radio, const char *name, uint8_t *buf,
                                                         size_t size, size_t *length);
/* Stores size bytes (1 to 32767) as a byte block; TARNIX_ERR_ARG for other sizes. */
TARNIX_API enum tarnix_return tarnix_settings_set_binary(const char *radio, const char *name, const uint8_t *buf,
                                                         size_t size);

/* The radio's remembered serial port: the number n of COM n kept as "comport", 0 when none
   is stored. Like the Windows library, reading it creates the radio's (empty) settings.
   *port is 0 on failure. */
TARNIX_API enum tarnix_return tarnix_remembered_port(const char *radio, int32_t *port);
/* Remembers a port for the radio (any number; 0 is "no port"). */
TARNIX_API enum tarnix_return tarnix_remember_port(const char *radio, int32_t port);

/* ==== Serial link: begin ================================================================ */
/*
 * Opening with the remembered or a given port, configuring, reading, writing, purging and
 * closing; the probe of a port, the port classes and the scan of the port table.
 */

/* ==== Serial link: end ================================================================== */

#ifdef __cplusplus
}
#endif

#endif /* TARNIX_TARNIX_H */
