#include "platform/posix/serial_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/posix/kernel_termios.h"
#include "platform/posix/system_error.h"
#include "platform/posix/unique_fd.h"

namespace tarnix::platform {

struct PosixSerialDevices::Line {
    int fd = -1;
    // The settings as the driver holds them, read back after every change. Another program
    // can change them only on a line it shares (or as root, or at the far end of a pty): the
    // settings of a line held exclusively are read from here, and asked for only before a
    // change is left out as none (SetCommState).
    std::mutex settings_mutex;
    termios settings{};
    bool exclusive = false;
    // A port object applies its DCB right after the open, and raw mode comes with it: one
    // change of the settings where there would be two. A line opened otherwise is made raw
    // before its first transfer, and a probe's line (OpenWaitable) at its open.
    std::atomic<bool> raw_pending{true};
    CommTimeouts timeouts;
    CommState state;  // what termios cannot hold (DTR and RTS control, limits, characters)
    uint32_t events = 0;
    serial_icounter_struct counts{};  // the driver's error counts at the last ClearCommError
    bool counts_unknown = false;      // the driver keeps none (a pty): not asked again
    bool lines_applied = false;       // a DCB was applied: later ones switch only what changed
    // Counters another thread raises to stop a waiting read or write (Cancel), made by the
    // first wait or cancel that needs one: -1 until then, and when the system gives none,
    // in which case nothing can be cancelled. They go with the last holder of the line, not
    // at its close: a cancel that found the line may still make or raise one.
    std::atomic<int> cancel_read{-1};
    std::atomic<int> cancel_write{-1};
    ~Line() {
        for (const std::atomic<int>* counter : {&cancel_read, &cancel_write})
            if (*counter >= 0) close(*counter);
    }
    bool no_modem_lines = false;  // a switch found none (a pty): not switched again
};

namespace {

struct Speed {
    uint32_t rate;
    speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedCode(uint32_t rate, speed_t* code) {
    for (const Speed& s : kSpeeds)
        if (s.rate == rate) {
            *code = s.code;
            return true;
        }
    return false;
}

uint32_t SpeedRate(speed_t code) {
    for (const Speed& s : kSpeeds)
        if (s.code == code) return s.rate;
    return 0;
}

long LastError() { return NoteErrno(errno); }

// Raw, no modem control of the open itself. VMIN 1 with the descriptor not blocking: a
// read gives what has arrived or fails with EAGAIN, and gives 0 only on a hung-up line.
// (VMIN 0 would give 0 for both.)
void MakeRaw(termios* t) {
    cfmakeraw(t);
    t->c_cflag |= CLOCAL | CREAD;
    t->c_cc[VMIN] = 1;
    t->c_cc[VTIME] = 0;
}

// Field by field: the structure has padding.
bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

uint64_t NowMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

constexpr uint64_t kForever = UINT64_MAX;

constexpr int kCancelled = 2;

// Takes a cancel's count, so that it stops one transfer.
void TakeCancel(int cancel) {
    eventfd_t count = 0;
    eventfd_read(cancel, &count);
}

// The line's counter in `slot`, made now if it has none yet: -1 when the system gives none.
// Two threads may ask at once; one counter is kept.
int CancelCounter(std::atomic<int>& slot) {
    const int known = slot.load(std::memory_order_acquire);
    if (known >= 0) return known;
    const int made = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (made < 0) return -1;
    int expected = -1;
    if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
    close(made);
    return expected;
}

// How often a wait without a counter looks for one again.
constexpr uint64_t kCounterRetry = 100000;

// Waits until the line is ready for `events` or the deadline (microseconds, kForever for
// none) has passed, or the line's counter in `slot` is raised: 1 ready, 0 timed out,
// kCancelled, -1 failed. A wait that finds no counter (the process has no descriptor left)
// looks again now and then: a cancel that made one meanwhile has raised it.
int WaitFor(int fd, short events, uint64_t deadline, std::atomic<int>& slot) {
    for (;;) {
        const int cancel = CancelCounter(slot);
        pollfd entries[2] = {{fd, events, 0}, {cancel, POLLIN, 0}};
        const uint64_t now = NowMicroseconds();
        if (deadline != kForever && now >= deadline) return 0;
        const uint64_t until = cancel >= 0 ? deadline : std::min(deadline, now + kCounterRetry);
        timespec wait{};
        if (until != kForever) {
            const uint64_t left = until - now;
            wait.tv_sec = static_cast<time_t>(left / 1000000u);
            wait.tv_nsec = static_cast<long>(left % 1000000u * 1000u);
        }
        const int ready = ppoll(entries, cancel >= 0 ? 2 : 1, until == kForever ? nullptr : &wait, nullptr);
        if (ready > 0 && entries[1].revents != 0) {
            TakeCancel(cancel);
            return kCancelled;
        }
        if (ready > 0) return 1;
        if (ready == 0 && until == deadline) return 0;
        if (ready < 0 && errno != EINTR) return -1;
    }
}

// Writes the bytes, waiting for room until the deadline: kTimeout when it passes first,
// kOperationAborted when `cancel` is raised meanwhile.
long WriteUntil(int fd, const uint8_t* data, uint32_t size, uint64_t deadline, uint32_t* moved,
                std::atomic<int>& cancel) {
    while (*moved < size) {
        const ssize_t n = write(fd, data + *moved, size - *moved);
        if (n > 0) {
            *moved += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return LastError();
        const int ready = WaitFor(fd, POLLOUT, deadline, cancel);
        if (ready == 0) return NoteFailure(kTimeout, 0);
        if (ready == kCancelled) return NoteFailure(kOperationAborted, ECANCELED);
        if (ready < 0) return LastError();
    }
    return kSuccess;
}

// Switches the modem lines in `bits` on or off. A device without modem lines (a pty)
// has nothing to switch, which is no failure; *none notes it.
long SwitchLines(int fd, int bits, bool on, bool* none) {
    if (bits == 0 || *none) return kSuccess;
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return kSuccess;
    if (errno != ENOTTY && errno != EINVAL) return LastError();
    *none = true;
    return kSuccess;
}

}  // namespace

namespace {

// This process's id, asked once (and again in a child made by fork): every open asks.
std::atomic<pid_t> g_pid{0};

pid_t ThisProcess() {
    pid_t pid = g_pid.load(std::memory_order_relaxed);
    if (pid != 0) return pid;
    static const bool forgotten_in_children =
        pthread_atfork(nullptr, nullptr, [] { g_pid.store(0, std::memory_order_relaxed); }) == 0;
    pid = getpid();
    if (forgotten_in_children) g_pid.store(pid, std::memory_order_relaxed);
    return pid;
}

// What an open line is given back at its close, or when the process ends on a signal: the
// settings it had, and its exclusive flag dropped only when this library set it.
struct HeldLine {
    termios saved{};
    bool set_exclusive = false;
    pid_t taker = ThisProcess();  // a child made by fork shares the line, but it is not the child's
};

struct HeldLines {
    std::mutex mutex;
    std::map<int, HeldLine> lines;  // by descriptor
    bool given_back = false;        // the process is ending: no line is taken any more
};

std::atomic<HeldLines*> g_held{nullptr};  // once made: read at the process's end without making it

HeldLines& Held() {
    static HeldLines* held = g_held = new HeldLines;  // outlives every other static: a signal may come late
    return *held;
}

void GiveBack(int fd, const HeldLine& line) {
    SetTermiosNow(fd, line.saved);
    // The tty keeps TIOCEXCL past the close while the far end of a pty lives on.
    if (line.set_exclusive) ioctl(fd, TIOCNXCL);
}

// Sets the exclusive flag (for an exclusive open) and keeps what to give back: under the
// lock, so that a signal's restore sees every line before it is changed.
long Take(int fd, HeldLine line, bool exclusive) {
    HeldLines& held = Held();
    std::lock_guard<std::mutex> lock(held.mutex);
    if (held.given_back) return NoteFailure(kOperationAborted, 0);
    if (exclusive && ioctl(fd, TIOCEXCL) != 0) return LastError();
    line.set_exclusive = exclusive;
    held.lines[fd] = line;
    return kSuccess;
}

// Gives the line back and forgets it; the caller closes the descriptor.
void Release(int fd) {
    HeldLines& held = Held();
    std::lock_guard<std::mutex> lock(held.mutex);
    const auto found = held.lines.find(fd);
    if (found == held.lines.end()) return;
    GiveBack(fd, found->second);
    held.lines.erase(found);
}

}  // namespace

void RestoreHeldLines() {
    HeldLines& held = Held();
    std::lock_guard<std::mutex> lock(held.mutex);
    held.given_back = true;
    for (const auto& [fd, line] : held.lines) GiveBack(fd, line);
}

namespace {

// A program that ends, or unloads the library, with ports still open gets them back as they
// were: a pty keeps its exclusive flag and settings past the last close, and a serial
// driver keeps the settings. A function of the fini array, so that nothing pins the library.
__attribute__((destructor)) void GiveBackAtEnd() {
    try {
        if (!g_held) return;
        HeldLines& held = *g_held;
        // Not waited for: after a fork the lock may be held by a thread the child does not have.
        std::unique_lock<std::mutex> lock(held.mutex, std::try_to_lock);
        if (!lock) return;
        held.given_back = true;
        for (const auto& [fd, line] : held.lines)
            if (line.taker == ThisProcess()) GiveBack(fd, line);
    } catch (...) {
    }
}

}  // namespace

int PortOfDeviceName(const std::string& name) {
    std::string rest = name;
    if (rest.rfind("\\\\.\\", 0) == 0) rest = rest.substr(4);
    if (rest.size() < 4 || (std::toupper(static_cast<unsigned char>(rest[0])) != 'C') ||
        std::toupper(static_cast<unsigned char>(rest[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(rest[2])) != 'M')
        return 0;
    rest = rest.substr(3);
    if (!rest.empty() && rest.back() == ':' && name.rfind("\\\\.\\", 0) != 0) rest.pop_back();
    if (rest.empty() || rest.size() > 3 || rest[0] == '0') return 0;
    for (char c : rest)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return std::stoi(rest);
}

namespace {

// The settings the driver holds now: for a line held exclusively, as read back last. The
// caller holds the line's settings_mutex.
long CurrentSettings(const PosixSerialDevices::Line& line, termios* settings) {
    if (line.exclusive) {
        *settings = line.settings;
        return kSuccess;
    }
    return tcgetattr(line.fd, settings) == 0 ? kSuccess : NoteErrno(errno);
}

// Sets the line's settings, and reads back what the driver made of them (a pty keeps 8
// bits without parity whatever it is given).
long ApplySettings(PosixSerialDevices::Line& line, const termios& settings) {
    if (SetTermiosNow(line.fd, settings) != 0 || tcgetattr(line.fd, &line.settings) != 0) return NoteErrno(errno);
    return kSuccess;
}

// Raw bytes before any byte moves: the DCB's binary mode is the only mode there is.
long EnsureRaw(PosixSerialDevices::Line& line) {
    if (!line.raw_pending.load(std::memory_order_acquire)) return kSuccess;
    std::lock_guard<std::mutex> lock(line.settings_mutex);
    if (!line.raw_pending.load(std::memory_order_relaxed)) return kSuccess;
    termios raw{};
    if (const long error = CurrentSettings(line, &raw)) return error;
    MakeRaw(&raw);
    if (const long error = ApplySettings(line, raw)) return error;
    line.raw_pending.store(false, std::memory_order_release);
    return kSuccess;
}

}  // namespace

PosixSerialDevices::~PosixSerialDevices() {
    for (auto& [handle, line] : lines_) {
        Release(line->fd);
        close(line->fd);
    }
}

void PosixSerialDevices::SetExclusive(bool exclusive) { exclusive_ = exclusive; }

int PosixSerialDevices::Descriptor(DeviceHandle device) {
    const auto line = Find(device);
    return line ? line->fd : -1;
}

long PosixSerialDevices::Cancel(DeviceHandle device, bool read, bool write) {
    const auto line = Find(device);
    if (!line) return kInvalidHandle;
    const int reads = read ? CancelCounter(line->cancel_read) : -1;
    const int writes = write ? CancelCounter(line->cancel_write) : -1;
    if ((read && reads < 0) || (write && writes < 0)) return kNotSupported;
    if (read) eventfd_write(reads, 1);
    if (write) eventfd_write(writes, 1);
    return kSuccess;
}

void PosixSerialDevices::SetTable(PortTable table) { SetTable(std::make_shared<const PortTable>(std::move(table))); }

void PosixSerialDevices::SetTable(std::shared_ptr<const PortTable> table, PortEntry outside) {
    std::lock_guard<std::mutex> lock(mutex_);
    table_ = std::move(table);
    outside_ = std::move(outside);
}

PortTable PosixSerialDevices::Table() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (outside_.number == 0 || table_->DeviceOf(outside_.number)) return *table_;
    std::vector<PortEntry> entries = table_->entries();
    entries.insert(std::upper_bound(entries.begin(), entries.end(), outside_,
                                    [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; }),
                   outside_);
    return PortTable(std::move(entries));
}

std::string PosixSerialDevices::DeviceOfName(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    const int port = PortOfDeviceName(name);
    if (port == 0) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    if (const std::string* device = table_->DeviceOf(port)) return *device;
    return outside_.number == port ? outside_.device : std::string();
}

std::shared_ptr<PosixSerialDevices::Line> PosixSerialDevices::Find(DeviceHandle device) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = lines_.find(device);
    return found == lines_.end() ? nullptr : found->second;
}

std::shared_ptr<PosixSerialDevices::Line> PosixSerialDevices::FindRaw(DeviceHandle device, long* error) {
    auto line = Find(device);
    *error = line ? EnsureRaw(*line) : NoteFailure(kInvalidHandle, EBADF);
    return *error == kSuccess ? line : nullptr;
}

long PosixSerialDevices::Open(const std::string& name, DeviceHandle* device) { return Open(name, device, false); }

long PosixSerialDevices::Open(const std::string& name, DeviceHandle* device, bool raw_now) {
    const long error = OpenLine(name, device, raw_now);
    std::lock_guard<std::mutex> lock(mutex_);
    if (error == kSuccess)
        refusals_.erase(name);
    else
        refusals_[name] = {error, ErrnoBehind(error)};
    return error;
}

NotedFailure PosixSerialDevices::OpenRefusal(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = refusals_.find(name);
    return found == refusals_.end() ? NotedFailure{} : found->second;
}

long PosixSerialDevices::OpenLine(const std::string& name, DeviceHandle* device, bool raw_now) {
    *device = 0;
    const std::string path = DeviceOfName(name);
    if (path.empty()) return NoteFailure(kFileNotFound, ENOENT);
    // Neither a file nor the user's own terminal or a console is ever written to or set raw;
    // what is no device is not even opened. A folder is EISDIR, another file ENOTTY; a console
    // is refused by this library itself, without an errno.
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && (!S_ISCHR(info.st_mode) || IsConsole(info.st_rdev, sys_root_)))
        return NoteFailure(kNotSupported, S_ISDIR(info.st_mode) ? EISDIR : S_ISCHR(info.st_mode) ? 0 : ENOTTY);
    // Not blocking, so that opening waits for no carrier and reads can be timed here.
    UniqueFd fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return LastError();
    // The kernel tells a session's own terminal apart, and only that one, by its session.
    pid_t session = 0;
    if (ioctl(fd.get(), TIOCGSID, &session) == 0) return kNotSupported;
    HeldLine held;
    if (tcgetattr(fd.get(), &held.saved) != 0)
        return errno == ENOTTY || errno == EINVAL ? NoteFailure(kNotSupported, ENOTTY) : LastError();
    // Root passes another program's TIOCEXCL: the flag is read, not trusted to fail the open.
    int excluded = 0;
    if (ioctl(fd.get(), TIOCGEXCL, &excluded) == 0 && excluded) return NoteFailure(kAccessDenied, EBUSY);
    // Another program's flock holds the port too; a shared open refuses only an exclusive one.
    const bool exclusive = exclusive_;
    if (flock(fd.get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? NoteFailure(kAccessDenied, EBUSY) : LastError();
    if (const long refused = Take(fd.get(), held, exclusive)) return refused;

    auto line = std::make_shared<Line>();
    line->exclusive = exclusive;
    line->settings = held.saved;
    line->fd = fd.release();
    line->state.binary = true;
    line->state.dtr_control = kDtrControlEnable;  // opening a tty raises DTR and RTS
    line->state.rts_control = kRtsControlEnable;
    line->state.xon_char = static_cast<char>(held.saved.c_cc[VSTART]);
    line->state.xoff_char = static_cast<char>(held.saved.c_cc[VSTOP]);
    line->counts_unknown = ioctl(line->fd, TIOCGICOUNT, &line->counts) != 0 && (errno == ENOTTY || errno == EINVAL);
    if (raw_now)
        if (const long error = EnsureRaw(*line)) {
            Release(line->fd);
            close(line->fd);
            return error;
        }

    std::lock_guard<std::mutex> lock(mutex_);
    *device = next_++;
    lines_[*device] = std::move(line);
    return kSuccess;
}

long PosixSerialDevices::SetupComm(DeviceHandle device, uint32_t, uint32_t) {
    return Find(device) ? kSuccess : NoteFailure(kInvalidHandle, EBADF);
}

long PosixSerialDevices::GetCommState(DeviceHandle device, CommState* state) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    termios t{};
    {
        std::lock_guard<std::mutex> lock(line->settings_mutex);
        if (const long error = CurrentSettings(*line, &t)) return error;
    }
    CommState s = line->state;
    s.baud_rate = SpeedRate(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
        case CS5:
            s.byte_size = 5;
            break;
        case CS6:
            s.byte_size = 6;
            break;
        case CS7:
            s.byte_size = 7;
            break;
        default:
            s.byte_size = 8;
    }
    if (!(t.c_cflag & PARENB))
        s.parity = 0;
    else if (t.c_cflag & CMSPAR)
        s.parity = (t.c_cflag & PARODD) ? 3 : 4;
    else
        s.parity = (t.c_cflag & PARODD) ? 1 : 2;
    // Linux has no one and a half stop bits: it sends two for that code.
    if (!(t.c_cflag & CSTOPB))
        s.stop_bits = 0;
    else
        s.stop_bits = line->state.stop_bits == 1 ? 1 : 2;
    s.parity_check = (t.c_iflag & INPCK) != 0 || (line->state.parity_check && s.parity == 0);
    s.outx_cts_flow = (t.c_cflag & CRTSCTS) != 0;
    s.out_x = (t.c_iflag & IXON) != 0;
    s.in_x = (t.c_iflag & IXOFF) != 0;
    s.binary = true;
    s.xon_char = static_cast<char>(t.c_cc[VSTART]);
    s.xoff_char = static_cast<char>(t.c_cc[VSTOP]);
    *state = s;
    return kSuccess;
}

long PosixSerialDevices::SetCommState(DeviceHandle device, const CommState& state) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    speed_t speed = 0;
    if (!SpeedCode(state.baud_rate, &speed) || state.byte_size < 5 || state.byte_size > 8 || state.parity > 4 ||
        state.stop_bits > 2)
        return NoteFailure(kInvalidParameter, EINVAL);
    // The kept settings of a line held exclusively stand at its first DCB (they were read at
    // the open) and at one that switches DTR or RTS (a close's, just before the settings are
    // given back). Any other asks the line: the far end of a pty, or root, may have changed
    // them, and a DCB that asks for them again must not be left out as no change.
    const bool switches = state.dtr_control != line->state.dtr_control || state.rts_control != line->state.rts_control;
    const bool kept_stand = !line->lines_applied || switches;
    std::lock_guard<std::mutex> lock(line->settings_mutex);
    termios t{};
    if (kept_stand) {
        if (const long error = CurrentSettings(*line, &t)) return error;
    } else if (tcgetattr(line->fd, &t) != 0) {
        return LastError();
    }
    const termios before = t;
    MakeRaw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag = (t.c_cflag & ~CSIZE) | kSizes[state.byte_size - 5];
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (state.parity) {
        case 1:
            t.c_cflag |= PARENB | PARODD;
            break;
        case 2:
            t.c_cflag |= PARENB;
            break;
        case 3:
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case 4:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
    if (state.stop_bits != 0) t.c_cflag |= CSTOPB;
    if (state.parity_check && state.parity != 0) t.c_iflag |= INPCK;
    if (state.outx_cts_flow || state.rts_control == kRtsControlHandshake) t.c_cflag |= CRTSCTS;
    if (state.out_x) t.c_iflag |= IXON;
    if (state.in_x) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(state.xon_char);
    t.c_cc[VSTOP] = static_cast<cc_t>(state.xoff_char);
    // Only the modem lines change when the settings stay (DTR and RTS off at a close).
    if (!SameSettings(t, before))
        if (const long error = ApplySettings(*line, t)) return error;
    line->raw_pending.store(false, std::memory_order_release);

    // A DCB that keeps a line's control leaves that line alone: settings changed on an open
    // port must not pulse DTR or RTS, which some cables take their power from.
    const bool first = !line->lines_applied;
    int on = 0, off = 0;
    if (first || state.dtr_control != line->state.dtr_control)
        (state.dtr_control == kDtrControlDisable ? off : on) |= TIOCM_DTR;
    if (state.rts_control != kRtsControlHandshake && (first || state.rts_control != line->state.rts_control))
        (state.rts_control == kRtsControlDisable ? off : on) |= TIOCM_RTS;
    long error = SwitchLines(line->fd, on, true, &line->no_modem_lines);
    if (error == kSuccess) error = SwitchLines(line->fd, off, false, &line->no_modem_lines);
    if (error != kSuccess) return error;
    line->state = state;
    line->lines_applied = true;
    return kSuccess;
}

long PosixSerialDevices::GetCommTimeouts(DeviceHandle device, CommTimeouts* timeouts) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    *timeouts = line->timeouts;
    return kSuccess;
}

long PosixSerialDevices::SetCommTimeouts(DeviceHandle device, const CommTimeouts& timeouts) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    // Windows refuses this one combination.
    if (timeouts.read_interval == kMaxDword && timeouts.read_total_multiplier == kMaxDword &&
        timeouts.read_total_constant == kMaxDword)
        return NoteFailure(kInvalidParameter, EINVAL);
    line->timeouts = timeouts;
    return kSuccess;
}

long PosixSerialDevices::SetCommMask(DeviceHandle device, uint32_t events) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    line->events = events;
    return kSuccess;
}

