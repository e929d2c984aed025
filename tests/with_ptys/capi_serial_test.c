/* The C API's serial link from C, on a pty whose far end this test holds. */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <tarnix/tarnix.h>
#include <time.h>
#include <unistd.h>

#include "../../support/check.h"

/* Drives the serial calls and compares bytes, out-parameters and the exact last-error texts. The
   tests share one pty, which is number 2 in the TARNIX_PORTS table that test_table sets.
   test_port, test_spaced_writes and test_probe rely on that entry, and test_refusals replaces the
   table halfway through, so the order in main matters. Each test also has to let go of port 2, or
   the next open of it would fail as already open. far_read collects what a port wrote, and
   queued_at_port waits for what the far end sent before a port reads it. */
static int far_end = -1;
static int near_end = -1; /* the port's side, held open so that its input queue can be watched */
static char device[128];

/* Must follow the call under test directly, since a later library call may replace the last error.
   On a mismatch it prints what was found, because the CHECK around it sees only 0 or 1. */
static int last_error_is(const char* message, const char* caption, int32_t code) {
    char text[256], title[64];
    tarnix_last_error_message(text, sizeof text, NULL);
    tarnix_last_error_caption(title, sizeof title, NULL);
    if (strcmp(text, message) != 0 || strcmp(title, caption) != 0 || tarnix_last_error_code() != code) {
        fprintf(stderr, "  last error: \"%s\" / \"%s\" / %d\n", text, title, (int)tarnix_last_error_code());
        return 0;
    }
    return 1;
}

/* Whole milliseconds, rounded down: 5 s and 678900000 ns give 5678. Rounding both ends down cannot
   make a wait of at least 240 ms measure less than 240. */
static long now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* What arrives at the far end until `want` bytes came or two seconds passed. */
static size_t far_read(char* buf, size_t want) {
    const long until = now_ms() + 2000;
    /* `buf` needs room for `want` bytes and gets no terminating null, so callers that compare
       strings clear it first. */
    size_t got = 0;
    while (got < want && now_ms() < until) {
        struct pollfd entry;
        ssize_t n;
        entry.fd = far_end;
        entry.events = POLLIN;
        /* Waiting in slices of 50 ms brings the loop back to its deadline even when nothing
           arrives. */
        if (poll(&entry, 1, 50) <= 0) continue;
        n = read(far_end, buf + got, want - got);
        /* A failed or empty read is simply tried again until the deadline, so a short count is the
           only sign of trouble. */
        if (n > 0) got += (size_t)n;
    }
    return got;
}

/* Waits (two seconds at most) until `count` bytes sent from the far end wait at the port. */
static int queued_at_port(int count) {
    const long until = now_ms() + 2000;
    /* FIONREAD on near_end counts the input queue that the port reads from, without taking bytes
       out of it. */
    int waiting = 0;
    while (ioctl(near_end, FIONREAD, &waiting) == 0 && waiting < count && now_ms() < until) usleep(1000);
    return waiting >= count;
}

/* Entries are looked up by position, by number and by path. The table has two good entries and one
   malformed one, and the malformed one takes no position: it appears only in the problems text. */
