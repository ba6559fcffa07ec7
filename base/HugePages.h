// Large buffers backed by huge pages where the system allows it.
//
// A buffer of tens of megabytes (a whole source file, a million records) is otherwise filled one
// 4 KB page fault at a time, which costs more than reading the file itself on some machines (on
// virtual machines in particular). Asking the kernel for transparent huge pages before the first
// write cuts those faults by a factor of 512. The advice changes no byte and no result: where huge
// pages are off or the advice fails, the buffer works as before.
#pragma once

#include <cstddef>
#include <vector>

namespace norvanta {

// Advises huge pages for the whole 2 MB blocks inside [data, data + bytes). Buffers under 4 MB
// are left alone. Call it before the buffer's first write: memory already written keeps its pages.
void PreferHugePages(void* data, size_t bytes);

// Reserves room for `count` elements of `v` and advises huge pages for it.
template <class T> void ReserveLarge(std::vector<T>& v, size_t count) {
    v.reserve(count);
    PreferHugePages(v.data(), v.capacity() * sizeof(T));
}

} // namespace norvanta
