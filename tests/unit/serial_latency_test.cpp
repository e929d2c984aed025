// The converter's latency timer: lowered while the library holds the converter's port.
#include <gtest/gtest.h>

#include <cstring>

#include "fakes/fake_serial_port.h"
#include "platform/registry_latency.h"

namespace tarnix::serial {
namespace {

using platform::Hive;

// Each value under this key is named by its index ("0", "1", ...) and holds the instance path of
// one device. The tests that write under other indexes rely on the library walking these names
// upward from "0".
constexpr const char* kEnum = "System\\CurrentControlSet\\Services\\FTSer2k\\Enum";
constexpr const char* kCable = "FTDIBUS\\VID_0403+PID_6001+A7XK1B2CA\\0000";
constexpr const char* kSecondCable = "FTDIBUS\\VID_0403+PID_6001+B9QQ3Z1\\0000";
// Spelled out by hand instead of through platform::DeviceParametersPath, which AddDevice uses. If
// the two ever disagree, Latency() finds no value and the tests fail.
const std::string kParameters = "System\\CurrentControlSet\\Enum\\" + std::string(kCable) + "\\Device Parameters";

// Registry text is stored with its terminating zero, so the data is one byte longer than the text:
// 300 characters become 301 bytes.
std::vector<uint8_t> Text(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}
std::vector<uint8_t> Dword(uint32_t value) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Starts every test with ports 4, 5 and 7 present and one converter, listed as "0", that claims
// COM4 with a latency of 16. Port 6 stays absent on purpose. Tests that need an untouched object
// or another registry build their own FakeSerialPort q, which gets none of this set-up.
class SerialLatencyTest : public testing::Test {
protected:
    void SetUp() override {
        for (int port : {4, 5, 7}) p.devices.AddPort(port);
        AddDevice(0, kCable, "COM4", 16);
    }
    // Links the three entries that the lookup follows: the index in the driver's list gives the
    // instance, the instance gives the parameters key, and that key holds the port name and the
    // latency. Calling it again with the same index or instance replaces the earlier entries,
    // which is how tests move the converter to another port.
    void AddDevice(int index, const std::string& instance, const std::string& port_name, uint32_t latency) {
        p.registry.Put(Hive::LocalMachine, kEnum, std::to_string(index), platform::kRegSz, Text(instance));
        const std::string parameters = platform::DeviceParametersPath(instance);
        p.registry.Put(Hive::LocalMachine, parameters, "PortName", platform::kRegSz, Text(port_name));
        p.registry.Put(Hive::LocalMachine, parameters, "LatencyTimer", platform::kRegDword, Dword(latency));
    }
    // Returns 0xDEAD when the value is missing or not four bytes long, a number no test expects,
    // so a lost entry cannot pass for a latency. The type is checked too, because a write must
    // leave a REG_DWORD behind.
    uint32_t Latency(const std::string& parameters = kParameters) {
        const fakes::FakeRegistry::Value* value = p.registry.Find(Hive::LocalMachine, parameters, "LatencyTimer");
        if (!value || value->data.size() != 4) return 0xDEAD;
        EXPECT_EQ(value->type, platform::kRegDword);
        uint32_t latency = 0;
        std::memcpy(&latency, value->data.data(), 4);
        return latency;
    }
    int Open(int port) {
        p.state.port_number = port;
        return p.link().Open(0).Result();
    }

