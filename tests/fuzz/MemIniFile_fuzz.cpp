// Arbitrary bytes through the in-memory store's parser, then every lookup it offers.
#include "suite/QvIniFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto mem = norvanta::TMemIniFile::FromBytes(
        "fuzz", std::string(reinterpret_cast<const char*>(data), size));
    norvanta::TStrings sections, names;
    mem->ReadSections(sections);
    for (size_t i = 0; i < sections.size() && i < 16; ++i) {
        mem->ReadSection(sections[i], names);
        for (size_t k = 0; k < names.size() && k < 16; ++k) {
            mem->ReadString(sections[i], names[k], "");
            mem->ReadInteger(sections[i], names[k], 0);
        }
    }
    return 0;
}
