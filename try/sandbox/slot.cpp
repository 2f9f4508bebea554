// The slots of the runs at once, over all Runners of this process: each
// run has one, and as root the slot's uid.
//
// As root, each run executes as a user of its own: a uid that no account
// has, one for each run at once, so that runs at once cannot touch each
// other and the processes limit (RLIMIT_NPROC counts per user) is the
// run's alone. The uids lie above 2^31, where no account is, and this
// process's pid keeps them apart from another verif-try's.
#include "internal.h"

#include <bitset>
#include <condition_variable>
#include <mutex>

namespace sandbox {
namespace {

constexpr int Slots = 256;
std::mutex slot_mutex;
std::condition_variable slot_freed;
std::bitset<Slots> slot_taken;

}  // namespace

Slot::Slot()
{
	std::unique_lock<std::mutex> lock(slot_mutex);
	slot_freed.wait(lock, [] { return !slot_taken.all(); });
	while (slot_taken[index_])
		++index_;
	slot_taken[index_] = true;
}

Slot::~Slot()
{
	std::lock_guard<std::mutex> lock(slot_mutex);
	slot_taken[index_] = false;
	slot_freed.notify_one();
}

uid_t Slot::Uid() const
{
	// pid_max is at most 2^22, so the sum stays below 2^32 - 1.
	return 0x80000000U + (static_cast<uid_t>(getpid()) << 8U) + static_cast<uid_t>(index_);
}

}  // namespace sandbox