    fakes::FakeSerialPort p;
};

TEST_F(SerialLatencyTest, LoweredWhileOpenAndPutBackOnceAtClose) {
    EXPECT_EQ(Open(4), 1);
    EXPECT_EQ(Latency(), 2u);
    EXPECT_EQ(p.state.latency.saved, 16u);
    EXPECT_EQ(p.state.latency.location, kParameters);
    // The saved 16 is written back here, yet saved and location keep their contents, as the end of
    // the test shows. A filled saved field therefore does not mean that a restore is still due.
    p.link().ClosePort();
    EXPECT_EQ(Latency(), 16u);

    // What the user sets afterwards stays: a later ClosePort, or the object going away, has
    // nothing of its own left to put back.
    p.registry.Put(Hive::LocalMachine, kParameters, "LatencyTimer", platform::kRegDword, Dword(9));
    p.link().ClosePort();
    EXPECT_EQ(Latency(), 9u);
    p.link().Release();
    EXPECT_EQ(Latency(), 9u);
    EXPECT_EQ(p.state.latency.saved, 16u);
    EXPECT_EQ(p.state.latency.location, kParameters);
    EXPECT_EQ(p.registry.open_handles(), 0);
}

TEST_F(SerialLatencyTest, TheEntriesAreOpenedWithFullAccess) {
    Open(4);
    p.link().ClosePort();
    std::vector<std::string> creates;
    for (const std::string& line : p.registry.log)
        if (line.rfind("create ", 0) == 0) creates.push_back(line);
    // Opening creates the list key and then the device key; closing creates the device key once
    // more for the restore. That makes three entries, with the device key twice. The fake logs key
    // names in lower case, so the expected path is lowered as well.
    const std::string enum_key = "create hklm\\system\\currentcontrolset\\services\\ftser2k\\enum 0xf003f";
    std::string parameters = "create hklm\\" + kParameters + " 0xf003f";
    for (char& c : parameters) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(creates, (std::vector<std::string>{enum_key, parameters, parameters}));
}

TEST_F(SerialLatencyTest, LoweredBeforeTheDeviceOpens) {
    // Port 6 has no device: the open fails, but the latency was already lowered, and
    // only ClosePort (or the object going away) puts it back.
    AddDevice(0, kCable, "COM6", 16);
    EXPECT_EQ(Open(6), 0);
    EXPECT_EQ(Latency(), 2u);
    // No port was ever open here, so the restore in Release must not depend on the open flag.
    p.link().Release();
    EXPECT_EQ(Latency(), 16u);
}

TEST_F(SerialLatencyTest, ALowLatencyIsLeftAloneAndAnEarlierSavedValueKept) {
    // 2 is the value that lowering sets, so these are the two cases at the limit: 1 must not be
    // raised to 2, and 2 needs no write.
    for (uint32_t low : {1u, 2u}) {
        fakes::FakeSerialPort q;
        q.devices.AddPort(4);
        q.registry.Put(Hive::LocalMachine, kEnum, "0", platform::kRegSz, Text(kCable));
        q.registry.Put(Hive::LocalMachine, kParameters, "PortName", platform::kRegSz, Text("COM4"));
        // Stored with a type of its own, so that any write (which stores REG_DWORD) shows.
        q.registry.Put(Hive::LocalMachine, kParameters, "LatencyTimer", platform::kRegBinary, Dword(low));
        q.state.latency.saved = 16;  // from an earlier adjustment
        q.state.port_number = 4;
        EXPECT_EQ(q.link().Open(0).Result(), 1);
        EXPECT_EQ(q.registry.Find(Hive::LocalMachine, kParameters, "LatencyTimer")->type, platform::kRegBinary);
        EXPECT_EQ(q.state.latency.saved, 16u);
        // This object lowered nothing: closing writes nothing back, not even the earlier value.
        q.link().ClosePort();
        q.link().Release();
        EXPECT_EQ(q.registry.Find(Hive::LocalMachine, kParameters, "LatencyTimer")->type, platform::kRegBinary);
    }
}

// The key path is recorded as soon as a converter is found, before its port name is compared.
// Opening COM5 thus replaces "elsewhere" with the COM4 converter's path, while saved stays 0
// because nothing was lowered.
TEST_F(SerialLatencyTest, AnotherPortChangesNothingButTheKeyPath) {
    p.state.latency.location = "elsewhere";
    EXPECT_EQ(Open(5), 1);
    EXPECT_EQ(Latency(), 16u);
    EXPECT_EQ(p.state.latency.saved, 0u);
    EXPECT_EQ(p.state.latency.location, kParameters);
    p.link().ClosePort();  // nothing saved, nothing written
    EXPECT_EQ(Latency(), 16u);
}

TEST_F(SerialLatencyTest, OnlyTheFirstConverterOfTheDriversListCounts) {
    // Entry 0 is not an FTDIBUS device and is passed over. Entry 1 is the first converter, on
    // COM7, and ends the search, so the matching COM4 converter in entry 2 is never adjusted.
    // Opening COM4 leaves its 16 alone; opening COM7 lowers the other one to 2.
    p.registry.Put(Hive::LocalMachine, kEnum, "0", platform::kRegSz, Text("USB\\VID_1A86+PID_7523\\5&1"));
    AddDevice(1, kSecondCable, "COM7", 16);
    AddDevice(2, kCable, "COM4", 16);
    const std::string second = platform::DeviceParametersPath(kSecondCable);
    EXPECT_EQ(Open(4), 1);
    EXPECT_EQ(Latency(), 16u);
    EXPECT_EQ(p.state.latency.location, second);
    EXPECT_EQ(Open(7), 1);
    EXPECT_EQ(Latency(second), 2u);
}

TEST_F(SerialLatencyTest, PortNamesMatchWithoutRegardToCase) {
    AddDevice(0, kCable, "com4", 16);
    EXPECT_EQ(Open(4), 1);
    EXPECT_EQ(Latency(), 2u);
}

TEST_F(SerialLatencyTest, TheListEndsAtTheFirstValueThatCannotBeRead) {
    struct Case {
        const char* name;
        std::vector<uint8_t> zero;  // what "0" holds
    } cases[] = {
        {"a gap before the converter", {}},
        {"a value longer than the 260-byte buffer", Text(std::string(300, 'x'))},
    };
    // Both cases put a valid converter for COM4 at "1", behind an unreadable "0". An empty
    // location proves that the search stopped at "0" and did not skip ahead. In the gap case the
    // value "5" makes the key exist without filling "0".
    for (const Case& c : cases) {
        fakes::FakeSerialPort q;
        q.devices.AddPort(4);
        if (!c.zero.empty())
            q.registry.Put(Hive::LocalMachine, kEnum, "0", platform::kRegSz, c.zero);
        else
            q.registry.Put(Hive::LocalMachine, kEnum, "5", platform::kRegSz, Text("unrelated"));
        q.registry.Put(Hive::LocalMachine, kEnum, "1", platform::kRegSz, Text(kCable));
        q.registry.Put(Hive::LocalMachine, kParameters, "PortName", platform::kRegSz, Text("COM4"));
        q.registry.Put(Hive::LocalMachine, kParameters, "LatencyTimer", platform::kRegDword, Dword(16));
        q.state.port_number = 4;
        EXPECT_EQ(q.link().Open(0).Result(), 1) << c.name;
        EXPECT_TRUE(q.state.latency.location.empty()) << c.name;
    }
}

TEST_F(SerialLatencyTest, TextsFillingTheWholeBufferStayInside) {
    // 260 bytes with no terminating zero: read as 260 characters, not beyond.
    std::string instance = std::string(kCable) + std::string(260 - std::strlen(kCable), 'Z');
    p.registry.Put(Hive::LocalMachine, kEnum, "0", platform::kRegSz,
                   std::vector<uint8_t>(instance.begin(), instance.end()));
    EXPECT_EQ(Open(4), 1);
    // This instance has no PortName entry, so nothing is lowered; the recorded path alone shows
    // how many characters were read.
    EXPECT_EQ(p.state.latency.location, platform::DeviceParametersPath(instance));
}

// Where the user may not change the machine's settings, nothing is adjusted and nothing fails.
TEST_F(SerialLatencyTest, EntriesThatMayNotBeChanged) {
    struct Case {
        const char* name;
        void (*refuse)(fakes::FakeRegistry&);
    } cases[] = {
        {"driver list", [](fakes::FakeRegistry& r) { r.refuse_create.insert("HKLM\\" + std::string(kEnum)); }},
        {"device key", [](fakes::FakeRegistry& r) { r.refuse_create.insert("HKLM\\" + kParameters); }},
        {"latency value", [](fakes::FakeRegistry& r) { r.refuse_write.insert("HKLM\\" + kParameters); }},
    };
    // The three refusals stop the adjustment at successive steps: at the list, at the device key,
    // and at the write after the key was opened. In each case the open must succeed without a box,
    // the value must stay 16 through ClosePort and Release, and no registry handle may be left
    // open.
    for (const Case& c : cases) {
        fakes::FakeSerialPort q;
        q.devices.AddPort(4);
        q.registry.Put(Hive::LocalMachine, kEnum, "0", platform::kRegSz, Text(kCable));
        q.registry.Put(Hive::LocalMachine, kParameters, "PortName", platform::kRegSz, Text("COM4"));
        q.registry.Put(Hive::LocalMachine, kParameters, "LatencyTimer", platform::kRegDword, Dword(16));
        c.refuse(q.registry);
        q.state.port_number = 4;
        EXPECT_EQ(q.link().Open(0).Result(), 1) << c.name;
        q.link().ClosePort();
        q.link().Release();
        EXPECT_TRUE(q.ui.boxes.empty()) << c.name;
        const fakes::FakeRegistry::Value* value = q.registry.Find(Hive::LocalMachine, kParameters, "LatencyTimer");
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(value->data, Dword(16)) << c.name;
        EXPECT_EQ(q.registry.open_handles(), 0) << c.name;
    }
}

TEST_F(SerialLatencyTest, WithoutTheDriverNothingIsAdjusted) {
    fakes::FakeSerialPort q;
    q.devices.AddPort(4);
    q.state.port_number = 4;
    EXPECT_EQ(q.link().Open(0).Result(), 1);
    EXPECT_TRUE(q.state.latency.location.empty());
    EXPECT_EQ(q.state.latency.saved, 0u);
    EXPECT_TRUE(q.registry.HasKey(Hive::LocalMachine, kEnum));  // the driver's list is created when missing
    // With an empty list the search must end before any device key is created, or opening a port
    // would leave stray keys below Enum.
    EXPECT_TRUE(q.registry.KeysBelow(Hive::LocalMachine, "System\\CurrentControlSet\\Enum").empty());
}

TEST_F(SerialLatencyTest, AnObjectGoingAwayPutsTheLatencyBackOnce) {
    Open(4);
    p.link().Release();
    EXPECT_EQ(Latency(), 16u);
    EXPECT_FALSE(p.state.open);

    // After ClosePort there is nothing left to undo: a later lowering by another object stays.
    Open(4);
    p.link().ClosePort();
    // The 2 stands for another object's lowering. If Release repeated the restore that ClosePort
    // has already done, it would write 16 over it.
    p.registry.Put(Hive::LocalMachine, kParameters, "LatencyTimer", platform::kRegDword, Dword(2));
    p.link().Release();
    EXPECT_EQ(Latency(), 2u);
}

}  // namespace
}  // namespace tarnix::serial
