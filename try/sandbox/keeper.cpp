// The runs' keepers: a fresh image of this program, started before main,
// which takes runs over a socket and starts each submission. A process's
// peak memory counts the image it was forked from, and the keeper's is
// small where the Runner's is not.
//
// As root, each slot has a keeper of its own, made at its first run and
// kept for all its runs, one after another: the first process of the
// slot's PID namespace, in a copy of the slot's skeleton with /proc
// mounted once, in the slot's network namespace. For each run it mounts
// the run's folder, a fresh tmpfs holding only nerix.in (or the source),
// and its program's folder alone (root.cpp), starts the submission in an
// IPC namespace of its own, and once the run is over unmounts them all.
// Not as root, each run has a keeper of its own, in a root that the
// builder made for that run alone, which ends after it.
//
// Either way the keeper keeps the wall-clock limit, killing all at it. It
// kills whatever the submission left once it has ended, also a process
// that called setsid() (kill(-1) from the first process of the namespace
// reaches all others there), reaps all of them, sends their CPU time and
// peak memory back, and copies nerix.out, if the run made one, out of the
// tmpfs; a compile's whole folder. A keeper whose Runner has gone kills
// the run and ends.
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
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/time.h>
#include <sys/wait.h>

namespace sandbox {

void Send(int fd, const Report &r)
{
	// One write, whole or not at all; the Runner takes none as a fault.
	// The keeper and the builder are the first process of their PID
	// namespace, which SIGPIPE does not end.
	ssize_t n = write(fd, &r, sizeof r);
	(void)n;
}

[[noreturn]] void Abort(int fd, Step step)
{
	Report r{};
	r.step = step;
	r.error = errno;
	Send(fd, r);
	_exit(127);
}

const char *const KeeperName = "verif-try: keep";

namespace {

void Check(bool ok, Step step)
{
	if (!ok)
		Abort(KeptSocket, step);
}

// One run, as the keeper reads it from its Request.
struct Keep {
	Request q{};
	std::vector<std::pair<int, rlimit>> limits;
	std::vector<char *> argv, envp;
	RunView view;
	std::vector<int> passed;  // every descriptor that came with it, closed after it
	int output = -1, stdout_file = -1, null = -1, filter = -1, input = -1, box = -1;
	int joins[MaxJoins] = {-1, -1};
};

rlimit Limit(unsigned long long value)
{
	rlimit r{};
	r.rlim_cur = value;
	r.rlim_max = value;
	return r;
}

// The run's rlimits, from its request.
void RunLimits(Keep &k)
{
	rlimit cpu = Limit(k.q.cpu_seconds);
	++cpu.rlim_max;
	rlimit stack{};
	Check(getrlimit(RLIMIT_STACK, &stack) == 0, StepLimits);
	// Deep recursion is the program's right, up to its memory. Unlimited,
	// since a limit would also be each thread's stack.
	stack.rlim_cur = stack.rlim_max;
	k.limits = {{RLIMIT_CPU, cpu}, {RLIMIT_FSIZE, Limit(k.q.output_bytes)},
		{RLIMIT_NPROC, Limit(k.q.processes)}, {RLIMIT_CORE, Limit(0)}, {RLIMIT_STACK, stack}};
	// A cgroup counts the run's memory whole; without one, each process
	// is held to the limit.
	if (k.q.joins == 0)
		k.limits.emplace_back(RLIMIT_AS, Limit(k.q.address_space));
}

// The request's strings, each ended by a NUL, into k; false when they are
// not as many as it says.
bool Strings(Keep &k, char *text, size_t size)
{
	std::vector<char *> all;
	for (size_t at = 0; at < size; ) {
		char *end = static_cast<char *>(std::memchr(text + at, '\0', size - at));
		if (end == nullptr)
			return false;
		all.push_back(text + at);
		at = static_cast<size_t>(end - text) + 1;
	}
	size_t argc = static_cast<size_t>(k.q.argc);
	size_t envc = static_cast<size_t>(k.q.envc);
	if (k.q.argc < 1 || k.q.envc < 0 || all.size() != argc + envc + 5)
		return false;
	k.argv.assign(all.begin(), all.begin() + static_cast<long>(argc));
	k.argv.push_back(nullptr);
	k.envp.assign(all.begin() + static_cast<long>(argc), all.begin() + static_cast<long>(argc + envc));
	k.envp.push_back(nullptr);
	char *const *view = all.data() + argc + envc;
	k.view.run_folder = view[0];
	k.view.run_options = view[1];
	k.view.input_inside = view[2];
	k.view.programs_inside = view[3];
	k.view.box_inside = view[4];
	return true;
}

// The request's descriptors, in their order (see Request); false when
// they are not as many as it says.
bool Descriptors(Keep &k)
{
	if (k.q.joins < 0 || k.q.joins > MaxJoins)
		return false;
	size_t wanted = 4 + static_cast<size_t>(k.q.joins) + (k.q.once != 0 ? 0 : 1 + (k.q.box != 0 ? 1 : 0));
	if (k.passed.size() != wanted)
		return false;
	const int *fd = k.passed.data();
	k.output = *fd++;
	k.stdout_file = *fd++;
	k.null = *fd++;
	k.filter = *fd++;
	for (int i = 0; i < k.q.joins; ++i)
		k.joins[i] = *fd++;
	if (k.q.once == 0) {
		k.input = *fd++;
		if (k.q.box != 0)
			k.box = *fd;
	}
	return true;
}

alignas(Request) char message[MaxRequest];

// Takes the next run from the socket into k. False when the Runner has
// gone: its end of the socket closed.
bool Take(Keep &k)
{
	k = Keep{};
	iovec iov{message, sizeof message};
	alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MaxPassed)];
	msghdr m{};
	m.msg_iov = &iov;
	m.msg_iovlen = 1;
	m.msg_control = control;
	m.msg_controllen = sizeof control;
	ssize_t n = -1;
	while ((n = recvmsg(KeptSocket, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
	}
	if (n <= 0)
		return false;
	for (cmsghdr *c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
		if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
			continue;
		size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
		for (size_t i = 0; i < count; ++i) {
			int fd = -1;
			std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
			k.passed.push_back(fd);
		}
	}
	errno = EINVAL;
	Check((m.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0 && static_cast<size_t>(n) >= sizeof(Request),
		StepStart);
	std::memcpy(&k.q, message, sizeof k.q);
	Check(Strings(k, message + sizeof(Request), static_cast<size_t>(n) - sizeof(Request)) && Descriptors(k),
		StepStart);
	RunLimits(k);
	return true;
}

// The run's filter, as the kernel takes it: made once by the Runner for
// all runs under the same limit (FilterFile).
std::vector<sock_filter> FilterCode(int fd)
{
	std::vector<sock_filter> code(BPF_MAXINSNS + 1);
	size_t got = 0;
	for (;;) {
		ssize_t n = pread(fd, reinterpret_cast<char *>(code.data()) + got,
			code.size() * sizeof(sock_filter) - got, static_cast<off_t>(got));
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		got += static_cast<size_t>(n);
	}
	errno = EINVAL;
	Check(got != 0 && got % sizeof(sock_filter) == 0 && got / sizeof(sock_filter) <= BPF_MAXINSNS,
		StepLimits);
	code.resize(got / sizeof(sock_filter));
	return code;
}

[[noreturn]] void Submission(const Keep &k, const sock_fprog &filter)
{
	// First of all, so that all it takes is counted there.
	for (int i = 0; i < k.q.joins; ++i)
		Check(write(k.joins[i], "0", 1) == 1, StepCgroup);
	// A slot's keeper serves run after run: SysV IPC is each run's own.
	if (k.q.once == 0)
		Check(unshare(CLONE_NEWIPC) == 0, StepNamespaces);
	// A compile reads nothing, and its errors are its messages.
	int in = k.q.compiling != 0 ? dup(k.null) : open("nerix.in", O_RDONLY);
	Check(in >= 0, StepStreams);
	if (in != 0)
		Check(dup2(in, 0) == 0 && close(in) == 0, StepStreams);
	int errors = k.q.compiling != 0 ? k.stdout_file : k.null;
	Check(dup2(k.stdout_file, 1) == 1 && dup2(errors, 2) == 2, StepStreams);
	if (k.q.rootless == 0) {
		auto uid = static_cast<uid_t>(k.q.uid);
		Check(setgroups(0, nullptr) == 0, StepUser);
		Check(setresgid(uid, uid, uid) == 0, StepUser);
		Check(setresuid(uid, uid, uid) == 0, StepUser);
	}
	Check(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0, StepUser);
	Check(prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0, StepLimits);
	for (const auto &[resource, limit] : k.limits)
		Check(setrlimit(static_cast<__rlimit_resource>(resource), &limit) == 0, StepLimits);
	execve(k.argv[0], k.argv.data(), k.envp.data());
	Abort(KeptSocket, StepExec);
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
};
alignas(16) char submission_stack[64 << 10];

int StartSubmission(void *start)
{
	const Start &s = *static_cast<const Start *>(start);
	Submission(*s.keep, *s.filter);
}

// Copies nerix.out, if the run left one, to the Runner's file. Returns
// Report::wrote_file.
int KeepOutput(const Keep &k, int folder)
{
	// Not as root, the keeper is the owner of all, with no privilege:
	// what the run made unreadable is made readable again.
	bool rootless = k.q.rootless != 0;
	Check(!rootless || fchmod(folder, 0700) == 0, StepOutput);
	struct stat st {};
	if (fstatat(folder, "nerix.out", &st, AT_SYMLINK_NOFOLLOW) != 0) {
		Check(errno == ENOENT, StepOutput);
		return 0;
	}
	if (!S_ISREG(st.st_mode))
		return 2;
	Check(!rootless || fchmodat(folder, "nerix.out", 0600, 0) == 0, StepOutput);
	int fd = openat(folder, "nerix.out", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	Check(fd >= 0 && CopyFile(fd, k.output), StepOutput);
	(void)close(fd);
	return 1;
}

void CopyTree(const Keep &k, int from, int to, int &full);

// Copies the entry name of the folder from into the folder to: a file
// with its bytes, a folder with what it holds; anything else is left.
void CopyEntry(const Keep &k, int from, int to, const char *name, int &full)
{
	struct stat st {};
	Check(fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) == 0, StepOutput);
	bool folder = S_ISDIR(st.st_mode);
	if (!folder && !S_ISREG(st.st_mode))
		return;
	// Not as root, what the compile made unreadable is made readable.
	mode_t needed = folder ? 0700 : 0400;
	Check(k.q.rootless == 0 || (st.st_mode & needed) == needed || fchmodat(from, name, needed, 0) == 0,
		StepOutput);
	mode_t mode = folder || (st.st_mode & 0111) != 0 ? 0755 : 0644;
	if (!folder && static_cast<unsigned long long>(st.st_size) >= k.q.output_bytes)
		full = 1;
	int source = openat(from, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
	Check(source >= 0 && (!folder || mkdirat(to, name, 0700) == 0), StepOutput);
	int target = folder ? openat(to, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
			    : openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	Check(target >= 0 && fchmod(target, mode) == 0, StepOutput);
	if (folder)
		CopyTree(k, source, target, full);
	else
		Check(CopyFile(source, target), StepOutput);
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
	Check(dir != nullptr, StepOutput);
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
	Check((k.q.rootless == 0 || fchmod(folder, 0700) == 0) && fstatfs(folder, &fs) == 0, StepOutput);
	// A tmpfs keeps no block for itself: no block left is no room left.
	r.full = fs.f_bavail == 0 ? 1 : 0;
	CopyTree(k, folder, k.output, r.full);
}

void Tick(int /*signal*/) {}

// Set when the Runner's end of the socket has closed: the Runner has gone.
volatile sig_atomic_t hung_up = 0;

// SIGIO, when the socket changes: if the Runner has gone, nothing of the
// run may stay.
void Hangup(int /*signal*/)
{
	int error = errno;
	pollfd p{KeptSocket, POLLRDHUP, 0};
	if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0) {
		hung_up = 1;
		(void)kill(-1, SIGKILL);
	}
	errno = error;
}

// The Runner's going, told by SIGIO whenever the keeper waits.
void WatchRunner()
{
	struct sigaction sa {};
	sa.sa_handler = Hangup;  // no SA_RESTART: waitpid() ends with EINTR
	int flags = fcntl(KeptSocket, F_GETFL);
	Check(sigemptyset(&sa.sa_mask) == 0 && sigaction(SIGIO, &sa, nullptr) == 0 && flags >= 0 &&
		fcntl(KeptSocket, F_SETOWN, getpid()) == 0 && fcntl(KeptSocket, F_SETFL, flags | O_ASYNC) == 0,
		StepStart);
}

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
		Check(sigemptyset(&sa.sa_mask) == 0 && sigaction(SIGALRM, &sa, nullptr) == 0 &&
			setitimer(ITIMER_REAL, &t, nullptr) == 0, StepLimits);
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
	Check(sigemptyset(&none) == 0 && sigprocmask(SIG_SETMASK, &none, nullptr) == 0, StepStart);
}

long long Microseconds(const rusage &ru)
{
	return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000LL + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

// The CPU time of every process this keeper reaped, of all its runs.
long long reaped_us = 0;

// Reaps every process of the run, the submission child first among them,
// into r: its status, or that the wall clock stopped it; the CPU time of
// them all, and the largest peak of one. RUSAGE_CHILDREN would hold the
// earlier runs' too.
void Reap(pid_t child, long long wall_us, Report &r)
{
	WallClock wall(wall_us);
	for (;;) {
		int status = 0;
		rusage ru{};
		pid_t pid = wait4(-1, &status, 0, &ru);
		if (pid < 0 && errno == EINTR) {
			// The clock's tick, or a signal the run sent: only the time says.
			if (child >= 0 && wall.Over()) {
				r.wall_time = 1;
				child = -1;
				(void)kill(-1, SIGKILL);
			}
			if (hung_up != 0)
				child = -1;
			continue;
		}
		if (pid < 0)
			return;
		r.cpu_us += Microseconds(ru);
		r.peak_kb = std::max<long long>(r.peak_kb, ru.ru_maxrss);
		if (pid == child) {
			r.status = status;
			child = -1;
		}
		// The submission has ended: nothing of it stays.
		if (child < 0)
			(void)kill(-1, SIGKILL);
	}
}

// A slot's keeper numbers each run's processes from 2 on, as a PID
// namespace of their own would: nothing tells a run how many came before.
void FirstPid()
{
	static int last = open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
	Check(last >= 0 && pwrite(last, "1", 1, 0) == 1, StepStart);
}

// One run, from its request to its report.
void Serve(const Keep &k)
{
	if (k.q.once == 0)
		MountRun(KeptSocket, k.view, k.input, k.box);
	// The run's folder, the tmpfs's root, which the run cannot move.
	int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	Check(folder >= 0, StepOutput);
	std::vector<sock_filter> code = FilterCode(k.filter);
	sock_fprog filter{};
	filter.len = static_cast<unsigned short>(code.size());
	filter.filter = code.data();
	if (k.q.once == 0)
		FirstPid();
	Start start{&k, &filter};
	pid_t child = clone(StartSubmission, submission_stack + sizeof submission_stack,
		CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
	Check(child >= 0, StepStart);
	if (hung_up != 0)
		(void)kill(-1, SIGKILL);
	Report r{};
	Reap(child, k.q.wall_us, r);
	reaped_us += r.cpu_us;
	if (k.q.compiling == 0)
		r.wrote_file = KeepOutput(k, folder);
	else
		KeepFolder(k, folder, r);
	(void)close(folder);
	if (k.q.once == 0)
		ClearRun(KeptSocket, k.view);
	for (int fd : k.passed)
		(void)close(fd);
	rusage self{};
	Check(getrusage(RUSAGE_SELF, &self) == 0, StepStart);
	r.total_us = Microseconds(self) + reaped_us;
	Send(KeptSocket, r);
}

// The standard streams, /dev/null, so that no descriptor the Runner
// passes takes their place.
void Streams()
{
	int fd = -1;
	while ((fd = open("/dev/null", O_RDWR)) >= 0 && fd <= 2) {
	}
	Check(fd >= 0, StepStart);
	(void)close(fd);
}

void Keeper(int argc, char **argv, char ** /*envp*/)
{
	if (argc != 1 || std::strcmp(argv[0], KeeperName) != 0)
		return;
	// Its kill(-1) must reach the run's processes, and nothing else.
	Check(getpid() == 1, StepNamespaces);
	// Not as root, the submission is the same user: it may not trace this.
	Check(prctl(PR_SET_DUMPABLE, 0) == 0, StepStart);
	DefaultSignals();
	Check(fcntl(KeptSocket, F_SETFD, FD_CLOEXEC) == 0, StepStart);
	Streams();
	WatchRunner();
	Keep k;
	while (hung_up == 0 && Take(k)) {
		Serve(k);
		if (k.q.once != 0)
			break;
	}
	_exit(0);
}

// glibc calls what .init_array holds with argc, argv and envp: the keeper
// comes up before main, and before most of what this program sets up.
__attribute__((used, section(".init_array"))) void (*KeeperEntry)(int, char **, char **) = Keeper;
}  // namespace

std::string RequestText(const Job &job, const Limits &l, const RunView &view, bool once, bool rootless,
	uid_t uid, int joins)
{
	Request q{};
	q.compiling = job.compiling ? 1 : 0;
	q.once = once ? 1 : 0;
	q.rootless = rootless ? 1 : 0;
	q.uid = rootless ? 0 : uid;
	q.joins = joins;
	q.box = !once && !view.box_source.empty() ? 1 : 0;
	std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
	// A compiler's scratch files go into its own folder, the one place
	// it may write.
	if (job.compiling)
		env.push_back("TMPDIR=" + view.run_folder);
	q.argc = static_cast<int>(job.argv.size());
	q.envc = static_cast<int>(env.size());
	// The kernel's count of CPU time for the limit runs a little apart
	// from the reading: the limit is a backstop, a second above, and the
	// reading tells.
	q.cpu_seconds = static_cast<unsigned long long>(std::ceil(l.cpu_seconds)) + 1;
	q.output_bytes = l.output_bytes;
	// Not as root, the keeper is one of the user's processes in the run's
	// namespace.
	q.processes = static_cast<unsigned long long>(l.processes) + (rootless ? 1 : 0);
	q.address_space = l.memory_bytes + l.reserved_bytes;
	q.wall_us = static_cast<long long>(std::ceil(l.wall_seconds * 1e6));
	std::string text(reinterpret_cast<const char *>(&q), sizeof q);
	// Each as execve would take it: up to its first NUL.
	auto add = [&text](const std::string &s) {
		text.append(s, 0, s.find('\0'));
		text += '\0';
	};
	for (const std::string &a : job.argv)
		add(a);
	for (const std::string &e : env)
		add(e);
	for (const std::string *s : {&view.run_folder, &view.run_options, &view.input_inside,
		     &view.programs_inside, &view.box_inside})
		add(*s);
	if (text.size() > MaxRequest)
		throw std::runtime_error("a run's command line is too long: " + std::to_string(text.size()) +
			" bytes, more than " + std::to_string(MaxRequest));
	return text;
}

}  // namespace sandbox
