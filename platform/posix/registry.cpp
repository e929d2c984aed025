#include "platform/posix/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/posix/letter_case.h"
#include "platform/posix/system_error.h"
#include "platform/posix/unique_fd.h"

namespace tarnix::platform {
namespace {

long FromErrno(int error) { return NoteErrno(error); }

std::string Parent(const std::string& file) { return file.substr(0, file.rfind('/')); }
std::string BaseName(const std::string& file) { return file.substr(file.rfind('/') + 1); }

// Every folder of the path, made private to the user when it is new.
int MakeFolders(const std::string& folder) {
    // The search starts at 1 to skip the root: "/home/u/x" makes "/home", "/home/u" and then
    // "/home/u/x".
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) break;
    }
    // mkdir reports EEXIST for a plain file of that name too, so the last part is checked to be a
    // folder.
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// write may take only part of the text, so the loop goes on from the bytes already done and
// retries after a signal.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A write that died before its rename leaves its temporary file: under the folder's lock no
// other write is under way, so every one left is stale.
void RemoveStaleTemporaries(const std::string& folder, const std::string& base) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = "." + base + ".";
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // mkostemp replaces exactly six letters, so a leftover of "Settings.reg" looks like
        // ".Settings.reg.aB3xY9". The length check spares longer names that merely begin alike.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
}

// The bytes of a regular file into a new file of the same permissions; 0 or the errno. The
// standard library's file system calls would bring its locales and streams into every start
// of the tool, which links this file.
int CopyToNewFile(const std::string& from, const std::string& to) {
    const UniqueFd source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!source || fstat(source.get(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    std::string block(64 * 1024, '\0');
    const UniqueFd target(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IWUSR));
    if (!target) return errno;
    for (;;) {
        errno = 0;
        const ssize_t n = read(source.get(), block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && fchmod(target.get(), info.st_mode & 07777) == 0) return 0;
        if (n <= 0 || !WriteAll(target.get(), block.substr(0, static_cast<std::size_t>(n)))) {
            const int failed = errno ? errno : EIO;
            unlink(to.c_str());
            return failed;
        }
    }
}

// Removes a file, or a folder with all it holds (links are removed, not followed); 0 or the
// errno. *removed counts what went.
int RemoveTree(const std::string& path, std::size_t* removed) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(info.st_mode)) {
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
        if (!dir) return errno;
        while (const dirent* entry = readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (int failed = RemoveTree(path + "/" + name, removed)) return failed;
        }
    }
    if ((S_ISDIR(info.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) != 0) return errno == ENOENT ? 0 : errno;
    ++*removed;
    return 0;
}

// Links the damaged file to the first free name of <file>.bad, <file>.bad.1, ...: an older
// damaged file is never replaced.
std::optional<std::string> KeepDamaged(const std::string& file) {
    for (int n = 0; n < 1000; ++n) {
        const std::string name = file + ".bad" + (n == 0 ? "" : "." + std::to_string(n));
        if (link(file.c_str(), name.c_str()) == 0) return name;
        if (errno == EEXIST) continue;
        // A file system without hard links: copy the bytes instead.
        const int failed = CopyToNewFile(file, name);
        if (failed == 0) return name;
        if (failed == EEXIST) continue;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string UserSettingsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/tarnix";
    const char* home = std::getenv("HOME");
    // A HOME that is unset or not absolute is passed over for the home folder in the user
    // database.
    std::string base = home && home[0] == '/' ? home : "";
    if (base.empty()) {
        passwd entry;
        passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
            base = found->pw_dir;
    }
    if (base.empty()) return {};
    return base + "/.config/tarnix";
}

namespace {

// A key's name as the folder spells it: key names ignore letter case, as on Windows, and the
// spelling of what exists wins (the exact one first, then the first in name order, a name
// spelled in UTF-8 before one that earlier Python programs spelled in latin-1). A key is a
// folder, a <name>.reg file, or both.
std::string Spelled(const std::string& folder, const std::string& name) {
    const UniqueDir dir(opendir(folder.c_str()));
    if (!dir) return name;
    const std::string wanted = FoldedLetters(name);
    std::vector<std::pair<bool, std::string>> matches;  // (spelled in latin-1, spelling)
    while (const dirent* entry = readdir(dir.get())) {
        std::string entry_name = entry->d_name;
        if (entry_name.size() > 4 && entry_name.compare(entry_name.size() - 4, 4, ".reg") == 0)
            entry_name.resize(entry_name.size() - 4);
        if (entry_name == name) return name;
        if (FoldedLetters(entry_name) == wanted)
            matches.emplace_back(false, entry_name);
        else if (LatinOneSpelling(entry_name, name))
            matches.emplace_back(true, entry_name);
    }
    if (matches.empty()) return name;
    return std::min_element(matches.begin(), matches.end())->second;
}

}  // namespace

std::optional<std::string> KeyFile(const std::string& folder, const std::string& key_path) {
    if (folder.empty()) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = key_path.find('\\', start);
        // Empty parts are kept here, so a doubled or trailing backslash is refused below rather
        // than skipped.
        parts.push_back(key_path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (!parts.empty() && SameLetters(parts.front(), "Software")) parts.erase(parts.begin());
    // A path of "Software" alone has nothing left to name a file.
    if (parts.empty()) return std::nullopt;
    std::string file = folder;
    for (const std::string& part : parts) {
        // These parts would name the wrong folder or lead out of the settings folder; a NUL would
        // cut the path short in the system calls.
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos ||
            part.find('\0') != std::string::npos)
            return std::nullopt;
        // The lookup runs in the path built so far, so each part is matched inside its parent as
        // that is really spelled.
        file += "/" + Spelled(file, part);
    }
    return file + ".reg";
}

namespace {

// The file's text; nothing when there is no file or it cannot be read (*error says why).
std::optional<std::string> ReadKeyText(const std::string& file, int* error) {
    *error = 0;
    // Without O_NONBLOCK a FIFO in the file's place would hold the open until a writer came.
    UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        *error = errno;
        return std::nullopt;
    }
    struct stat info;
    if (fstat(fd.get(), &info) != 0) {
        *error = errno;
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = EISDIR;
        return std::nullopt;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(std::min<off_t>(info.st_size, platform::kMaxFileBytes + 1)));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = errno;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > platform::kMaxFileBytes) break;  // counts as damaged
    }
    return text;
}

}  // namespace

