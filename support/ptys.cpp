/*
 * Makes ptys and child processes for tests and takes them down again in destructors. Forked
 * children go through Exec, which gives each a process group, so that EndGroup can signal the
 * program together with what it started and then reap it. A process id of -1 marks nothing left to
 * end, which lets Stop run again after Wait or an earlier Stop. PeerPty and Holder return from
 * construction only once the link exists or the device is locked.
 */
#include "support/ptys.h"

#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace tarnix::testing_ptys {
namespace {

// The pointers lead into strings, which must stay alive and unchanged until the exec; the null
// ends the list for execvp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child: a group of its own, without the tests' lines library, then the program. It
// ends with the test, should the test die, so that it holds no output pipe of ctest's open.
[[noreturn]] void Exec(std::vector<std::string> argv) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    unsetenv("LD_PRELOAD");
    std::vector<char*> args = Pointers(argv);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit leaves alone the buffered output and exit handlers
    // copied from the parent by fork.
    _exit(127);
}

void EndGroup(pid_t pid) {
    // Signalling -1 would reach every process this one may signal, and 0 its own group.
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    // The child may not have made its group yet, so it is signalled by its own id as well.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnix-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

HeldPty::HeldPty() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    device_ = name;
    // Lets Receive read until nothing is left without blocking; Send in turn retries while the pty
    // is full.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

HeldPty::~HeldPty() { Vanish(); }

void HeldPty::Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + sent, bytes.size() - sent);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error("pty write");
    }
}

std::string HeldPty::Receive(int milliseconds) {
    std::string got;
    pollfd entry{master_, POLLIN, 0};
    // Only the first byte is waited for; bytes that come after the loop has drained the line need
    // another call.
    if (poll(&entry, 1, milliseconds) <= 0) return got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

void HeldPty::Vanish() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
}

PeerPty::PeerPty(const std::string& link, const std::string& mode) : link_(link) {
    const std::string peer = std::string(TARNIX_SOURCE_DIR) + "/support/serialpeers/peer.py";
    pid_ = fork();
    if (pid_ == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 2);
        Exec({"socat", "pty,raw,echo=0,link=" + link, "exec:python3 " + peer + " " + mode});
    }
    if (!WaitForPath(link)) throw std::runtime_error("no pty at " + link);
}

PeerPty::~PeerPty() { Stop(); }

void PeerPty::Stop() {
    EndGroup(pid_);
    pid_ = -1;
}

Child::Child(const std::vector<std::string>& argv) {
    pid_ = fork();
    if (pid_ == 0) Exec(argv);
}

Child::~Child() { Stop(); }

int Child::Wait(int milliseconds) {
    int status = 0;
    // Wait(25) looks at about 0, 10, 20 and 30 ms and then ends the program.
    for (int waited = 0; pid_ > 0; waited += 10) {
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            // Already reaped, so Stop must not signal an id that the system may hand out again.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (ended < 0 || waited >= milliseconds) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
    return -1;
}

void Child::Stop() {
    EndGroup(pid_);
    pid_ = -1;
}

Holder::Holder(const std::string& device) {
    pid_ = fork();
    if (pid_ == 0) Exec({"flock", "--exclusive", "--no-fork", device, "sleep", "600"});
    for (int i = 0; i < 300; ++i) {
        const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        // A refused shared lock is the sign that the exclusive one is held; if the probe gets the
        // lock itself, the close gives it back for flock to take.
        const bool taken = fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) != 0;
        if (fd >= 0) close(fd);
        if (taken) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("flock did not take " + device);
}

Holder::~Holder() { EndGroup(pid_); }

Ran Run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    const test_support::ProgramRun run = test_support::RunProgram(argv, test_support::EnvironmentWith(env));
    return {run.exit_code, run.out, run.err};
}

bool WaitForPath(const std::string& path, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        struct stat info {};
        // stat follows links, so a link whose target is not there yet does not count.
        if (stat(path.c_str(), &info) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace tarnix::testing_ptys
