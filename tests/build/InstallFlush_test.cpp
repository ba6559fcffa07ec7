// The install's promise to a crash of the whole system: every byte of every installed copy is on
// the disk before any rename makes a copy visible under its name. The companion runs with a
// library that notes its writes, flushes and renames in the shared data folder (calllog.cpp).
#include "RunProgram.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TCall {
    std::string What, Path, To;
};

std::vector<TCall> Calls(const std::string& log) {
    std::vector<TCall> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        TCall call;
        std::istringstream fields(line);
        std::getline(fields, call.What, '\t');
        std::getline(fields, call.Path, '\t');
        std::getline(fields, call.To, '\t');
        calls.push_back(call);
    }
    return calls;
}

// The staged copies renamed into `shared` whose bytes were not all flushed before their rename:
// each must have a flush of its file system (syncfs) or of the file itself after its last write.
std::vector<std::string> RenamedUnflushed(const std::vector<TCall>& calls,
                                          const std::string& shared, int& renamed) {
    std::vector<std::string> unflushed;
    renamed = 0;
    std::map<std::string, size_t> lastData, lastFlushOf;
    size_t lastSyncfs = 0; // call numbers from 1; 0 is none
    for (size_t i = 0; i < calls.size(); ++i) {
        const TCall& call = calls[i];
        if (call.What == "data")
            lastData[call.Path] = i + 1;
        else if (call.What == "fsync")
            lastFlushOf[call.Path] = i + 1;
        else if (call.What == "syncfs")
            lastSyncfs = i + 1;
        else if (call.What == "rename" && call.To.rfind(shared, 0) == 0 &&
                 fs::path(call.Path).filename().string().rfind(".norvanta-copy-", 0) == 0 &&
                 fs::path(call.To).filename().string() != ".norvanta-install") {
            ++renamed;
            const size_t data = lastData[call.Path];
            if (data == 0 || (lastSyncfs < data && lastFlushOf[call.Path] < data))
                unflushed.push_back(fs::path(call.To).filename().string());
        }
    }
    return unflushed;
}

std::string Places(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i % 5) + ",1,P" + std::to_string(i) +
                ",59.5,10.25,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n";
    return text;
}

TEST(InstallFlush, NoInstalledCopyIsRenamedBeforeItsBytesAreFlushed) {
    TempHome home;
    const std::string program = home.Path("Quorvane/Norvanta/"),
                      shared = home.Path("Quorvane/Common Files/"), log = home.Path("calls.log");
    fs::create_directories(shared);
    std::string index = "[+All]\n";
    for (int r = 0; r < 5; ++r)
        index += "R" + std::to_string(r) + "=" + std::to_string(r) + "\n";
    for (int r = 0; r < 5; ++r)
        index += "[R" + std::to_string(r) + "]\nCity=1\n";
    home.Write("Quorvane/Norvanta/Regions.idx", index);
    home.Write("Quorvane/Norvanta/Norvanta.csv", Places(20000));

    ::setenv("LD_PRELOAD", CALLLOG_PATH, 1);
    ::setenv("CALLLOG_FOLDER", shared.c_str(), 1);
    ::setenv("CALLLOG_OUT", log.c_str(), 1);
    // The sanitizer build's runtime need not come first for this.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
    // A first install into an empty folder, then one over the files it left.
    for (const char* round : {"first install", "install over the last"}) {
        fs::remove(log);
        const TRun run = RunProgram(
            home, NORVANTA_DB, {"build", "--program-folder", program, "--shared-folder", shared});
        ASSERT_EQ(run.Status, 0) << run.Err;
        int renamed = 0;
        EXPECT_EQ(RenamedUnflushed(Calls(TempHome::Read(log)), shared, renamed),
                  std::vector<std::string>{})
            << round;
        // +All.wdb, five regions and the index: the log saw every copy.
        EXPECT_EQ(renamed, 7) << round;
    }
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("CALLLOG_FOLDER");
    ::unsetenv("CALLLOG_OUT");
}

} // namespace
