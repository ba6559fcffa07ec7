// Arbitrary bytes as an INI file read by the file-backed store: sections, entries, values.
#include "suite/QvIniFiles.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char pattern[] = "/tmp/norvanta-inifuzz-XXXXXX";
        int fd = ::mkstemp(pattern);
        ::close(fd);
        return std::string(pattern);
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    norvanta::TIniFile ini(path);
    norvanta::TStrings sections, names;
    ini.ReadSections(sections);
    for (size_t i = 0; i < sections.size() && i < 8; ++i) {
        ini.ReadSection(sections[i], names);
        for (size_t k = 0; k < names.size() && k < 8; ++k) {
            ini.ReadString(sections[i], names[k], "");
            ini.ReadInteger(sections[i], names[k], 0);
        }
    }
    return 0;
}
