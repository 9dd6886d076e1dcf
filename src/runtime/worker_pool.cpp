// Elastic worker pool.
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
    m_queue.clear();
    m_work.notify_all();
    m_idle.wait(lock, [&] { return m_threads == 0; });
}

void WorkerPool::spawn(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(task));
    // Every queued task needs a thread of its own: an idle thread that was woken, or one
    // started and not yet waiting, takes one task, not the whole burst.
    if (m_idle_threads > 0) m_work.notify_one();
    if (m_queue.size() > m_idle_threads + m_starting && m_threads < m_max_threads) {
        ++m_threads;
        ++m_starting;
        std::thread([this] { worker_loop(); }).detach();
    }
}

void WorkerPool::wait_idle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return m_queue.empty() && m_running == 0; });
}

void WorkerPool::worker_loop() {
    std::unique_lock lock(m_mutex);
    --m_starting;
    while (true) {
        ++m_idle_threads;
        bool woke = m_work.wait_for(lock, m_idle_timeout, [&] { return m_stopping || !m_queue.empty(); });
        --m_idle_threads;
        if (m_stopping || !woke) break;
        auto task = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_running;
        lock.unlock();
        try {
            task();
        } catch (const std::exception& error) {
            fail_fast(std::string("command task failed: ") + error.what());
        } catch (...) {
            fail_fast("command task failed");
        }
        lock.lock();
        --m_running;
        if (m_queue.empty() && m_running == 0) m_idle.notify_all();
    }
    --m_threads;
    m_idle.notify_all();
}

WorkerPool& shared_pool() {
    // Never destroyed: tasks still running when the process ends are abandoned with it.
    static WorkerPool* pool = new WorkerPool();
    return *pool;
}

}  // namespace eluvora::runtime
