// Arbitrary bytes as a hive file. Whatever parses must write back to text that parses to the same
// tree, so no value is lost or changed by the next change to the hive.
#include "platform/RegistryHive.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    norvanta::TRegKey tree;
    if (!norvanta::ParseHive(bytes, "HKEY_CURRENT_USER", tree))
        return 0;
    std::string text = norvanta::FormatHive(tree, "HKEY_CURRENT_USER");
    norvanta::TRegKey again;
    if (!norvanta::ParseHive(text, "HKEY_CURRENT_USER", again))
        std::abort();
    if (norvanta::FormatHive(again, "HKEY_CURRENT_USER") != text)
        std::abort();
    return 0;
}
