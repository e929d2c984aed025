// What every fuzz target shares: a reader that takes the fuzzer's bytes apart into the
// arguments of a call, and a check that ends the run with the failing property, so that
// libFuzzer keeps the input as a crash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : ::tarnix::fuzz::Failed(#condition, __FILE__, __LINE__))

namespace tarnix::fuzz {

[[noreturn]] inline void Failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

// Takes values from the front of the input; once it runs out, every value is zero or empty.
class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return size_ == 0; }
    uint8_t Byte() { return size_ ? (--size_, *data_++) : 0; }
    int16_t Int16() { return static_cast<int16_t>(Byte() | Byte() << 8); }
    int32_t Int32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t{Byte()} << (8 * i);
        return static_cast<int32_t>(value);
    }
    // Up to `length` bytes.
    std::string Bytes(std::size_t length) {
        if (length > size_) length = size_;
        std::string out(reinterpret_cast<const char*>(data_), length);
        data_ += length;
        size_ -= length;
        return out;
    }
    // The bytes up to the next `end` (which is taken but not kept), or the rest.
    std::string Until(char end) {
        std::size_t length = 0;
        while (length < size_ && data_[length] != static_cast<uint8_t>(end)) ++length;
        std::string out = Bytes(length);
        Byte();
        return out;
    }
    std::string Rest() { return Bytes(size_); }

private:
    const uint8_t* data_;
    std::size_t size_;
};

}  // namespace tarnix::fuzz
