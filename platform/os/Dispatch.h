#pragma once
// Queues in the manner of the phone's dispatch library: the main queue is the main run loop;
// global queues run on a small thread pool. Work of other threads reaches views only via main.
#include <functional>
#include <memory>

namespace os::dispatch {

using Task = std::function<void()>;

// Main queue: runs on the main loop's next turn.
void mainAsync(Task task);
// Main queue after delay seconds on the loop's clock.
void asyncAfter(double delay, Task task);
// Runs task on the main thread and waits for it; on the main thread it runs at once.
void syncOnMain(const Task& task);
// A global concurrent queue (the thread pool).
void globalAsync(Task task);
// A detached thread of its own.
void detach(Task task);

// Waits until every global-queue task queued so far has finished (tests).
void waitForGlobalIdle();

// A serial queue: tasks run one at a time, in order, on a thread of the queue's own (not the
// pool). Destroying it lets the tasks already queued finish; destroyed from one of its own
// tasks, it returns at once and its thread ends after that task and the rest of the queue.
class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    void async(Task task);
    // Runs task on the queue and waits for it.
    void sync(const Task& task);

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with the thread, which may outlive the queue
};

}  // namespace os::dispatch
