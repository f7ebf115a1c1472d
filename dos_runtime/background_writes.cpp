#include "dos_runtime/background_writes.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace dos::background_writes {

namespace {

class Writer {
public:
    Writer() : thread_([this] { run(); }) {}
    ~Writer()
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stopping_ = true;
        }
        work_.notify_one();
        thread_.join();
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
    std::thread thread_; // last: started once the rest is ready
};

Writer& writer()
{
    static Writer the_writer;
    return the_writer;
}

} // namespace

void post(BackgroundWrite& write)
{
    writer().post(write);
}

void wait(BackgroundWrite& write)
{
    if (write.done.load(std::memory_order_acquire))
        return; // done, or never posted
    writer().wait(write);
}

} // namespace dos::background_writes
