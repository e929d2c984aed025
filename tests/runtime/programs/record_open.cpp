// Stands in for the browser and the mail program in the test prefix: the shell's "open" of
// a web or mail address runs this, and it only writes the address down, one line per open,
// in the file named by TARNIX_OPEN_RECORD (or opened.txt beside this program).
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    char path[MAX_PATH + 1] = {};
    if (!GetEnvironmentVariableA("TARNIX_OPEN_RECORD", path, sizeof path)) {
        DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string folder(path, length);
        folder = folder.substr(0, folder.find_last_of("\\/") + 1) + "opened.txt";
        lstrcpynA(path, folder.c_str(), sizeof path);
    }
    std::FILE* out = std::fopen(path, "ab");
    if (!out) return 1;
    for (int i = 1; i < argc; ++i) std::fprintf(out, i > 1 ? " %s" : "%s", argv[i]);
    std::fputs("\n", out);
    std::fclose(out);
    return 0;
}
