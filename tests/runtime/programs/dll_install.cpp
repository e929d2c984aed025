// dll_install install|uninstall COMMAND_LINE...: calls DllInstall of the Tarnix.dll beside this
// program once per command line ("-" stands for none at all) and prints each result as a
// status code, one line each. Exit 0 when every call was made.
#include <cstdio>
#include <cstring>
#include <string>

#include "support/host/host.h"

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "install") != 0 && std::strcmp(argv[1], "uninstall") != 0)) {
        std::fprintf(stderr, "usage: dll_install install|uninstall COMMAND_LINE...\n");
        return 2;
    }
    HMODULE library = LoadLibraryW((host::BuildFolder() + L"\\Tarnix.dll").c_str());
    using InstallFn = HRESULT(WINAPI*)(BOOL, LPCWSTR);
    auto install =
        reinterpret_cast<InstallFn>(reinterpret_cast<void*>(library ? GetProcAddress(library, "DllInstall") : nullptr));
    if (!install) {
        std::fprintf(stderr, "dll_install: no DllInstall in Tarnix.dll\n");
        return 3;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (int i = 2; i < argc; ++i) {
        std::wstring line;
        for (const char* c = argv[i]; *c; ++c) line += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        const bool none = std::strcmp(argv[i], "-") == 0;
        HRESULT hr = install(std::strcmp(argv[1], "install") == 0, none ? nullptr : line.c_str());
        std::printf("0x%08lx\n", static_cast<unsigned long>(hr));
    }
    CoUninitialize();
    return 0;
}
