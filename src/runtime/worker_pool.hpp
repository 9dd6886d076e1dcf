// The pool that runs command tasks off the main thread. Tasks may block on the disk or the
// network, so the pool grows a thread whenever a queued task has no idle worker to take it (up to a cap) and lets
// idle threads go after a while. Answers are posted back to the main thread by the host.
//
// The pool has two lanes, each with its own queue, threads and cap. Writers take turns on the
// library's one write lock, so a burst of them fills every thread of a lane with tasks waiting
// on that lock and queues the rest; a quick read sent in the middle of such a burst would wait
// for the whole burst. Reads therefore run in a lane of their own, which writes never enter.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace eluvora::runtime {

enum class Lane {
    Shared,  // every task that writes, downloads or waits on anything else
    Reads,   // tasks that only read the library
};

class WorkerPool {
public:
    // Each lane may have up to `max_threads` threads.
    explicit WorkerPool(std::size_t max_threads = 64,
                        std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
    ~WorkerPool();  // waits for running tasks; queued tasks that never started are dropped

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void spawn(std::function<void()> task, Lane lane = Lane::Shared);

    // Blocks until no task is queued or running in either lane (tests).
    void wait_idle();

private:
    struct Queue {
        std::condition_variable work;
        std::deque<std::function<void()>> tasks;
        std::size_t threads = 0;
        std::size_t idle_threads = 0;  // waiting for work, woken or not
        std::size_t starting = 0;      // started, not yet waiting
        std::size_t running = 0;
    };

    void worker_loop(Queue& queue);
    Queue& queue_of(Lane lane) { return lane == Lane::Reads ? m_reads : m_shared; }
    bool all_idle() const;

    std::mutex m_mutex;
    std::condition_variable m_idle;
    Queue m_shared;
    Queue m_reads;
    std::size_t m_max_threads;
    std::chrono::milliseconds m_idle_timeout;
    bool m_stopping = false;
};

// The process-wide pool used by the dispatcher.
WorkerPool& shared_pool();

}  // namespace eluvora::runtime
