/* The C API's line settings on an open port, shared opens, gaps between bytes, cancelling
 * from another thread and the descriptor, on a pty whose far end this test holds: each
 * call's out-parameters on every way out. */
#define _DEFAULT_SOURCE
#include <pthread.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tarnix/tarnix.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "../support/check.h"

/* Checks what the library's calls leave on a real terminal device, not only what they return. main
   opens one pty pair for all tests: the ports open `device`, far_end plays the peer, and near_end
   stays open here so that the tests can read back the termios a port has set. The tests run in
   turn and free their ports before returning, because an exclusive port left open would make the
   next test's open fail. main turns the count in `failures` into the exit status. */
static int far_end = -1, near_end = -1;
static char device[128];

/* The monotonic clock keeps a change of the system time out of the measured waits. 2 s and
   500000000 ns give 2500.0. */
static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* Termios settings belong to the terminal and not to one descriptor, so near_end shows the speed
   that a port set through its own descriptor. */
static speed_t near_speed(void) {
    struct termios t;
    tcgetattr(near_end, &t);
    return cfgetospeed(&t);
}

/* The out-parameters start at 99, which no call here should leave behind, so a check for 0 or -1
   proves that the failing call wrote them. */
static void test_without_an_open_port(void) {
    struct tarnix_port* port = NULL;
    uint8_t buf[4];
    size_t count = 99;
    int32_t descriptor = 99;
    CHECK(tarnix_port_new(&port) == TARNIX_OK);
    CHECK(tarnix_port_read_gap(port, buf, sizeof buf, 0, 10, &count) == TARNIX_ERR_NO_PORT && count == 0);
    count = 99;
    /* A gap of 0 is refused as an argument although the port is closed too: the argument is judged
       before the missing port. set_break with 2 below shows the same order. */
    CHECK(tarnix_port_read_gap(port, buf, sizeof buf, 0, 0, &count) == TARNIX_ERR_ARG && count == 0);
    CHECK(tarnix_port_descriptor(port, &descriptor) == TARNIX_ERR_NO_PORT && descriptor == -1);
    CHECK(tarnix_port_descriptor(port, NULL) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_cancel(port, 1, 1) == TARNIX_ERR_NO_PORT);
    CHECK(tarnix_port_set_exclusive(port, 2) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_set_break(port, 1) == TARNIX_ERR_NO_PORT && tarnix_port_set_break(port, 2) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_set_line(port, 9600, 0, 8, 0, 8) == TARNIX_ERR_ARG);
    CHECK(tarnix_port_set_line(NULL, 9600, 0, 8, 0, 0) == TARNIX_ERR_ARG);
    /* Without a port the settings are kept for the next open. */
    CHECK(tarnix_port_set_line(port, 38400, 0, 8, 0, 0) == TARNIX_OK);
    {
        char ports[200];
        snprintf(ports, sizeof ports, "4=%s", device);
        setenv("TARNIX_PORTS", ports, 1);
    }
    CHECK(tarnix_port_set_number(port, 4) == TARNIX_OK && tarnix_port_open(port, NULL) == TARNIX_OK);
    /* The open by number passes no line settings, so 38400 can only come from the set_line made
       while the port was closed. */
    CHECK(near_speed() == B38400);
    tarnix_port_free(port);
    unsetenv("TARNIX_PORTS");
}

