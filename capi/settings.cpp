// The settings calls of the C API: typed values of a radio's settings file, the remembered port.
#include <cstring>

#include "capi/boundary.h"
#include "platform/posix/registry.h"
#include "platform/posix/system_error.h"
#include "serial/remembered_port.h"
#include "settings/reg_data.h"

using namespace tarnix;
using capi::Fail;
using capi::Guarded;

namespace {

constexpr size_t kMaxBlock = 32767;  // a byte block's size is a 16-bit signed number

// The radio's settings file, or the failure: a radio name that cannot name a file, or no
// settings folder at all.
tarnix_return RadioFile(const char* radio, std::string* file) {
    if (!radio) return Fail(TARNIX_ERR_ARG, "No radio name.");
    // The folder is worked out again on each call, so a change of the environment takes effect at
    // the next one.
    const std::string folder = platform::UserSettingsFolder();
    if (folder.empty()) return Fail(TARNIX_ERR_FAIL, "No settings folder: neither XDG_CONFIG_HOME nor HOME is set.");
    // KeyFile gives nothing when the radio name cannot be turned into a file, and the caller then
    // gets kInvalidName as the system code.
    const auto found = platform::KeyFile(folder, settings::SettingsKeyPath(settings::kRoot, radio));
    if (!found)
        return Fail(TARNIX_ERR_ARG, std::string("The radio name \"") + radio + "\" cannot name a settings folder.",
                    platform::kInvalidName);
    *file = *found;
    return TARNIX_OK;
}

// The registry, remembering the code of the last write that failed and the errno behind
// it: the system's error behind a settings write that did not happen.
class NotingRegistry final : public platform::Registry {
public:
    explicit NotingRegistry(platform::Registry& inner) : inner_(inner) {}
    long last_failure = platform::kSuccess;
    int last_errno = 0;

    // Opening and reading pass through without being noted. A key that is not there is an ordinary
    // answer, and noting it would make tarnix_remember_port take it for a failed write.
    long OpenKey(platform::Hive hive, const std::string& path, uint32_t access, platform::KeyHandle* key) override {
        return inner_.OpenKey(hive, path, access, key);
    }
    // Creating a key counts as a write, so its failure is noted like that of SetValue.
    long CreateKey(platform::Hive hive, const std::string& path, uint32_t access, platform::KeyHandle* key) override {
        return Note(inner_.CreateKey(hive, path, access, key));
    }
    long QueryValue(platform::KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                    uint32_t* size) override {
        return inner_.QueryValue(key, name, type, data, size);
    }
    long SetValue(platform::KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data,
                  uint32_t size) override {
        return Note(inner_.SetValue(key, name, type, data, size));
    }
    long DeleteTree(platform::Hive hive, const std::string& path) override {
        return Note(inner_.DeleteTree(hive, path));
    }
    // This also notes kFileNotFound for a value that does not exist, so tarnix_settings_delete
    // looks at the returned code before it reports a failed write.
    long DeleteValue(platform::KeyHandle key, const std::string& name) override {
        return Note(inner_.DeleteValue(key, name));
    }
    void CloseKey(platform::KeyHandle key) override { inner_.CloseKey(key); }

private:
    long Note(long result) {
        if (result == platform::kSuccess) return result;
        last_failure = result;
        last_errno = platform::ErrnoBehind(result);
        return result;
    }
    platform::Registry& inner_;
};

// A store for one call: a write that keeps a damaged file aside leaves a notice.
struct CallStore {
    platform::FileRegistry registry{platform::FileRegistryOptions{
        .folder = {},
        .kept_damaged =
            [](const std::string& file, const std::string& kept_as) {
                // This sets the message without calling Fail, so the call can still succeed and
                // leave the notice behind. An error raised later in the same call may replace it.
                capi::ThreadError().message = file + " could not be read as settings: kept as " + kept_as + ".";
            },
        .before_rename = {},
    }};
    // The order of these members matters: they are built from top to bottom, and each is given the
    // one above it. A copy of the store would keep referring to the registry of the first one, so
    // it is built in place and used there.
    NotingRegistry noting{registry};
    settings::RegData data{noting};

