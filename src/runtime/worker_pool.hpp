// The pool that runs command tasks off the main thread. Tasks may block on the disk or the
// network, so the pool grows a thread whenever a queued task has no idle worker to take it (up to a cap) and lets
// idle threads go after a while. Answers are posted back to the main thread by the host.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace eluvora::runtime {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t max_threads = 64,
                        std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
    ~WorkerPool();  // waits for running tasks; queued tasks that never started are dropped

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void spawn(std::function<void()> task);

    // Blocks until no task is queued or running (tests).
    void wait_idle();

private:
    void worker_loop();

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    std::size_t m_threads = 0;
    std::size_t m_idle_threads = 0;  // waiting for work, woken or not
    std::size_t m_starting = 0;      // started, not yet waiting
    std::size_t m_running = 0;
    std::size_t m_max_threads;
    std::chrono::milliseconds m_idle_timeout;
    bool m_stopping = false;
};

// The process-wide pool used by the dispatcher.
WorkerPool& shared_pool();

}  // namespace eluvora::runtime
