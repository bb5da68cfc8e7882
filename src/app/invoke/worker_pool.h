#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/error.h"

namespace kelo {

// At most `workers` threads running jobs in turn, started as jobs come; up to `waiting` more
// jobs wait for a free thread. A job that cannot be taken is refused, never the process ended.
class WorkerPool {
public:
    WorkerPool(std::string name, std::size_t workers, std::size_t waiting);
    // Drops the jobs still waiting (on the calling thread) and waits for the running ones.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The job is queued, or why not: the queue is full, or no thread could be started.
    Status submit(std::function<void()> job);

private:
    void work();

    const std::string name_;
    const std::size_t workers_;
    const std::size_t waiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace kelo