static void test_table(void) {
    char text[160], small[6];
    size_t length = 0;
    int32_t number = -1;
    char ports[200];
    snprintf(ports, sizeof ports, "2=%s,5=/nonexistent/ttyUSB0,bad", device);
    setenv("TARNIX_PORTS", ports, 1);

    CHECK(tarnix_port_table_at(0, &number, text, sizeof text, &length) == TARNIX_OK);
    CHECK(number == 2 && strcmp(text, device) == 0 && length == strlen(device));
    CHECK(tarnix_port_table_at(1, &number, text, sizeof text, NULL) == TARNIX_OK && number == 5);
    CHECK(tarnix_port_table_at(2, &number, text, sizeof text, &length) == TARNIX_ERR_NOT_FOUND);
    /* A position past the end still writes its out-parameters, so nothing of the previous entry
       remains in them. */
    CHECK(number == 0 && text[0] == '\0' && length == 0);
    CHECK(tarnix_port_table_at(1, &number, small, sizeof small, &length) == TARNIX_ERR_SIZE);
    /* Six bytes hold "/none" and the null. The length is that of the full path, 20, which tells
       the caller that 21 bytes are needed. */
    CHECK(strcmp(small, "/none") == 0 && length == strlen("/nonexistent/ttyUSB0"));

    CHECK(tarnix_port_table_origin(text, sizeof text, NULL) == TARNIX_OK && strcmp(text, "TARNIX_PORTS") == 0);
    CHECK(tarnix_port_table_problems(text, sizeof text, NULL) == TARNIX_OK && strstr(text, "\"bad\"") != NULL);
    CHECK(tarnix_port_device(2, text, sizeof text, NULL) == TARNIX_OK && strcmp(text, device) == 0);
    CHECK(tarnix_port_device(3, text, sizeof text, NULL) == TARNIX_ERR_NOT_FOUND);
    CHECK(tarnix_port_number_of(device, &number) == TARNIX_OK && number == 2);
    CHECK(tarnix_port_number_of("/dev/null", &number) == TARNIX_ERR_NOT_FOUND && number == 0);
    CHECK(tarnix_port_number_of(NULL, &number) == TARNIX_ERR_ARG);
    CHECK(tarnix_system_error_text(5, text, sizeof text, NULL) == TARNIX_OK && strcmp(text, "Access is denied.") == 0);
}

/* Takes one object through closed, open, held and closed again, with a second object as the rival
   for the same device. The counts and flags start at values the calls must overwrite. */
