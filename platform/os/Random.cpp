/*
 * random32 draws from arc4random unless a FixedRandom lives; then it takes values from a shared
 * sequence guarded by a mutex. An atomic flag lets the normal path skip the lock.
 */
#include "platform/os/Random.h"

#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace os {

namespace {

struct Fixed {
    std::mutex mutex;
    std::vector<std::uint32_t> sequence;
    size_t next = 0;
};

Fixed& fixed() {
    static Fixed f;
    return f;
}

std::atomic<bool> fixedOn{false};

}  // namespace

std::uint32_t random32() {
    // Acquire pairs with the constructor's release, so a set flag means the sequence is visible;
    // an empty sequence falls through to arc4random.
    if (fixedOn.load(std::memory_order_acquire)) {
        auto& f = fixed();
        std::lock_guard lock(f.mutex);
        if (!f.sequence.empty()) {
            std::uint32_t v = f.sequence[f.next];
            // Wraps to the start: with {7, 9}, calls give 7, 9, 7.
            f.next = (f.next + 1) % f.sequence.size();
            return v;
        }
    }
    return ::arc4random();
}

FixedRandom::FixedRandom(std::vector<std::uint32_t> sequence) {
    auto& f = fixed();
    std::lock_guard lock(f.mutex);
    f.sequence = std::move(sequence);
    f.next = 0;
    fixedOn.store(true, std::memory_order_release);
}

FixedRandom::~FixedRandom() {
    auto& f = fixed();
    std::lock_guard lock(f.mutex);
    // The flag is cleared under the same lock, before the sequence.
    fixedOn.store(false, std::memory_order_release);
    f.sequence.clear();
}

}  // namespace os
