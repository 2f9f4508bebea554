// One run of a submission on one test, made as a judge makes it: a fresh
// folder of its own holding only nerix.in, which is also its standard
// input; limits of CPU time, wall-clock time, memory, output and
// processes; and nothing of it left running when the run ends.
#ifndef SANDBOX_H
#define SANDBOX_H

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace sandbox {
struct Job;
struct Cgroups;
struct FilePool;
struct SlotKeeper;
struct Report;
struct RunView;
class Slot;
}

// A run ends at the first limit it meets. CPU time is read when it ends
// (the kernel's own limit stops it a second or two past); a run that used
// more has End::CpuTime, whatever else it did. A file that reaches its cap
// counts as over it: the kernel stops the write there.
struct Limits {
	double cpu_seconds;               // CPU time of all its processes
	double wall_seconds;              // wall-clock time
	unsigned long long memory_bytes;  // the run's memory: its cgroup's limit, else each process's address space
	unsigned long long output_bytes;  // each file it writes, standard output too
	int processes;                    // processes and threads at once
	// Address space that a runtime reserves beyond memory_bytes and
	// never uses (Java's): allowed to each process, not counted as memory.
	unsigned long long reserved_bytes = 0;
};

// Files that go with their holder: moved, never copied. Emptied when
// they go, and given back to the pool for later runs (removed when there
// is none).
class RunFiles {
public:
	RunFiles() = default;
	RunFiles(std::vector<fs::path> paths, std::shared_ptr<sandbox::FilePool> pool)
		: paths_(std::move(paths)), pool_(std::move(pool)) {}
	~RunFiles();
	RunFiles(RunFiles &&other) noexcept
		: paths_(std::move(other.paths_)), pool_(std::move(other.pool_)) { other.paths_.clear(); }
	RunFiles &operator=(RunFiles &&other) noexcept;
	RunFiles(const RunFiles &) = delete;
	RunFiles &operator=(const RunFiles &) = delete;

private:
	std::vector<fs::path> paths_;
	std::shared_ptr<sandbox::FilePool> pool_;
};

struct Run {
	// How the run ended: on its own, by a signal, or stopped at a limit.
	// Memory: killed at its memory limit, or it asked for more than the
	// limit at once. Output: standard output or nerix.out reached its cap,
	// whichever holds the answer, or a write past a cap ended it.
	enum class End { Exited, Signalled, CpuTime, WallTime, Memory, Output };
	End end = End::Exited;
	int code = 0;                   // the exit status, or the signal
	double cpu_seconds = 0;         // user and system time, all its processes
	double wall_seconds = 0;
	// Its peak memory: its cgroup's, all its processes and what they kept
	// in memory together; without cgroups, the largest resident size of
	// one of its processes.
	unsigned long long peak_bytes = 0;
	// Both of its answers, each to be judged on its own. The files go with
	// the Run, so that TMPDIR holds only those of the runs not yet judged.
	bool wrote_file = false;        // it left a nerix.out: its answer; else its standard output is
	fs::path standard_output;       // what it wrote to its standard output
	fs::path file_output;           // wrote_file: its nerix.out, empty when not a regular file
	                                // (a link, a FIFO: never followed); else an empty path
	fs::path output;                // the answer: file_output when wrote_file, else standard_output
	RunFiles files;
};

// The runs of one verif-try: a private folder made at the start (in
// TMPDIR), and removed whole when the Runner goes; each run has a folder
// of its own, which goes with it. A run sees only the system's folders and
// the folder of its own program (see sandbox/root.cpp). Throws
// std::runtime_error, with the reason, when a run cannot be made (a fault of
// the machine, never of the submission).
class Runner {
public:
	Runner();
	~Runner();
	Runner(const Runner &) = delete;
	Runner &operator=(const Runner &) = delete;

	// Whether each run's memory is counted and limited by a memory cgroup
	// of its own, all its processes together; else RLIMIT_AS limits it a
	// process at a time (without root and no cgroup delegated).
	bool memory_per_run() const;

	// A place for the programs that the runs execute (compiled
	// submissions, sources of interpreted ones), a folder each:
	// readable and executable by the runs, writable by none of them.
	fs::path programs() const;
	// A new empty folder in programs(), for one program.
	fs::path box();

	// Whether a run sees path, as it is on this machine: a run sees the
	// system's folders (/usr, /bin, /lib, /etc, /opt, ...) and, of
	// programs(), its own program's folder, and nothing else of it. An interpreter elsewhere, as in a home
	// folder, cannot run a submission.
	bool sees(const fs::path &path) const;

	// Runs argv (argv[0] a full path) with the test's input. Of
	// programs() the run sees box alone, a folder made by box(). Safe to
	// call from several threads at once.
	Run run(const fs::path &box, const std::vector<std::string> &argv, const fs::path &input,
		const Limits &limits);

	// Compiles: runs argv, as a run but with no input, in a folder of its
	// own that it may write, holding only a copy of source under its own
	// name; the Run's output holds its standard output and error together.
	// What it leaves in its folder, files and folders but no links, is
	// then copied into box, an empty folder made by box(). The run sees no
	// box. Safe to call from several threads at once.
	Run compile(const fs::path &box, const std::vector<std::string> &argv, const fs::path &source,
		const Limits &limits);

private:
	Run Start(const sandbox::Job &job, const Limits &limits);
	int InSlot(const sandbox::Slot &slot, const std::string &request, const std::vector<int> &passed,
		double seconds, sandbox::Report &r);
	int Alone(const sandbox::RunView &view, const std::string &request, const std::vector<int> &passed,
		double seconds, sandbox::Report &r);
	void Summon(const sandbox::Slot &slot, sandbox::SlotKeeper &k);
	fs::path SlotPids(const sandbox::Slot &slot);
	fs::path Input(const fs::path &input);
	fs::path Box(const fs::path &box) const;
	int Filter(unsigned long long limit);
	void MakeFolders();

	fs::path root_;
	std::unique_ptr<sandbox::Cgroups> cgroups_;  // the runs' groups, or none
	std::mutex inputs_lock_;
	std::map<fs::path, fs::path> inputs_;  // each test's input, and the runs' copy of it
	unsigned long boxes_ = 0;               // under inputs_lock_
	std::vector<int> skeletons_;            // as root, each slot's skeleton of a root, once made
	std::vector<sandbox::SlotKeeper> keepers_;  // as root, each slot's keeper, once made
	std::vector<fs::path> slot_pids_;       // under cgroup v1, each slot's pids group, once made
	std::shared_ptr<sandbox::FilePool> files_;  // the outputs of runs judged, emptied
	int self_ = -1;  // this program, the runs' keeper
	std::vector<fs::path> seen_;  // the folders that runs see, canonical
	std::map<unsigned long long, int> filters_;  // under inputs_lock_: the runs' filters, by limit
};

#endif
