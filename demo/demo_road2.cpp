// Road 2 of the demo: a transfer to the radio, as a radio programming application makes it.
// The radio is simulated at the far end of a virtual serial pair (demo/road2.sh), in clone
// mode (support/serialpeers/peer.py radio): 'I' asks its model, 'W' sends it a
// channel image, 'R' reads the image back.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/host/host.h"

namespace {

constexpr unsigned char kAck = 6;

// One memory channel as the radio stores it: 16 bytes.
struct Channel {
    long rx_hz;
    long offset_hz;
    unsigned char shift;  // 0 simplex, 1 minus, 2 plus
    unsigned char tone;   // CTCSS table index, 0 none
    const char* name;
};

const Channel kChannels[] = {
    {145500000, 0, 0, 0, "CALL 2M"},      {145650000, 600000, 1, 12, "RPT GB3"}, {433500000, 0, 0, 0, "CALL 70"},
    {439800000, 7600000, 1, 8, "RPT 70"}, {144800000, 0, 0, 0, "APRS"},          {446006250, 0, 0, 0, "PMR 1"},
    {145225000, 600000, 1, 0, "RPT S9"},  {430950000, 1600000, 2, 21, "LINK"},
};

std::vector<unsigned char> ChannelImage() {
    std::vector<unsigned char> image;
    for (const Channel& c : kChannels) {
        for (int shift = 24; shift >= 0; shift -= 8) image.push_back(static_cast<unsigned char>(c.rx_hz >> shift));
        for (int shift = 16; shift >= 0; shift -= 8) image.push_back(static_cast<unsigned char>(c.offset_hz >> shift));
        image.push_back(c.shift);
        image.push_back(c.tone);
        char name[7] = {};
        std::strncpy(name, c.name, sizeof name);
        image.insert(image.end(), name, name + sizeof name);
    }
    return image;
}

unsigned char Sum(const std::vector<unsigned char>& bytes) {
    unsigned sum = 0;
    for (unsigned char b : bytes) sum += b;
    return static_cast<unsigned char>(sum);
}

// Reads until `size` bytes came, or the radio stayed quiet for a second.
std::vector<unsigned char> Receive(ISerialPort* port, size_t size) {
    std::vector<unsigned char> got;
    auto quiet_until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (got.size() < size && std::chrono::steady_clock::now() < quiet_until) {
        unsigned char buffer[256];
        int read = 0;
        port->ReadComm(buffer, static_cast<int>(std::min(sizeof buffer, size - got.size())), &read);
        if (read > 0) {
            got.insert(got.end(), buffer, buffer + read);
            quiet_until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        }
    }
    return got;
}

int Send(ISerialPort* port, std::vector<unsigned char> bytes) {
    int written = 0;
    port->WriteComm(bytes.data(), static_cast<int>(bytes.size()), &written);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string radio = argc > 1 ? argv[1] : "TX-2000";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int failures = 0;
    auto step = [&](int n, const char* what, bool ok, const std::string& detail) {
        std::printf("  %d. %-38s %s%s%s\n", n, what, ok ? "ok" : "FAILED", detail.empty() ? "" : ": ", detail.c_str());
        failures += ok ? 0 : 1;
        return ok;
    };
    std::printf("Road 2: a transfer to the radio %s\n", radio.c_str());
    {
        HWND window = CreateWindowExA(0, "STATIC", "Radio programmer", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                      nullptr, nullptr, nullptr);
        host::Ptr<ISerialPort> port = host::NewSerialPort();
        if (!step(0, "create Tarnix.SerialPort", bool(port), "")) return 1;

        // 1. The port the user chose for this radio earlier (SetupPort keeps it).
        int number = 0;
        host::Bstr name = host::Bstr::FromAnsi(radio);
        HRESULT remembered = port->GetSelectedComPort(name.get(), &number);
        std::string how = "remembered";
        if (remembered == E_NOTIMPL) {
            // A library without port selection yet: the stored choice, read here.
            HKEY key = nullptr;
            DWORD value = 0, size = sizeof value;
            const std::string path = "Software\\Varnok\\" + radio + "\\Settings";
            if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == 0) {
                if (RegQueryValueExA(key, "comport", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == 0)
                    number = static_cast<int>(value);
                RegCloseKey(key);
            }
            port->SetPortNum(number);
            how = "stored (read by the demo)";
        }
        if (!step(1, "find the remembered port", number > 0, "COM" + std::to_string(number) + ", " + how)) return 1;

        // 2. Open it, and check that the programming cable is there.
        int open = 0;
        port->Open(window, &open);
        if (!step(2, "open the port", open == 1, "9600 baud, 8 data bits, no parity, 2 stop bits")) return 1;
        int cable = 0;
        port->ValidateIsVarnokCable(window, &cable);
        step(2, "check the cable", cable == 1, cable == 1 ? "CTS and DSR on" : "");

        // 3. Send the channel image in clone mode.
        port->PurgeComm();
        unsigned char ident = 'I';
        int written = 0;
        port->WriteCommBytes(&ident, 1, 2, &written);
        std::vector<unsigned char> model = Receive(port.get(), 8);
        const std::string model_text(model.begin(), model.end());
        step(3, "identify the radio", model_text == "TX-2000\r", model_text.substr(0, model_text.find('\r')));

        const std::vector<unsigned char> image = ChannelImage();
        std::vector<unsigned char> upload = {'W', static_cast<unsigned char>(image.size() >> 8),
                                             static_cast<unsigned char>(image.size() & 0xFF)};
        upload.insert(upload.end(), image.begin(), image.end());
        upload.push_back(Sum(image));
        const int sent = Send(port.get(), upload);
        std::vector<unsigned char> answer = Receive(port.get(), 1);
        step(3, "send the channel image", sent == int(upload.size()) && answer == std::vector<unsigned char>{kAck},
             std::to_string(sizeof kChannels / sizeof kChannels[0]) + " channels, " + std::to_string(image.size()) +
                 " bytes, " +
                 (answer.empty()      ? "no answer"
                  : answer[0] == kAck ? "ACK"
                                      : "NAK"));

        // 4. Read it back and compare.
        Send(port.get(), {'R'});
        std::vector<unsigned char> back = Receive(port.get(), image.size() + 3);
        const bool whole = back.size() == image.size() + 3 && size_t(back[0] << 8 | back[1]) == image.size();
        const std::vector<unsigned char> read_image =
            whole ? std::vector<unsigned char>(back.begin() + 2, back.end() - 1) : std::vector<unsigned char>{};
        const bool same = whole && read_image == image && back.back() == Sum(read_image);
        step(4, "read it back and compare", same,
             std::to_string(back.size()) + " bytes, " + (same ? "identical" : "different"));

        // 5. Close the port: DTR and RTS off, the port free for others.
        step(5, "close the port", port->ClosePort() == S_OK, "DTR and RTS off, the port free again");
        if (window) DestroyWindow(window);
    }
    CoUninitialize();
    std::printf("Road 2: %s\n", failures ? "FAILED" : "done");
    return failures;
}
