// The serial link through the real DLL, on virtual serial pairs with peers at the far end
// (tests/runtime/serial.sh maps them). Message boxes are answered by a watcher thread.
//
// Layout "ports": COM2 silent, COM3 echo with the cable's lines, COM4 echo, COM5 a modem,
// COM6 silent with the cable's lines, COM8 an echo that leaves at an EOT byte and comes back
// on a new pair two seconds later, COM9 a device that is no serial port and whose reads and
// writes fail, COM12 echo; COM7 and COM13 absent; every other port fails at once. Layout "bare": COM2 silent, nothing
// else.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/win32/system_error_text.h"
#include "support/host/host.h"
#include "support/host/windows.h"

namespace {

constexpr int kSilent = 2, kCable = 3, kEcho = 4, kModem = 5, kLinesOnly = 6, kLeaving = 8, kFailing = 9,
              kHighEcho = 12;
constexpr int kAbsent = 7, kAbsentHigh = 13;

const char* const kCaptions[] = {"Error", "Com port error", "Comm Error", "Validate Comm Port"};

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A Unix path of serial.sh as this process reaches it.
std::string WindowsPath(const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The library's own text of a system error, as its boxes show it.
std::string SystemText(DWORD code) { return tarnix::platform::FormattedSystemError(code); }

// A message box as the user saw it.
struct SeenBox {
    std::string caption, text;
    HWND owner;
    bool yes_no;  // Yes and No buttons, else OK alone
    bool icon;
};

// Answers every box of the serial link that shows while it lives: with the given buttons
// in turn, then OK (or No). What it saw is there after Finish().
class BoxWatcher {
public:
    explicit BoxWatcher(std::vector<int> buttons = {}, std::string picture = {})
        : buttons_(std::move(buttons)), picture_(std::move(picture)), thread_([this] { Run(); }) {}
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;
    ~BoxWatcher() { Finish(); }

    // The calls are synchronous: once they have returned, every box they showed was seen.
    // The watcher reads window captions with messages, so this thread keeps serving them
    // until the watcher is done.
    const std::vector<SeenBox>& Finish() {
        stop_ = true;
        while (!done_) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
            Sleep(5);
        }
        if (thread_.joinable()) thread_.join();
        return seen_;
    }

private:
    void Run() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!stop_ && std::chrono::steady_clock::now() < give_up) {
            HWND box = nullptr;
            std::string caption;
            for (const char* c : kCaptions)
                if ((box = host::FindOwnWindow(c, 0))) {
                    caption = c;
                    break;
                }
            if (!box) {
                Sleep(10);
                continue;
            }
            Sleep(50);  // as a person would look before clicking
            SeenBox seen{caption, host::MessageBoxText(box), GetWindow(box, GW_OWNER),
                         GetDlgItem(box, IDYES) != nullptr && GetDlgItem(box, IDNO) != nullptr, HasIcon(box)};
            if (!picture_.empty() && seen_.empty() && host::WaitUntilPainted(box))
                host::SaveWindowBitmap(box, picture_);
            const int button = seen_.size() < buttons_.size() ? buttons_[seen_.size()] : seen.yes_no ? IDNO : IDOK;
            seen_.push_back(seen);
            host::PressButton(box, button);
            for (int i = 0; i < 500 && IsWindow(box); ++i) Sleep(10);
        }
        done_ = true;
    }
    static bool HasIcon(HWND box) {
        for (HWND child : host::Children(box))
            if (host::ClassName(child) == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                SendMessageA(child, STM_GETICON, 0, 0) != 0)
                return true;
        return false;
    }

    std::vector<int> buttons_;
    std::string picture_;
    std::vector<SeenBox> seen_;
    std::atomic<bool> stop_{false}, done_{false};
    std::thread thread_;
};

// What the lines library saw of DTR and RTS on a port: the last "dtr=.. rts=.." logged.
std::string LastLines(int port) {
    std::ifstream log(WindowsPath(Env("TARNIX_LINES_LOG")));
    const std::string name = Env("TARNIX_SERIAL_DIR") + "/com" + std::to_string(port) + " ";
    std::string line, last;
    while (std::getline(log, line))
        if (line.rfind(name, 0) == 0) last = line.substr(name.size());
    return last;
}

