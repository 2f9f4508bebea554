// The run's keeper: a fresh image of this program, started before main,
// which starts the submission. A process's peak memory counts the image it
// was forked from, and the keeper's is small where the Runner's is not.
// The keeper is the first process of the run's PID namespace, so when it
// ends the kernel kills whatever the submission left, also a process that
// called setsid(). It keeps the wall-clock limit, killing all at it. It
// reaps all of them, sends their CPU time and peak memory up a pipe, and
// copies nerix.out, if the run made one, out of the tmpfs, which goes with
// the namespace; a compile's whole folder.
//
// As root, the submission executes as the slot's user (slot.cpp); not as
// root, as the calling user in the builder's user namespace. Either way it
// has no privilege, and cannot gain one by exec (no_new_privs).
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/time.h>
#include <sys/wait.h>

namespace sandbox {

void Send(int fd, const Report &r)
{
	// One write below PIPE_BUF, whole or not at all; the Runner takes
	// none as a fault.
	ssize_t n = write(fd, &r, sizeof r);
	(void)n;
}

// Ends the builder, the keeper or the submission before its exec, on a
// failed step, told up the report pipe.
[[noreturn]] void Abort(int report, Step step)
{
	Report r{};
	r.step = step;
	r.error = errno;
	Send(report, r);
	_exit(127);
}

const char *const KeeperName = "verif-try: keep";

namespace {

// What the keeper is told, on its command line.
struct Keep {
	bool compiling = false;
	bool rootless = true;
	uid_t uid = 0;
	std::vector<std::pair<int, rlimit>> limits;
	unsigned long long address_space = 0;  // of each process
	unsigned long long cap = 0;            // of each file
	int joins = 0;               // the cgroup.procs files it has, from KeptJoin on
	long long wall_us = 0;       // the wall-clock limit
	char **argv = nullptr;       // the submission's
};

// KeeperName, "run" or "compile", the uid or "-" when rootless, the CPU
// time limit in whole seconds, the output cap, the processes limit, the
// address space limit, the number of cgroups to join (0: none, RLIMIT_AS
// limits memory), the wall-clock limit in microseconds, then the
// submission's argv.
const int KeeperArgs = 9;

unsigned long long Number(const char *text)
{
	char *end = nullptr;
	errno = 0;
	unsigned long long n = std::strtoull(text, &end, 10);
	if (errno != 0 || end == text || *end != '\0')
		Abort(KeptReport, StepStart);
	return n;
}

rlimit Limit(unsigned long long value)
{
	rlimit r{};
	r.rlim_cur = value;
	r.rlim_max = value;
	return r;
}

Keep Told(char **argv)
{
	Keep k;
	k.compiling = std::strcmp(argv[1], "compile") == 0;
	++argv;
	k.rootless = std::strcmp(argv[1], "-") == 0;
	if (!k.rootless)
		k.uid = static_cast<uid_t>(Number(argv[1]));
	rlimit cpu = Limit(Number(argv[2]));
	++cpu.rlim_max;
	rlimit stack{};
	if (getrlimit(RLIMIT_STACK, &stack) != 0)
		Abort(KeptReport, StepLimits);
	// Deep recursion is the program's right, up to its memory. Unlimited,
	// since a limit would also be each thread's stack.
	stack.rlim_cur = stack.rlim_max;
	k.cap = Number(argv[3]);
	k.address_space = Number(argv[5]);
	k.joins = static_cast<int>(std::min(Number(argv[6]), static_cast<unsigned long long>(MaxJoins)));
	k.wall_us = static_cast<long long>(Number(argv[7]));
	k.limits = {{RLIMIT_CPU, cpu}, {RLIMIT_FSIZE, Limit(Number(argv[3]))},
		{RLIMIT_NPROC, Limit(Number(argv[4]))}, {RLIMIT_CORE, Limit(0)}, {RLIMIT_STACK, stack}};
	// A cgroup counts the run's memory whole; without one, each process
	// is held to the limit.
	if (k.joins == 0)
		k.limits.emplace_back(RLIMIT_AS, Limit(k.address_space));
	k.argv = argv + KeeperArgs - 1;
	return k;
}

// The run's filter, as the kernel takes it: made once by the Runner for
// all runs under the same limit (FilterFile).
std::vector<sock_filter> FilterCode()
{
	std::vector<sock_filter> code(BPF_MAXINSNS + 1);
	size_t got = 0;
	for (;;) {
		ssize_t n = pread(KeptFilter, reinterpret_cast<char *>(code.data()) + got,
			code.size() * sizeof(sock_filter) - got, static_cast<off_t>(got));
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		got += static_cast<size_t>(n);
	}
	if (got == 0 || got % sizeof(sock_filter) != 0 || got / sizeof(sock_filter) > BPF_MAXINSNS)
		Abort(KeptReport, StepLimits);
	code.resize(got / sizeof(sock_filter));
	return code;
}

[[noreturn]] void Submission(const Keep &k, const sock_fprog &filter, char **envp)
{
	auto check = [](bool ok, Step step) {
		if (!ok)
			Abort(KeptReport, step);
	};
	// First of all, so that all it takes is counted there.
	for (int i = 0; i < k.joins; ++i)
		check(write(KeptJoin + i, "0", 1) == 1, StepCgroup);
	// A compile reads nothing, and its errors are its messages.
	int in = k.compiling ? dup(KeptNull) : open("nerix.in", O_RDONLY);
	check(in >= 0, StepStreams);
	if (in != 0)
		check(dup2(in, 0) == 0 && close(in) == 0, StepStreams);
	int errors = k.compiling ? KeptStdout : KeptNull;
	check(dup2(KeptStdout, 1) == 1 && dup2(errors, 2) == 2, StepStreams);
	if (!k.rootless) {
		check(setgroups(0, nullptr) == 0, StepUser);
		check(setresgid(k.uid, k.uid, k.uid) == 0, StepUser);
		check(setresuid(k.uid, k.uid, k.uid) == 0, StepUser);
	}
	check(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0, StepUser);
	check(prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0, StepLimits);
	for (const auto &[resource, limit] : k.limits)
		check(setrlimit(static_cast<__rlimit_resource>(resource), &limit) == 0, StepLimits);
	execve(k.argv[0], k.argv, envp);
	Abort(KeptReport, StepExec);
}

bool CopyFile(int from, int to)
{
	off_t offset = 0;
	for (;;) {
		ssize_t n = sendfile(to, from, &offset, 1 << 30);
		if (n <= 0)
			return n == 0;
	}
}

// The submission is cloned sharing the keeper's memory until its exec
// (CLONE_VM, CLONE_VFORK), as posix_spawn does: nothing of the keeper is
// copied. Until then it makes system calls only, on a stack of its own.
struct Start {
	const Keep *keep;
	const sock_fprog *filter;
	char **envp;
};
alignas(16) char submission_stack[64 << 10];

int StartSubmission(void *start)
{
	const Start &s = *static_cast<const Start *>(start);
	Submission(*s.keep, *s.filter, s.envp);
}

// Copies nerix.out, if the run left one, to the Runner's file. Returns
// Report::wrote_file.
int KeepOutput(const Keep &k, int folder)
{
	// Not as root, the keeper is the owner of all, with no privilege:
	// what the run made unreadable is made readable again.
	if (k.rootless && fchmod(folder, 0700) != 0)
		Abort(KeptReport, StepOutput);
	struct stat st {};
	if (fstatat(folder, "nerix.out", &st, AT_SYMLINK_NOFOLLOW) != 0) {
		if (errno != ENOENT)
			Abort(KeptReport, StepOutput);
		return 0;
	}
	if (!S_ISREG(st.st_mode))
		return 2;
	if (k.rootless && fchmodat(folder, "nerix.out", 0600, 0) != 0)
		Abort(KeptReport, StepOutput);
	int fd = openat(folder, "nerix.out", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0 || !CopyFile(fd, KeptOutput))
		Abort(KeptReport, StepOutput);
	(void)close(fd);
	return 1;
}

void CopyTree(const Keep &k, int from, int to, int &full);

// Copies the entry name of the folder from into the folder to: a file
// with its bytes, a folder with what it holds; anything else is left.
void CopyEntry(const Keep &k, int from, int to, const char *name, int &full)
{
	struct stat st {};
	if (fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
		Abort(KeptReport, StepOutput);
	bool folder = S_ISDIR(st.st_mode);
	if (!folder && !S_ISREG(st.st_mode))
		return;
	// Not as root, what the compile made unreadable is made readable.
	mode_t needed = folder ? 0700 : 0400;
	if (k.rootless && (st.st_mode & needed) != needed && fchmodat(from, name, needed, 0) != 0)
		Abort(KeptReport, StepOutput);
	mode_t mode = folder || (st.st_mode & 0111) != 0 ? 0755 : 0644;
	if (!folder && static_cast<unsigned long long>(st.st_size) >= k.cap)
		full = 1;
	int source = openat(from, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
	if (source < 0 || (folder && mkdirat(to, name, 0700) != 0))
		Abort(KeptReport, StepOutput);
	int target = folder ? openat(to, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
			    : openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (target < 0 || fchmod(target, mode) != 0)
		Abort(KeptReport, StepOutput);
	if (folder)
		CopyTree(k, source, target, full);
	else if (!CopyFile(source, target))
		Abort(KeptReport, StepOutput);
	(void)close(source);
	(void)close(target);
}

// Copies the files and folders of the folder from into the folder to, by
// descriptors alone: a link or a device is left behind. Every process of
// the compile has ended, so nothing changes under it; its count is held
// by the tmpfs's inodes. Readable by the runs' users, and executable
// where it was. Sets full when a file is at the cap.
void CopyTree(const Keep &k, int from, int to, int &full)
{
	int listed = dup(from);
	DIR *dir = listed < 0 ? nullptr : fdopendir(listed);
	if (dir == nullptr)
		Abort(KeptReport, StepOutput);
	while (dirent *e = readdir(dir)) {
		const char *name = e->d_name;
		if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
			CopyEntry(k, from, to, name, full);
	}
	(void)closedir(dir);
}

// Copies a compile's folder out, and tells whether it was full.
void KeepFolder(const Keep &k, int folder, Report &r)
{
	struct statfs fs {};
	if ((k.rootless && fchmod(folder, 0700) != 0) || fstatfs(folder, &fs) != 0)
		Abort(KeptReport, StepOutput);
	// A tmpfs keeps no block for itself: no block left is no room left.
	r.full = fs.f_bavail == 0 ? 1 : 0;
	CopyTree(k, folder, KeptOutput, r.full);
}

void Tick(int /*signal*/) {}

// The wall-clock limit, kept by the keeper so that what it stops there is
// reaped and its CPU time and memory counted. SIGALRM ticks from the limit
// on, as long as the clock lasts: one that comes just before waitpid() is
// not lost, the next one comes.
class WallClock {
public:
	explicit WallClock(long long us) : end_(Now() + us)
	{
		struct sigaction sa {};
		sa.sa_handler = Tick;  // no SA_RESTART: waitpid() ends with EINTR
		itimerval t{};
		t.it_value.tv_sec = static_cast<time_t>((us + 1) / 1000000);
		t.it_value.tv_usec = static_cast<suseconds_t>((us + 1) % 1000000);
		t.it_interval.tv_usec = 20000;
		if (sigemptyset(&sa.sa_mask) != 0 || sigaction(SIGALRM, &sa, nullptr) != 0 ||
			setitimer(ITIMER_REAL, &t, nullptr) != 0)
			Abort(KeptReport, StepLimits);
	}
	~WallClock()
	{
		itimerval t{};
		(void)setitimer(ITIMER_REAL, &t, nullptr);
	}
	WallClock(const WallClock &) = delete;
	WallClock &operator=(const WallClock &) = delete;
	bool Over() const { return Now() >= end_; }

private:
	static long long Now()
	{
		timespec t{};
		(void)clock_gettime(CLOCK_MONOTONIC, &t);
		return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
	}
	long long end_;
};

// Every signal as a fresh process has it, for the keeper's wait and for
// the submission: verif-try ignores SIGPIPE and SIGXFSZ for its own
// writes, and who started it may have ignored or blocked more.
void DefaultSignals()
{
	struct sigaction default_action {};
	default_action.sa_handler = SIG_DFL;
	for (int s = 1; s < NSIG; ++s)
		(void)sigaction(s, &default_action, nullptr);  // SIGKILL's and SIGSTOP's fail
	sigset_t none;
	if (sigemptyset(&none) != 0 || sigprocmask(SIG_SETMASK, &none, nullptr) != 0)
		Abort(KeptReport, StepStart);
}

// Reaps every process of the run, the submission child first among them,
// into r: its status, or that the wall clock stopped it.
void Reap(pid_t child, long long wall_us, Report &r)
{
	WallClock wall(wall_us);
	for (;;) {
		int status = 0;
		pid_t pid = waitpid(-1, &status, 0);
		if (pid < 0 && errno == EINTR) {
			// The clock's tick, or a signal the run sent: only the time says.
			if (child >= 0 && wall.Over()) {
				r.wall_time = 1;
				child = -1;
				(void)kill(-1, SIGKILL);
			}
			continue;
		}
		if (pid < 0)
			return;
		if (pid == child) {
			r.status = status;
			child = -1;
		}
		// The submission has ended: nothing of it stays.
		if (child < 0)
			(void)kill(-1, SIGKILL);
	}
}

void Keeper(int argc, char **argv, char **envp)
{
	if (argc <= KeeperArgs || std::strcmp(argv[0], KeeperName) != 0)
		return;
	// Its kill(-1) must reach the run's processes, and nothing else.
	if (getpid() != 1)
		Abort(KeptReport, StepNamespaces);
	// Not as root, the submission is the same user: it may not trace this.
	if (prctl(PR_SET_DUMPABLE, 0) != 0)
		Abort(KeptReport, StepStart);
	DefaultSignals();
	Keep k = Told(argv);
	for (int fd = KeptReport; fd < KeptJoin + k.joins; ++fd) {
		if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
			Abort(KeptReport, StepStart);
	}
	// The run's folder, the tmpfs's root, which the run cannot move.
	int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
		Abort(KeptReport, StepOutput);
	std::vector<sock_filter> code = FilterCode();
	sock_fprog filter{};
	filter.len = static_cast<unsigned short>(code.size());
	filter.filter = code.data();
	Start start{&k, &filter, envp};
	pid_t child = clone(StartSubmission, submission_stack + sizeof submission_stack,
		CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
	if (child < 0)
		Abort(KeptReport, StepStart);
	Report r{};
	Reap(child, k.wall_us, r);
	rusage ru{};
	if (getrusage(RUSAGE_CHILDREN, &ru) != 0)
		Abort(KeptReport, StepStart);
	r.cpu_us = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000LL + ru.ru_utime.tv_usec +
		ru.ru_stime.tv_usec;
	r.peak_kb = ru.ru_maxrss;
	if (!k.compiling)
		r.wrote_file = KeepOutput(k, folder);
	else
		KeepFolder(k, folder, r);
	Send(KeptReport, r);
	_exit(0);
}

// glibc calls what .init_array holds with argc, argv and envp: the keeper
// comes up before main, and before most of what this program sets up.
__attribute__((used, section(".init_array"))) void (*KeeperEntry)(int, char **, char **) = Keeper;
}  // namespace

// The keeper's command line: see KeeperArgs.
std::vector<std::string> KeeperLine(bool compiling, const std::vector<std::string> &argv,
	const Limits &l, bool rootless, uid_t uid, int joins)
{
	// The kernel's count of CPU time for the limit runs a little apart
	// from the reading: the limit is a backstop, a second above, and the
	// reading tells.
	auto seconds = static_cast<unsigned long long>(std::ceil(l.cpu_seconds)) + 1;
	// Not as root, the keeper is one of the user's processes in the run's
	// namespace.
	auto processes = static_cast<unsigned long long>(l.processes) + (rootless ? 1 : 0);
	std::vector<std::string> line = {KeeperName, compiling ? "compile" : "run",
		rootless ? "-" : std::to_string(uid),
		std::to_string(seconds), std::to_string(l.output_bytes), std::to_string(processes),
		std::to_string(l.memory_bytes + l.reserved_bytes), std::to_string(joins),
		std::to_string(static_cast<long long>(std::ceil(l.wall_seconds * 1e6)))};
	line.insert(line.end(), argv.begin(), argv.end());
	return line;
}

}  // namespace sandbox
