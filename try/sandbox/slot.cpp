// The slots of the runs at once, over all Runners of this process: each
// run has one, and as root the slot's uid.
//
// As root, each run executes as a user of its own: a uid that no account
// has, one for each run at once, so that runs at once cannot touch each
// other and the processes limit (RLIMIT_NPROC counts per user) is the
// run's alone. The uids lie above 2^31, where no account is, and this
// process's pid keeps them apart from another verif-try's.
//
// As root, a slot also has a network namespace of its own, made at its
// first run and entered by each of its runs, one after another: making one
// costs more than all else of a run. Nothing of a run stays in it for the
// next: it holds a loopback device that is down, which no run may change
// (none has a capability there), and its sockets end with the run's
// processes. Not as root, each run makes its own, in a user namespace of
// its own.
#include "internal.h"

#include <array>
#include <bitset>
#include <condition_variable>
#include <mutex>

#include <fcntl.h>
#include <sched.h>

namespace sandbox {
namespace {

constexpr int Slots = SlotCount;
std::mutex slot_mutex;
std::condition_variable slot_freed;
std::bitset<Slots> slot_taken;
// Each slot's network namespace, once made: touched by its slot's holder alone.
std::array<int, Slots> slot_network{};
std::bitset<Slots> slot_network_made;

// A new network namespace, by this thread's going there and back.
int MakeNetwork()
{
	Fd here(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
	if (here.Get() < 0)
		Fail("cannot make the run's namespaces: /proc/thread-self/ns/net");
	if (unshare(CLONE_NEWNET) != 0)
		Fail("cannot make the run's network namespace");
	int made = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
	int error = errno;
	if (setns(here.Get(), CLONE_NEWNET) != 0)
		Fail("cannot leave the run's network namespace");
	errno = error;
	if (made < 0)
		Fail("cannot make the run's network namespace");
	return made;
}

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

int Slot::Network() const
{
	if (geteuid() != 0)
		return -1;
	if (!slot_network_made[index_]) {
		slot_network[index_] = MakeNetwork();
		slot_network_made[index_] = true;
	}
	return slot_network[index_];
}

uid_t Slot::Uid() const
{
	// pid_max is at most 2^22, so the sum stays below 2^32 - 1.
	return 0x80000000U + (static_cast<uid_t>(getpid()) << 8U) + static_cast<uid_t>(index_);
}

}  // namespace sandbox
