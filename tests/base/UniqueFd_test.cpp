// The owned file descriptor: closed when its owner ends, handed over by a move or Release,
// replaced by Reset, and Close reporting what the system says.
#include "base/UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>

using namespace norvanta;

namespace {

bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

int OpenNull() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFd, ClosesWhatItOwnsExactlyOnce) {
    int a = -1, b = -1, c = -1;
    {
        TUniqueFd first(OpenNull());
        a = first.Get();
        ASSERT_TRUE(IsOpen(a));
        TUniqueFd second(std::move(first));
        EXPECT_FALSE(first.Valid());
        EXPECT_EQ(second.Get(), a);
        TUniqueFd third(OpenNull());
        b = third.Get();
        third = std::move(second); // b is closed, a moves on
        EXPECT_FALSE(IsOpen(b));
        EXPECT_EQ(third.Get(), a);
        third.Reset(OpenNull()); // a is closed
        EXPECT_FALSE(IsOpen(a));
        c = third.Get();
        EXPECT_TRUE(IsOpen(c));
    }
    EXPECT_FALSE(IsOpen(c));

    TUniqueFd kept(OpenNull());
    const int released = kept.Release();
    EXPECT_FALSE(kept.Valid());
    kept.Reset();
    EXPECT_TRUE(IsOpen(released));
    ::close(released);
}

TEST(UniqueFd, CloseReportsTheSystemsAnswer) {
    TUniqueFd fd(OpenNull());
    const int number = fd.Get();
    EXPECT_EQ(fd.Close(), 0);
    EXPECT_FALSE(fd.Valid());
    EXPECT_FALSE(IsOpen(number));
    EXPECT_EQ(fd.Close(), 0); // nothing held, nothing to report

    // A number that names no open descriptor: the close fails with EBADF.
    TUniqueFd stale(number);
    EXPECT_EQ(stale.Close(), EBADF);
    EXPECT_FALSE(stale.Valid());
}

} // namespace
