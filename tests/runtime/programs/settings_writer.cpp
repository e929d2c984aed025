// settings_writer RADIO NAME COUNT: one of several processes writing the same settings key
// through CRegData at once. Writes the fixed values every writer shares, then COUNT rounds of
// "Shared" (NAME-round), "Count-NAME" (round) and "Block-NAME" (four bytes of the round),
// reading its own values back each round. Ends with "Done-NAME" = "yes"; exit 0 when every
// call succeeded and every read gave what this process last wrote.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/host/host.h"

using host::Bstr;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: settings_writer RADIO NAME COUNT\n");
        return 2;
    }
    const std::string name = argv[2];
    const unsigned long count = std::strtoul(argv[3], nullptr, 10);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int failures = 0;
    unsigned long others = 0;  // rounds that found another writer's text in "Shared"
    {
        auto reg = host::NewRegData();
        if (!reg) {
            std::fprintf(stderr, "%s: cannot create Tarnix.CRegData\n", name.c_str());
            return 3;
        }
        Bstr radio = Bstr::FromAnsi(argv[1]);
        // Each call is made first and judged after: arguments of one call run in no fixed order.
        auto check = [&](HRESULT hr, bool ok, const char* what) {
            if (hr != S_OK || !ok) {
                ++failures;
                std::fprintf(stderr, "%s: %s (0x%08lx)\n", name.c_str(), what, static_cast<unsigned long>(hr));
            }
        };
        HRESULT hr = S_OK;
        short done = 0;
        unsigned char fixed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        check(reg->SetString(radio.get(), Bstr(L"LastFile").get(), Bstr(L"a.dat").get()), true, "SetString LastFile");
        check(reg->SetDWord(radio.get(), Bstr(L"Number").get(), 7), true, "SetDWord Number");
        hr = reg->SetBinary(radio.get(), Bstr(L"Block").get(), fixed, 8, &done);
        check(hr, done == 1, "SetBinary Block");

        Bstr shared(L"Shared"), own_count = Bstr::FromAnsi("Count-" + name),
                                own_block = Bstr::FromAnsi("Block-" + name);
        for (unsigned long round = 0; round < count; ++round) {
            Bstr text = Bstr::FromAnsi(name + "-" + std::to_string(round));
            unsigned char block[4] = {static_cast<unsigned char>(round), static_cast<unsigned char>(round >> 8), 0xA5,
                                      static_cast<unsigned char>(name[0])};
            check(reg->SetString(radio.get(), shared.get(), text.get()), true, "SetString Shared");
            check(reg->SetDWord(radio.get(), own_count.get(), round), true, "SetDWord Count");
            hr = reg->SetBinary(radio.get(), own_block.get(), block, 4, &done);
            check(hr, done == 1, "SetBinary Block");
            ULONG seen = 0;
            hr = reg->GetDWord(radio.get(), own_count.get(), 0xFFFFFFFF, &seen);
            check(hr, seen == round, "GetDWord Count");
            unsigned char back[4] = {};
            hr = reg->GetBinary(radio.get(), own_block.get(), back, 4, &done);
            check(hr, done == 1 && std::memcmp(back, block, 4) == 0, "GetBinary Block");
            // Another writer may have replaced it since, but always with a whole text of its own.
            Bstr now;
            hr = reg->GetString(radio.get(), shared.get(), nullptr, now.out());
            const std::string seen_text = now.ansi();
            const size_t dash = seen_text.find('-');
            check(hr, dash != std::string::npos && dash > 0, "GetString Shared");
            if (seen_text.compare(0, name.size() + 1, name + "-") != 0) ++others;
        }
        check(reg->SetString(radio.get(), Bstr::FromAnsi("Done-" + name).get(), Bstr(L"yes").get()), true,
              "SetString Done");
    }
    CoUninitialize();
    std::printf("%s: %lu rounds, %lu saw another writer, %d failures\n", name.c_str(), count, others, failures);
    return failures == 0 ? 0 : 1;
}