static void test_port(void) {
    struct tarnix_port *port = NULL, *other = NULL;
    int32_t number = -1, open = -1, present = -1;
    uint8_t got[16];
    char text[32];
    size_t count = 99;
    uint32_t flags = 7;

    CHECK(tarnix_port_new(&port) == TARNIX_OK && port != NULL);
    CHECK(tarnix_port_new(&other) == TARNIX_OK && other != NULL);
    CHECK(tarnix_port_number(port, &number) == TARNIX_OK && number == 0);
    /* A new object has number 0, which names no port, so the open fails before any device is
       tried. */
    CHECK(tarnix_port_open(port, &open) == TARNIX_ERR_NO_PORT && open == 0);

    /* Nothing to act on while closed. */
    CHECK(tarnix_port_read(port, got, sizeof got, &count) == TARNIX_ERR_NO_PORT && count == 0);
    CHECK(last_error_is("No comport is open", "", 0));
    CHECK(tarnix_port_write(port, got, 1, &count) == TARNIX_ERR_NO_PORT);
    CHECK(tarnix_port_purge(port) == TARNIX_ERR_NO_PORT);
    CHECK(tarnix_port_check_cable(port, 0, &present) == TARNIX_ERR_NO_PORT && present == 0);
    /* The message is the same as for the read above, but the cable check adds its own caption. */
    CHECK(last_error_is("No comport is open", "Validate Comm Port", 0));

    CHECK(tarnix_port_set_number(port, 2) == TARNIX_OK);
    CHECK(tarnix_port_open_with(port, 4800, 0, 8, 0, &open) == TARNIX_OK && open == 1);
    CHECK(tarnix_port_is_open(port, &open) == TARNIX_OK && open == 1);
    CHECK(tarnix_port_write(port, (const uint8_t*)"hello", 5, &count) == TARNIX_OK && count == 5);
    memset(text, 0, sizeof text);
    CHECK(far_read(text, 5) == 5 && strcmp(text, "hello") == 0);
    CHECK(write(far_end, "abc", 3) == 3);
    /* tarnix_port_read takes what is queued and does not wait. Without this step it could return
       before all three bytes had arrived. */
    CHECK(queued_at_port(3));
    CHECK(tarnix_port_read(port, got, sizeof got, &count) == TARNIX_OK && count == 3 && memcmp(got, "abc", 3) == 0);
    /* An empty queue is a success with a count of 0, not an error. */
    CHECK(tarnix_port_read(port, got, sizeof got, &count) == TARNIX_OK && count == 0);
    CHECK(tarnix_port_errors(port, &flags) == TARNIX_OK && flags == 0);
    CHECK(write(far_end, "zz", 2) == 2);
    /* The bytes must be in the queue before the purge. If they came after it, the read below would
       find them and the test would fail at random. */
    CHECK(queued_at_port(2));
    CHECK(tarnix_port_purge(port) == TARNIX_OK);
    CHECK(tarnix_port_read(port, got, sizeof got, &count) == TARNIX_OK && count == 0);

    /* The port is held: another object, and the ports that cannot be opened. */
    CHECK(tarnix_port_set_number(other, 2) == TARNIX_OK);
    CHECK(tarnix_port_open(other, &open) == TARNIX_ERR_FAIL && open == 0);
    CHECK(last_error_is("COM2: Is already open.", "Com port error", 5));
    CHECK(tarnix_port_set_number(other, 5) == TARNIX_OK);
    CHECK(tarnix_port_open(other, &open) == TARNIX_ERR_FAIL);
    /* Port 5 is in the table with a path that does not exist. Port 12 below is not in the table at
       all, and both give code 2. */
    CHECK(last_error_is("COM5: Invalid or unsupported port.", "Com port error", 2));
    CHECK(tarnix_port_set_number(other, 12) == TARNIX_OK);
    CHECK(tarnix_port_open(other, &open) == TARNIX_ERR_FAIL);
    CHECK(last_error_is("\\\\.\\COM12: Invalid or unsupported port.", "Com port error", 2));

    /* A pty has no CTS or DSR: the check's doubt, and the port stays open. */
    CHECK(tarnix_port_check_cable(port, 0, &present) == TARNIX_ERR_NO_CABLE && present == 0);
    CHECK(last_error_is("Com 2 does not appear to have an Varnok cable connected.", "Validate Comm Port", 0));
    CHECK(tarnix_port_is_open(port, &open) == TARNIX_OK && open == 1);
    /* Looking elsewhere finds it nowhere (the probe waits its 3 seconds here), and closes. */
    CHECK(tarnix_port_check_cable(port, 1, &present) == TARNIX_ERR_NO_CABLE && present == 0);
    CHECK(last_error_is("No Varnok cable has been found connected to the computer serial ports.", "Validate Comm Port",
                        0));
    CHECK(tarnix_port_is_open(port, &open) == TARNIX_OK && open == 0);

    /* An open port goes with its object. */
    CHECK(tarnix_port_open(port, &open) == TARNIX_OK && open == 1);
    tarnix_port_free(port);
    /* Number 2 was refused to this object while the first one held it, so success here proves that
       freeing the first object released the device. */
    CHECK(tarnix_port_set_number(other, 2) == TARNIX_OK);
    CHECK(tarnix_port_open(other, &open) == TARNIX_OK && open == 1);
    CHECK(tarnix_port_close(other) == TARNIX_OK);
    CHECK(tarnix_port_is_open(other, &open) == TARNIX_OK && open == 0);
    tarnix_port_free(other);
    tarnix_port_free(NULL);
    CHECK(tarnix_port_new(NULL) == TARNIX_ERR_ARG);
}

/* Spaced writes send every byte in order, each followed by its pause (the last too); a byte
   that fails does not stop the others and is told in a line of its own. */
