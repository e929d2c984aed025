// Where a failure was first seen: the file of the tree, the line and the function. A default
// argument of Here() is the caller's place, so a boundary or a failure can carry it without a
// macro at every call.
#pragma once
#include <exception>
#include <new>
#include <stdexcept>

namespace tarnix::platform {

struct Place {
    const char* file;
    int line;
    const char* function;

    static constexpr Place Here(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                const char* function = __builtin_FUNCTION()) {
        return {file, line, function};
    }
};

// A failure the library raises itself, with its place.
class Failure : public std::runtime_error {
public:
    explicit Failure(const char* what, Place where = Place::Here()) : std::runtime_error(what), where_(where) {}
    const Place& where() const { return where_; }

private:
    Place where_;
};

// Out of memory found by the library itself (a null from an allocator of the system's), with
// its place; a std::bad_alloc like any other.
class OutOfMemory : public std::bad_alloc {
public:
    explicit OutOfMemory(Place where = Place::Here()) : where_(where) {}
    const Place& where() const { return where_; }

private:
    Place where_;
};

// The place a caught exception carries, or `otherwise` for one that carries none.
inline Place PlaceOf(const std::exception& error, const Place& otherwise) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) return failure->where();
    if (const auto* memory = dynamic_cast<const OutOfMemory*>(&error)) return memory->where();
    return otherwise;
}

}  // namespace tarnix::platform
