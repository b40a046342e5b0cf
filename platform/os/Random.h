#pragma once
// Random numbers from the system's generator (the phone's arc4random). Tests put a fixed sequence
// in its place for as long as a FixedRandom lives.
#include <cstdint>
#include <vector>

namespace os {

// A uniformly drawn 32-bit number.
std::uint32_t random32();

// While it lives, random32() gives numbers from the list in order, starting again at its
// beginning after the last one. Main thread (tests) only; they do not nest.
class FixedRandom {
public:
    explicit FixedRandom(std::vector<std::uint32_t> sequence);
    ~FixedRandom();
    FixedRandom(const FixedRandom&) = delete;
    FixedRandom& operator=(const FixedRandom&) = delete;
};

}  // namespace os