static void test_spaced_writes(void) {
    struct tarnix_port* port = NULL;
    int32_t open = 0;
    char text[16], ports[300];
    long start;
    int gone_far = -1, gone_near = -1;
    char gone[128];
    /* What the probes before sent stays out of it. */
    while (read(far_end, text, sizeof text) > 0) continue;
    CHECK(tarnix_port_new(&port) == TARNIX_OK);
    /* A closed port and a null port are told apart: the first gives TARNIX_ERR_NO_PORT, the second
       TARNIX_ERR_ARG. */
    CHECK(tarnix_port_write_spaced(port, (const uint8_t*)"ab", 2, 10) == TARNIX_ERR_NO_PORT);
    CHECK(tarnix_port_write_spaced(NULL, (const uint8_t*)"ab", 2, 10) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_set_number(port, 2) == TARNIX_OK);
    CHECK(tarnix_port_open(port, &open) == TARNIX_OK && open == 1);
    start = now_ms();
    CHECK(tarnix_port_write_spaced(port, (const uint8_t*)"spaced", 6, 40) == TARNIX_OK);
    /* Six bytes with 40 ms after each make 240 ms. Leaving out the pause after the last byte could
       finish in 200 and fail here. */
    CHECK(now_ms() - start >= 6 * 40);
    memset(text, 0, sizeof text);
    CHECK(far_read(text, 6) == 6 && strcmp(text, "spaced") == 0);
    /* A null buffer is accepted when the count is 0 and refused when it is 3. */
    CHECK(tarnix_port_write_spaced(port, NULL, 0, 10) == TARNIX_OK);
    CHECK(tarnix_port_write_spaced(port, NULL, 3, 10) == TARNIX_ERR_ARG);
    /* A negative pause is no error, and the byte still goes out. */
    CHECK(tarnix_port_write_spaced(port, (const uint8_t*)"n", 1, -5) == TARNIX_OK);
    CHECK(far_read(text, 1) == 1 && text[0] == 'n');

    /* A port whose far end has gone: every byte fails. */
    if (openpty(&gone_far, &gone_near, gone, NULL, NULL) != 0) {
        /* Negating a string literal gives 0, so this check fails and records that the second pty
           could not be made. */
        CHECK(!"openpty");
        tarnix_port_free(port);
        return;
    }
    /* Entries 2 and 5 are kept beside the new one because test_probe, which runs next, still looks
       them up. */
    snprintf(ports, sizeof ports, "2=%s,3=%s,5=/nonexistent/ttyUSB0", device, gone);
    setenv("TARNIX_PORTS", ports, 1);
    CHECK(tarnix_port_set_number(port, 3) == TARNIX_OK);
    CHECK(tarnix_port_open(port, &open) == TARNIX_OK && open == 1);
    /* The far end goes only after the open has succeeded: on Linux a pty whose far end is closed
       can no longer be opened. From here on, writes to the near side fail. */
    close(gone_far);
    CHECK(tarnix_port_write_spaced(port, (const uint8_t*)"xyz", 3, 1) == TARNIX_ERR_FAIL);
    /* Three bytes were tried, so there are three lines. A single line would mean that the first
       failure had stopped the rest. */
    CHECK(last_error_is("Error\nError\nError", "Error", 21));
    tarnix_port_free(port);
    close(gone_near);
}

/* Line settings the device refuses fail the open with the system's code, and leave no port
   held; a port that is no serial port says what it is. */
static void test_refusals(void) {
    /* Each row spoils one setting and leaves the others usable: the speed 12345, parity 9, size 3
       and stop value 7. */
    static const struct {
        uint32_t baud;
        uint8_t parity, size, stops;
    } refused[] = {{12345, 0, 8, 0}, {9600, 9, 8, 0}, {9600, 0, 3, 0}, {9600, 0, 8, 7}};
    struct tarnix_port* port = NULL;
    int32_t open = -1;
    size_t i;
    char text[256];
    CHECK(tarnix_port_new(&port) == TARNIX_OK);
    CHECK(tarnix_port_set_number(port, 2) == TARNIX_OK);
    for (i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
        open = -1;
        CHECK(tarnix_port_open_with(port, refused[i].baud, refused[i].parity, refused[i].size, refused[i].stops,
                                    &open) == TARNIX_ERR_FAIL);
        CHECK(open == 0);
        CHECK(last_error_is("The parameter is incorrect.", "Error", 87));
        /* A refused open must not stay half done: the object reports itself closed, and the next
           row can try the same device again. */
        CHECK(tarnix_port_is_open(port, &open) == TARNIX_OK && open == 0);
    }
    /* The same object opens with other valid settings after four refusals, so these leave no mark
       on it. */
    CHECK(tarnix_port_open_with(port, 19200, 2, 7, 1, &open) == TARNIX_OK && open == 1);
    CHECK(tarnix_port_close(port) == TARNIX_OK);

    /* This drops number 2 from the table, which is why no later test may count on it. */
    setenv("TARNIX_PORTS", "3=/dev/null,4=/tmp", 1);
    CHECK(tarnix_port_set_number(port, 3) == TARNIX_OK);
    CHECK(tarnix_port_open(port, &open) == TARNIX_ERR_FAIL && open == 0);
    CHECK(last_error_is("COM3:  Unknown error #-50.\n/dev/null is not a serial port: a device that is not a terminal.",
                        "Com port error", 50));
    CHECK(tarnix_port_set_number(port, 4) == TARNIX_OK);
    CHECK(tarnix_port_open(port, &open) == TARNIX_ERR_FAIL && open == 0);
    CHECK(last_error_is("COM4:  Unknown error #-50.\n/tmp is not a serial port: a directory.", "Com port error", 50));
    CHECK(tarnix_not_a_serial_port("/tmp", text, sizeof text, NULL) == TARNIX_OK && strcmp(text, "a directory") == 0);
    /* A path that can be a serial port succeeds with an empty text, so callers have to look at the
       text and not only at the return value. */
    CHECK(tarnix_not_a_serial_port(device, text, sizeof text, NULL) == TARNIX_OK && text[0] == '\0');
    CHECK(tarnix_not_a_serial_port(NULL, text, sizeof text, NULL) == TARNIX_ERR_ARG);
    tarnix_port_free(port);
    CHECK(strcmp(tarnix_version(), TARNIX_VERSION_STRING) == 0);
}