long PosixSerialDevices::GetCommModemStatus(DeviceHandle device, uint32_t* status) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    int bits = 0;
    if (ioctl(line->fd, TIOCMGET, &bits) != 0) return LastError();
    *status = ((bits & TIOCM_CTS) ? kMsCtsOn : 0) | ((bits & TIOCM_DSR) ? kMsDsrOn : 0) |
              ((bits & TIOCM_RNG) ? kMsRingOn : 0) | ((bits & TIOCM_CAR) ? kMsRlsdOn : 0);
    return kSuccess;
}

long PosixSerialDevices::Read(DeviceHandle device, uint8_t* data, uint32_t size, uint32_t* moved) {
    *moved = 0;
    long refused = kSuccess;
    const auto line = FindRaw(device, &refused);
    if (!line) return refused;
    if (size == 0) return kSuccess;
    const CommTimeouts& t = line->timeouts;
    // MAXDWORD, 0, 0: what has arrived, at once.
    const bool at_once = t.read_interval == kMaxDword && t.read_total_multiplier == 0 && t.read_total_constant == 0;
    // MAXDWORD, MAXDWORD, n: what has arrived at once, else the first bytes within n ms.
    const bool first_bytes = t.read_interval == kMaxDword && t.read_total_multiplier == kMaxDword &&
                             t.read_total_constant != 0 && t.read_total_constant != kMaxDword;
    uint64_t deadline = kForever;
    const uint64_t start = NowMicroseconds();
    if (first_bytes)
        deadline = start + uint64_t{t.read_total_constant} * 1000u;
    else if (t.read_total_multiplier != 0 || t.read_total_constant != 0)
        deadline = start + (uint64_t{t.read_total_multiplier} * size + t.read_total_constant) * 1000u;
    const uint64_t interval = t.read_interval != 0 && t.read_interval != kMaxDword ? t.read_interval * 1000ull : 0;
    uint64_t last_byte = 0;

    for (;;) {
        const ssize_t n = read(line->fd, data + *moved, size - *moved);
        if (n > 0) {
            *moved += static_cast<uint32_t>(n);
            if (*moved == size || first_bytes) return kSuccess;
            last_byte = NowMicroseconds();
            continue;
        }
        if (n == 0) return *moved > 0 ? kSuccess : NoteFailure(kNotReady, 0);  // hung up: the far end is gone
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return *moved > 0 ? kSuccess : LastError();
        if (at_once) return kSuccess;
        uint64_t until = deadline;
        if (interval != 0 && *moved > 0 && last_byte + interval < until) until = last_byte + interval;
        const int ready = WaitFor(line->fd, POLLIN, until, line->cancel_read);
        if (ready == 0) return kSuccess;
        if (ready == kCancelled) return NoteFailure(kOperationAborted, ECANCELED);
        if (ready < 0) return LastError();
    }
}

