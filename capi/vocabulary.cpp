// The vocabulary calls of the C API: value types, tables, translation both ways, headings.
#include <cstring>

#include "capi/boundary.h"
#include "capi/data.h"
#include "platform/posix/resources.h"
#include "vocabulary/translation.h"
#include "vocabulary/value_tables.h"
#include "vocabulary/value_type_names.h"

using namespace tarnix;
using capi::Fail;
using capi::Guarded;

namespace {

tarnix_return NoTable(int32_t value_type, platform::Place where = platform::Place::Here()) {
    return Fail(TARNIX_ERR_ARG, "Value type " + std::to_string(value_type) + " has no table.", 0, {}, where);
}

}  // namespace

extern "C" {

TARNIX_API tarnix_return tarnix_value_type_from_name(const char* name, int32_t* value_type) {
    return Guarded([&] {
        // Set before the arguments are checked, so a null name still leaves 0 rather than an old
        // type.
        if (value_type) *value_type = 0;
        if (!name || !value_type) return Fail(TARNIX_ERR_ARG, "No name or no place for the value type.");
        const auto found = vocabulary::ValueTypeFromName(name);
        if (!found) return Fail(TARNIX_ERR_ARG, std::string("\"") + name + "\" names no value type.");
        *value_type = *found;
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_value_type_name(int32_t value_type, char* buf, size_t size, size_t* length) {
    return Guarded([&] {
        const auto name = vocabulary::ValueTypeName(value_type);
        if (!name) {
            // Cleared only on this path; on success PutText does the writing.
            capi::ClearText(buf, size, length);
            return NoTable(value_type);
        }
        return capi::PutText(*name, buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_value_type_at(size_t index, int32_t* value_type) {
    return Guarded([&] {
        if (!value_type) return Fail(TARNIX_ERR_ARG, "No place for the value type.");
        *value_type = 0;
        // A caller lists the types by counting index up from 0 until this lookup finds nothing and
        // the call answers TARNIX_ERR_NOT_FOUND.
        const auto found = vocabulary::ValueTypeAt(index);
        if (!found) return Fail(TARNIX_ERR_NOT_FOUND, "No value type at index " + std::to_string(index) + ".");
        *value_type = *found;
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_value_count(int32_t value_type, size_t* count) {
    return Guarded([&] {
        if (!count) return Fail(TARNIX_ERR_ARG, "No place for the count.");
        *count = 0;
        // A negative index marks a type without a table. It must be tested before kValueTables is
        // indexed, or the read would fall in front of the array.
        const int table = vocabulary::TableIndex(value_type);
        if (table < 0) return NoTable(value_type);
        *count = vocabulary::CountRecords(vocabulary::kValueTables[table].records);
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_value_at(int32_t value_type, size_t index, int32_t* code, char* buf, size_t size,
                                         size_t* length) {
    return Guarded([&] {
        if (code) *code = -1;
        capi::ClearText(buf, size, length);
        if (!code) return Fail(TARNIX_ERR_ARG, "No place for the code.");
        const int table = vocabulary::TableIndex(value_type);
        if (table < 0) return NoTable(value_type);
        const vocabulary::ValueRecord* records = vocabulary::kValueTables[table].records;
        if (index >= vocabulary::CountRecords(records))
            return Fail(TARNIX_ERR_NOT_FOUND, "No row " + std::to_string(index) + " in the table.");
        // The row's code goes out with its text, whole or cut; a text that cannot go out at
        // all (no buffer) is a failure like any other.
        const tarnix_return put = capi::PutText(records[index].text, buf, size, length);
        if (put == TARNIX_OK || put == TARNIX_ERR_SIZE) *code = records[index].code;
        return put;
    });
}

TARNIX_API tarnix_return tarnix_data_new(tarnix_data** data) {
    return Guarded([&] {
        if (!data) return Fail(TARNIX_ERR_ARG, "No place for the object.");
        *data = nullptr;
        *data = new tarnix_data();
        return TARNIX_OK;
    });
}

// Deleting null does nothing, so a caller may free an object that was never made.
TARNIX_API void tarnix_data_free(tarnix_data* data) { delete data; }

TARNIX_API tarnix_return tarnix_code(const tarnix_data* data, int32_t value_type, const char* text, int32_t* code) {
    return Guarded([&] {
        if (code) *code = -1;
        if (!data || !text || !code) return Fail(TARNIX_ERR_ARG, "No object, no text or no place for the code.");
        // Tested ahead of the translation to keep two failures apart: a type without a table is an
        // argument error, an unknown text is "not found".
        if (vocabulary::TableIndex(value_type) < 0) return NoTable(value_type);
        *code = vocabulary::TranslateKey(vocabulary::SharedMaps(), text, value_type);
        // TranslateKey answers -1 for no match, which is also the failure value this call
        // promises, so nothing has to be reset.
        if (*code == -1) return Fail(TARNIX_ERR_NOT_FOUND, std::string("\"") + text + "\" is not a text of the table.");
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_text(const tarnix_data* data, int32_t value_type, int32_t code, char* buf, size_t size,
                                     size_t* length) {
    return Guarded([&] {
        capi::ClearText(buf, size, length);
        if (!data) return Fail(TARNIX_ERR_ARG, "No object.");
        // The result has two levels: no value at all means the type has no table, and an empty
        // text means the table lacks the code.
        const auto text = vocabulary::TranslateValue(vocabulary::SharedMaps(), code, value_type);
        if (!text) return NoTable(value_type);
        // No table holds an empty text: empty is the answer for a code without one.
        if (text->empty()) return Fail(TARNIX_ERR_NOT_FOUND, "Code " + std::to_string(code) + " is not in the table.");
        return capi::PutText(*text, buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_string_list(const tarnix_data* data, int32_t value_type, const int16_t* codes,
                                            size_t count, char* buf, size_t size, size_t* length) {
    return Guarded([&] {
        capi::ClearText(buf, size, length);
        // Null codes are accepted together with a count of 0, which makes an empty span.
        if (!data || (!codes && count > 0)) return Fail(TARNIX_ERR_ARG, "No object or no codes.");
        if (vocabulary::TableIndex(value_type) < 0) return NoTable(value_type);
        const std::span<const int16_t> list(codes, count);
        return capi::PutText(vocabulary::GetStringList(vocabulary::SharedMaps(), list, value_type), buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_header(int32_t column, char* buf, size_t size, size_t* length) {
    return Guarded([&] {
        capi::ClearText(buf, size, length);
        // Headings come from the system resources instead of the shared maps, so this call needs
        // no tarnix_data.
        const std::string heading = vocabulary::GetHeader(platform::SystemResources(), column);
        if (heading.empty()) return Fail(TARNIX_ERR_NOT_FOUND, "Column " + std::to_string(column) + " has no heading.");
        return capi::PutText(heading, buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_data_counter(const tarnix_data* data, int16_t* counter) {
    return Guarded([&] {
        if (counter) *counter = 0;
        if (!data || !counter) return Fail(TARNIX_ERR_ARG, "No object or no place for the counter.");
        *counter = vocabulary::GetCounter(data->state);
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_data_set_counter(tarnix_data* data, int16_t counter) {
    return Guarded([&] {
        if (!data) return Fail(TARNIX_ERR_ARG, "No object.");
        // Changes the state that tarnix_data_counter reads, which is why this call takes a
        // non-const object.
        vocabulary::SetCounter(data->state, counter);
        return TARNIX_OK;
    });
}

}  // extern "C"
