#pragma once
// Exit codes of zor-cli's commands.
namespace zor {
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;       // bad arguments, or a run that failed
inline constexpr int kExitUnreadable = 2;  // the input file cannot be read
inline constexpr int kExitErroneous = 3;   // some rows were set apart as erroneous
}  // namespace zor