long PosixSerialDevices::Write(DeviceHandle device, const uint8_t* data, uint32_t size, uint32_t* moved) {
    *moved = 0;
    long refused = kSuccess;
    const auto line = FindRaw(device, &refused);
    if (!line) return refused;
    const CommTimeouts& t = line->timeouts;
    uint64_t deadline = kForever;
    if (t.write_total_multiplier != 0 || t.write_total_constant != 0)
        deadline = NowMicroseconds() + (uint64_t{t.write_total_multiplier} * size + t.write_total_constant) * 1000u;
    return WriteUntil(line->fd, data, size, deadline, moved, line->cancel_write);
}

long PosixSerialDevices::Purge(DeviceHandle device, uint32_t flags) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    const bool rx = flags & kPurgeRxClear, tx = flags & kPurgeTxClear;
    if (!rx && !tx) return kSuccess;  // nothing waits here to be aborted
    return tcflush(line->fd, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH) == 0 ? kSuccess : LastError();
}

long PosixSerialDevices::ClearCommError(DeviceHandle device, uint32_t* errors) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    *errors = 0;
    // Every write clears the errors before and after: a driver without counts is asked once.
    if (line->counts_unknown) return kSuccess;
    serial_icounter_struct now{};
    if (ioctl(line->fd, TIOCGICOUNT, &now) != 0) {
        if (errno != ENOTTY && errno != EINVAL) return LastError();
        line->counts_unknown = true;
        return kSuccess;
    }
    const serial_icounter_struct& was = line->counts;
    *errors = (now.buf_overrun != was.buf_overrun ? kCeRxOver : 0) | (now.overrun != was.overrun ? kCeOverrun : 0) |
              (now.parity != was.parity ? kCeRxParity : 0) | (now.frame != was.frame ? kCeFrame : 0) |
              (now.brk != was.brk ? kCeBreak : 0);
    line->counts = now;
    return kSuccess;
}

