// Loops shared out between threads, for the work on a million places that would otherwise leave
// all but one core idle.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <sched.h>
#include <thread>
#include <vector>

namespace norvanta {

// How many threads to share `count` items between: two where the machine has two cores and
// there are at least `from` items (fewer cost less on one thread than a thread costs), else one.
inline unsigned ThreadsFor(std::size_t count, std::size_t from) {
    return count >= from && std::thread::hardware_concurrency() > 1 ? 2 : 1;
}

// The cores this process may run on (its affinity, as taskset sets it), at least 1.
inline unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Calls work(part, begin, end) for `parts` consecutive parts of [0, count), each but the first
// on a thread of its own, and returns when all are done; then rethrows what the first part to
// fail (in part order) raised.
template <class TWork> void InNumberedParts(std::size_t count, unsigned parts, TWork&& work) {
    std::vector<std::exception_ptr> errors(parts);
    const auto run = [&](unsigned part) {
        try {
            work(part, count * part / parts, count * (part + 1) / parts);
        } catch (...) {
            errors[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> others;
        for (unsigned part = 1; part < parts; ++part)
            others.emplace_back(run, part);
        run(0);
    }
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

// Calls work(begin, end) for `parts` consecutive parts of [0, count), as InNumberedParts does.
template <class TWork> void InParts(std::size_t count, unsigned parts, TWork&& work) {
    InNumberedParts(count, parts,
                    [&work](unsigned, std::size_t begin, std::size_t end) { work(begin, end); });
}

} // namespace norvanta