/* Keeps port 2 open through `holder` while probing it, so that a held and an absent port are seen
   side by side. The findings come back in the order asked for, 5 before 2, and not sorted by
   number. */
static void test_probe(void) {
    struct tarnix_probe_finding findings[2];
    const int32_t ports[2] = {5, 2};
    int32_t port_class = 0;
    /* The held port answers at once; the absent one too. */
    struct tarnix_port* holder = NULL;
    int32_t open = 0;
    CHECK(tarnix_port_new(&holder) == TARNIX_OK);
    CHECK(tarnix_port_set_number(holder, 2) == TARNIX_OK);
    CHECK(tarnix_port_open(holder, &open) == TARNIX_OK && open == 1);
    /* With no object given, port 2 is tried like any other, and the open fails with code 5 because
       `holder` has it. */
    CHECK(tarnix_probe_ports(NULL, ports, 2, findings) == TARNIX_OK);
    CHECK(findings[0].port == 5 && findings[0].outcome == TARNIX_PROBE_ABSENT && findings[0].open_error == 2);
    CHECK(findings[0].port_class == TARNIX_CLASS_UNUSABLE && findings[0].received_count == 0);
    CHECK(findings[1].port == 2 && findings[1].outcome == TARNIX_PROBE_HELD && findings[1].open_error == 5);
    /* The port's own holder gets the same class: a port in use counts as unusable even for the
       object that has it open. */
    CHECK(tarnix_port_class(holder, 2, &port_class) == TARNIX_OK && port_class == TARNIX_CLASS_UNUSABLE);
    /* With a count of 0 both arrays may be null. With two ports the findings array is required. */
    CHECK(tarnix_probe_ports(NULL, NULL, 0, NULL) == TARNIX_OK);
    CHECK(tarnix_probe_ports(NULL, ports, 2, NULL) == TARNIX_ERR_ARG);
    CHECK(tarnix_probe_device("relative", &findings[0]) == TARNIX_ERR_ARG);
    tarnix_port_free(holder);
}

int main(void) {
    if (openpty(&far_end, &near_end, device, NULL, NULL) != 0) {
        perror("openpty");
        return 1;
    }
    /* The loop at the start of test_spaced_writes reads until a read fails. If far_end could
       block, it would hang there once the pty was empty. The other flags are kept. */
    fcntl(far_end, F_SETFL, fcntl(far_end, F_GETFL) | O_NONBLOCK);
    /* The user's own settings stay out of it. */
    setenv("XDG_CONFIG_HOME", "/nonexistent-tarnix-config", 1);
    test_table();
    test_port();
    test_spaced_writes();
    test_probe();
    test_refusals();
    close(near_end);
    close(far_end);
    if (failures) fprintf(stderr, "%d failed\n", failures);
    return failures ? 1 : 0;
}
