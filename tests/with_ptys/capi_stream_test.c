/* The C API's waiting transfers, queues, lines and port list from C, on a pty whose far
 * end this test holds: each call's out-parameters on every way out, and its last error. */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tarnix/tarnix.h>
#include <time.h>
#include <unistd.h>

#include "../../support/check.h"

/* Drives the library's C API over one pty and counts each wrong result as a failed check. main
   opens the pair, keeps the master in far_end and the slave's path in device, makes the line raw
   and then runs the three tests in turn. The pty test opens device through the library and plays
   the peer itself by writing to and reading from far_end. The other two need no pty: one calls a
   port that was never opened, the other lists ports from a sysfs tree built for it. */
static int far_end = -1;
/* openpty takes no size for this buffer, so it has to be long enough for any slave path, such as
   /dev/pts/5. */
static char device[128];

/* Monotonic, so a change of the wall clock cannot disturb a measured wait. 2 s and 500000 ns give
   2000.5. */
static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* Returns 1 or 0 so that it can stand inside CHECK, and prints the actual text on a mismatch,
   which the failed check alone would not show. */
static int message_is(const char* expected) {
    char text[256];
    tarnix_last_error_message(text, sizeof text, NULL);
    if (strcmp(text, expected) == 0) return 1;
    fprintf(stderr, "  last error: \"%s\"\n", text);
    return 0;
}

static void test_without_an_open_port(void) {
    struct tarnix_port* port = NULL;
    uint8_t buf[4];
    /* Preset to 99 so that the zeros checked below prove that the failing call wrote them. */
    size_t count = 99, input = 99, output = 99;
    uint32_t lines = 99;
    CHECK(tarnix_port_new(&port) == TARNIX_OK);
    CHECK(tarnix_port_read_wait(port, buf, sizeof buf, 0, &count) == TARNIX_ERR_NO_PORT && count == 0);
    CHECK(message_is("No comport is open"));
    CHECK(tarnix_port_write_wait(port, buf, sizeof buf, 0, &count) == TARNIX_ERR_NO_PORT && count == 0);
    CHECK(tarnix_port_queues(port, &input, &output) == TARNIX_ERR_NO_PORT && input == 0 && output == 0);
    CHECK(tarnix_port_modem_lines(port, &lines) == TARNIX_ERR_NO_PORT && lines == 0);
    CHECK(tarnix_port_drain(port) == TARNIX_ERR_NO_PORT);
    CHECK(tarnix_port_discard(port, 1, 1) == TARNIX_ERR_NO_PORT);
    CHECK(tarnix_port_set_lines(port, 1, 1) == TARNIX_ERR_NO_PORT);
    CHECK(tarnix_port_send_break(port, 10) == TARNIX_ERR_NO_PORT);
    /* Arguments are checked before the port. */
    CHECK(tarnix_port_set_lines(port, 2, 0) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_send_break(port, -1) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_read_wait(port, NULL, 1, 0, &count) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_modem_lines(port, NULL) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_read_wait(NULL, buf, 1, 0, &count) == TARNIX_ERR_ARG);
    /* A path that is not absolute is refused as an argument, not reported as a device that failed
       to open. */
    CHECK(tarnix_port_open_device(port, "relative/tty", 9600, 0, 8, 0, NULL) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_open_device(port, NULL, 9600, 0, 8, 0, NULL) == TARNIX_ERR_ARG);
    tarnix_port_free(port);
}

