// The frequency calls of the C API: texts both ways, list search, offsets and directions.
#include "capi/boundary.h"
#include "capi/data.h"
#include "frequency/frequency_text.h"
#include "frequency/offset_rules.h"
#include "platform/posix/locale.h"

using namespace tarnix;
using capi::Fail;
using capi::Guarded;

namespace {

// The object's decimal character, fetched the first time it is needed, as GetDecimalSeparator does.
char ObjectDecimal(tarnix_data& data) {
    // Zero means not fetched yet. Once set, the character stays until tarnix_decimal_separator
    // replaces it, so a change of locale in between does not show in the offset texts.
    if (data.state.decimal_separator == 0)
        data.state.decimal_separator = frequency::FetchDecimalSeparator(platform::SystemLocale());
    return data.state.decimal_separator;
}

// The helpers of failures take the caller's place, where the failure was seen.
tarnix_return NoPlace(platform::Place where = platform::Place::Here()) {
    return Fail(TARNIX_ERR_ARG, "No place for the result.", 0, {}, where);
}

}  // namespace

extern "C" {

TARNIX_API tarnix_return tarnix_decimal_separator(tarnix_data* data, char* decimal) {
    return Guarded([&] {
        // Set before the checks, so that a caller who passes a place but no object still gets a
        // usable character.
        if (decimal) *decimal = '.';
        if (!data || !decimal) return Fail(TARNIX_ERR_ARG, "No object or no place for the character.");
        // Asked anew at every call, as GetDecimalSeparator asks the regional settings anew.
        data->state.decimal_separator = frequency::FetchDecimalSeparator(platform::SystemLocale());
        *decimal = data->state.decimal_separator;
        return TARNIX_OK;
    });
}

// Needs no object: the caller names the decimal character, and neither the locale nor any stored
// state is consulted here.
TARNIX_API tarnix_return tarnix_frequency_text(int32_t hz, int32_t places, char decimal, char* buf, size_t size,
                                               size_t* length) {
    return Guarded([&] {
        // The cast keeps a character above 127 from turning negative where char is signed: the
        // byte 0xB7 goes on as 183, not -73.
        return capi::PutText(frequency::ConvertFrequencyToText(hz, places, static_cast<unsigned char>(decimal)), buf,
                             size, length);
    });
}

TARNIX_API tarnix_return tarnix_offset_text(tarnix_data* data, int32_t offset, int32_t places, char* buf, size_t size,
                                            size_t* length) {
    return Guarded([&] {
        if (!data) {
            // Fail records the error but does not touch the caller's buffer, so the text and its
            // length are emptied here first.
            capi::ClearText(buf, size, length);
            return Fail(TARNIX_ERR_ARG, "No object.");
        }
        const char decimal = ObjectDecimal(*data);
        return capi::PutText(frequency::ConvertOffsetFrequencyToText(offset, places, decimal), buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_frequency_from_text(const char* text, int32_t* hz) {
    return Guarded([&] {
        // Cleared first, so that a missing text leaves 0 in the result and not an old value.
        if (hz) *hz = 0;
        if (!text || !hz) return Fail(TARNIX_ERR_ARG, "No text or no place for the frequency.");
        *hz = frequency::FrequencyStrToLong(text, platform::SystemLocale());
        // Zero is the sign of failure, so a text that reads as zero hertz is also reported as not
        // found. The text is known to be non-null here, which building the message relies on.
        if (*hz == 0) return Fail(TARNIX_ERR_NOT_FOUND, std::string("\"") + text + "\" holds no frequency.");
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_frequency_in_list(const char* list, int32_t hz, int32_t* position) {
    return Guarded([&] {
        // Preset to -1, the value that also stands for no match, since 0 is a valid position.
        if (position) *position = -1;
        if (!list || !position) return Fail(TARNIX_ERR_ARG, "No list or no place for the position.");
        *position = frequency::IsFrequencyInList(list, hz, platform::SystemLocale());
        // Only negative values are failures. The -1 stays in *position beside the error, so a
        // caller may test either.
        if (*position < 0) return Fail(TARNIX_ERR_NOT_FOUND, "No item of the list is that frequency.");
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_standard_offset(int32_t hz, int32_t* offset) {
    return Guarded([&] {
        if (!offset) return NoPlace();
        *offset = frequency::GetOffsetForFrequency(hz);
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_repeater_shift(int32_t hz, int32_t* direction) {
    return Guarded([&] {
        if (!direction) return NoPlace();
        *direction = frequency::GetARSOffset(hz);
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_offset_between(int32_t radio_type, int32_t rx, int32_t tx, int32_t* offset,
                                               int32_t* direction) {
    return Guarded([&] {
        // Each place is cleared on its own before the two are checked together, so that a caller
        // who passes only one still finds 0 in it.
        if (offset) *offset = 0;
        if (direction) *direction = 0;
        if (!offset || !direction) return NoPlace();
        // Offset and direction come from one calculation and are written together, so that they
        // always belong to the same pair of frequencies.
        const frequency::OffsetAndShift found = frequency::CalcOffsetFrequency(radio_type, rx, tx);
        *offset = found.offset;
        *direction = found.shift;
        return TARNIX_OK;
    });
}

// Goes the other way from tarnix_offset_between: a receive frequency, offset and direction give
// the transmit frequency.
TARNIX_API tarnix_return tarnix_transmit_frequency(int32_t rx, int32_t offset, int32_t direction, int32_t* tx) {
    return Guarded([&] {
        if (!tx) return NoPlace();
        *tx = frequency::CalcTxFrequency(rx, offset, direction);
        return TARNIX_OK;
    });
}

}  // extern "C"