// The converter's entries of the driver, in the machine's registry.
constexpr const char* kDriverKey = "System\\CurrentControlSet\\Services\\FTSer2k";
constexpr const char* kEnumKey = "System\\CurrentControlSet\\Services\\FTSer2k\\Enum";
constexpr const char* kInstance = "FTDIBUS\\VID_0403+PID_6001+TARNIXRT\\0000";
constexpr const char* kInstanceRoot = "System\\CurrentControlSet\\Enum\\FTDIBUS\\VID_0403+PID_6001+TARNIXRT";
const std::string kParameters = std::string("System\\CurrentControlSet\\Enum\\") + kInstance + "\\Device Parameters";

void PutConverter(int port, DWORD latency) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEnumKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    RegSetValueExA(key, "0", 0, REG_SZ, reinterpret_cast<const BYTE*>(kInstance), DWORD(strlen(kInstance) + 1));
    RegCloseKey(key);
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kParameters.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        0);
    const std::string name = "COM" + std::to_string(port);
    RegSetValueExA(key, "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()), DWORD(name.size() + 1));
    RegSetValueExA(key, "LatencyTimer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&latency), sizeof latency);
    RegCloseKey(key);
}

DWORD ConverterLatency() {
    DWORD latency = 0, size = sizeof latency, type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters.c_str(), 0, KEY_READ, &key) != 0) return 0xDEAD;
    if (RegQueryValueExA(key, "LatencyTimer", nullptr, &type, reinterpret_cast<BYTE*>(&latency), &size) != 0 ||
        type != REG_DWORD)
        latency = 0xDEAD;
    RegCloseKey(key);
    return latency;
}

void RemoveConverter() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kDriverKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kDriverKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kInstanceRoot);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kInstanceRoot);
}

// Waits until the pair of a returning peer is in the state ("up" or "down"); serial.sh writes it.
bool PairIs(int port, const std::string& state) {
    const std::string path = WindowsPath(Env("TARNIX_SERIAL_DIR") + "/pair" + std::to_string(port) + ".state");
    for (int i = 0; i < 400; ++i) {
        std::ifstream file(path);
        std::string seen;
        if (file >> seen && seen == state) return true;
        Sleep(25);
    }
    return false;
}

DWORD Handles() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The probe reads a port until it has been quiet this long (ms); ports probed together share
// one such wait. Time bounds are multiples of it: fewer than two waits is "together".
constexpr double kQuietWait = 3000.0;

// Tests of one layout of serial.sh; they skip elsewhere.
class SerialLayout : public testing::Test {
protected:
    explicit SerialLayout(const char* layout) : layout_(layout) {}
    void SetUp() override {
        if (Env("TARNIX_SERIAL_LAYOUT") != layout_) GTEST_SKIP() << "runs from tests/runtime/serial.sh";
        owner_ = CreateWindowExA(0, "STATIC", "Serial test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        port_ = host::NewSerialPort();
        ASSERT_TRUE(port_);
    }
    void TearDown() override {
        if (port_) port_->ClosePort();
        port_.reset();
        if (owner_) DestroyWindow(owner_);
        // The converter a test put in the registry goes, however the test ended.
        RemoveConverter();
    }
    int Open(int number) {
        EXPECT_EQ(port_->SetPortNum(number), S_OK);
        int open = -1;
        EXPECT_EQ(port_->Open(owner_, &open), S_OK);
        return open;
    }
    int Write(const std::string& bytes) {
        int written = -1;
        EXPECT_EQ(port_->WriteComm(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), int(bytes.size()),
                                   &written),
                  S_OK);
        return written;
    }
    // Reads until `size` bytes came or a second passed.
    std::string ReadAll(size_t size) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (got.size() < size && std::chrono::steady_clock::now() < until) {
            unsigned char buffer[256];
            int read = 0;
            EXPECT_EQ(port_->ReadComm(buffer, int(std::min<size_t>(sizeof buffer, size - got.size())), &read), S_OK);
            if (read > 0) got.append(reinterpret_cast<char*>(buffer), read);
        }
        return got;
    }
    int Classify(int number) {
        int found = -1;
        EXPECT_EQ(port_->FindComPorts(number, &found), S_OK);
        return found;
    }
    std::string Picture(const char* name) { return WindowsPath(Env("TARNIX_SERIAL_DIR") + "/" + name + ".bmp"); }
    // Waits (five seconds at most) until `count` bytes wait at port `number` for the object
    // to read: a second handle of the port shows its input queue.
    static bool Queued(int number, DWORD count) {
        const std::string name = "\\\\.\\COM" + std::to_string(number);
        HANDLE port = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (port == INVALID_HANDLE_VALUE) return false;
        bool reached = false;
        for (int i = 0; i < 500 && !reached; ++i) {
            DWORD errors = 0;
            COMSTAT status{};
            reached = ClearCommError(port, &errors, &status) && status.cbInQue >= count;
            if (!reached) Sleep(10);
        }
        CloseHandle(port);
        return reached;
    }

    const char* layout_;
    HWND owner_ = nullptr;
    host::Ptr<ISerialPort> port_;
};

