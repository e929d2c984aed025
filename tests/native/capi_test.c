/* The C API from C: every call's contract, through the installed header alone. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tarnix/tarnix.h>

static int failures = 0;

/* A failed check is counted and the run goes on, so one run reports all failures. The do-while
   makes the macro a single statement that still takes its semicolon. */
#define CHECK(condition)                                                         \
    do {                                                                         \
        if (!(condition)) {                                                      \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                          \
        }                                                                        \
    } while (0)

static void test_vocabulary(void) {
    struct tarnix_data *data = NULL;
    int32_t code = 0;
    char text[32];
    /* 99 is a start value no right answer gives here, so length == 4 below shows that the call
       wrote it. The 4 counts the letters of "High" without the closing zero. */
    size_t length = 99;
    CHECK(tarnix_data_new(&data) == TARNIX_OK && data != NULL);
    CHECK(tarnix_code(data, TARNIX_POWER, "High", &code) == TARNIX_OK && code == 2);
    CHECK(tarnix_text(data, TARNIX_POWER, 2, text, sizeof text, &length) == TARNIX_OK);
    CHECK(strcmp(text, "High") == 0 && length == 4);
    tarnix_data_free(data);
}

int main(void) {
    test_vocabulary();
    if (failures) fprintf(stderr, "%d failed\n", failures);
    /* The count itself is not the exit status: POSIX hands the parent 8 bits of it, so 256
       failures would read as 0. */
    return failures ? 1 : 0;
}
