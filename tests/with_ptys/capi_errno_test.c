/* The errno behind each failure, beside the Windows code, from C: opens by path and by
 * number, the probe, and a pty the user may not open (mode 600, another user's, opened by a
 * child that has dropped root; a user who is not root takes the permission from a pty of
 * its own instead). */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <grp.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tarnix/tarnix.h>
#include <unistd.h>

#include "../../support/check.h"

static int last_error_is(const char* message, int32_t code, int error_number) {
    char text[512];
    tarnix_last_error_message(text, sizeof text, NULL);
    if (strcmp(text, message) == 0 && tarnix_last_error_code() == code && tarnix_last_error_errno() == error_number)
        return 1;
    fprintf(stderr, "  last error: \"%s\", code %d, errno %d\n", text, (int)tarnix_last_error_code(),
            tarnix_last_error_errno());
    return 0;
}

/* A pty pair: the far end is kept, the device's path in `device`. */
static int make_pty(char* device, size_t size) {
    int far_end = -1, near_end = -1;
    char name[128];
    if (openpty(&far_end, &near_end, name, NULL, NULL) != 0) return -1;
    close(near_end);
    snprintf(device, size, "%s", name);
    return far_end;
}

/* Opens by path and by number: the path and the system's words by path, the Windows box
   text by number; the errno beside the code either way. */
static void test_opens(void) {
    char held[128], folder[] = "/tmp/tarnix-errno-XXXXXX", file[160], table[512], expected[512];
    const int far_end = make_pty(held, sizeof held);
    struct tarnix_port* holder = NULL;
    struct tarnix_port* port = NULL;
    int32_t open = -1;
    size_t i;
    FILE* made;
    CHECK(far_end >= 0 && mkdtemp(folder) != NULL);
    snprintf(file, sizeof file, "%s/settings.txt", folder);
    made = fopen(file, "w");
    CHECK(made != NULL);
    if (made) fclose(made);
    snprintf(table, sizeof table, "1=%s,2=/nonexistent/ttyUSB9,3=%s,4=%s", held, folder, file);
    setenv("TARNIX_PORTS", table, 1);
    CHECK(tarnix_port_new(&holder) == TARNIX_OK && tarnix_port_new(&port) == TARNIX_OK);
    CHECK(tarnix_port_open_device(holder, held, 9600, 0, 8, 0, &open) == TARNIX_OK && open == 1);
    CHECK(tarnix_last_error_errno() == 0);
    {
        const struct {
            int number; /* 0: by path */
            const char* path;
            const char* message; /* %s: the path */
            int32_t code;
            int error_number;
        } cases[] = {
            {0, held, "%s: Device or resource busy", 5, EBUSY},
            {0, "/nonexistent/ttyUSB9", "%s: No such file or directory", 2, ENOENT},
            {0, folder, "%s: Is a directory\n%s is not a serial port: a directory.", 50, EISDIR},
            {0, file, "%s: Inappropriate ioctl for device\n%s is not a serial port: a regular file.", 50, ENOTTY},
            {1, held, "COM1: Is already open.", 5, EBUSY},
            {2, "", "COM2: Invalid or unsupported port.", 2, ENOENT},
            {3, folder, "COM3:  Unknown error #-50.\n%s is not a serial port: a directory.", 50, EISDIR},
            {7, "", "COM7: Invalid or unsupported port.", 2, ENOENT},
        };
        for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            open = -1;
            if (cases[i].number == 0) {
                CHECK(tarnix_port_open_device(port, cases[i].path, 9600, 0, 8, 0, &open) == TARNIX_ERR_FAIL);
            } else {
                CHECK(tarnix_port_set_number(port, cases[i].number) == TARNIX_OK);
                CHECK(tarnix_port_open(port, &open) == TARNIX_ERR_FAIL);
            }
            snprintf(expected, sizeof expected, cases[i].message, cases[i].path, cases[i].path);
            CHECK(open == 0);
            if (!last_error_is(expected, cases[i].code, cases[i].error_number)) fprintf(stderr, "  case %zu\n", i);
        }
    }
    /* A call that fails without a system call, and one that succeeds, give no errno. */
    CHECK(tarnix_port_open_device(port, "relative", 9600, 0, 8, 0, &open) == TARNIX_ERR_ARG);
    CHECK(tarnix_last_error_errno() == 0);
    CHECK(tarnix_port_open_device(port, "/nonexistent/ttyUSB9", 9600, 0, 8, 0, &open) == TARNIX_ERR_FAIL);
    CHECK(tarnix_port_close(holder) == TARNIX_OK && tarnix_last_error_errno() == 0 && tarnix_last_error_code() == 0);
    tarnix_port_free(port);
    tarnix_port_free(holder);
    unlink(file);
    rmdir(folder);
    close(far_end);
}

