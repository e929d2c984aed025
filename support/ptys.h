// Real ptys for the tests: a pair held by the test itself, a socat pair with a peer
// process at its far end, a folder that goes away with the test, and child processes.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace tarnix::testing_ptys {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A pty whose far end (the master) the test holds: it plays the device at the other end
// and reads the line's settings, which the master shares with the port.
class HeldPty {
public:
    HeldPty();
    ~HeldPty();
    HeldPty(const HeldPty&) = delete;
    HeldPty& operator=(const HeldPty&) = delete;
    const std::string& device() const { return device_; }
    int far_end() const { return master_; }
    void Send(const std::string& bytes);
    // What has arrived at the far end, waiting up to `milliseconds` for the first byte.
    std::string Receive(int milliseconds = 200);
    // The far end goes away: the port is hung up.
    void Vanish();

private:
    int master_ = -1;
    // Kept open, so that the line's input is kept between the port's opens.
    int slave_ = -1;
    std::string device_;
};

// socat pty,raw,echo=0,link=<link> with support/serialpeers/peer.py MODE at the
// other end (echo, silent, modem, radio).
class PeerPty {
public:
    PeerPty(const std::string& link, const std::string& mode);
    ~PeerPty();
    PeerPty(const PeerPty&) = delete;
    PeerPty& operator=(const PeerPty&) = delete;
    const std::string& link() const { return link_; }
    // Ends socat and the peer; socat takes its link away.
    void Stop();

private:
    std::string link_;
    pid_t pid_ = -1;
};

// A program started in a group of its own, ended with that group.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Waits for the program's end: its exit status, or -1 (the program is ended after
    // `milliseconds`).
    int Wait(int milliseconds = 60000);
    void Stop();

private:
    pid_t pid_ = -1;
};

// Holds a device as another program would: util-linux flock(1), the lock held by the sleep
// it becomes (so that ending that one process frees the device). Returns
// once the lock is taken.
class Holder {
public:
    explicit Holder(const std::string& device);
    ~Holder();

private:
    pid_t pid_ = -1;
};

// Runs a program to its end with its standard output captured.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};
Ran Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

bool WaitForPath(const std::string& path, int milliseconds = 3000);

}  // namespace tarnix::testing_ptys
