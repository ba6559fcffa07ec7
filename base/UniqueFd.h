// A file descriptor owned by one scope or object: closed when its owner ends, on every path.
#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace norvanta {

class TUniqueFd {
public:
    TUniqueFd() = default;
    // Takes `fd` (a negative value: none).
    explicit TUniqueFd(int fd) : FFd(fd) {}
    ~TUniqueFd() { Reset(); }
    TUniqueFd(TUniqueFd&& other) noexcept : FFd(other.Release()) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // Hands the descriptor over to the caller, who closes it.
    int Release() { return std::exchange(FFd, -1); }
    // Closes the descriptor held (if any) and takes `fd`.
    void Reset(int fd = -1) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }
    // Closes the descriptor now, for a caller whose result depends on it (a write's data may
    // only fail to reach the disk at the close): 0, or the errno of the failure. EINTR counts as
    // closed, as Linux has it.
    int Close() {
        if (FFd < 0)
            return 0;
        const int result = ::close(std::exchange(FFd, -1));
        return result != 0 && errno != EINTR ? errno : 0;
    }

private:
    int FFd = -1;
};

} // namespace norvanta
