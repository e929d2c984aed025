/* The C tests' one check: a failed condition is told with its place and counted, and the
   program goes on; main returns nonzero when anything failed. */
#ifndef TARNIX_TESTS_CHECK_H
#define TARNIX_TESTS_CHECK_H

#include <stdio.h>

static int failures = 0;

#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                             \
        }                                                                           \
    } while (0)

#endif