static void test_settings_in_place(void) {
    struct tarnix_port* port = NULL;
    int32_t open = 0, descriptor = -1;
    struct termios t;
    CHECK(tarnix_port_new(&port) == TARNIX_OK);
    CHECK(tarnix_port_open_device(port, device, 9600, 0, 8, 0, &open) == TARNIX_OK && open == 1);
    CHECK(tarnix_port_descriptor(port, &descriptor) == TARNIX_OK && descriptor >= 0 && isatty(descriptor));
    CHECK(tarnix_port_set_break(port, 1) == TARNIX_OK && tarnix_port_set_break(port, 0) == TARNIX_OK);
    /* The stop value 2 must appear as CSTOPB, and the two flow flags together as CRTSCTS, IXON and
       IXOFF. */
    CHECK(tarnix_port_set_line(port, 57600, 0, 8, 2, TARNIX_FLOW_XONXOFF | TARNIX_FLOW_RTSCTS) == TARNIX_OK);
    tcgetattr(near_end, &t);
    CHECK(cfgetospeed(&t) == B57600 && (t.c_cflag & CSTOPB) && (t.c_cflag & CRTSCTS));
    CHECK((t.c_iflag & IXON) && (t.c_iflag & IXOFF));
    /* A speed the device does not have changes nothing. */
    CHECK(tarnix_port_set_line(port, 12345, 0, 8, 0, 0) == TARNIX_ERR_FAIL && tarnix_last_error_code() == 87);
    tcgetattr(near_end, &t);
    /* The refused call also asked for no flow control. CRTSCTS still being set shows that no part
       of a refused request is applied. */
    CHECK(cfgetospeed(&t) == B57600 && (t.c_cflag & CRTSCTS));
    /* Flow 0 must clear the flags of the earlier call, not just add nothing to them. */
    CHECK(tarnix_port_set_line(port, 19200, 0, 8, 0, 0) == TARNIX_OK);
    tcgetattr(near_end, &t);
    CHECK(cfgetospeed(&t) == B19200 && !(t.c_cflag & CRTSCTS) && !(t.c_iflag & IXON));
    tarnix_port_free(port);
}

/* Sharing needs the consent of both sides: first and second give up exclusive use before they
   open, while third keeps the default and is refused with code 5 as long as they hold the device. */
static void test_shared_opens(void) {
    struct tarnix_port* first = NULL;
    struct tarnix_port* second = NULL;
    struct tarnix_port* third = NULL;
    CHECK(tarnix_port_new(&first) == TARNIX_OK && tarnix_port_new(&second) == TARNIX_OK);
    CHECK(tarnix_port_new(&third) == TARNIX_OK);
    CHECK(tarnix_port_set_exclusive(first, 0) == TARNIX_OK && tarnix_port_set_exclusive(second, 0) == TARNIX_OK);
    CHECK(tarnix_port_open_device(first, device, 9600, 0, 8, 0, NULL) == TARNIX_OK);
    CHECK(tarnix_port_open_device(second, device, 9600, 0, 8, 0, NULL) == TARNIX_OK);
    CHECK(tarnix_port_open_device(third, device, 9600, 0, 8, 0, NULL) == TARNIX_ERR_FAIL);
    CHECK(tarnix_last_error_code() == 5);
    /* Both holders have to close before third, which wants the device alone, can open it. */
    CHECK(tarnix_port_close(first) == TARNIX_OK && tarnix_port_close(second) == TARNIX_OK);
    /* An exclusive holder keeps a shared open out. */
    CHECK(tarnix_port_open_device(third, device, 9600, 0, 8, 0, NULL) == TARNIX_OK);
    CHECK(tarnix_port_open_device(first, device, 9600, 0, 8, 0, NULL) == TARNIX_ERR_FAIL);
    tarnix_port_free(first);
    tarnix_port_free(second);
    tarnix_port_free(third);
}

/* Handed to cancel_later by pointer from the test's stack, so the thread must be joined before the
   fields change or the test returns. */
struct canceller {
    struct tarnix_port* port;
    int read, write;
};

static void* cancel_later(void* argument) {
    const struct canceller* c = argument;
    /* The pause lets the main thread enter its wait first. A cancel that came too early would
       still end the read, but the check for at least 150 ms would fail. */
    usleep(200 * 1000);
    tarnix_port_cancel(c->port, c->read, c->write);
    return NULL;
}

