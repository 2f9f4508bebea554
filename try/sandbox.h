// One run of a submission on one test, made as a judge makes it: a fresh
// folder of its own holding only nerix.in, which is also its standard
// input; limits of CPU time, wall-clock time, memory, output and
// processes; and nothing of it left running when the run ends.
#ifndef SANDBOX_H
#define SANDBOX_H

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace sandbox {
struct Job;
}

// A run ends at the first limit it meets. CPU time is read when it ends
// (the kernel's own limit stops it a second or two past); a run that used
// more has End::CpuTime, whatever else it did. A file that reaches its cap
// counts as over it: the kernel stops the write there.
struct Limits {
	double cpu_seconds;               // CPU time of all its processes
	double wall_seconds;              // wall-clock time
	unsigned long long memory_bytes;  // address space of each process
	unsigned long long output_bytes;  // each file it writes, standard output too
	int processes;                    // processes and threads at once
};

struct Run {
	// How the run ended: on its own, by a signal, or stopped at a limit.
	// Memory: it asked for more than its limit at once; a run that goes
	// over bit by bit is refused memory and ends as it will.
	enum class End { Exited, Signalled, CpuTime, WallTime, Memory, Output };
	End end = End::Exited;
	int code = 0;                   // the exit status, or the signal
	double cpu_seconds = 0;         // user and system time, all its processes
	double wall_seconds = 0;
	unsigned long long peak_bytes = 0;  // the largest resident size of its processes
	bool wrote_file = false;        // it made nerix.out; else its standard output counts
	                                // (a nerix.out not a file, as a link, reads empty)
	fs::path output;                // the output to judge, kept until the Runner goes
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

	// A place for the programs that the runs execute (compiled
	// submissions, sources of interpreted ones), a folder each:
	// readable and executable by the runs, writable by none of them.
	fs::path programs() const;
	// A new empty folder in programs(), for one program.
	fs::path box();

	// Whether a run sees path, as it is on this machine: a run sees the
	// system's folders (/usr, /bin, /lib, /etc, /opt, ...) and programs(),
	// and nothing else of it. An interpreter elsewhere, as in a home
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
	fs::path Input(const fs::path &input);
	fs::path Box(const fs::path &box) const;

	fs::path root_;
	std::mutex inputs_lock_;
	std::map<fs::path, fs::path> inputs_;  // each test's input, and the runs' copy of it
	unsigned long boxes_ = 0;               // under inputs_lock_
	std::vector<int> skeletons_;            // as root, each slot's skeleton of a root, once made
};

#endif
