// What the parts of the sandbox share: the steps of a run, named for the
// error a failed one gives; the keeper's report; the builder's plan; and
// the keeper's command line and descriptors.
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
	void Reset()
	{
		if (fd_ >= 0)
			(void)close(fd_);
		fd_ = -1;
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
};
// What the keeper sends up its pipe: a failed step with its errno, or the
// end of the submission.
struct Report {
	int step;
	int error;
	int status;        // the submission's wait status
	int wrote_file;    // it left a nerix.out, 2 when not a regular file
	int wall_time;     // the keeper stopped it at the wall-clock limit
	int full;          // a compile's: a file at the cap, or its folder full
	long long cpu_us;  // user and system time of all its processes
	long long peak_kb;
};

// What a run is asked to do: run a program on a test, or compile a source.
struct Job {
	bool compiling = false;
	fs::path box;                   // a run's program folder; a compile's to fill
	std::vector<std::string> argv;
	fs::path input;                 // the Runner's copy of the input or the source
	std::string name;               // its name in the run's folder
};

// What the builder needs, made before the clone.
struct Plan {
	bool compiling = false;
	bool rootless = false;
	std::string uid_map, gid_map;
	std::vector<std::string> keeper, env;  // the keeper's command line
	std::vector<const char *> keeper_c, env_c;
	std::string new_root;       // where the builder builds the run's root
	std::vector<std::string> system_sources, system_targets;
	std::vector<std::string> folders;  // made in the new root, in order
	std::string programs_source;  // the program's folder; none for a compile
	std::string dev, proc;
	std::vector<std::string> device_sources, device_targets;
	std::vector<std::string> link_targets;
	std::string run_options;
	// Where the run sees them, once its root is entered: its folder, the
	// programs' folder, its program's, and its nerix.in (or source).
	std::string run_folder, programs_inside, box_inside, input_inside;
	std::string input_source;  // the Runner's copy of the input, or of the source
	int output = -1, stdout_file = -1, null = -1, report = -1, filter = -1;
	int joins[2] = {-1, -1};  // the run's cgroup.procs files, as many as it has
	int self = -1;            // this program, the keeper
	int network = -1;   // the slot's network namespace, to enter; -1: a new one
	int skeleton = -1;  // the slot's root, a mount namespace to copy; -1: built afresh
};

// The keeper's descriptors, from the builder: its report pipe, the
// Runner's file for nerix.out (a compile's: the folder to fill), the file
// of the submission's standard output, /dev/null for its standard error (a
// compile's: its input), the run's filter (FilterFile), and the
// cgroup.procs files of the run's groups, if any (one under cgroup v2, two
// under v1).
const int KeptReport = 3, KeptOutput = 4, KeptStdout = 5, KeptNull = 6, KeptFilter = 7,
	KeptJoin = 8;
const int MaxJoins = 2;

// The keeper's name, its argv[0]: see KeeperLine.
extern const char *const KeeperName;

// Sends r up the report pipe fd (keeper.cpp).
void Send(int fd, const Report &r);
// Ends the builder, the keeper or the submission before its exec, on a
// failed step, told up the report pipe.
[[noreturn]] void Abort(int report, Step step);

// The keeper's command line, for the submission argv under the limits.
std::vector<std::string> KeeperLine(bool compiling, const std::vector<std::string> &argv,
	const Limits &limits, bool rootless, uid_t uid, int joins);
// Prepares, in p, all that the builder needs to build the run's root
// (root.cpp).
void MakePlan(Plan &p, const fs::path &root, const Job &job, const Limits &limits, uid_t uid,
	const std::vector<int> &joins);
// The builder, just cloned: builds the run's root and executes the keeper.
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
