// registry_keys KEY...: which of the keys exist, in one process (a reg.exe per key costs a
// Wine start each). KEY begins with HKCR, HKCU or HKLM. Prints "/reg:32 KEY" and "/reg:64 KEY"
// for each view that holds it, with the root written out as reg.exe writes it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    struct Root {
        const char* name;
        const char* long_name;
        HKEY key;
    } roots[] = {{"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                 {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                 {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}};
    for (int i = 1; i < argc; ++i) {
        const char* key = argv[i];
        const char* slash = std::strchr(key, '\\');
        if (!slash) continue;
        for (const Root& root : roots) {
            if (std::strncmp(key, root.name, slash - key) != 0 || std::strlen(root.name) != size_t(slash - key))
                continue;
            for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
                HKEY opened = nullptr;
                if (RegOpenKeyExA(root.key, slash + 1, 0, KEY_READ | view, &opened) != ERROR_SUCCESS) continue;
                RegCloseKey(opened);
                std::printf("%s %s%s\n", view == KEY_WOW64_32KEY ? "/reg:32" : "/reg:64", root.long_name, slash);
            }
        }
    }
    return 0;
}
