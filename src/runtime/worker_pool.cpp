// Elastic worker pool with two lanes.
#include "runtime/worker_pool.hpp"

#include "support/fatal.hpp"

#include <exception>
#include <thread>

namespace eluvora::runtime {

WorkerPool::WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : m_max_threads(max_threads == 0 ? 1 : max_threads), m_idle_timeout(idle_timeout) {}

WorkerPool::~WorkerPool() {
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    for (Queue* queue : {&m_shared, &m_reads}) {
        queue->tasks.clear();
        queue->work.notify_all();
    }
    m_idle.wait(lock, [&] { return m_shared.threads == 0 && m_reads.threads == 0; });
}

void WorkerPool::spawn(std::function<void()> task, Lane lane) {
    std::lock_guard lock(m_mutex);
    Queue& queue = queue_of(lane);
    queue.tasks.push_back(std::move(task));
    // Every queued task needs a thread of its own: an idle thread that was woken, or one
    // started and not yet waiting, takes one task, not the whole burst.
    if (queue.idle_threads > 0) queue.work.notify_one();
    if (queue.tasks.size() > queue.idle_threads + queue.starting && queue.threads < m_max_threads) {
        ++queue.threads;
        ++queue.starting;
        std::thread([this, &queue] { worker_loop(queue); }).detach();
    }
}

bool WorkerPool::all_idle() const {
    return m_shared.tasks.empty() && m_shared.running == 0 && m_reads.tasks.empty() && m_reads.running == 0;
}

void WorkerPool::wait_idle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return all_idle(); });
}

void WorkerPool::worker_loop(Queue& queue) {
    std::unique_lock lock(m_mutex);
    --queue.starting;
    while (true) {
        ++queue.idle_threads;
        bool woke = queue.work.wait_for(lock, m_idle_timeout, [&] { return m_stopping || !queue.tasks.empty(); });
        --queue.idle_threads;
        if (m_stopping || !woke) break;
        auto task = std::move(queue.tasks.front());
        queue.tasks.pop_front();
        ++queue.running;
        lock.unlock();
        try {
            task();
        } catch (const std::exception& error) {
            fail_fast(std::string("command task failed: ") + error.what());
        } catch (...) {
            fail_fast("command task failed");
        }
        lock.lock();
        --queue.running;
        if (all_idle()) m_idle.notify_all();
    }
    --queue.threads;
    m_idle.notify_all();
}

WorkerPool& shared_pool() {
    // Never destroyed: tasks still running when the process ends are abandoned with it.
    static WorkerPool* pool = new WorkerPool();
    return *pool;
}

}  // namespace eluvora::runtime