long PosixSerialDevices::InputQueued(DeviceHandle device, uint32_t* bytes) {
    *bytes = 0;
    long refused = kSuccess;
    const auto line = FindRaw(device, &refused);
    if (!line) return refused;
    int queued = 0;
    if (ioctl(line->fd, TIOCINQ, &queued) != 0) {
        // A hung-up line has nothing queued; its reads tell that the far end is gone.
        if (errno == EIO) return kSuccess;
        return LastError();
    }
    *bytes = queued > 0 ? static_cast<uint32_t>(queued) : 0;
    return kSuccess;
}

long PosixSerialDevices::Close(DeviceHandle device) {
    std::shared_ptr<Line> line;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = lines_.find(device);
        if (found == lines_.end()) return NoteFailure(kInvalidHandle, EBADF);
        line = std::move(found->second);
        lines_.erase(found);
    }
    Release(line->fd);
    return close(line->fd) == 0 ? kSuccess : LastError();
}

namespace {

// The deadline `timeout_ms` from now (now itself for 0: what is ready at once), kForever
// for a negative time.
uint64_t DeadlineIn(int32_t timeout_ms) {
    return timeout_ms < 0 ? kForever : NowMicroseconds() + uint64_t(timeout_ms) * 1000u;
}

}  // namespace