static void test_gaps_and_cancels(void) {
    struct tarnix_port* port = NULL;
    uint8_t buf[16];
    size_t count = 0;
    double start;
    pthread_t thread;
    struct canceller c;
    CHECK(tarnix_port_new(&port) == TARNIX_OK);
    CHECK(tarnix_port_open_device(port, device, 9600, 0, 8, 0, NULL) == TARNIX_OK);

    /* The gap after the last byte ends the read, long before its time-out. */
    CHECK(write(far_end, "ab", 2) == 2);
    start = now_ms();
    /* The time-out is 5000 ms and the gap 50 ms. With two of 16 bytes filled, only the gap can end
       the read early, and the 2500 ms limit leaves room for a slow machine. */
    CHECK(tarnix_port_read_gap(port, buf, sizeof buf, 5000, 50, &count) == TARNIX_OK && count == 2);
    CHECK(memcmp(buf, "ab", 2) == 0 && now_ms() - start < 2500);
    /* Before the first byte only the time-out counts. */
    start = now_ms();
    /* With nothing sent, a gap of 20 ms must not end the read. It lasts the full 300 ms, checked
       with 10 ms of slack, and running out of time is TARNIX_OK with a count of 0. */
    CHECK(tarnix_port_read_gap(port, buf, sizeof buf, 300, 20, &count) == TARNIX_OK && count == 0);
    CHECK(now_ms() - start >= 290);

    /* A read without a time-out, cancelled from another thread, keeps what came. */
    CHECK(write(far_end, "x", 1) == 1);
    c.port = port, c.read = 1, c.write = 0;
    CHECK(pthread_create(&thread, NULL, cancel_later, &c) == 0);
    start = now_ms();
    CHECK(tarnix_port_read_wait(port, buf, sizeof buf, -1, &count) == TARNIX_ERR_CANCELLED && count == 1);
    CHECK(now_ms() - start >= 150 && tarnix_last_error_code() == 995);
    /* Joined here because the thread handle and `c` are used again for the write. */
    pthread_join(thread, NULL);
    /* Raised while nothing waits, a cancel stops the next wait at once. */
    CHECK(tarnix_port_cancel(port, 1, 0) == TARNIX_OK);
    start = now_ms();
    CHECK(tarnix_port_read_wait(port, buf, sizeof buf, 5000, &count) == TARNIX_ERR_CANCELLED && count == 0);
    CHECK(now_ms() - start < 2500);
    /* The cancel was used up by the wait it stopped: this read runs to its time-out and returns
       normally. */
    CHECK(tarnix_port_read_wait(port, buf, sizeof buf, 50, &count) == TARNIX_OK && count == 0);

    /* Nobody reads the far end: a write without a time-out, cancelled. */
    {
        /* One MiB is far more than a pty queues, so the write has to block part of the way. Static
           storage keeps the block off the stack. */
        static uint8_t block[1 << 20];
        c.read = 0, c.write = 1;
        CHECK(pthread_create(&thread, NULL, cancel_later, &c) == 0);
        CHECK(tarnix_port_write_wait(port, block, sizeof block, -1, &count) == TARNIX_ERR_CANCELLED);
        /* The count tells how much went out before the cancel: some bytes, but not the whole
           block. */
        CHECK(count > 0 && count < sizeof block);
        pthread_join(thread, NULL);
    }
    tarnix_port_free(port);
}

int main(void) {
    if (openpty(&far_end, &near_end, device, NULL, NULL) != 0) {
        perror("openpty");
        return 1;
    }
    {
        struct termios raw;
        tcgetattr(far_end, &raw);
        /* Raw mode stops the terminal from echoing bytes or holding them until a newline. On Linux
           the far end's descriptor reaches the same termios as the near end's. */
        cfmakeraw(&raw);
        tcsetattr(far_end, TCSANOW, &raw);
    }
    test_without_an_open_port();
    test_settings_in_place();
    test_shared_opens();
    test_gaps_and_cancels();
    close(near_end);
    close(far_end);
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    /* The count itself would not do as an exit status: only its low 8 bits survive, so 256
       failures would look like success. */
    return failures ? 1 : 0;
}
