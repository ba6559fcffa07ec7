// A build killed at random moments of a large build: every installed file stays whole (the old
// one or the new one, never torn), and the next build leaves no temporary file behind.
#include "RunProgram.h"
#include "Sanitizers.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Enough places that a build takes a tenth of a second or more, spread over 40 regions.
std::string Places(int count, int seed) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 64);
    for (int i = 0; i < count; ++i)
        text += std::to_string(i % 40) + ",1,P" + std::to_string(i) + "," +
                std::to_string((i * 7 + seed) % 90) + ".5,10.25,1,94,26.5,18.2,-19.8,4.6,33,-24," +
                std::to_string(seed) + "\n";
    return text;
}

std::string Index() {
    std::string text = "[+All]\n";
    for (int r = 0; r < 40; ++r)
        text += "R" + std::to_string(r) + "=" + std::to_string(r) + "\n";
    for (int r = 0; r < 40; ++r)
        text += "[R" + std::to_string(r) + "]\nCity=1\n";
    return text;
}

// A whole file in one read: the test reads tens of megabytes after every kill.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

TEST(BuildCrash, AKilledBuildLeavesEveryInstalledFileWholeAndNoLitterAfterTheNext) {
    TempHome home;
    const std::string program = home.Path("Quorvane/Norvanta/"),
                      shared = home.Path("Quorvane/Common Files/");
    fs::create_directories(shared);
    const std::vector<std::string> build = {"build", "--program-folder", program, "--shared-folder",
                                            shared};
    const std::string oldSource = Places(150000, 1), newSource = Places(120000, 2);
    home.Write("Quorvane/Norvanta/Regions.idx", Index());

    // The two states an installed file may be in: the old build's and the new build's.
    home.Write("Quorvane/Norvanta/Norvanta.csv", newSource);
    auto start = Clock::now();
    ASSERT_EQ(RunProgram(home, NORVANTA_DB, build).Status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto newFiles = Files(shared);
    home.Write("Quorvane/Norvanta/Norvanta.csv", oldSource);
    ASSERT_EQ(RunProgram(home, NORVANTA_DB, build).Status, 0);
    const auto oldFiles = Files(shared);
    ASSERT_EQ(oldFiles.size(), 42u);
    home.Write("Quorvane/Norvanta/Norvanta.csv", newSource);

    std::mt19937 random(12345);
    std::uniform_real_distribution<double> moment(0.0, seconds * 1.1);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    int kills = 0;
    // Sanitizers.h: fewer kills under the sanitizers.
    while (kills < norvanta::test::Rounds(25, 4) && Clock::now() < deadline) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            std::vector<char*> argv = {const_cast<char*>(NORVANTA_DB)};
            for (const auto& a : build)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(NORVANTA_DB, argv.data());
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ++kills;

        for (const auto& entry : fs::directory_iterator(shared)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".norvanta-copy-", 0) == 0 || name == ".norvanta-install")
                continue; // a killed run's staged copy or install record: the next build tidies
            auto old = oldFiles.find(name);
            ASSERT_NE(old, oldFiles.end()) << "unexpected file " << name;
            const std::string bytes = ReadFile(entry.path().string());
            EXPECT_TRUE(bytes == old->second || bytes == newFiles.at(name))
                << name << " is torn after kill " << kills;
        }
        size_t installed = 0;
        for (const auto& entry : fs::directory_iterator(shared))
            installed += entry.path().filename().string().rfind(".norvanta-", 0) != 0;
        ASSERT_EQ(installed, 42u) << "an installed file went missing";
    }
    std::cout << kills << " builds killed, a whole build takes " << seconds << " s\n";

    ASSERT_EQ(RunProgram(home, NORVANTA_DB, build).Status, 0);
    EXPECT_EQ(Files(shared), newFiles);
    for (const auto& [name, bytes] : newFiles)
        EXPECT_EQ(ReadFile(program + name), bytes) << name;
}

} // namespace
