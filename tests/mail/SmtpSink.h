// A real mail path for end-to-end tests: msmtp acting as sendmail, relaying over SMTP to a small
// aiosmtpd server on the loopback interface that saves what it receives (smtp_sink.py).
#pragma once

#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace smtpsink {

inline const char* const Msmtp = "/usr/bin/msmtp";

inline pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

inline int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first Python that has aiosmtpd; the system's own comes first, since a Python of the user's
// PATH may not see Debian's packages.
inline std::string PythonWithAiosmtpd() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const pid_t pid = Spawn({python, "-c", "import aiosmtpd.smtp"});
        if (pid > 0 && Wait(pid) == 0)
            return python;
    }
    return {};
}

// The SMTP server, running from construction to destruction.
class SmtpSink {
public:
    SmtpSink(const std::string& python, const std::string& folder) : FFolder(folder) {
        std::filesystem::create_directories(FFolder);
        FPid = Spawn({python, NORVANTA_SMTP_SINK, FFolder, FFolder + "/port"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (FPid > 0 && !std::filesystem::exists(FFolder + "/port") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string port = TempHome::Read(FFolder + "/port");
        FPort = port.empty() ? 0 : std::stoi(port);
    }
    ~SmtpSink() {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            Wait(FPid);
        }
    }
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    int Port() const { return FPort; }
    std::string Received(int n, const char* ext) const {
        return TempHome::Read(FFolder + "/" + std::to_string(n) + "." + ext);
    }
    bool HasReceived(int n) const {
        return std::filesystem::exists(FFolder + "/" + std::to_string(n) + ".eml");
    }

private:
    std::string FFolder;
    pid_t FPid = -1;
    int FPort = 0;
};

// msmtp reads its settings from ~/.msmtprc, which must be private to its owner: relay to the
// sink, log to ~/msmtp.log.
inline void ConfigureMsmtp(const TempHome& home, int port) {
    const std::string rc = home.Write(
        ".msmtprc", "defaults\nauth off\ntls off\nsyslog off\nlogfile " + home.Path("msmtp.log") +
                        "\n\naccount default\nhost 127.0.0.1\nport " + std::to_string(port) +
                        "\nfrom norvanta@sender.test\n");
    ::chmod(rc.c_str(), 0600);
}

// A test with the whole mail path up: msmtp configured in a temporary HOME to relay to a running
// sink. Skipped when msmtp or aiosmtpd is not installed.
class MailPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(Msmtp, X_OK) != 0)
            GTEST_SKIP() << "msmtp is not installed (Debian package msmtp)";
        const std::string python = PythonWithAiosmtpd();
        if (python.empty())
            GTEST_SKIP()
                << "python3 -m aiosmtpd is not available (Debian package python3-aiosmtpd)";
        FSink = std::make_unique<SmtpSink>(python, FHome.Path("sink"));
        ASSERT_GT(FSink->Port(), 0) << "the SMTP server did not start";
        ConfigureMsmtp(FHome, FSink->Port());
    }

    TempHome FHome;
    std::unique_ptr<SmtpSink> FSink;
};

} // namespace smtpsink
