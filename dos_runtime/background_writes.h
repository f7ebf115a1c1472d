#pragma once
#include <atomic>
#include <cstddef>

namespace dos {

// One write handed to the background writer. Its owner fills it in, posts it and
// leaves the bytes alone until it is done; the writer touches nothing else.
struct BackgroundWrite {
    void (*perform)(BackgroundWrite&) = nullptr; // does the work and sets `error`
    void* owner = nullptr;                       // what `perform` needs beside the fields below
    int fd = -1;
    const char* data = nullptr;
    std::size_t size = 0;
    int error = 0;
    std::atomic<bool> done{true}; // set by the writer once `error` is final
    BackgroundWrite* next = nullptr; // the writer's queue
};

// A thread of the process's own that carries out writes in the order they are
// posted, so that the program goes on converting while the kernel copies its text
// into the file. Started at the first post; at the end of the process it finishes
// every write posted before it stops. It never takes a stop signal. When its thread
// cannot be started, every write is carried out in the foreground, within post.
namespace background_writes {

void post(BackgroundWrite& write);

// Returns once the write is done.
void wait(BackgroundWrite& write);

} // namespace background_writes

} // namespace dos
