// Loops shared out between threads, for the work on a million places that would otherwise leave
// all but one core idle.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

namespace norvanta {

// How many threads to share `count` items between: two where the machine has two cores and
// there are at least `from` items (fewer cost less on one thread than a thread costs), else one.
inline unsigned ThreadsFor(std::size_t count, std::size_t from) {
    return count >= from && std::thread::hardware_concurrency() > 1 ? 2 : 1;
}

// Calls work(begin, end) for `parts` consecutive parts of [0, count), each but the first on a
// thread of its own, and returns when all are done.
template <class TWork> void InParts(std::size_t count, unsigned parts, TWork&& work) {
    std::vector<std::jthread> others;
    for (unsigned part = 1; part < parts; ++part)
        others.emplace_back([&work, count, parts, part] {
            work(count * part / parts, count * (part + 1) / parts);
        });
    work(0, count / parts);
}

} // namespace norvanta
