// Work shared among threads, for runs that are not the trial's own table
// of submissions by tests: the validators' and the stress runs.
#ifndef JOBS_H
#define JOBS_H

#include <cstddef>
#include <functional>

// Calls one(i) for every i below n, jobs at once. None starts after a
// fault or an interruption; the first fault is thrown again once all
// under way have ended, and an interruption as a fault of its own.
void Parallel(size_t n, int jobs, const std::function<void(size_t)> &one);

#endif
