#include "app/invoke/worker_pool.h"

#include <exception>
#include <system_error>

#include "util/log.h"

namespace kelo {

WorkerPool::WorkerPool(std::string name, std::size_t workers, std::size_t waiting)
    : name_(std::move(name)), workers_(workers), waiting_(waiting) {
    // Growing the list later could fail with a thread already running, which cannot be undone.
    threads_.reserve(workers);
}

WorkerPool::~WorkerPool() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    dropped.clear();
    for (std::thread& thread : threads_) thread.join();
}

Status WorkerPool::submit(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    // Every idle thread has a job coming already: one more thread, if there may be one.
    if (idle_ <= jobs_.size() && threads_.size() < workers_) {
        try {
            threads_.emplace_back([this] { work(); });
            ++idle_;
        } catch (const std::system_error& error) {
            // The threads already there take it in turn; with none, it cannot run at all.
            if (threads_.empty()) return Error{"cannot start a thread for " + name_ + ": " + error.what()};
        }
    }
    if (jobs_.size() >= idle_ + waiting_)
        return Error{"too many " + name_ + " are waiting (" + std::to_string(waiting_) + ")"};
    jobs_.push_back(std::move(job));
    lock.unlock();
    wake_.notify_one();
    return {};
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        --idle_;
        lock.unlock();
        try {
            job();
        } catch (const std::exception& error) {
            log_line("A job of " + name_ + " failed: " + error.what());
        } catch (...) {
            log_line("A job of " + name_ + " failed");
        }
        job = nullptr;
        lock.lock();
        ++idle_;
    }
}

}  // namespace kelo
