#pragma once
// Named points inside multi-step file work (an import, a bank replacement, an atomic write) where
// a test may end the process at once, as a kill would, to check what the next start finds.
// Without a point set, reaching one costs a load and a compare.
#include <string>

namespace os::crashpoint {

// The process exits at once (_exit(kExitStatus), nothing flushed, no destructors) when it
// reaches the named point.
void reach(const char* name);

// Tests (in a forked child): the point to die at; empty for none.
void setForTesting(const std::string& name);
inline constexpr int kExitStatus = 86;

}  // namespace os::crashpoint
