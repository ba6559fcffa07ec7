// Folder names that the program must take as they are: names in scripts beyond any code page, a
// blank, a quote, and bytes that are no UTF-8 at all. Each comes with the text a window shows for
// it (UTF-8, a byte that is no UTF-8 shown as U+FFFD).
#pragma once

#include <string>
#include <vector>

struct TFolderName {
    const char* Tag;
    std::string Bytes;   // the name on disk
    std::string Display; // how it is shown
};

inline const std::vector<TFolderName>& FolderNames() {
    static const std::vector<TFolderName> names = {
        {"Cyrillic", "Документы", "Документы"},
        {"Greek", "Έγγραφα", "Έγγραφα"},
        {"CJK", "文書フォルダ", "文書フォルダ"},
        {"blank", "My Files", "My Files"},
        {"quote", "Jo's \"data\"", "Jo's \"data\""},
        // A Latin-1 name from an old disk, and a lead byte cut short.
        {"not UTF-8", "caf\xE9 \xC3(x", "caf\xEF\xBF\xBD \xEF\xBF\xBD(x"},
    };
    return names;
}
