/* Modem lines for virtual serial ports: a pty has none, so Wine's GetCommModemStatus and
 * its DTR/RTS switching fail on it. Preloaded into the Wine processes of a test, this
 * answers those ioctls for the ptys named in TARNIX_CABLE_PTYS (paths, ':'-separated; the
 * socat links will do) as the programming cable would: CTS and DSR on, DTR and RTS
 * switched as asked. Each switch is appended to TARNIX_LINES_LOG, when set, as
 * "<name> dtr=<0|1> rts=<0|1>". Every other call goes to the C library.
 *
 * Build one per architecture and preload it with LD_PRELOAD='<dir>/$LIB/libcable_lines.so'
 * (Wine's 32-bit side calls __ioctl_time64 rather than ioctl). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

typedef int (*ioctl_fn)(int, unsigned long, ...);

#define MAX_CABLES 16
static int line_bits[MAX_CABLES]; /* DTR and RTS of each named pty, in this process */

/* The index of the named pty that fd is, or -1. */
static int cable_index(int fd, const char** name, size_t* name_length) {
    const char* list = getenv("TARNIX_CABLE_PTYS");
    if (!list || !*list) return -1;
    char link[64], device[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, device, sizeof device - 1);
    if (n <= 0) return -1;
    device[n] = 0;
    int index = 0;
    for (const char* start = list; *start && index < MAX_CABLES; ++index) {
        const char* end = strchr(start, ':');
        size_t length = end ? (size_t)(end - start) : strlen(start);
        char path[PATH_MAX], resolved[PATH_MAX];
        if (length < sizeof path) {
            memcpy(path, start, length);
            path[length] = 0;
            if (realpath(path, resolved) && strcmp(resolved, device) == 0) {
                *name = start;
                *name_length = length;
                return index;
            }
        }
        if (!end) break;
        start = end + 1;
    }
    return -1;
}

static void log_lines(const char* name, size_t length, int bits) {
    const char* log = getenv("TARNIX_LINES_LOG");
    if (!log || !*log) return;
    FILE* out = fopen(log, "a");
    if (!out) return;
    fprintf(out, "%.*s dtr=%d rts=%d\n", (int)length, name, (bits & TIOCM_DTR) ? 1 : 0, (bits & TIOCM_RTS) ? 1 : 0);
    fclose(out);
}

/* 1 when the call was answered here, with *result its result. */
static int answer(int fd, unsigned long request, void* argument, int* result) {
    if (request != TIOCMGET && request != TIOCMSET && request != TIOCMBIS && request != TIOCMBIC) return 0;
    const char* name = NULL;
    size_t length = 0;
    int index = cable_index(fd, &name, &length);
    if (index < 0 || !argument) return 0;
    int* bits = (int*)argument;
    const int switched = TIOCM_DTR | TIOCM_RTS;
    switch (request) {
        case TIOCMGET:
            *bits = TIOCM_CTS | TIOCM_DSR | line_bits[index];
            break;
        case TIOCMSET:
            line_bits[index] = *bits & switched;
            break;
        case TIOCMBIS:
            line_bits[index] |= *bits & switched;
            break;
        case TIOCMBIC:
            line_bits[index] &= ~(*bits & switched);
            break;
    }
    if (request != TIOCMGET) log_lines(name, length, line_bits[index]);
    *result = 0;
    return 1;
}

/* Answers the modem-line requests of chosen ptys, hands everything else on. */
static int forward(int fd, unsigned long request, void* argument, ioctl_fn* next, const char* name) {
    int result;
    if (answer(fd, request, argument, &result)) return result;
    if (!*next) *next = (ioctl_fn)dlsym(RTLD_NEXT, name);
    if (!*next) *next = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");
    return (*next)(fd, request, argument);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    static ioctl_fn next;
    return forward(fd, request, argument, &next, "ioctl");
}

/* i386 Wine calls this one. */
int __ioctl_time64(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    static ioctl_fn next;
    return forward(fd, request, argument, &next, "__ioctl_time64");
}
