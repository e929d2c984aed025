/*
 * Spawns a program with its output and error on two pipes, gathers both until they close or the
 * time is up, then reaps it. One poll loop watches both pipes, since a program that fills one
 * while only the other is read would block. EnvironmentWith builds an environment in the form that
 * RunProgram takes.
 */
#include "support/run_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

extern char** environ;

namespace tarnix::test_support {
namespace {

// Text without an equals sign is its own name, as find then gives npos.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides,
                                         bool (*drop)(const std::string& entry)) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (drop && drop(entry)) continue;
        bool replaced = false;
        // Whole names are compared: PATH=/x replaces PATH but leaves PATH_EXTRA alone.
        for (const std::string& o : overrides) replaced |= NameOf(o) == NameOf(entry);
        if (!replaced) environment.push_back(entry);
    }
    // The overrides go in as they are, without asking drop.
    environment.insert(environment.end(), overrides.begin(), overrides.end());
    return environment;
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      int timeout_ms) {
    std::vector<std::string> args = argv, env = environment;
    std::vector<char*> arg_pointers = Pointers(args), env_pointers = Pointers(env);

    int out[2], err[2];
    // Close-on-exec keeps the pipes' own descriptors out of the program; the copies that dup2
    // makes on 1 and 2 stay open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, arg_pointers[0], &actions, nullptr, arg_pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process holds the write ends, reading would never come to end of file.
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("posix_spawn failed: " + argv[0]);
    }

    ProgramRun run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_pipes = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (open_pipes > 0) {
        // Counted afresh each round, so the timeout bounds the whole loop and not each poll.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // A program that hangs is ended, so that the test fails instead of waiting forever.
        if (left <= 0) {
            kill(pid, SIGKILL);
            run.timed_out = true;
            break;
        }
        const int ready = poll(fds, 2, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            // POLLHUP can come with bytes still in the pipe, so only a read of 0 or an error
            // closes it.
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll passes over an entry with a negative descriptor.
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // SIGKILL is 9, so a program killed at the timeout gives 128 + 9 = 137.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (run.timed_out) run.err += "\n[ended after " + std::to_string(timeout_ms) + " ms]\n";
    return run;
}

}  // namespace tarnix::test_support