class SerialLink : public SerialLayout {
protected:
    SerialLink() : SerialLayout("ports") {}
};
class SerialDiscovery : public SerialLayout {
protected:
    SerialDiscovery() : SerialLayout("ports") {}
};
class SerialCableCheck : public SerialLayout {
protected:
    SerialCableCheck() : SerialLayout("ports") {}
};
class SerialNoCable : public SerialLayout {
protected:
    SerialNoCable() : SerialLayout("bare") {}
};
// Ports wired to each other (serial.sh): COM3 and COM4 joined end to end with the cable's
// lines at both ends, a silent line, a loop-back without the lines, the cable, and above
// it a device that talks on its own.
class SerialWiring : public SerialLayout {
protected:
    SerialWiring() : SerialLayout("wiring") {}
    static constexpr int kPorts[] = {2, 3, 4, 5, 6, 8};
    static constexpr int kCablePort = 6, kTalker = 8;

    // What the talker has been sent so far.
    static std::string TalkerHeard() {
        std::ifstream log(WindowsPath(Env("TARNIX_SERIAL_DIR") + "/talker.log"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }

    // The entries of the "Comm Port Setup" dialog after "Show only available ports.".
    std::vector<std::string> AvailableList() {
        std::vector<std::string> entries;
        host::Watcher user(
            "Comm Port Setup",
            [&](HWND dialog) {
                DWORD_PTR ignored = 0;
                SendMessageTimeoutA(GetDlgItem(dialog, 204), BM_CLICK, 0, 0, SMTO_NORMAL, 180000, &ignored);
                HWND list = GetDlgItem(dialog, 203);
                const int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
                for (int i = 0; i < count; ++i) {
                    char text[64] = {};
                    if (SendMessageA(list, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
                        SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                    entries.push_back(text);
                }
                host::PressButton(dialog, IDCANCEL);
            },
            20000);
        BSTR radio = SysAllocString(L"TarnixWiring");
        int chosen = 0;
        EXPECT_EQ(port_->SetupPort(radio, &chosen), S_OK);
        SysFreeString(radio);
        EXPECT_TRUE(user.Join());
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Varnok\\TarnixWiring");
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Varnok\\TarnixWiring");
        return entries;
    }
};

TEST_F(SerialLink, OpenMovesBytesBothWaysAndCloses) {
    BoxWatcher boxes;
    EXPECT_EQ(Open(kEcho), 1);
    EXPECT_EQ(Write("hello radio"), 11);
    EXPECT_EQ(ReadAll(11), "hello radio");
    int open = -1;
    EXPECT_EQ(port_->Open(owner_, &open), S_OK);  // again: closes and reopens
    EXPECT_EQ(open, 1);
    EXPECT_EQ(Write("again"), 5);
    EXPECT_EQ(ReadAll(5), "again");
    EXPECT_EQ(port_->ClosePort(), S_OK);
    EXPECT_EQ(port_->ClosePort(), S_OK);  // on a closed object: nothing
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialLink, PortsFromTenOnAreOpenedByTheirFullName) {
    BoxWatcher boxes;
    EXPECT_EQ(Open(kHighEcho), 1);
    EXPECT_EQ(Write("twelve"), 6);
    EXPECT_EQ(ReadAll(6), "twelve");
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialLink, OpenFailuresShowTheirBoxToTheCaller) {
    BoxWatcher boxes({}, Picture("open_failure"));
    EXPECT_EQ(Open(0), 0);  // no port: nothing shown
    EXPECT_EQ(Open(kAbsent), 0);
    EXPECT_EQ(Open(kAbsentHigh), 0);
    const std::vector<SeenBox>& seen = boxes.Finish();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Com port error");
    EXPECT_EQ(seen[0].text, "COM7: Invalid or unsupported port.");
    EXPECT_EQ(seen[1].text, "\\\\.\\COM13: Invalid or unsupported port.");
    for (const SeenBox& box : seen) {
        EXPECT_EQ(box.owner, owner_);
        EXPECT_FALSE(box.yes_no);
        EXPECT_FALSE(box.icon);
    }
    int port = 0;
    EXPECT_EQ(port_->GetPortNum(&port), S_OK);
    EXPECT_EQ(port, kAbsentHigh);
}

TEST_F(SerialLink, NothingReceivedReturnsWithinTheTimeOut) {
    BoxWatcher boxes;
    ASSERT_EQ(Open(kSilent), 1);
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        unsigned char buffer[16];
        int read = -1;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(port_->ReadComm(buffer, sizeof buffer, &read), S_OK);
        times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        EXPECT_EQ(read, 0);
    }
    std::sort(times.begin(), times.end());
    EXPECT_LT(times[times.size() / 2], 20.0);  // about 3 ms; generous for a loaded machine
    unsigned char byte = 0;
    EXPECT_EQ(port_->ReadCommByte(&byte), S_OK);
    EXPECT_EQ(byte, 255);
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialLink, SingleBytesAndPacedWrites) {
    BoxWatcher boxes;
    ASSERT_EQ(Open(kEcho), 1);
    int written = -1;
    EXPECT_EQ(port_->WriteCommByte('Q', &written), S_OK);
    EXPECT_EQ(written, 1);
    unsigned char byte = 0;
    for (int i = 0; i < 100 && byte != 'Q'; ++i) port_->ReadCommByte(&byte);
    EXPECT_EQ(byte, 'Q');

    unsigned char ten[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port_->WriteCommBytes(ten, 10, 5, &written), S_OK);
    EXPECT_GE(Milliseconds(std::chrono::steady_clock::now() - start), 50.0);
    EXPECT_EQ(written, 10);
    EXPECT_EQ(port_->WriteCommBytesEx(ten, 3, 1, &written), S_OK);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(ReadAll(13), "0123456789012");
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialLink, PurgeDropsWhatCameBack) {
    BoxWatcher boxes;
    ASSERT_EQ(Open(kEcho), 1);
    EXPECT_EQ(Write("to be dropped"), 13);
    ASSERT_TRUE(Queued(kEcho, 13));  // the echo is back in the driver's queue
    EXPECT_EQ(port_->PurgeComm(), S_OK);
    unsigned char buffer[32];
    int read = -1;
    EXPECT_EQ(port_->ReadComm(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(read, 0);
    int errors = -1;
    EXPECT_EQ(port_->GetCommError(&errors), S_OK);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialLink, SetPortNumLeavesTheOpenPortInUseUntilTheNextOpen) {
    BoxWatcher boxes;
    ASSERT_EQ(Open(kEcho), 1);
    EXPECT_EQ(port_->SetPortNum(kSilent), S_OK);
    EXPECT_EQ(Write("still four"), 10);
    EXPECT_EQ(ReadAll(10), "still four");
    int open = -1;
    EXPECT_EQ(port_->Open(owner_, &open), S_OK);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(Write("silence"), 7);
    EXPECT_EQ(ReadAll(7), "");  // now on the silent port
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialLink, DtrAndRtsAreOnWhileOpenAndOffAfterClose) {
    BoxWatcher boxes;
    ASSERT_EQ(Open(kCable), 1);
    EXPECT_EQ(LastLines(kCable), "dtr=1 rts=1");
    EXPECT_EQ(port_->ClosePort(), S_OK);
    EXPECT_EQ(LastLines(kCable), "dtr=0 rts=0");
    int open = -1;
    EXPECT_EQ(port_->OpenPort(owner_, 4800, 0, 8, 0, &open), S_OK);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(LastLines(kCable), "dtr=1 rts=1");
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialLink, TransfersOnAClosedObjectReportTheInvalidHandle) {
    BoxWatcher boxes;
    ASSERT_EQ(Open(kEcho), 1);
    port_->ClosePort();
    unsigned char buffer[4] = {'x', 'y', 'z', 0};
    int result = -1;
    EXPECT_EQ(port_->ReadComm(buffer, 4, &result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(port_->WriteComm(buffer, 3, &result), S_OK);
    EXPECT_EQ(result, ERROR_INVALID_HANDLE);
    EXPECT_EQ(port_->WriteCommBytes(buffer, 1, 0, &result), S_OK);
    EXPECT_EQ(result, 1);
    const std::vector<SeenBox>& seen = boxes.Finish();
    ASSERT_EQ(seen.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(seen[i].caption, "Error");
        EXPECT_EQ(seen[i].text, SystemText(ERROR_INVALID_HANDLE));
        EXPECT_EQ(seen[i].owner, nullptr);
        EXPECT_TRUE(seen[i].icon);
    }
    EXPECT_EQ(seen[2].caption, "Error");
    EXPECT_EQ(seen[2].text, "Error");  // the byte-write box
    EXPECT_FALSE(seen[2].icon);
}

TEST_F(SerialLink, NullPointersAreRefused) {
    int result = 0;
    EXPECT_EQ(port_->Open(owner_, nullptr), E_POINTER);
    EXPECT_EQ(port_->ReadComm(nullptr, 4, &result), E_POINTER);
    EXPECT_EQ(port_->WriteComm(nullptr, 4, &result), E_POINTER);
    EXPECT_EQ(port_->ReadCommByte(nullptr), E_POINTER);
    EXPECT_EQ(port_->GetPortNum(nullptr), E_POINTER);
}

TEST_F(SerialLink, LateBoundCallsWithoutWindowHandles) {
    host::Ptr<IDispatch> dispatch;
    ASSERT_EQ(port_->QueryInterface(IID_IDispatch, dispatch.out_void()), S_OK);
    VARIANT args[1];
    VariantInit(&args[0]);
    args[0].vt = VT_I4;
    args[0].lVal = kAbsent;
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(host::CallByName(dispatch.get(), L"SetPortNum", DISPATCH_METHOD, args, 1, &result), S_OK);
    EXPECT_EQ(host::CallByName(dispatch.get(), L"GetPortNum", DISPATCH_METHOD, nullptr, 0, &result), S_OK);
    EXPECT_EQ(result.lVal, kAbsent);
    VariantClear(&result);
    EXPECT_EQ(host::CallByName(dispatch.get(), L"FindComPorts", DISPATCH_METHOD, args, 1, &result), S_OK);
    EXPECT_EQ(result.lVal, 3);
}

// Late-bound, a byte array's buffer is held to its own length, whatever count comes with it;
// a byte by reference is the caller's own buffer, passed on with the caller's count.
TEST_F(SerialLink, LateBoundBuffersAreBoundByWhatTheCallerGave) {
    BoxWatcher boxes;
    ASSERT_EQ(Open(kEcho), 1);
    host::Ptr<IDispatch> dispatch;
    ASSERT_EQ(port_->QueryInterface(IID_IDispatch, dispatch.out_void()), S_OK);
    auto call = [&](const wchar_t* name, std::vector<VARIANT> args) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(host::CallByName(dispatch.get(), name, DISPATCH_METHOD, args.data(), UINT(args.size()), &result),
                  S_OK);
        return result.lVal;
    };
    auto number = [](LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    };
    auto bytes = [](const std::string& text) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(text.size()));
        if (!text.empty()) std::memcpy(array->pvData, text.data(), text.size());
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_UI1;
        v.parray = array;
        return v;
    };
    unsigned char own[8] = {'x', 'y', 'z'};
    VARIANT by_reference;
    VariantInit(&by_reference);
    by_reference.vt = VT_UI1 | VT_BYREF;
    by_reference.pbVal = own;

    VARIANT hello = bytes("hello");
    EXPECT_EQ(call(L"WriteComm", {hello, number(100)}), 5);
    EXPECT_EQ(ReadAll(5), "hello");
    EXPECT_EQ(call(L"WriteComm", {by_reference, number(3)}), 3);
    EXPECT_EQ(ReadAll(3), "xyz");
    VARIANT ab = bytes("ab");
    EXPECT_EQ(call(L"WriteCommBytes", {ab, number(50), number(0)}), 2);
    EXPECT_EQ(call(L"WriteCommBytesEx", {ab, number(1), number(0)}), 1);  // a smaller count holds
    EXPECT_EQ(ReadAll(3), "aba");

    EXPECT_EQ(Write("abcdef"), 6);
    ASSERT_TRUE(Queued(kEcho, 6));
    VARIANT into = bytes("...");
    EXPECT_EQ(call(L"ReadComm", {into, number(100)}), 3);
    EXPECT_EQ(std::string(static_cast<char*>(into.parray->pvData), 3), "abc");
    EXPECT_EQ(call(L"ReadComm", {by_reference, number(2)}), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(own), 3), "dez");
    EXPECT_EQ(ReadAll(100), "f");  // and nothing that was not written
    for (VARIANT* array : {&hello, &ab, &into}) VariantClear(array);
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialLink, TheConvertersLatencyIsLoweredWhileOpen) {
    BoxWatcher boxes;
    PutConverter(kCable, 16);
    ASSERT_EQ(Open(kCable), 1);
    EXPECT_EQ(ConverterLatency(), 2u);
    port_->ClosePort();
    EXPECT_EQ(ConverterLatency(), 16u);

    // Another port of the same machine leaves the converter alone.
    ASSERT_EQ(Open(kEcho), 1);
    EXPECT_EQ(ConverterLatency(), 16u);
    port_->ClosePort();

    // An object released without ClosePort puts it back and lets the port go.
    ASSERT_EQ(Open(kCable), 1);
    EXPECT_EQ(ConverterLatency(), 2u);
    port_.reset();
    EXPECT_EQ(ConverterLatency(), 16u);
    EXPECT_EQ(LastLines(kCable), "dtr=0 rts=0");
    EXPECT_TRUE(boxes.Finish().empty());
}

// The device is unplugged in the middle of a transfer and plugged in again: the host
// survives every box the lost line brings, ClosePort and a new Open work, and bytes echo again.
TEST_F(SerialLink, APeerThatLeavesMidTransferAndComesBack) {
    BoxWatcher boxes;
    ASSERT_EQ(Open(kLeaving), 1);
    EXPECT_EQ(Write("before"), 6);
    EXPECT_EQ(ReadAll(6), "before");
    EXPECT_EQ(Write(std::string("half\x04") + "and the rest is lost"), 25);
    EXPECT_EQ(ReadAll(4), "half");
    ASSERT_TRUE(PairIs(kLeaving, "down"));
    // Transfers on the lost line: each write fails and says so, none takes the host down.
    int failed_write = 0;
    for (int i = 0; i < 3; ++i) {
        failed_write = Write("anybody there?");
        EXPECT_NE(failed_write, 14);
        EXPECT_EQ(ReadAll(1), "");
        unsigned char byte = 0;
        EXPECT_EQ(port_->ReadCommByte(&byte), S_OK);
        int errors = -1;
        EXPECT_EQ(port_->GetCommError(&errors), S_OK);
    }
    EXPECT_EQ(port_->ClosePort(), S_OK);
    ASSERT_TRUE(PairIs(kLeaving, "up"));  // a new pair
    ASSERT_EQ(Open(kLeaving), 1);
    EXPECT_EQ(Write("again"), 5);
    EXPECT_EQ(ReadAll(5), "again");
    EXPECT_EQ(port_->ClosePort(), S_OK);
    const std::vector<SeenBox>& seen = boxes.Finish();
    for (const SeenBox& box : seen) {
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.text, SystemText(failed_write));
    }
    // The first failed write says so; the same failure of the same open port again does not,
    // though the reads between got nothing without an error.
    EXPECT_EQ(seen.size(), 1u);
}

// A port that opens but is no serial device, and whose every read fails: the open shows its
// two boxes, a polling loop's reads and a write then show their failure once, and each call
// returns what it returns. Opened again, the port shows the failure again.
TEST_F(SerialLink, APortWhoseReadsFailShowsTheFailureOnce) {
    std::vector<SeenBox> at_open;
    {
        BoxWatcher boxes;
        ASSERT_EQ(Open(kFailing), 1);
        at_open = boxes.Finish();
    }
    ASSERT_EQ(at_open.size(), 2u);
    EXPECT_EQ(at_open[0].caption, "Error");
    EXPECT_EQ(at_open[1].caption, "Comm Error");
    BoxWatcher boxes;
    unsigned char buffer[64] = {};
    for (int i = 0; i < 20; ++i) {
        int read = -1;
        EXPECT_EQ(port_->ReadComm(buffer, sizeof buffer, &read), S_OK);
        EXPECT_EQ(read, 0);  // the negated error flags, of which the device has none
    }
    EXPECT_EQ(Write("anybody there?"), ERROR_NOT_READY);
    const size_t silent = 1;  // boxes up to here
    ASSERT_EQ(Open(kFailing), 1);
    int read = -1;
    EXPECT_EQ(port_->ReadComm(buffer, sizeof buffer, &read), S_OK);
    const std::vector<SeenBox>& seen = boxes.Finish();
    ASSERT_EQ(seen.size(), silent + 3) << "one box for the loop, then the open's two and the read's";
    EXPECT_EQ(seen[0].caption, "Error");
    EXPECT_EQ(seen[0].text, SystemText(ERROR_NOT_READY));
    EXPECT_EQ(seen[1].caption, "Error");
    EXPECT_EQ(seen[2].caption, "Comm Error");
    EXPECT_EQ(seen[3].caption, "Error");
    EXPECT_EQ(seen[3].text, SystemText(ERROR_NOT_READY));
}

// Objects released with their port open, one after another: each lets the port go and puts
// the converter's latency back, the process keeps none of their handles, and the next
// object has the port to itself.
TEST_F(SerialLink, ObjectsReleasedWithTheirPortOpenLetItGo) {
    BoxWatcher boxes;
    PutConverter(kCable, 16);
    auto cycle = [&] {
        host::Ptr<ISerialPort> object = host::NewSerialPort();
        ASSERT_TRUE(object);
        int open = -1;
        ASSERT_EQ(object->SetPortNum(kCable), S_OK);
        ASSERT_EQ(object->Open(owner_, &open), S_OK);
        ASSERT_EQ(open, 1);
        EXPECT_EQ(ConverterLatency(), 2u);
        object.reset();
        EXPECT_EQ(ConverterLatency(), 16u);
        EXPECT_EQ(LastLines(kCable), "dtr=0 rts=0");
    };
    cycle();  // the first open of a port settles Wine's own state
    const DWORD handles = Handles();
    for (int i = 0; i < 10; ++i) cycle();
    EXPECT_EQ(Handles(), handles);
    ASSERT_EQ(Open(kCable), 1);
    EXPECT_EQ(Write("free"), 4);
    EXPECT_EQ(ReadAll(4), "free");
    port_->ClosePort();
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialDiscovery, ClassesOfThePorts) {
    BoxWatcher boxes;
    struct Case {
        int port, expected;
        const char* name;
    } cases[] = {
        {kCable, 1, "the cable"},
        {kEcho, 2, "an echo without the lines"},
        {kLinesOnly, 2, "the lines without an echo"},
        {kModem, 3, "a modem"},
        {kAbsent, 3, "no such port"},
        {60, 3, "a port Wine does not have"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Classify(c.port), c.expected) << c.name;
        const double took = Milliseconds(std::chrono::steady_clock::now() - start);
        if (c.port == kAbsent || c.port == 60)
            EXPECT_LT(took, 500.0) << c.name;  // at once
        else
            EXPECT_GE(took, 2900.0) << c.name;  // the quiet wait, on the library's own clock
    }
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialDiscovery, TheObjectsOwnOpenPortIsHeld) {
    BoxWatcher boxes;
    ASSERT_EQ(Open(kEcho), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Classify(kEcho), 3);
    EXPECT_LT(Milliseconds(std::chrono::steady_clock::now() - start), 500.0);
    EXPECT_EQ(Write("mine"), 4);  // the line was not disturbed
    EXPECT_EQ(ReadAll(4), "mine");
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialCableCheck, NoPortOpen) {
    BoxWatcher boxes;
    int result = -1;
    EXPECT_EQ(port_->ValidateIsVarnokCable(owner_, &result), S_OK);
    EXPECT_EQ(result, 0);
    const std::vector<SeenBox>& seen = boxes.Finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Validate Comm Port");
    EXPECT_EQ(seen[0].text, "No comport is open");
    EXPECT_EQ(seen[0].owner, owner_);
    EXPECT_FALSE(seen[0].yes_no);
}

// A window that is gone (a host's stale handle, a script's made-up number) must not swallow the
// box: the user is still asked, by a box without an owner.
TEST_F(SerialCableCheck, AWindowThatIsGoneStillShowsTheBox) {
    HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    for (HWND window : {gone, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))}) {
        BoxWatcher boxes;
        int result = -1;
        EXPECT_EQ(port_->ValidateIsVarnokCable(window, &result), S_OK);
        EXPECT_EQ(result, 0);
        const std::vector<SeenBox>& seen = boxes.Finish();
        ASSERT_EQ(seen.size(), 1u) << "window " << window;
        EXPECT_EQ(seen[0].caption, "Validate Comm Port");
        EXPECT_EQ(seen[0].owner, nullptr);
    }
}