static void test_on_a_pty(void) {
    struct tarnix_port* port = NULL;
    struct tarnix_port* second = NULL;
    uint8_t buf[16];
    size_t count = 0, input = 0, output = 0;
    uint32_t lines = 0;
    int32_t open = -1, number = 0;
    double start;

    /* Number 1 is taken by an entry whose device does not exist. The pty is therefore outside the
       table, and the lowest free number is 2. */
    setenv("TARNIX_PORTS", "1=/nonexistent/ttyUSB0", 1);
    CHECK(tarnix_port_new(&port) == TARNIX_OK && tarnix_port_new(&second) == TARNIX_OK);
    CHECK(tarnix_port_open_device(port, device, 115200, 0, 8, 0, &open) == TARNIX_OK && open == 1);
    /* Outside the table: the lowest free number, for this object only. */
    CHECK(tarnix_port_number(port, &number) == TARNIX_OK && number == 2);
    /* The first object still holds the device. The failed open also resets open, which was 1 from
       the call before, to 0. */
    CHECK(tarnix_port_open_device(second, device, 9600, 0, 8, 0, &open) == TARNIX_ERR_FAIL && open == 0);
    CHECK(tarnix_last_error_code() == 5 && tarnix_last_error_errno() == EBUSY);
    {
        char expected[200];
        snprintf(expected, sizeof expected, "%s: Device or resource busy", device);
        CHECK(message_is(expected));
    }

    /* The count has come: at once, whatever the time-out. */
    CHECK(write(far_end, "abcd", 4) == 4);
    /* The bound of 2500 ms is half the time-out: a read that waited its 5000 ms out would fail,
       while a slow machine still passes. */
    start = now_ms();
    CHECK(tarnix_port_read_wait(port, buf, 4, 5000, &count) == TARNIX_OK && count == 4);
    CHECK(memcmp(buf, "abcd", 4) == 0 && now_ms() - start < 2500);
    /* Fewer than asked: what came, once the time-out has run out. */
    CHECK(write(far_end, "xy", 2) == 2);
    start = now_ms();
    CHECK(tarnix_port_read_wait(port, buf, sizeof buf, 200, &count) == TARNIX_OK && count == 2);
    /* Ten milliseconds less than the time-out, as leeway for rounding between the two clocks. */
    CHECK(now_ms() - start >= 190);
    start = now_ms();
    /* The read before took both bytes. A time-out of 0 on an empty queue is a success with count
       0, not an error. */
    CHECK(tarnix_port_read_wait(port, buf, sizeof buf, 0, &count) == TARNIX_OK && count == 0);
    CHECK(now_ms() - start < 150);

    CHECK(tarnix_port_write_wait(port, (const uint8_t*)"out", 3, 1000, &count) == TARNIX_OK && count == 3);
    CHECK(tarnix_port_drain(port) == TARNIX_OK);
    {
        struct pollfd entry;
        char back[8];
        entry.fd = far_end;
        entry.events = POLLIN;
        /* poll comes first so that a lost write fails the check after 2 s instead of blocking in
           read. The buffer is larger than 3 bytes, so surplus output would show too. */
        CHECK(poll(&entry, 1, 2000) == 1 && read(far_end, back, sizeof back) == 3 && memcmp(back, "out", 3) == 0);
    }
    CHECK(write(far_end, "q", 1) == 1);
    /* The byte may reach the port's queue a little after write returns, so the count is asked for
       every millisecond for up to 2 s. If it never comes, the check after the loop fails. */
    for (start = now_ms(); now_ms() - start < 2000;) {
        CHECK(tarnix_port_queues(port, &input, NULL) == TARNIX_OK);
        if (input == 1) break;
        usleep(1000);
    }
    CHECK(input == 1);
    CHECK(tarnix_port_queues(port, NULL, &output) == TARNIX_OK && output == 0);
    /* The flags are input, then output: discarding output alone must leave the queued "q", and the
       next discard removes it. */
    CHECK(tarnix_port_discard(port, 0, 1) == TARNIX_OK);
    CHECK(tarnix_port_queues(port, &input, NULL) == TARNIX_OK && input == 1);
    CHECK(tarnix_port_discard(port, 1, 0) == TARNIX_OK);
    CHECK(tarnix_port_queues(port, &input, NULL) == TARNIX_OK && input == 0);

    /* Nobody reads the far end: the kernel's buffer fills and the write times out. */
    {
        /* Static to keep 1 MiB off the stack, and far more than a pty buffers, so the write cannot
           complete. */
        static uint8_t block[1 << 20];
        CHECK(tarnix_port_write_wait(port, block, sizeof block, 100, &count) == TARNIX_ERR_TIMEOUT);
        /* A timed-out write still reports the part that was taken, so a caller knows where to go
           on. */
        CHECK(count > 0 && count < sizeof block);
        CHECK(message_is("Write timeout.") && tarnix_last_error_code() == 1460 && tarnix_last_error_errno() == 0);
        /* The buffer is still full. Unlike a read, a write with time-out 0 that cannot finish is
           an error. */
        CHECK(tarnix_port_write_wait(port, block, sizeof block, 0, &count) == TARNIX_ERR_TIMEOUT);
    }
    CHECK(tarnix_port_purge(port) == TARNIX_OK);

    /* A pty has no modem lines: nothing to switch, nothing to read. */
    CHECK(tarnix_port_set_lines(port, 0, -1) == TARNIX_OK && tarnix_port_set_lines(port, -1, 0) == TARNIX_OK);
    CHECK(tarnix_port_modem_lines(port, &lines) == TARNIX_ERR_FAIL && lines == 0);
    CHECK(tarnix_port_send_break(port, 20) == TARNIX_OK);
    tarnix_port_free(second);
    tarnix_port_free(port);
}