    // The file was not written: the system's words say why ("No space left on device"),
    // beside the Windows code; the Windows text where no system call failed (a file past the
    // size limit).
    tarnix_return NotWritten(const std::string& file) const {
        const long code = noting.last_failure;
        const int error_number = code != platform::kSuccess ? noting.last_errno : 0;
        std::string message = "The settings file " + file + " could not be written";
        if (error_number != 0)
            message += ": " + platform::ErrnoText(error_number) + ".";
        else if (code != platform::kSuccess)
            message += ": " + platform::Win32ErrorText(static_cast<uint32_t>(code));
        else
            message += ".";
        return Fail(TARNIX_ERR_FAIL, message, static_cast<int32_t>(code), {}, error_number);
    }
};

// The radio is checked before the name, so a call with both missing reports the radio. On success
// *file holds the path, which the setters use in their error messages.
tarnix_return CheckNames(const char* radio, const char* name, std::string* file) {
    if (tarnix_return bad = RadioFile(radio, file)) return bad;
    if (!name) return Fail(TARNIX_ERR_ARG, "No setting name.");
    return TARNIX_OK;
}

tarnix_return NotStored(const char* radio, const char* name, platform::Place where = platform::Place::Here()) {
    return Fail(TARNIX_ERR_NOT_FOUND, std::string("No setting \"") + name + "\" for the radio \"" + radio + "\".", 0,
                {}, where);
}

}  // namespace

