#pragma once
// The whole of a file in memory, for the readers of formats whose files stay
// small (web pages and XML written by web systems).
#include <cstdint>
#include <string>

#include "exchange/read_outcome.h"

namespace zor {

// Reads the file at `path` into `bytes`; a fault naming the file when it
// cannot be read or holds more than `maxBytes`.
ReadOutcome readFileBytes(const std::string& path, std::uint64_t maxBytes, std::string& bytes);

}  // namespace zor
