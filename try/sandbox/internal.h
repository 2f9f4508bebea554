// What the parts of the sandbox share: the steps of a run, named for the
// error a failed one gives; the keeper's request and report; the
// builder's plan.
#ifndef SANDBOX_INTERNAL_H
#define SANDBOX_INTERNAL_H

#include "sandbox.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <seccomp.h>
#include <sys/types.h>
#include <unistd.h>

namespace sandbox {

[[noreturn]] inline void Fail(const std::string &what)
{
	throw std::runtime_error(what + ": " + std::strerror(errno));
}

inline std::string Text(const fs::path &path)
{
	return path.string();
}

// A file descriptor, closed when it goes.
class Fd {
public:
	explicit Fd(int fd = -1) : fd_(fd) {}
	~Fd() { Reset(); }
	Fd(const Fd &) = delete;
	Fd &operator=(const Fd &) = delete;
	int Get() const { return fd_; }
	// Gives the descriptor up, open, to its new holder.
	int Release()
	{
		int fd = fd_;
		fd_ = -1;
		return fd;
	}
	void Reset(int fd = -1)
	{
		if (fd_ >= 0)
			(void)close(fd_);
		fd_ = fd;
	}

private:
	int fd_;
};

// The slots of the runs at once (slot.cpp).
constexpr int SlotCount = 256;
class Slot {
public:
	Slot();
	~Slot();
	Slot(const Slot &) = delete;
	Slot &operator=(const Slot &) = delete;
	uid_t Uid() const;
	size_t Index() const { return index_; }
	// As root, the slot's network namespace, made at its first call;
	// else -1, and each run makes its own.
	int Network() const;

private:
	size_t index_ = 0;
};

// The system's folders that a run sees, read-only, where they exist.
inline const char *const SystemFolders[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64",
	"/libx32", "/etc", "/opt"};

// The steps of the keeper and of the submission before its exec, named
// for the error that a failed one gives.
enum Step {
	Done,
	StepNamespaces,
	StepUserMap,
	StepSession,
	StepPrivate,
	StepRoot,
	StepFolder,
	StepBind,
	StepReadOnly,
	StepDevices,
	StepProc,
	StepRunFolder,
	StepInput,
	StepPivot,
	StepStart,
	StepLimits,
	StepUser,
	StepStreams,
	StepExec,
	StepOutput,
	StepCgroup,
	StepClear,
	StepCount,  // not a step: how many there are
};
// What a keeper sends back over its socket: a failed step with its errno,
// or the end of the submission.
struct Report {
	int step;
	int error;
	int status;        // the submission's wait status
	int wrote_file;    // it left a nerix.out, 2 when not a regular file
	int wall_time;     // the keeper stopped it at the wall-clock limit
	int full;          // a compile's: a file at the cap, or its folder full
	long long cpu_us;  // user and system time of all its processes
	long long peak_kb;
	// The keeper's own CPU time and that of every process it reaped, of
	// all its runs so far: what a keeper killed before its report leaves
	// to the run beyond it.
	long long total_us;
};

// What a run is asked to do: run a program on a test, or compile a source.
struct Job {
	bool compiling = false;
	fs::path box;                   // a run's program folder; a compile's to fill
	std::vector<std::string> argv;
	fs::path input;                 // the Runner's copy of the input or the source
	std::string name;               // its name in the run's folder
};

// Where a run's own mounts go in its root, and what they hold.
struct RunView {
	std::string run_folder;       // its folder, a tmpfs of its own
	std::string run_options;      // that tmpfs's
	std::string input_inside;     // nerix.in, or the source, in it
	std::string programs_inside;  // the programs' folder
	std::string box_inside;       // its program's folder in it; none for a compile
	std::string input_source;     // the Runner's copy of the input, or of the source
	std::string box_source;       // the program's folder; none for a compile
};
RunView View(const fs::path &root, const Job &job, const Limits &limits, uid_t uid, bool rootless);

// A read-only, detached copy of the mount of path, to be attached in a
// run's root (as root, by the slot's keeper); -1 on failure.
int ReadOnlyTree(const char *path);
// Mounts the run's own in its root, the current one, and enters its
// folder: the folder, holding its input (the tree input), and its
// program's folder (the tree box, if not -1). Failures are told over
// report (root.cpp).
void MountRun(int report, const RunView &view, int input, int box);
// Leaves the run's folder and unmounts what MountRun mounted.
void ClearRun(int report, const RunView &view);

// What the builder needs, made before the clone: for a slot's keeper
// (as root), the skeleton to copy and the network to enter; for a run's
// own keeper (not as root), all of the run's root.
struct Plan {
	bool rootless = false;
	std::string uid_map, gid_map;
	std::vector<const char *> keeper_c, env_c;  // the keeper's command line
	std::string new_root;       // where the builder builds the root
	std::vector<std::string> system_sources, system_targets;
	std::vector<std::string> folders;  // made in the new root, in order
	std::string dev, proc;
	std::vector<std::string> device_sources, device_targets;
	std::vector<std::string> link_targets;
	RunView view;               // not as root, the run's own mounts
	int report = -1;            // the keeper's socket; the skeleton's pipe
	int self = -1;              // this program, the keeper
	int network = -1;   // the slot's network namespace, to enter; -1: a new one
	int skeleton = -1;  // the slot's root, a mount namespace to copy; -1: built afresh
};

// What the Runner asks of a keeper for one run, in one message on its
// socket, followed by the run's strings, each ended by a NUL: the
// submission's argv, its environment, then the RunView's run_folder,
// run_options, input_inside, programs_inside and box_inside. Beside it,
// the run's descriptors: the Runner's file for nerix.out (a compile's: the
// folder to fill), the file of the submission's standard output, /dev/null
// for its standard error (a compile's: its input), the run's filter
// (FilterFile), the cgroup.procs files of the run's groups (one under
// cgroup v2, two under v1), and for a keeper that mounts the run's own,
// the trees of its input and of its program (ReadOnlyTree).
struct Request {
	int compiling;
	int once;       // the keeper of this run alone, in a root built for it: it ends after it
	int rootless;   // the submission stays the calling user, in the builder's user namespace
	unsigned uid;   // else the slot's user
	int joins;      // the cgroup.procs files (0: none, RLIMIT_AS limits memory)
	int box;        // a tree of its program's folder is passed (not for a compile)
	int argc, envc;
	unsigned long long cpu_seconds;    // RLIMIT_CPU
	unsigned long long output_bytes;   // RLIMIT_FSIZE, and a compile's cap
	unsigned long long processes;      // RLIMIT_NPROC
	unsigned long long address_space;  // RLIMIT_AS without cgroups, and the filter's limit
	long long wall_us;                 // the wall-clock limit
};
// The longest message, and the most descriptors, that a keeper takes.
const size_t MaxRequest = 128 << 10;
const int MaxPassed = 8;
const int MaxJoins = 2;

// The keeper's socket, from the builder.
const int KeptSocket = 3;

// The keeper's name, its argv[0]: see KeeperEntry.
extern const char *const KeeperName;

// Sends r over the keeper's socket or up the skeleton's pipe fd (keeper.cpp).
void Send(int fd, const Report &r);
// Ends the builder, the keeper or the submission before its exec, on a
// failed step, told over fd.
[[noreturn]] void Abort(int fd, Step step);

// The message of a Request for job under limits: see Request.
std::string RequestText(const Job &job, const Limits &limits, const RunView &view, bool once,
	bool rootless, uid_t uid, int joins);
// Prepares, in p, the skeleton of a root under root, and the keeper's
// command line (root.cpp).
void MakePlan(Plan &p, const fs::path &root);
// The builder, just cloned: as root, enters a copy of the slot's skeleton
// and executes a slot's keeper; not as root, builds the run's root and
// executes its keeper.
[[noreturn]] void Builder(const Plan &p);
// Cloned in a mount namespace of its own, sharing memory and descriptors:
// makes that the skeleton of the runs' roots, and sends a descriptor of it
// up p.report, as a Report's status (root.cpp).
int Skeleton(void *plan);
// The run's filter of system calls, for an address space limit of each
// process (filter.cpp); nullptr when it cannot be made.
scmp_filter_ctx RunFilter(unsigned long long limit);
// The same as the kernel takes it, in a sealed file in memory, for the
// keepers of all the runs under that limit; -1 when it cannot be made.
int FilterFile(unsigned long long limit);

}  // namespace sandbox

#endif