long PosixSerialDevices::EscapeCommFunction(DeviceHandle device, uint32_t function) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    const bool dtr = function == kSetDtr || function == kClrDtr;
    if (!dtr && function != kSetRts && function != kClrRts) return NoteFailure(kInvalidParameter, EINVAL);
    const bool on = function == kSetDtr || function == kSetRts;
    const long error = SwitchLines(line->fd, dtr ? TIOCM_DTR : TIOCM_RTS, on, &line->no_modem_lines);
    if (error != kSuccess) return error;
    // Kept, so that the next SetCommState does not switch the line back.
    if (dtr)
        line->state.dtr_control = on ? kDtrControlEnable : kDtrControlDisable;
    else if (line->state.rts_control != kRtsControlHandshake)
        line->state.rts_control = on ? kRtsControlEnable : kRtsControlDisable;
    return kSuccess;
}

long PosixSerialDevices::SetCommBreak(DeviceHandle device, bool on) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    return ioctl(line->fd, on ? TIOCSBRK : TIOCCBRK) == 0 ? kSuccess : LastError();
}

long PosixSerialDevices::Drain(DeviceHandle device) {
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    while (tcdrain(line->fd) != 0)
        if (errno != EINTR) return LastError();
    return kSuccess;
}

long PosixSerialDevices::OutputQueued(DeviceHandle device, uint32_t* bytes) {
    *bytes = 0;
    const auto line = Find(device);
    if (!line) return NoteFailure(kInvalidHandle, EBADF);
    int queued = 0;
    if (ioctl(line->fd, TIOCOUTQ, &queued) != 0) return errno == EIO ? kSuccess : LastError();
    *bytes = queued > 0 ? static_cast<uint32_t>(queued) : 0;
    return kSuccess;
}

