#pragma once
// A WorkProgress that keeps every report (done, total) and says stop at the
// report numbered `stopAt` (1 = the first); 0 never stops.
#include <cstddef>
#include <utility>
#include <vector>

#include "data/rows/work_progress.h"

namespace zor::test {

class RecordedProgress : public WorkProgress {
  public:
    explicit RecordedProgress(std::size_t stopAt = 0) : stopAt_(stopAt) {}
    bool progress(std::size_t done, std::size_t total) override {
        reports.emplace_back(done, total);
        return stopAt_ == 0 || reports.size() < stopAt_;
    }
    std::vector<std::pair<std::size_t, std::size_t>> reports;

  private:
    std::size_t stopAt_;
};

}  // namespace zor::test
