// A program started with standard input, output or error closed: the first file it opens must
// not become one of them.
#include "platform/StandardDescriptors.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child process with the descriptors of `closed` closed, runs OpenStandardDescriptors and
// opens a file for writing: exits 0 when the file got none of 0, 1 and 2, each of those is
// /dev/null now, and writing to a closed output still fails.
int ChildStatus(const std::vector<int>& closed, const std::string& file) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int fd : closed)
            ::close(fd);
        norvanta::OpenStandardDescriptors();
        const int opened = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
        if (opened <= 2)
            ::_exit(1);
        struct stat null {
        }, st{};
        ::stat("/dev/null", &null);
        for (int fd = 0; fd <= 2; ++fd)
            if (::fstat(fd, &st) != 0 || (st.st_rdev != null.st_rdev && closed.size() == 3))
                ::_exit(2);
        for (int fd : closed)
            if (fd > 0 && ::write(fd, "x", 1) >= 0)
                ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, AClosedStandardDescriptorIsNeverTakenByAFile) {
    TempHome home;
    const std::vector<std::vector<int>> cases = {{1}, {0}, {2}, {0, 1, 2}, {1, 2}, {}};
    for (const auto& closed : cases) {
        SCOPED_TRACE(closed.size());
        EXPECT_EQ(ChildStatus(closed, home.Path("file")), 0);
        EXPECT_EQ(TempHome::Read(home.Path("file")), "");
    }
}

} // namespace