FileContents ReadKeyFile(const std::string& file, int* error) {
    const std::optional<std::string> text = ReadKeyText(file, error);
    if (!text) return std::monostate{};
    auto parsed = platform::ParseSettingsFile(*text);
    if (auto* damage = std::get_if<FileDamage>(&parsed)) return *damage;
    return std::get<std::vector<StoredValue>>(std::move(parsed));
}

long FileRegistry::Resolve(Hive hive, const std::string& path, std::string* file) const {
    if (hive != Hive::CurrentUser) return kAccessDenied;
    const std::string folder = options_.folder.empty() ? UserSettingsFolder() : options_.folder;
    if (folder.empty()) return kFileNotFound;
    const auto found = KeyFile(folder, path);
    if (!found) return kInvalidName;
    *file = *found;
    return kSuccess;
}

KeyHandle FileRegistry::Remember(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbers start at 1 and count up, and the 0 that a failed open leaves in *key is not among
    // them at the start.
    const KeyHandle key = next_++;
    open_[key] = file;
    return key;
}

std::optional<std::string> FileRegistry::FileOf(KeyHandle key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = open_.find(key);
    if (found == open_.end()) return std::nullopt;
    // A copy is returned, so the name stays usable after the lock is released, even if another
    // thread closes the key.
    return found->second;
}

long FileRegistry::OpenKey(Hive hive, const std::string& path, uint32_t, KeyHandle* key) {
    *key = 0;
    std::string file;
    if (long failed = Resolve(hive, path, &file)) return failed;
    // A key is there when its file is, or when it has keys below it (a folder of its name).
    struct stat info;
    // Drops the four characters of ".reg", which KeyFile always appends.
    const std::string folder = file.substr(0, file.size() - 4);
    // A part of the path that is a file is no key either.
    if (stat(file.c_str(), &info) != 0 && stat(folder.c_str(), &info) != 0)
        return errno == ENOTDIR ? kFileNotFound : FromErrno(errno);
    *key = Remember(file);
    return kSuccess;
}

long FileRegistry::CreateKey(Hive hive, const std::string& path, uint32_t, KeyHandle* key) {
    *key = 0;
    std::string file;
    if (long failed = Resolve(hive, path, &file)) return failed;
    if (int error = MakeFolders(Parent(file))) return FromErrno(error);
    struct stat info;
    if (stat(file.c_str(), &info) != 0) {
        if (errno != ENOENT) return FromErrno(errno);
        // The change does nothing, but Rewrite reads the file again under the lock, so values that
        // another process stored since the stat are kept.
        if (long failed = Rewrite(file, [](std::vector<StoredValue>&) { return kSuccess; })) return failed;
    }
    *key = Remember(file);
    return kSuccess;
}

