// Running a piece of work in a child process of its own, which starts from this process's state
// as it is at the call and leaves nothing of what it changes behind.
#pragma once

#include <functional>
#include <optional>

namespace platform::host {

// Forks, runs work in the child, which exits with what work returns, and waits for it. The
// child's exit code; -N when signal N ended it; nothing when no child could be made.
// Standard output and error are flushed first, so that nothing buffered is written twice.
std::optional<int> RunInChild(const std::function<int()>& work);

}  // namespace platform::host
