// Isolates a test from the user's real folders: HOME, the XDG folders and the current folder point
// into a fresh temporary folder for the life of the object. Afterwards the current folder and the
// environment are as they were before, and the temporary folder is removed. A temporary folder
// that cannot be made raises std::system_error, so no test ever runs against the real HOME.
#pragma once

#include "Environment.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

class TempHome {
public:
    TempHome() {
        char pattern[] = "/tmp/norvanta-test-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::system_error(errno, std::generic_category(),
                                    "TempHome: cannot make a temporary folder");
        FRoot = pattern;
        std::filesystem::create_directories(FRoot / ".config");
        std::filesystem::create_directories(FRoot / "etc-xdg");
        std::filesystem::create_directories(FRoot / "Documents");
        std::filesystem::create_directories(FRoot / "Desktop");
        FEnvironment.Set("HOME", FRoot.string());
        FEnvironment.Set("XDG_CONFIG_HOME", (FRoot / ".config").string());
        FEnvironment.Set("XDG_CONFIG_DIRS", (FRoot / "etc-xdg").string());
        FEnvironment.Set("XDG_DATA_HOME", (FRoot / ".local/share").string());
        FEnvironment.Set("XDG_DOCUMENTS_DIR", (FRoot / "Documents").string());
        FEnvironment.Set("XDG_DESKTOP_DIR", (FRoot / "Desktop").string());
        FPreviousFolder = std::filesystem::current_path();
        std::filesystem::current_path(FRoot);
    }
    ~TempHome() {
        std::error_code ec;
        std::filesystem::current_path(FPreviousFolder, ec);
        std::filesystem::remove_all(FRoot, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& Root() const { return FRoot; }
    std::string Path(const std::string& relative) const { return (FRoot / relative).string(); }

    // Writes bytes to a file below the root, creating its folders.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        auto p = FRoot / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path FRoot;
    std::filesystem::path FPreviousFolder;
    TEnvironment FEnvironment;
};