long FileRegistry::QueryValue(KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size) {
    const auto file = FileOf(key);
    if (!file) return kKeyNotOpen;
    int error = 0;
    const std::optional<std::string> text = ReadKeyText(*file, &error);
    if (error) return FromErrno(error);
    if (!text) return kFileNotFound;
    // One value is looked for: the others are read, not kept.
    const auto found = platform::FindInSettingsFile(*text, name);
    const auto* kept = std::get_if<std::optional<StoredValue>>(&found);
    const StoredValue* value = kept && *kept ? &**kept : nullptr;
    if (!value) return kFileNotFound;
    if (type) *type = value->type;
    if (!size) return data ? kInvalidParameter : kSuccess;
    const auto stored = static_cast<uint32_t>(value->data.size());
    if (data && *size < stored) {
        *size = stored;
        return kMoreData;
    }
    if (data && stored > 0) std::memcpy(data, value->data.data(), stored);
    *size = stored;
    return kSuccess;
}

long FileRegistry::SetValue(KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data, uint32_t size) {
    const auto file = FileOf(key);
    if (!file) return kKeyNotOpen;
    // Null data with size 0 is valid and stores an empty value.
    if (!data && size > 0) return kInvalidParameter;
    StoredValue value{name, type, std::vector<uint8_t>(data, data + size)};
    return Rewrite(*file, [&](std::vector<StoredValue>& values) {
        platform::PutValue(values, std::move(value));
        return kSuccess;
    });
}

long FileRegistry::DeleteValue(KeyHandle key, const std::string& name) {
    const auto file = FileOf(key);
    if (!file) return kKeyNotOpen;
    return Rewrite(*file, [&](std::vector<StoredValue>& values) {
        // A name that is not there makes Rewrite return before it writes, so the values file stays
        // as it was.
        return platform::RemoveValue(values, name) ? kSuccess : kFileNotFound;
    });
}

long FileRegistry::DeleteTree(Hive hive, const std::string& path) {
    std::string file;
    if (long failed = Resolve(hive, path, &file)) return failed;
    const bool had_file = std::remove(file.c_str()) == 0;
    if (!had_file && errno != ENOENT) return NoteFailure(kAccessDenied, errno);
    std::size_t removed = 0;
    if (int failed = RemoveTree(file.substr(0, file.size() - 4), &removed)) return NoteFailure(kAccessDenied, failed);
    return had_file || removed > 0 ? kSuccess : kFileNotFound;
}

void FileRegistry::CloseKey(KeyHandle key) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(key);
}

long FileRegistry::Rewrite(const std::string& file, const std::function<long(std::vector<StoredValue>&)>& change) {
    const std::string folder = Parent(file);
    const std::string base = BaseName(file);
    UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return FromErrno(errno);
    // The folder, unlike the file, is never replaced: its lock holds across the rename.
    while (flock(dir.get(), LOCK_EX) != 0)
        if (errno != EINTR) return FromErrno(errno);
    RemoveStaleTemporaries(folder, base);

    int error = 0;
    FileContents contents = ReadKeyFile(file, &error);
    if (error) return FromErrno(error);  // what cannot be read is not replaced
    const bool damaged = std::holds_alternative<FileDamage>(contents);
    std::vector<StoredValue> values;
    if (auto* sound = std::get_if<std::vector<StoredValue>>(&contents)) values = std::move(*sound);
    if (long refused = change(values)) return refused;

    // A file too large to be read back would read as damaged: every value of the key lost.
    const std::string text = platform::FormatSettingsFile(values);
    if (text.size() > platform::kMaxFileBytes) return kFileTooLarge;
    std::string temporary = folder + "/." + base + ".XXXXXX";
    UniqueFd out(mkostemp(temporary.data(), O_CLOEXEC));
    if (!out) return FromErrno(errno);
    if (!WriteAll(out.get(), text) || fsync(out.get()) != 0) {
        const int failed = errno;
        unlink(temporary.c_str());
        return FromErrno(failed ? failed : EIO);
    }
    out.reset();

    std::optional<std::string> kept;
    if (damaged) {
        kept = KeepDamaged(file);
        if (!kept) {
            unlink(temporary.c_str());
            return NoteFailure(kAccessDenied, 0);
        }
    }
    if (options_.before_rename) options_.before_rename();
    if (rename(temporary.c_str(), file.c_str()) != 0) {
        const int failed = errno;
        unlink(temporary.c_str());
        return FromErrno(failed);
    }
    fsync(dir.get());
    if (kept && options_.kept_damaged) options_.kept_damaged(file, *kept);
    return kSuccess;
}

Registry& SystemRegistry() {
    // Built at the first call, and with the default options, so the folder comes from
    // UserSettingsFolder().
    static FileRegistry registry;
    return registry;
}

}  // namespace tarnix::platform
