#include "dos_runtime/background_writes.h"

#include "dos_runtime/stop_signals.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <system_error>

namespace dos::background_writes {

namespace {

// The writer's stack: it only takes the lock, sizes, writes and cuts back a file, so
// a small one of its own, rather than the default (as large as the limit on the
// main stack, 8 MB and more of address space that the logs' buffers need in little
// room). The sanitizers' runtime needs more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t writer_stack_size = std::size_t{1} << 20;
#else
constexpr std::size_t writer_stack_size = std::size_t{64} << 10;
#endif

class Writer {
public:
    // Throws std::system_error when the thread cannot be started.
    Writer()
    {
        pthread_attr_t attributes;
        if (const int error = pthread_attr_init(&attributes))
            throw std::system_error(error, std::generic_category());
        int error = pthread_attr_setstacksize(&attributes, writer_stack_size);
        // The thread never takes a stop signal: it inherits the mask it starts with.
        const sigset_t mask = stop_signals::block_in_this_thread();
        if (error == 0)
            error = pthread_create(&thread_, &attributes, &Writer::start, this);
        stop_signals::restore_in_this_thread(mask);
        pthread_attr_destroy(&attributes);
        if (error != 0)
            throw std::system_error(error, std::generic_category());
    }
    ~Writer()
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stopping_ = true;
        }
        work_.notify_one();
        pthread_join(thread_, nullptr);
    }

    void post(BackgroundWrite& write)
    {
        write.done.store(false, std::memory_order_relaxed);
        write.next = nullptr;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (last_ != nullptr)
                last_->next = &write;
            else
                first_ = &write;
            last_ = &write;
        }
        work_.notify_one();
    }

    void wait(BackgroundWrite& write)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        finished_.wait(hold, [&write] { return write.done.load(std::memory_order_acquire); });
    }

private:
    static void* start(void* writer)
    {
        static_cast<Writer*>(writer)->run();
        return nullptr;
    }
    void run()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            work_.wait(hold, [this] { return first_ != nullptr || stopping_; });
            if (first_ == nullptr)
                return; // stopping, and every posted write is done
            BackgroundWrite& write = *first_;
            first_ = write.next;
            if (first_ == nullptr)
                last_ = nullptr;
            hold.unlock();
            write.perform(write);
            hold.lock();
            write.done.store(true, std::memory_order_release);
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable finished_;
    BackgroundWrite* first_ = nullptr;
    BackgroundWrite* last_ = nullptr;
    bool stopping_ = false;
    pthread_t thread_{}; // started once the rest is ready
};

// The writer, or none when its thread could not be started (a limit on threads or
// on address space): the writes are then carried out by whoever posts them.
Writer* writer()
{
    static const std::unique_ptr<Writer> the_writer = []() -> std::unique_ptr<Writer> {
        try {
            return std::make_unique<Writer>();
        } catch (const std::system_error&) {
            return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }();
    return the_writer.get();
}

} // namespace

void post(BackgroundWrite& write)
{
    if (Writer* w = writer()) {
        w->post(write);
        return;
    }
    write.perform(write); // in the foreground: done before post returns
    write.done.store(true, std::memory_order_release);
}

void wait(BackgroundWrite& write)
{
    if (write.done.load(std::memory_order_acquire))
        return; // done, or never posted
    writer()->wait(write);
}

} // namespace dos::background_writes