static void test_port_list(void) {
    struct tarnix_port_list* list = NULL;
    struct tarnix_port_info info;
    size_t count = 99, length = 99;
    char text[64];
    /* An array, not a pointer to a literal, because mkdtemp replaces the X's in place. */
    char tree[] = "/tmp/tarnix-sysfs-XXXXXX";
    char command[256];

    CHECK(mkdtemp(tree) != NULL);
    snprintf(command, sizeof command, "bash %s/support/make_sysfs.sh %s/sys", TARNIX_SOURCE_DIR, tree);
    CHECK(system(command) == 0);
    snprintf(command, sizeof command, "%s/sys", tree);
    /* setenv copies the value, so command can be reused for the clean-up below. */
    setenv("TARNIX_SYSFS", command, 1);
    setenv("TARNIX_PORTS", "6=/dev/ttyUSB0", 1);

    CHECK(tarnix_port_list_new(&list) == TARNIX_OK && list != NULL);
    CHECK(tarnix_port_list_count(list, &count) == TARNIX_OK && count == 4);
    /* Lists are indexed from 0, so 3 is the last of the four entries. Its port number, 6, comes
       from TARNIX_PORTS. */
    CHECK(tarnix_port_list_info(list, 3, &info) == TARNIX_OK);
    CHECK(info.number == 6 && info.usb == 1 && info.vid == 0x0403 && info.pid == 0x6001 && info.latency == 16);
    CHECK(tarnix_port_list_text(list, 3, TARNIX_FIELD_DEVICE, text, sizeof text, &length) == TARNIX_OK);
    CHECK(strcmp(text, "/dev/ttyUSB0") == 0 && length == 12);
    /* Four bytes hold "A10" and the terminator. length still gives the full 8 characters, so a
       caller can retry with 9 bytes. */
    CHECK(tarnix_port_list_text(list, 3, TARNIX_FIELD_SERIAL_NUMBER, text, 4, &length) == TARNIX_ERR_SIZE);
    CHECK(strcmp(text, "A10") == 0 && length == 8);
    CHECK(tarnix_port_list_info(list, 1, &info) == TARNIX_OK && info.usb == 0 && info.vid == -1);
    /* An entry without USB data has an empty product, which is a success and not a missing field. */
    CHECK(tarnix_port_list_text(list, 1, TARNIX_FIELD_PRODUCT, text, sizeof text, &length) == TARNIX_OK);
    CHECK(text[0] == '\0' && length == 0);
    /* Past the end, and a field that is none. */
    CHECK(tarnix_port_list_info(list, 4, &info) == TARNIX_ERR_NOT_FOUND);
    /* The failed call overwrites what info held for entry 1 with the values that stand for nothing
       known. */
    CHECK(info.number == 0 && info.vid == -1 && info.pid == -1 && info.latency == -1);
    CHECK(tarnix_port_list_text(list, 4, TARNIX_FIELD_NAME, text, sizeof text, &length) == TARNIX_ERR_NOT_FOUND);
    CHECK(text[0] == '\0' && length == 0);
    /* Entry 0 exists, so the error can only come from field 99. */
    CHECK(tarnix_port_list_text(list, 0, 99, text, sizeof text, &length) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_list_count(NULL, &count) == TARNIX_ERR_ARG && count == 0);
    tarnix_port_list_free(list);
    tarnix_port_list_free(NULL);

    snprintf(command, sizeof command, "rm -rf %s", tree);
    CHECK(system(command) == 0);
    unsetenv("TARNIX_SYSFS");
}

int main(void) {
    /* Kept open until the tests end: on Linux, reading a master whose slave has no open descriptor
       left fails with EIO. */
    int near_end = -1;
    if (openpty(&far_end, &near_end, device, NULL, NULL) != 0) {
        perror("openpty");
        return 1;
    }
    {
        /* Raw at the far end too: what the test writes arrives as it is. */
        struct termios raw;
        tcgetattr(far_end, &raw);
        /* In canonical mode input is handed over by the line, and "abcd" without a newline would
           be held back. */
        cfmakeraw(&raw);
        tcsetattr(far_end, TCSANOW, &raw);
    }
    test_without_an_open_port();
    test_on_a_pty();
    test_port_list();
    close(near_end);
    close(far_end);
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
