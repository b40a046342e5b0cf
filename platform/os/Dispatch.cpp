/*
 * Implements the dispatch queues. Main-queue calls post to the main RunLoop. Global tasks go to a
 * pool of detached threads that grows on demand and never shrinks. Each SerialQueue owns one
 * thread, fed from a locked deque. The pool counts a task in flight from submit until it has run
 * and its captures are gone, and waitForGlobalIdle waits for that count to reach zero.
 */
#include "platform/os/Dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/RunLoop.h"

namespace os::dispatch {

namespace {

class Pool {
public:
    static Pool& shared() {
        // Never destroyed: its threads may still run at exit.
        static Pool* pool = new Pool();
        return *pool;
    }
    void submit(Task t) {
        {
            std::lock_guard lock(m_);
            q_.push_back(std::move(t));
            ++inFlight_;
            // A thread starts only when none is waiting for work, up to max(4, hardware threads).
            // Threads never exit, so the pool only grows.
            if (idle_ == 0 && threads_ < maxThreads_) {
                ++threads_;
                std::thread([this] { work(); }).detach();
            }
        }
        cv_.notify_one();
    }
    void waitIdle() {
        std::unique_lock lock(m_);
        done_.wait(lock, [this] { return inFlight_ == 0; });
    }

private:
    Pool() : maxThreads_(std::max(4u, std::thread::hardware_concurrency())) {}
    void work() {
        for (;;) {
            Task t;
            {
                std::unique_lock lock(m_);
                ++idle_;
                cv_.wait(lock, [this] { return !q_.empty(); });
                --idle_;
                t = std::move(q_.front());
                q_.pop_front();
            }
            t();
            // Drops the task's captures before it stops counting as in flight, so
            // waitForGlobalIdle returns only after they are destroyed.
            t = nullptr;
            {
                std::lock_guard lock(m_);
                --inFlight_;
            }
            done_.notify_all();
        }
    }
    std::mutex m_;
    std::condition_variable cv_, done_;
    std::deque<Task> q_;
    unsigned maxThreads_;
    unsigned threads_ = 0, idle_ = 0;
    size_t inFlight_ = 0;
};

}  // namespace

void mainAsync(Task task) { RunLoop::main().post(std::move(task)); }

void asyncAfter(double delay, Task task) { RunLoop::main().after(delay, std::move(task)); }

void syncOnMain(const Task& task) {
    // Posting and then waiting from the main thread would block the very loop that must run the
    // task, so the task runs inline.
    if (RunLoop::isMainThread()) {
        task();
        return;
    }
    // The promise is shared with the posted task. The task itself is captured by reference, which
    // holds because this thread blocks until the task has run.
    auto done = std::make_shared<std::promise<void>>();
    auto fut = done->get_future();
    RunLoop::main().post([&task, done] {
        task();
        done->set_value();
    });
    fut.wait();
}

void globalAsync(Task task) { Pool::shared().submit(std::move(task)); }

void detach(Task task) { std::thread(std::move(task)).detach(); }

void waitForGlobalIdle() { Pool::shared().waitIdle(); }

struct SerialQueue::State {
    std::mutex m;
    std::condition_variable cv;
    std::deque<Task> q;
    bool stopping = false;
    std::thread worker;
};

SerialQueue::SerialQueue() : state_(std::make_shared<State>()) {
    // The thread holds the state too, so a queue destroyed by its own task leaves nothing behind.
    state_->worker = std::thread([s = state_] {
        for (;;) {
            Task t;
            {
                std::unique_lock lock(s->m);
                s->cv.wait(lock, [&s] { return s->stopping || !s->q.empty(); });
                // Only an empty queue ends the loop, so stopping still lets every queued task run
                // first.
                if (s->q.empty()) break;
                t = std::move(s->q.front());
                s->q.pop_front();
            }
            t();
        }
    });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->m);
        state_->stopping = true;
    }
    state_->cv.notify_all();
    // A thread cannot join itself. Destroyed from its own task, the queue detaches the thread,
    // which then finishes with the state it shares.
    if (state_->worker.get_id() == std::this_thread::get_id())
        state_->worker.detach();
    else
        state_->worker.join();
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(state_->m);
        state_->q.push_back(std::move(task));
    }
    state_->cv.notify_all();
}

void SerialQueue::sync(const Task& task) {
    // From the queue's own thread, waiting for a task queued behind the current one would never
    // return, so the task runs at once.
    if (std::this_thread::get_id() == state_->worker.get_id()) {
        task();
        return;
    }
    std::promise<void> done;
    auto fut = done.get_future();
    async([&] {
        task();
        done.set_value();
    });
    fut.wait();
}

}  // namespace os::dispatch
