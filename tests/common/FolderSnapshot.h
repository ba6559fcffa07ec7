// The whole state of a folder tree (every name with its bytes, link target or kind), to show that
// an action touched nothing, or exactly what it changed, by comparing two snapshots.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>

using TFolderSnapshot = std::map<std::string, std::string>;

// Relative name -> "file:" + bytes, "link:" + target, "folder", or "other"; permission bits are
// part of each entry, so a changed mode shows too. A missing folder gives an empty snapshot.
inline TFolderSnapshot SnapshotFolder(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    TFolderSnapshot snapshot;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec)))
        return snapshot;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::path& path = it->path();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        std::string entry = std::to_string(st.st_mode & 07777) + " ";
        if (S_ISLNK(st.st_mode)) {
            entry += "link:" + fs::read_symlink(path, ec).string();
        } else if (S_ISDIR(st.st_mode)) {
            entry += "folder";
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            entry += "file:" + std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            entry += "other";
        }
        snapshot[fs::relative(path, root).string()] = entry;
    }
    return snapshot;
}
