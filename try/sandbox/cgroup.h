// The runs' memory and processes groups: the kernel's count of a run's
// memory, all its processes, threads, shared memory and files in memory
// together, and its processes limit.
#ifndef SANDBOX_CGROUP_H
#define SANDBOX_CGROUP_H

#include <filesystem>
#include <string>
#include <vector>

namespace sandbox {

namespace fs = std::filesystem;

// Where this process makes its runs' groups, found at the start: under its
// own group of the memory and pids controllers, as the machine mounts them.
struct Cgroups {
	enum class Version { None, V1, V2 };
	Version version = Version::None;
	fs::path memory;  // the folder holding the runs' groups of memory
	fs::path pids;    // of pids: under v2, the same
	fs::path top;     // v2: the hierarchy's root
	std::string why;  // None: why there is no group
};

// Finds the controllers under mounts (/sys/fs/cgroup): cgroup v2 where
// mounts or mounts/unified is one that lists memory and pids, else v1's
// mounts/memory and mounts/pids. own is /proc/self/cgroup, which names
// this process's group in each.
Cgroups FindCgroups(const fs::path &mounts, const std::string &own);

// Makes, in the groups found, a folder of name for the runs of one
// Runner, with the controllers enabled for their groups under v2 (in the
// hierarchy's root where this process's own group cannot enable them).
// Version::None, with the reason, when it cannot be made.
Cgroups MakeRunsGroup(const Cgroups &found, const std::string &name);

// The limits of one run's group, written to its files: memory (no swap
// beyond it) and processes at once.
void SetLimits(Cgroups::Version version, const fs::path &memory, const fs::path &pids,
	unsigned long long memory_bytes, int processes);

// What a run's group counted when the run ended.
struct Usage {
	unsigned long long peak_bytes = 0;  // 0: not counted (an old kernel)
	unsigned long long oom_kills = 0;   // processes killed at the limit
};
Usage ReadUsage(Cgroups::Version version, const fs::path &memory);

// One run's group, made in the Runner's: its limits set, its processes'
// files open for the submission to join, and removed when it goes, once
// the run's processes have all ended. Under v1, pids may name a group of
// the pids hierarchy that the run takes as it is (its slot's, which holds
// no process between runs) and leaves there; its limit is set all the same.
class Group {
public:
	Group(const Cgroups &runs, const std::string &name, unsigned long long memory_bytes,
		int processes, const fs::path &pids = {});
	~Group();
	Group(const Group &) = delete;
	Group &operator=(const Group &) = delete;
	// The cgroup.procs files that the submission writes itself into.
	const std::vector<int> &Joins() const { return joins_; }
	Usage Read() const;

private:
	void Remove();
	Cgroups::Version version_;
	std::vector<fs::path> folders_;
	std::vector<int> joins_;
};

}  // namespace sandbox

#endif