TEST_F(SerialCableCheck, TheCablesLinesPassWithoutAWord) {
    BoxWatcher boxes;
    ASSERT_EQ(Open(kCable), 1);
    int result = -1;
    EXPECT_EQ(port_->ValidateIsVarnokCable(owner_, &result), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(boxes.Finish().empty());
}

TEST_F(SerialCableCheck, YesKeepsThePort) {
    BoxWatcher boxes({IDYES}, Picture("cable_check"));
    ASSERT_EQ(Open(kEcho), 1);
    int result = -1;
    EXPECT_EQ(port_->ValidateIsVarnokCable(owner_, &result), S_OK);
    EXPECT_EQ(result, 1);
    const std::vector<SeenBox>& seen = boxes.Finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Com 4 does not appear to have an Varnok cable connected.");
    EXPECT_EQ(seen[0].owner, owner_);
    EXPECT_TRUE(seen[0].yes_no);
    EXPECT_FALSE(seen[0].icon);
    EXPECT_EQ(Write("kept"), 4);
    EXPECT_EQ(ReadAll(4), "kept");
}

TEST_F(SerialCableCheck, NoMovesToTheCablesPort) {
    BoxWatcher boxes({IDNO});
    ASSERT_EQ(Classify(kLinesOnly), 2);
    int open = -1;
    ASSERT_EQ(port_->SetPortNum(kSilent), S_OK);
    ASSERT_EQ(port_->OpenPort(owner_, 4800, 0, 8, 0, &open), S_OK);
    ASSERT_EQ(open, 1);
    int result = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port_->ValidateIsVarnokCable(owner_, &result), S_OK);
    // Six ports open, and they are probed together: one quiet wait, box and all, where one
    // after another would take six.
    EXPECT_LT(Milliseconds(std::chrono::steady_clock::now() - start), 2 * kQuietWait);
    EXPECT_EQ(result, 1);
    int port = 0;
    EXPECT_EQ(port_->GetPortNum(&port), S_OK);
    EXPECT_EQ(port, kCable);
    EXPECT_EQ(LastLines(kCable), "dtr=1 rts=1");  // open on the cable's port now
    EXPECT_EQ(Write("moved"), 5);
    EXPECT_EQ(ReadAll(5), "moved");
    const std::vector<SeenBox>& seen = boxes.Finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Com 2 does not appear to have an Varnok cable connected.");
}

