// The cable check of the object's open port, and the scan that moves it to the cable.
#include <gtest/gtest.h>

#include "fakes/fake_serial_port.h"
#include "serial/cable_probe.h"
#include "serial/port_link.h"

namespace tarnix::serial {
namespace {

using fakes::FakeSerialDevices;
using Box = fakes::FakeUserInterface::Box;

constexpr platform::WindowHandle kOwner = 0xBEEF;
const std::string kNotThere = "Com 3 does not appear to have an Varnok cable connected.";

class SerialCableCheckTest : public testing::Test {
protected:
    // The object's port 3, open, with the given modem lines.
    FakeSerialDevices::Port& OpenPort3(uint32_t lines) {
        FakeSerialDevices::Port& port = p.devices.AddPort(3);
        port.modem_status = lines;
        p.state.port_number = 3;
        EXPECT_EQ(p.link().OpenPort(kOwner, 4800, 2, 7, 1).Result(), 1);
        p.own_calls.clear();
        return port;
    }
    FakeSerialDevices::Port& AddCable(int number) {
        FakeSerialDevices::Port& port = p.devices.AddPort(number);
        port.peer = fakes::EchoPeer();
        port.modem_status = 0x30;
        return port;
    }

    fakes::FakeSerialPort p;
};

TEST_F(SerialCableCheckTest, NoPortOpen) {
    AddCable(3);
    EXPECT_EQ(p.link().ValidateIsVarnokCable(kOwner).Result(), 0);
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{{kOwner, "No comport is open", "Validate Comm Port", 0}}));
    EXPECT_TRUE(p.devices.log.empty());
}

TEST_F(SerialCableCheckTest, EitherLineIsEnoughWithoutAWord) {
    for (uint32_t lines : {0x10u, 0x20u, 0x30u}) {
        fakes::FakeSerialPort q;
        q.devices.AddPort(3).modem_status = lines;
        q.state.port_number = 3;
        ASSERT_EQ(q.link().Open(kOwner).Result(), 1);
        EXPECT_EQ(q.link().ValidateIsVarnokCable(kOwner).Result(), 1) << lines;
        EXPECT_TRUE(q.ui.boxes.empty()) << lines;
        EXPECT_TRUE(q.state.open);
    }
}

TEST_F(SerialCableCheckTest, YesKeepsThePort) {
    FakeSerialDevices::Port& port = OpenPort3(0);
    AddCable(5);
    p.ui.answers = {platform::kIdYes};
    EXPECT_EQ(p.link().ValidateIsVarnokCable(kOwner).Result(), 1);
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{{kOwner, kNotThere, "Validate Comm Port", 4}}));
    EXPECT_TRUE(p.own_calls.empty());
    EXPECT_EQ(port.handles, 1);
}

TEST_F(SerialCableCheckTest, NoMovesToThePortWhereTheCableIs) {
    FakeSerialDevices::Port& own = OpenPort3(0);
    p.devices.AddPort(2);                 // a bare port
    p.devices.AddPort(4).open_error = 5;  // held by another program
    FakeSerialDevices::Port& cable = AddCable(6);
    FakeSerialDevices::Port& second = AddCable(9);  // above the lowest cable: opened, but sent nothing
    const uint64_t start = p.clock.now;
    EXPECT_EQ(p.link().ValidateIsVarnokCable(kOwner).Result(), 1);

    // In about the time of one probe: only the cable's lines made it worth one.
    EXPECT_EQ(p.own_calls, (std::vector<std::string>{"ClosePort", "SetPortNum 6", "OpenPort 4800 2 7 1", "Open"}));
    EXPECT_LT(p.clock.now - start, kQuietMilliseconds + 100);
    EXPECT_TRUE(second.written.empty());
    EXPECT_EQ(p.devices.Find(2)->written, (std::vector<uint8_t>{'a', 't', '\r', '\n'}));  // below it: as its probe
    EXPECT_EQ(second.handles, 0);
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{{kOwner, kNotThere, "Validate Comm Port", 4}}));
    EXPECT_EQ(p.ui.events, (std::vector<std::string>{"box Validate Comm Port", "wait cursor", "cursor back"}));
    EXPECT_EQ(own.handles, 0);
    EXPECT_EQ(own.states_set.at(1).dtr_control, 0);  // closed with DTR off, then probed like any port
    EXPECT_EQ(cable.handles, 1);
    EXPECT_EQ(p.state.port_number, 6);
    EXPECT_TRUE(p.state.open);
    EXPECT_EQ(cable.state.baud_rate, 4800u);  // with the object's line settings
    EXPECT_EQ(cable.state.parity, 2);
    EXPECT_EQ(cable.state.byte_size, 7);
    EXPECT_EQ(cable.state.stop_bits, 1);
}

TEST_F(SerialCableCheckTest, NoWithoutACableAnywhere) {
    FakeSerialDevices::Port& own = OpenPort3(0);
    p.devices.AddPort(7).peer = fakes::EchoPeer();  // an echo without the lines is no cable
    EXPECT_EQ(p.link().ValidateIsVarnokCable(kOwner).Result(), 0);
    EXPECT_EQ(p.own_calls, std::vector<std::string>{"ClosePort"});
    EXPECT_EQ(p.ui.boxes,
              (std::vector<Box>{{kOwner, kNotThere, "Validate Comm Port", 4},
                                {kOwner, "No Varnok cable has been found connected to the computer serial ports.",
                                 "Validate Comm Port", 0}}));
    EXPECT_EQ(p.ui.wait_cursors, 0);
    EXPECT_EQ(p.ui.cursor, 100u);  // the cursor from before the scan
    EXPECT_FALSE(p.state.open);
    EXPECT_EQ(own.handles, 0);
    EXPECT_EQ(p.state.port_number, 3);
}

TEST_F(SerialCableCheckTest, TheScanProbesTheObjectsOwnPortOnceItIsClosed) {
    FakeSerialDevices::Port& own = OpenPort3(0);
    own.peer = fakes::EchoPeer();
    EXPECT_EQ(p.link().ValidateIsVarnokCable(kOwner).Result(), 0);
    EXPECT_EQ(own.written, (std::vector<uint8_t>{'a', 't', '\r', '\n'}));
}

TEST_F(SerialCableCheckTest, WhenTheCablesPortThenFailsToOpen) {
    OpenPort3(0);
    AddCable(5);
    p.devices.name_errors = {{"COM5", 5}};  // the probe's "COM5:" opens, the plain name is refused
    EXPECT_EQ(p.link().ValidateIsVarnokCable(kOwner).Result(), 0);
    ASSERT_EQ(p.ui.boxes.size(), 2u);
    EXPECT_EQ(p.ui.boxes[1], (Box{kOwner, "COM5: Is already open.", "Com port error", 0}));
    EXPECT_EQ(p.state.port_number, 5);
    EXPECT_FALSE(p.state.open);
}

}  // namespace
}  // namespace tarnix::serial
