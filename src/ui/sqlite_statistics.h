#pragma once
// The embedded store's library counts every allocation it makes under a lock
// of its own, for statistics nothing here reads. In a process of one thread
// that lock costs nothing; the window reads on a worker beside its own thread,
// and there every lock is an atomic operation: a million students read by
// "查询全部" spent a sixth of their time in it. Call before the first connection.
namespace zor {

void turnOffSqliteMemoryStatistics();

}  // namespace zor