long PosixSerialDevices::ReadWaiting(DeviceHandle device, uint8_t* data, uint32_t size, int32_t timeout_ms,
                                     uint32_t* moved) {
    *moved = 0;
    long refused = kSuccess;
    const auto line = FindRaw(device, &refused);
    if (!line) return refused;
    const uint64_t deadline = DeadlineIn(timeout_ms);
    while (*moved < size) {
        const ssize_t n = read(line->fd, data + *moved, size - *moved);
        if (n > 0) {
            *moved += static_cast<uint32_t>(n);
            continue;
        }
        if (n == 0) return *moved > 0 ? kSuccess : NoteFailure(kNotReady, 0);  // hung up: the far end is gone
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return *moved > 0 ? kSuccess : LastError();
        const int ready = WaitFor(line->fd, POLLIN, deadline, line->cancel_read);
        if (ready == 0) break;
        if (ready == kCancelled) return NoteFailure(kOperationAborted, ECANCELED);
        if (ready < 0) return LastError();
    }
    return kSuccess;
}

long PosixSerialDevices::WriteWaiting(DeviceHandle device, const uint8_t* data, uint32_t size, int32_t timeout_ms,
                                      uint32_t* moved) {
    *moved = 0;
    long refused = kSuccess;
    const auto line = FindRaw(device, &refused);
    if (!line) return refused;
    return WriteUntil(line->fd, data, size, DeadlineIn(timeout_ms), moved, line->cancel_write);
}

