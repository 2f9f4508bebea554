/*
 * Threads draw indices from one shared counter until they run out, a call throws or the trial is
 * interrupted.
 */
#include "jobs.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "trial.h"

void Parallel(size_t n, int jobs, const std::function<void(size_t)> &one)
{
	std::atomic<size_t> next{0};
	std::atomic<bool> failed{false};
	std::mutex lock;
	std::exception_ptr fault;
	auto work = [&] {
		for (size_t i = next++; i < n && !failed && !Interrupted(); i = next++) {
			try {
				one(i);
			} catch (...) {
				std::lock_guard<std::mutex> hold(lock);
				if (!failed)
					fault = std::current_exception();
				failed = true;
			}
		}
	};
	std::vector<std::thread> threads;
	// Counts from 1 because the caller works too: 4 jobs on 2 items start one extra thread.
	for (int t = 1; t < jobs && (size_t)t < n; t++)
		threads.emplace_back(work);
	work();
	for (std::thread &t : threads)
		t.join();
	// Read without the lock, since every other thread has been joined.
	if (fault)
		std::rethrow_exception(fault);
	if (Interrupted())
		throw std::runtime_error("interrupted: the runs were stopped");
}
