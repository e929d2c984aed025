// One owner for every kind of handle: a descriptor, a Win32 handle, a BSTR, a registry key, a
// probe's device. Each kind is a small traits type that says what "no handle" is and how one
// is closed; the traits may carry what the closing needs (the registry, the device set).
#pragma once

#include <utility>

namespace tarnix::platform {

// Traits: `using Value = ...;`, `static constexpr Value Invalid()`, `void Close(Value) const`.
template <typename Traits>
class Unique {
public:
    using Value = typename Traits::Value;

    Unique() = default;
    explicit Unique(Value value, Traits traits = Traits{}) : value_(value), traits_(std::move(traits)) {}
    Unique(Unique&& other) noexcept : value_(other.release()), traits_(std::move(other.traits_)) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) {
            reset(other.release());
            traits_ = std::move(other.traits_);
        }
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    Value get() const { return value_; }
    explicit operator bool() const { return value_ != Traits::Invalid(); }

    // Hands the handle out; this owner then holds none.
    Value release() { return std::exchange(value_, Traits::Invalid()); }

    void reset(Value value = Traits::Invalid()) {
        const Value old = std::exchange(value_, value);
        if (old != Traits::Invalid()) traits_.Close(old);
    }

    // For calls that write a new handle through a pointer: closes the one held first.
    Value* put() {
        reset();
        return &value_;
    }

    const Traits& traits() const { return traits_; }

private:
    Value value_ = Traits::Invalid();
    [[no_unique_address]] Traits traits_{};
};

// Traits for a handle closed by a plain function.
template <typename T, auto CloseFunction, T InvalidValue = T{}>
struct ClosedBy {
    using Value = T;
    static constexpr T Invalid() { return InvalidValue; }
    void Close(T value) const { CloseFunction(value); }
};

}  // namespace tarnix::platform
