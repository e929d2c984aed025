// Out of memory at the C API: this program's operator new (which the library's calls reach
// too) fails from the n-th allocation on, for every n until a call succeeds. Each failure
// must come back as TARNIX_ERR_MEM with the out-parameters cleared and nothing leaked (the
// sanitized build checks for leaks), and the same call must work again afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tarnix/tarnix.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <string>

#include "temp_folder.h"

namespace {

// Allocations left before operator new fails; negative: no limit.
std::atomic<long> allocations_left{-1};

}  // namespace

void* operator new(std::size_t size) {
    if (allocations_left.load() == 0) throw std::bad_alloc();
    if (allocations_left.load() > 0) --allocations_left;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// What this operator new gave, its own delete takes back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

std::string LastMessage() {
    char text[128] = {};
    tarnix_last_error_message(text, sizeof text, nullptr);
    return text;
}

struct MemoryCase {
    const char* name;
    tarnix_return result;  // what the call gives once it has the memory it needs
    // Makes the call; *sound tells whether what it gave back matches its result (the
    // out-parameters cleared on a failure).
    std::function<tarnix_return(bool* sound)> call;
};

class CapiMemory : public testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1); }
    void TearDown() override {
        allocations_left = -1;
        unsetenv("XDG_CONFIG_HOME");
    }
    tarnix::testing::TempFolder folder_;
};

TEST_F(CapiMemory, EveryAllocationThatFailsGivesErrMemAndTheCallWorksAgain) {
    tarnix_data* data = nullptr;
    ASSERT_EQ(tarnix_data_new(&data), TARNIX_OK);
    ASSERT_EQ(tarnix_settings_set_string("TX-2000", "LastFile", "a.dat"), TARNIX_OK);
    // Enough tones for a list longer than a string holds without allocating.
    const int16_t codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const MemoryCase cases[] = {
        {"tarnix_data_new", TARNIX_OK,
         [&](bool* sound) {
             tarnix_data* made = reinterpret_cast<tarnix_data*>(1);
             const tarnix_return got = tarnix_data_new(&made);
             *sound = (got == TARNIX_OK) == (made != nullptr);
             tarnix_data_free(made);
             return got;
         }},
        {"tarnix_port_new", TARNIX_OK,
         [&](bool* sound) {
             tarnix_port* made = reinterpret_cast<tarnix_port*>(1);
             const tarnix_return got = tarnix_port_new(&made);
             *sound = (got == TARNIX_OK) == (made != nullptr);
             tarnix_port_free(made);
             return got;
         }},
        // The first lookup in a table builds its maps.
        {"tarnix_code", TARNIX_OK,
         [&](bool* sound) {
             int32_t code = 99;
             const tarnix_return got = tarnix_code(data, TARNIX_STEP, "12.5 kHz", &code);
             *sound = got == TARNIX_OK ? code != -1 : code == -1;
             return got;
         }},
        {"tarnix_string_list", TARNIX_OK,
         [&](bool* sound) {
             char text[512] = "unchanged";
             const tarnix_return got =
                 tarnix_string_list(data, TARNIX_CTCSS, codes, std::size(codes), text, sizeof text, nullptr);
             *sound = got == TARNIX_OK ? std::strchr(text, '\t') != nullptr : text[0] == '\0';
             return got;
         }},
        {"tarnix_string_list, cut", TARNIX_ERR_SIZE,
         [&](bool* sound) {
             char text[8] = "";
             size_t length = 99;
             const tarnix_return got =
                 tarnix_string_list(data, TARNIX_CTCSS, codes, std::size(codes), text, sizeof text, &length);
             *sound = got == TARNIX_ERR_SIZE ? std::strlen(text) == sizeof text - 1 && length > sizeof text
                                             : text[0] == '\0' && length == 0;
             return got;
         }},
        {"tarnix_settings_set_string", TARNIX_OK,
         [&](bool* sound) {
             *sound = true;
             return tarnix_settings_set_string("TX-2000", "LastFile", "a.dat");
         }},
        {"tarnix_settings_get_string", TARNIX_OK,
         [&](bool* sound) {
             char text[64] = "unchanged";
             const tarnix_return got = tarnix_settings_get_string("TX-2000", "LastFile", text, sizeof text, nullptr);
             *sound = got == TARNIX_OK ? std::strcmp(text, "a.dat") == 0 : text[0] == '\0';
             return got;
         }},
    };
    for (const MemoryCase& c : cases) {
        int failures = 0;
        for (long n = 0;; ++n) {
            ASSERT_LT(n, 10000) << c.name << " never succeeded";
            bool sound = false;
            allocations_left = n;
            const tarnix_return got = c.call(&sound);
            allocations_left = -1;
            EXPECT_TRUE(sound) << c.name << " with " << n << " allocations gave back what does not fit " << got;
            if (got == c.result) break;
            ASSERT_EQ(got, TARNIX_ERR_MEM) << c.name << " with " << n << " allocations";
            EXPECT_EQ(LastMessage(), "Out of memory.") << c.name << " with " << n << " allocations";
            ++failures;
        }
        EXPECT_GT(failures, 0) << c.name << " allocates nothing";
        bool sound = false;
        EXPECT_EQ(c.call(&sound), c.result) << c.name << " after the failures";
        EXPECT_TRUE(sound) << c.name << " after the failures";
    }
    tarnix_data_free(data);
}

}  // namespace
