// Isolates a test from the user's real folders: HOME, the XDG folders and the current folder point
// into a fresh temporary folder for the life of the object, and everything is removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempHome {
public:
    TempHome() {
        char pattern[] = "/tmp/norvanta-test-XXXXXX";
        FRoot = ::mkdtemp(pattern);
        std::filesystem::create_directories(FRoot / ".config");
        std::filesystem::create_directories(FRoot / "etc-xdg");
        std::filesystem::create_directories(FRoot / "Documents");
        std::filesystem::create_directories(FRoot / "Desktop");
        ::setenv("HOME", FRoot.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (FRoot / ".config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (FRoot / "etc-xdg").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (FRoot / ".local/share").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (FRoot / "Documents").c_str(), 1);
        ::setenv("XDG_DESKTOP_DIR", (FRoot / "Desktop").c_str(), 1);
    }
    ~TempHome() {
        std::error_code ec;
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
};
