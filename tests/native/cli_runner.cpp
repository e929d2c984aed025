/*
 * Runs the command-line tool as a child process and returns its whole stdout, its whole stderr and
 * its exit code. The child gets the caller's environment with the settings folder and locale
 * replaced, and an empty stdin. Output is drained from two pipes until both reach their end, and
 * the child is waited for after that.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace tarnix::testing {

CliResult RunCli(const std::vector<std::string>& args, const std::string& config,
                 const std::vector<std::string>& environment) {
    std::vector<std::string> env;
    // Inherited settings and locale entries are left out, so the values added below don't stand
    // beside a second entry of the same name. rfind with position 0 is a prefix test.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("XDG_CONFIG_HOME=" + config);
    env.push_back("LC_ALL=C");
    for (const auto& e : environment) env.push_back(e);

    std::vector<std::string> words = {TARNIX_CLI};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of words and env, so neither vector may change from here
    // until the spawn. Both lists end with a null pointer, as exec needs.
    std::vector<char*> argv, envp;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies made on descriptors
    // 1 and 2 don't carry the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go before reading: while one is open, read never reports the
    // end and the loop below would not finish.
    close(out[1]);
    close(err[1]);
    if (spawned != 0) throw std::runtime_error("posix_spawn failed");

    CliResult result;
    // Both pipes are watched together. Reading one to its end first could block for good when the
    // child fills the other and waits for room.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    while (open_pipes > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // A finished pipe has descriptor -1, which poll ignores. A hang-up also leads to a
            // read, because data may still be waiting; the pipe is closed once read returns no
            // more.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is reported the way shells do it: SIGSEGV, 11, gives 139.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace tarnix::testing
