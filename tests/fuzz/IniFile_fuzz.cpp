// Arbitrary bytes as an INI file read by the private-profile store: sections, entries, values,
// and a write into them.
#include "base/Errors.h"
#include "suite/QvIniFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto ini = norvanta::TIniFile::FromBytes(
        "fuzz.ini", std::string(reinterpret_cast<const char*>(data), size));
    norvanta::TStrings sections, names;
    ini->ReadSections(sections);
    for (size_t i = 0; i < sections.size() && i < 8; ++i) {
        ini->ReadSection(sections[i], names);
        for (size_t k = 0; k < names.size() && k < 8; ++k) {
            ini->ReadString(sections[i], names[k], "");
            ini->ReadInteger(sections[i], names[k], 0);
        }
    }
    if (!sections.empty() && !names.empty() && !names[0].empty()) {
        try {
            ini->WriteString(sections[0], names[0], "v");
        } catch (const norvanta::EIniFileException&) {
            // a name the rules refuse to write
        }
    }
    return 0;
}
