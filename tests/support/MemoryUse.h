#pragma once
// The test process's memory, for tests that check a hostile reply leaves it flat. In the
// sanitizer build freed memory stays resident for a while (the address sanitizer's quarantine,
// up to 256 MB): a long run of small allocations shows in the resident size though nothing is
// held, which heapInUse() does not count.
#include <malloc.h>
#include <unistd.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime has it; g++ installs no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdint>
#include <fstream>
#include <string>

namespace testsupport {

// Bytes of this process's memory in RAM now (/proc/self/statm).
inline std::uint64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Starts a new peak: the kernel's high-water mark becomes what is resident now. Where the kernel
// refuses, the peak is the process's whole life's, which only makes a growth look smaller.
inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The most resident memory since the process started or since resetPeakResident (VmHWM).
inline std::uint64_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// How far the peak rose above what was resident at the last resetPeakResident(), given that
// residence (residentBytes() then).
inline std::uint64_t peakGrowthSince(std::uint64_t residentThen) {
    std::uint64_t peak = peakResidentBytes();
    return peak > residentThen ? peak - residentThen : 0;
}

// Bytes the program holds allocated now; what the allocator keeps after a free is not counted.
inline std::uint64_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace testsupport