size_t PosixSerialDevices::MostWaited() { return std::numeric_limits<size_t>::max(); }

long PosixSerialDevices::WaitForInput(std::span<const DeviceHandle> devices, uint32_t milliseconds,
                                      std::span<uint8_t> ready) {
    std::fill(ready.begin(), ready.end(), uint8_t{0});
    std::vector<std::shared_ptr<Line>> lines;  // held, so that no descriptor closes meanwhile
    std::vector<pollfd> entries;
    for (DeviceHandle device : devices) {
        long refused = kSuccess;
        lines.push_back(FindRaw(device, &refused));
        if (!lines.back()) return refused;
        entries.push_back({lines.back()->fd, POLLIN, 0});
    }
    const uint64_t deadline = NowMicroseconds() + uint64_t{milliseconds} * 1000u;
    for (;;) {
        const uint64_t now = NowMicroseconds();
        const uint64_t left = deadline > now ? deadline - now : 0;
        const timespec wait{static_cast<time_t>(left / 1000000u), static_cast<long>(left % 1000000u * 1000u)};
        const int count = ppoll(entries.data(), entries.size(), &wait, nullptr);
        if (count >= 0) break;
        if (errno != EINTR) return LastError();
    }
    for (size_t i = 0; i < entries.size(); ++i) ready[i] = entries[i].revents != 0 ? 1 : 0;
    return kSuccess;
}

}  // namespace tarnix::platform