TEST_F(SerialNoCable, NoFindsNoCableAndLeavesThePortClosed) {
    BoxWatcher boxes({IDNO});
    ASSERT_EQ(Open(kSilent), 1);
    int result = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port_->ValidateIsVarnokCable(owner_, &result), S_OK);
    // One port to wait on (and 97 that fail at once), not 98 quiet waits.
    EXPECT_LT(Milliseconds(std::chrono::steady_clock::now() - start), 3 * kQuietWait);
    EXPECT_EQ(result, 0);
    const std::vector<SeenBox>& seen = boxes.Finish();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Com 2 does not appear to have an Varnok cable connected.");
    EXPECT_EQ(seen[1].caption, "Validate Comm Port");
    EXPECT_EQ(seen[1].text, "No Varnok cable has been found connected to the computer serial ports.");
    EXPECT_EQ(seen[1].owner, owner_);
    EXPECT_FALSE(seen[1].yes_no);
    int port = 0;
    EXPECT_EQ(port_->GetPortNum(&port), S_OK);
    EXPECT_EQ(port, kSilent);
    BoxWatcher closed;
    unsigned char byte = 0;
    EXPECT_EQ(port_->ReadCommByte(&byte), S_OK);  // the port is closed: an invalid handle
    EXPECT_EQ(byte, 255);
    ASSERT_EQ(closed.Finish().size(), 1u);
}

