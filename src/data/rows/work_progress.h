#pragma once
// Long work (a read, an export, the writes of a save) says how far it got and
// learns whether to go on; the window shows it and passes a cancel back.
#include <cstddef>

namespace zor {

class WorkProgress {
  public:
    virtual ~WorkProgress() = default;
    // Rows done so far and an estimate of all (0 = unknown); false stops the work.
    virtual bool progress(std::size_t done, std::size_t total) = 0;
};

}  // namespace zor
