// Writes the working folder and then each argument, every one followed by a NUL byte, to the
// file named by $ARGDUMP_OUT. The file appears whole (written aside, then renamed).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* out = std::getenv("ARGDUMP_OUT");
    if (!out)
        return 2;
    std::string dump;
    char cwd[4096];
    dump += getcwd(cwd, sizeof cwd) ? cwd : "?";
    dump += '\0';
    for (int i = 1; i < argc; ++i) {
        dump += argv[i];
        dump += '\0';
    }
    std::string temp = std::string(out) + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return 1;
    std::fwrite(dump.data(), 1, dump.size(), f);
    if (std::fclose(f) != 0)
        return 1;
    return std::rename(temp.c_str(), out) == 0 ? 0 : 1;
}