extern "C" {

TARNIX_API tarnix_return tarnix_settings_file(const char* radio, char* buf, size_t size, size_t* length) {
    return Guarded([&] {
        std::string file;
        // The buffer is cleared on failure, so the caller does not read an old path as the answer.
        if (tarnix_return bad = RadioFile(radio, &file)) {
            capi::ClearText(buf, size, length);
            return bad;
        }
        return capi::PutText(file, buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_settings_check(const char* radio) {
    return Guarded([&] {
        std::string file;
        if (tarnix_return bad = RadioFile(radio, &file)) return bad;
        int error = 0;
        const platform::FileContents contents = platform::ReadKeyFile(file, &error);
        if (error)
            return Fail(TARNIX_ERR_FAIL, file + ": " + platform::ErrnoText(error) + ".", platform::Win32Error(error),
                        {}, error);
        if (const auto* damage = std::get_if<platform::FileDamage>(&contents)) {
            const std::string where = damage->line ? ", line " + std::to_string(damage->line) : std::string();
            return Fail(TARNIX_ERR_DAMAGED, file + where + ": " + damage->what + ".");
        }
        return TARNIX_OK;
    });
}

// A caller can ask for the size first: a null buffer with size 0 gives TARNIX_ERR_SIZE with the
// type and length filled in, and a second call with a buffer of that length gets the bytes. An
// empty value succeeds at the first call.
TARNIX_API tarnix_return tarnix_settings_get(const char* radio, const char* name, uint32_t* type, uint8_t* buf,
                                             size_t size, size_t* length) {
    return Guarded([&] {
        if (type) *type = 0;
        if (length) *length = 0;
        std::string file;
        if (tarnix_return bad = CheckNames(radio, name, &file)) return bad;
        if (!type || !length || (!buf && size > 0)) return Fail(TARNIX_ERR_ARG, "No place for the value.");
        CallStore store;
        const auto value = store.data.ReadValue(radio, name);
        if (!value) return NotStored(radio, name);
        *type = value->type;
        *length = value->data.size();
        // The type and length are already set at this point. For a 10-byte value and a 4-byte
        // buffer the caller gets length 10 and no bytes at all, not the first 4.
        if (value->data.size() > size) return Fail(TARNIX_ERR_SIZE, "The buffer is too small for the value.");
        // An empty value can come with a null buffer, and memcpy must not be given a null pointer
        // even for 0 bytes.
        if (!value->data.empty()) std::memcpy(buf, value->data.data(), value->data.size());
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_settings_get_string(const char* radio, const char* name, char* buf, size_t size,
                                                    size_t* length) {
    return Guarded([&] {
        // The buffer is emptied before the checks, so that every error below leaves an empty text
        // in it.
        capi::ClearText(buf, size, length);
        std::string file;
        if (tarnix_return bad = CheckNames(radio, name, &file)) return bad;
        CallStore store;
        const auto text = store.data.ReadString(radio, name);
        // Whenever ReadString gives no text, the setting is reported as not stored, while a stored
        // empty string is a success.
        if (!text) return NotStored(radio, name);
        return capi::PutText(*text, buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_settings_set_string(const char* radio, const char* name, const char* value) {
    return Guarded([&] {
        std::string file;
        if (tarnix_return bad = CheckNames(radio, name, &file)) return bad;
        if (!value) return Fail(TARNIX_ERR_ARG, "No value.");
        CallStore store;
        // The setter itself reports just success or failure. The reason comes from the code that
        // the store's registry wrapper noted on the way.
        return store.data.SetString(radio, name, value) ? TARNIX_OK : store.NotWritten(file);
    });
}

TARNIX_API tarnix_return tarnix_settings_get_dword(const char* radio, const char* name, uint32_t* value) {
    return Guarded([&] {
        // A missing setting and a stored 0 both leave 0 here, so the caller must look at the
        // return value to tell them apart.
        if (value) *value = 0;
        std::string file;
        if (tarnix_return bad = CheckNames(radio, name, &file)) return bad;
        if (!value) return Fail(TARNIX_ERR_ARG, "No place for the value.");
        CallStore store;
        const auto number = store.data.ReadDWord(radio, name);
        if (!number) return NotStored(radio, name);
        *value = *number;
        return TARNIX_OK;
    });
}

// Every 32-bit number is a valid value, so the names are all there is to check.
TARNIX_API tarnix_return tarnix_settings_set_dword(const char* radio, const char* name, uint32_t value) {
    return Guarded([&] {
        std::string file;
        if (tarnix_return bad = CheckNames(radio, name, &file)) return bad;
        CallStore store;
        return store.data.SetDWord(radio, name, value) ? TARNIX_OK : store.NotWritten(file);
    });
}

TARNIX_API tarnix_return tarnix_settings_get_binary(const char* radio, const char* name, uint8_t* buf, size_t size,
                                                    size_t* length) {
    return Guarded([&] {
        // Unlike tarnix_settings_get, this call leaves the length at 0 when the buffer is too
        // small, so the size needed has to be asked for there.
        if (length) *length = 0;
        std::string file;
        if (tarnix_return bad = CheckNames(radio, name, &file)) return bad;
        // The limit holds for the buffer and not just for the block: a buffer of 40000 bytes is
        // refused even when the stored block has 10.
        if (!length || !buf || size == 0 || size > kMaxBlock)
            return Fail(TARNIX_ERR_ARG, "A byte block is read into a buffer of 1 to 32767 bytes.");
        CallStore store;
        // As GetBinary reads it: whatever the stored type, and only when it fits the buffer.
        const auto value = store.data.ReadValue(radio, name);
        if (!value) return NotStored(radio, name);
        if (value->data.size() > size) return Fail(TARNIX_ERR_SIZE, "The stored block is larger than the buffer.");
        // A shorter block fills the front of the buffer and leaves the rest untouched: 10 bytes in
        // a buffer of 64 give length 10, and the last 54 bytes keep what they held.
        if (!value->data.empty()) std::memcpy(buf, value->data.data(), value->data.size());
        *length = value->data.size();
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_settings_set_binary(const char* radio, const char* name, const uint8_t* buf,
                                                    size_t size) {
    return Guarded([&] {
        std::string file;
        if (tarnix_return bad = CheckNames(radio, name, &file)) return bad;
        // This check has to come before the narrowing to int16_t below: 32767 still fits, but
        // 32768 would turn into -32768.
        if (!buf || size == 0 || size > kMaxBlock) return Fail(TARNIX_ERR_ARG, "A byte block is 1 to 32767 bytes.");
        CallStore store;
        // SetBinary reports success as the number 1, not as a bool like the other two setters, so
        // the result is compared with 1.
        return store.data.SetBinary(radio, name, buf, static_cast<int16_t>(size)) == 1 ? TARNIX_OK
                                                                                       : store.NotWritten(file);
    });
}

// There is no "not found" answer here: whatever ReadRememberedPort gives is returned with
// TARNIX_OK.
TARNIX_API tarnix_return tarnix_remembered_port(const char* radio, int32_t* port) {
    return Guarded([&] {
        if (port) *port = 0;
        std::string file;
        if (tarnix_return bad = RadioFile(radio, &file)) return bad;
        if (!port) return Fail(TARNIX_ERR_ARG, "No place for the port.");
        CallStore store;
        // The function wants a port state to work with. This one serves for the call alone and is
        // then dropped, so no port object changes.
        serial::PortState state;
        *port = serial::ReadRememberedPort(store.noting, radio, state);
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_remember_port(const char* radio, int32_t port) {
    return Guarded([&] {
        std::string file;
        if (tarnix_return bad = RadioFile(radio, &file)) return bad;
        // This number is refused before a store is built, so a cancelled choice cannot replace the
        // port remembered earlier.
        if (port == serial::kPortChoiceCancelled)
            return Fail(TARNIX_ERR_ARG, "The number " + std::to_string(port) + " stands for a cancelled choice.");
        // The new store starts with no failure noted, so the test of last_failure below sees the
        // writes of this call and no earlier ones.
        CallStore store;
        serial::PortState state;
        // The store reports only a key it could not create; a value it could not write is noted.
        if (serial::StoreChosenPort(store.noting, radio, port, state) != port ||
            store.noting.last_failure != platform::kSuccess)
            return store.NotWritten(file);
        return TARNIX_OK;
    });
}

// A caller lists the names by counting the index up from 0 until TARNIX_ERR_NOT_FOUND. The file is
// read again on each call, so settings added or deleted on the way can shift the indexes.
TARNIX_API tarnix_return tarnix_settings_name_at(const char* radio, size_t index, char* buf, size_t size,
                                                 size_t* length) {
    return Guarded([&] {
        capi::ClearText(buf, size, length);
        std::string file;
        if (tarnix_return bad = RadioFile(radio, &file)) return bad;
        int error = 0;
        const platform::FileContents contents = platform::ReadKeyFile(file, &error);
        // This is null when the contents are damage and not values. A damaged file therefore gives
        // the same answer as an index past the end, and tarnix_settings_check tells the two apart.
        const auto* values = std::get_if<std::vector<platform::StoredValue>>(&contents);
        if (!values || index >= values->size())
            return Fail(TARNIX_ERR_NOT_FOUND,
                        "The radio \"" + std::string(radio) + "\" has no setting " + std::to_string(index) + ".");
        return capi::PutText((*values)[index].name, buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_settings_each(const char* radio, tarnix_setting_visitor visit, void* context,
                                              size_t* count) {
    return Guarded([&] {
        if (count) *count = 0;
        std::string file;
        if (tarnix_return bad = RadioFile(radio, &file)) return bad;
        if (!visit) return Fail(TARNIX_ERR_ARG, "No visitor for the settings.");
        int error = 0;
        const platform::FileContents contents = platform::ReadKeyFile(file, &error);
        if (error) return Fail(TARNIX_ERR_FAIL, file + ": " + std::strerror(error) + ".", platform::Win32Error(error));
        const auto* values = std::get_if<std::vector<platform::StoredValue>>(&contents);
        if (!values) return TARNIX_OK;
        static const uint8_t kNoBytes[1] = {0};  // an empty value's bytes are never a null pointer
        for (const platform::StoredValue& value : *values) {
            if (count) ++*count;
            const uint8_t* data = value.data.empty() ? kNoBytes : value.data.data();
            if (visit(context, value.name.c_str(), value.name.size(), value.type, data, value.data.size())) break;
        }
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_settings_delete(const char* radio, const char* name) {
    return Guarded([&] {
        std::string file;
        if (tarnix_return bad = CheckNames(radio, name, &file)) return bad;
        CallStore store;
        // The key is declared after the store, so it is destroyed first, while the registry it was
        // given still exists.
        platform::ScopedKey key(store.noting);
        // Whatever the reason that the key does not open, the answer is that the setting is not
        // stored.
        if (key.Open(platform::Hive::CurrentUser, settings::SettingsKeyPath(settings::kRoot, radio),
                     platform::kKeyAllAccess) != platform::kSuccess)
            return NotStored(radio, name);
        const long deleted = store.noting.DeleteValue(key.get(), name);
        // A missing value is sorted out before the general failure, or deleting a setting that was
        // not there would be reported as a file that could not be written.
        if (deleted == platform::kFileNotFound) return NotStored(radio, name);
        return deleted == platform::kSuccess ? TARNIX_OK : store.NotWritten(file);
    });
}

}  // extern "C"