/* The probe's open errno tells a held port from an absent one beside the Windows codes. */
static void test_probe(void) {
    char held[128], table[256];
    const int far_end = make_pty(held, sizeof held);
    struct tarnix_port* holder = NULL;
    struct tarnix_probe_finding findings[2];
    const int32_t ports[2] = {1, 2};
    int32_t errnos[2] = {-1, -1}, open_errno = -1, open = 0;
    snprintf(table, sizeof table, "1=%s,2=/nonexistent/ttyUSB9", held);
    setenv("TARNIX_PORTS", table, 1);
    CHECK(tarnix_port_new(&holder) == TARNIX_OK);
    CHECK(tarnix_port_open_device(holder, held, 9600, 0, 8, 0, &open) == TARNIX_OK && open == 1);
    CHECK(tarnix_probe_ports_errno(NULL, ports, 2, findings, errnos) == TARNIX_OK);
    CHECK(findings[0].outcome == TARNIX_PROBE_HELD && findings[0].open_error == 5 && errnos[0] == EBUSY);
    CHECK(findings[1].outcome == TARNIX_PROBE_ABSENT && findings[1].open_error == 2 && errnos[1] == ENOENT);
    CHECK(tarnix_probe_device_errno(held, &findings[0], &open_errno) == TARNIX_OK);
    CHECK(findings[0].outcome == TARNIX_PROBE_HELD && open_errno == EBUSY);
    /* The object's own port is held without being tried: no errno. */
    CHECK(tarnix_probe_ports_errno(holder, ports, 1, findings, errnos) == TARNIX_OK);
    CHECK(findings[0].outcome == TARNIX_PROBE_HELD && findings[0].open_error == 0 && errnos[0] == 0);
    /* Every element is written on every way out; the errnos may be left out. */
    errnos[0] = errnos[1] = -1;
    CHECK(tarnix_probe_ports_errno(NULL, NULL, 2, findings, errnos) == TARNIX_ERR_ARG);
    CHECK(errnos[0] == 0 && errnos[1] == 0);
    open_errno = -1;
    CHECK(tarnix_probe_device_errno("relative", &findings[0], &open_errno) == TARNIX_ERR_ARG && open_errno == 0);
    CHECK(tarnix_probe_ports_errno(NULL, ports, 2, findings, NULL) == TARNIX_OK);
    CHECK(tarnix_probe_device_errno(held, &findings[0], NULL) == TARNIX_OK);
    tarnix_port_free(holder);
    close(far_end);
}

/* What a user who may not open the device sees: code 5 as for a held port, but EACCES. */
static int check_no_permission(const char* device) {
    struct tarnix_port* port = NULL;
    struct tarnix_probe_finding finding;
    int32_t open = -1, open_errno = -1;
    const int32_t number = 1;
    char expected[256];
    CHECK(tarnix_port_new(&port) == TARNIX_OK);
    CHECK(tarnix_port_open_device(port, device, 9600, 0, 8, 0, &open) == TARNIX_ERR_FAIL && open == 0);
    snprintf(expected, sizeof expected, "%s: Permission denied", device);
    CHECK(last_error_is(expected, 5, EACCES));
    CHECK(tarnix_port_set_number(port, 1) == TARNIX_OK);
    CHECK(tarnix_port_open(port, &open) == TARNIX_ERR_FAIL && open == 0);
    snprintf(expected, sizeof expected, "COM1: Is already open.\n%s: Permission denied", device);
    CHECK(last_error_is(expected, 5, EACCES));
    CHECK(tarnix_probe_device_errno(device, &finding, &open_errno) == TARNIX_OK);
    CHECK(finding.outcome == TARNIX_PROBE_HELD && finding.open_error == 5 && open_errno == EACCES);
    CHECK(tarnix_probe_ports_errno(NULL, &number, 1, &finding, &open_errno) == TARNIX_OK);
    CHECK(finding.outcome == TARNIX_PROBE_HELD && open_errno == EACCES);
    tarnix_port_free(port);
    return failures;
}

static void test_no_permission(void) {
    char device[128], table[160];
    const int far_end = make_pty(device, sizeof device);
    pid_t child;
    int status = -1;
    CHECK(far_end >= 0);
    snprintf(table, sizeof table, "1=%s", device);
    setenv("TARNIX_PORTS", table, 1);
    if (geteuid() == 0) {
        /* Root passes every mode: the device becomes daemon's, and a child that is nobody opens it. */
        CHECK(chown(device, 1, 1) == 0 && chmod(device, 0600) == 0);
    } else {
        CHECK(chmod(device, 0) == 0);
    }
    child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, NULL) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        _exit(check_no_permission(device) ? 1 : 0);
    }
    CHECK(child > 0 && waitpid(child, &status, 0) == child);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(far_end);
}

int main(void) {
    test_opens();
    test_probe();
    test_no_permission();
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