// Each port alone, one after the other, then the list and the scan: the same classes. The
// joined pair shows the cable's lines and hears the other's probe bytes when both are open,
// yet neither is the cable.
TEST_F(SerialWiring, TheListAndTheScanGiveEachPortItsClassAlone) {
    BoxWatcher boxes({IDNO});
    std::map<int, int> alone;
    for (int n : kPorts) alone[n] = Classify(n);
    EXPECT_EQ(alone, (std::map<int, int>{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 1}, {8, 3}}));

    std::vector<std::string> expected{"None"};
    for (int n : kPorts)
        if (alone[n] != 3) expected.push_back("Com " + std::to_string(n) + (alone[n] == 1 ? "  Varnok Cable" : ""));
    EXPECT_EQ(AvailableList(), expected);

    // The scan, from the object's silent port: it stops at the cable, and the talker above
    // it is sent nothing.
    const std::string heard = TalkerHeard();
    ASSERT_EQ(Open(2), 1);
    int result = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port_->ValidateIsVarnokCable(owner_, &result), S_OK);
    const double took = Milliseconds(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(result, 1);
    int port = 0;
    EXPECT_EQ(port_->GetPortNum(&port), S_OK);
    EXPECT_EQ(port, kCablePort);
    // The joined pair and the cable show both lines: each is probed alone, up to the cable.
    EXPECT_LT(took, 3 * 3000.0 + 3000.0);
    EXPECT_EQ(TalkerHeard(), heard);
    const std::vector<SeenBox>& seen = boxes.Finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Com 2 does not appear to have an Varnok cable connected.");
}

}  // namespace
