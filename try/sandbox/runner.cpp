// One run of a submission (or a compile), made as a judge makes it.
//
// A keeper (keeper.cpp) starts each submission under its limits, cgroup
// and filter (cgroup.cpp, filter.cpp), as the user of the run's slot, and
// reports how it ended over a socket. As root, each slot has a keeper of
// its own, which serves its runs one after another: the builder, a process
// that shares this one's memory until its exec, enters a copy of the
// slot's skeleton and network (root.cpp, slot.cpp) and executes this
// program afresh as that keeper at the slot's first run. Not as root, a
// builder builds each run's root in namespaces of its own and executes
// that run's keeper. Here the Runner makes the run's files, asks the
// keeper, waits for the report and judges it.
#include "internal.h"

#include "cgroup.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <pthread.h>

namespace sandbox {
namespace {

// The steps' errors.
const char *const StepNames[] = {
	"",
	"cannot make the run's namespaces",
	"cannot map the run's user",
	"cannot start the run's session",
	"cannot make the run's mounts private",
	"cannot make the run's root",
	"cannot make a folder of the run's root",
	"cannot show a system folder to the run",
	"cannot make the run's view read-only",
	"cannot make the run's /dev",
	"cannot mount the run's /proc",
	"cannot make the run's folder",
	"cannot copy the input into the run's folder",
	"cannot enter the run's root",
	"cannot start the run's keeper or the submission",
	"cannot set the run's limits",
	"cannot become the run's user",
	"cannot open the run's standard streams",
	"cannot execute the submission",
	"cannot keep the run's output",
	"cannot put the run in its cgroup",
	"cannot clear the run's root after it",
};
static_assert(sizeof StepNames / sizeof *StepNames == StepCount, "a name for each step");

const char *StepName(int step, const char *otherwise)
{
	return step > Done && step < StepCount ? StepNames[step] : otherwise;
}

std::atomic<unsigned long> run_count{0};

// Seconds past the wall-clock limit that the keeper has to end the run
// and report.
const double Backstop = 5;

// The builder shares this process's memory until it executes the keeper
// (CLONE_VM, CLONE_VFORK): nothing of the Runner's address space is copied
// for it, nor torn down at its exec, however large the Runner grows. The
// calling thread waits meanwhile; the builder has a stack of its own, one
// for each thread, since each thread's runs come one after another.
const size_t BuilderStack = 128 << 10;
thread_local std::vector<char> builder_stack;

int Build(void *plan)
{
	Builder(*static_cast<const Plan *>(plan));
}

// Clones fn(p) with flags, sharing this process's memory until it execs
// or ends, signals blocked meanwhile, so that no handler of this process
// runs in it. Not those that are ignored by default and have no handler:
// one blocked here, as another run's SIGCHLD, would be left pending for
// another thread, and interrupt what it waits for there.
// Its own PID and IPC namespaces; a mount namespace of its own, or a
// copy of the slot's skeleton that the builder makes; a network of its
// own, or its slot's: none either way.
int Namespaces(const Plan &p)
{
	int flags = CLONE_NEWPID | CLONE_NEWIPC;
	if (p.skeleton < 0)
		flags |= CLONE_NEWNS;
	if (p.network < 0)
		flags |= CLONE_NEWNET;
	if (p.rootless)
		flags |= CLONE_NEWUSER;
	return flags;
}

pid_t Clone(int (*fn)(void *), const Plan &p, int flags)
{
	if (builder_stack.empty())
		builder_stack.resize(BuilderStack);
	sigset_t all;
	sigset_t kept;
	if (sigfillset(&all) != 0 || sigdelset(&all, SIGCHLD) != 0 || sigdelset(&all, SIGURG) != 0 ||
		sigdelset(&all, SIGWINCH) != 0 || sigdelset(&all, SIGCONT) != 0 ||
		pthread_sigmask(SIG_SETMASK, &all, &kept) != 0)
		return -1;
	pid_t pid = clone(fn, builder_stack.data() + builder_stack.size(),
		flags | CLONE_VM | CLONE_VFORK | SIGCHLD, const_cast<Plan *>(&p));
	int error = errno;
	(void)pthread_sigmask(SIG_SETMASK, &kept, nullptr);
	errno = error;
	return pid;
}

// A descriptor of a new skeleton of the runs' roots, for p's Runner.
int MakeSkeleton(const Plan &p)
{
	int pipe_fds[2];
	if (pipe2(pipe_fds, O_CLOEXEC) != 0)
		Fail("pipe");
	Fd reading(pipe_fds[0]);
	Fd writing(pipe_fds[1]);
	Plan q = p;
	q.report = writing.Get();
	pid_t pid = Clone(Skeleton, q, CLONE_FILES | CLONE_NEWNS);
	if (pid < 0)
		Fail(StepNames[StepNamespaces]);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0) {
		if (errno != EINTR)
			Fail("waitpid");
	}
	writing.Reset();
	Report r{};
	if (read(reading.Get(), &r, sizeof r) != sizeof r) {
		errno = EPIPE;
		Fail("cannot make the runs' root");
	}
	if (r.step != Done) {
		errno = r.error;
		Fail(StepName(r.step, "cannot make the runs' root"));
	}
	return r.status;
}

std::string ReadSelfCgroup()
{
	std::ifstream in("/proc/self/cgroup");
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}


// Copies the task's input to copy, read-only, for one run.
void CopyInput(const fs::path &input, const fs::path &copy)
{
	Fd from(open(input.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
	if (from.Get() < 0)
		Fail(Text(input));
	struct stat st {};
	if (fstat(from.Get(), &st) != 0)
		Fail(Text(input));
	if (!S_ISREG(st.st_mode)) {
		errno = EINVAL;
		Fail(Text(input) + ": not a regular file");
	}
	Fd to(open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444));
	if (to.Get() < 0)
		Fail(Text(copy));
	off_t offset = 0;
	for (;;) {
		ssize_t n = sendfile(to.Get(), from.Get(), &offset, 1 << 30);
		if (n < 0)
			Fail("cannot copy " + Text(input) + " to " + Text(copy));
		if (n == 0)
			break;
	}
}

// Waits for the keeper's report until the wall-clock limit: 1 when it
// came, 0 when the limit came first, -1 when the keeper ended without it.
int Await(int fd, Report &r, double seconds)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	for (;;) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			end - std::chrono::steady_clock::now()).count();
		pollfd pfd{fd, POLLIN, 0};
		int n = poll(&pfd, 1, static_cast<int>(std::max<long long>(0, std::min<long long>(left + 1, INT_MAX))));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			Fail("poll");
		if (n == 0)
			return 0;
		ssize_t got = recv(fd, &r, sizeof r, 0);
		if (got < 0 && errno == EINTR)
			continue;
		return got == sizeof r ? 1 : -1;
	}
}

// Sends the keeper a run: its request and descriptors. False when the
// keeper has gone.
bool Ask(int socket, const std::string &request, const std::vector<int> &passed)
{
	iovec iov{const_cast<char *>(request.data()), request.size()};
	alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MaxPassed)] = {};
	if (passed.size() > static_cast<size_t>(MaxPassed)) {
		errno = E2BIG;
		Fail("cannot pass the run's files to its keeper");
	}
	msghdr m{};
	m.msg_iov = &iov;
	m.msg_iovlen = 1;
	m.msg_control = control;
	m.msg_controllen = CMSG_SPACE(sizeof(int) * passed.size());
	cmsghdr *c = CMSG_FIRSTHDR(&m);
	c->cmsg_level = SOL_SOCKET;
	c->cmsg_type = SCM_RIGHTS;
	c->cmsg_len = CMSG_LEN(sizeof(int) * passed.size());
	std::memcpy(CMSG_DATA(c), passed.data(), sizeof(int) * passed.size());
	for (;;) {
		ssize_t n = sendmsg(socket, &m, MSG_NOSIGNAL);
		if (n == static_cast<ssize_t>(request.size()))
			return true;
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0 && (errno == EPIPE || errno == ECONNRESET))
			return false;
		Fail("cannot pass the run to its keeper");
	}
}

long long Microseconds(const rusage &ru)
{
	return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000LL + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

// Kills the keeper, if it is still there, and reaps it, with its usage.
rusage Kill(pid_t keeper)
{
	rusage ru{};
	(void)kill(keeper, SIGKILL);
	int status = 0;
	while (wait4(keeper, &status, 0, &ru) < 0) {
		if (errno != EINTR)
			Fail("wait4");
	}
	return ru;
}

// As root, the slot's keeper mounts the run's own: its input and its
// program's folder, each a copy made here, where they are seen, passed
// after the rest.
void Trees(const RunView &view, Fd &input, Fd &box, std::vector<int> &passed, const std::string &program)
{
	input.Reset(ReadOnlyTree(view.input_source.c_str()));
	if (!view.box_source.empty())
		box.Reset(ReadOnlyTree(view.box_source.c_str()));
	if (input.Get() < 0 || (!view.box_source.empty() && box.Get() < 0))
		Fail(std::string(StepNames[StepBind]) + " (" + program + ")");
	passed.push_back(input.Get());
	if (box.Get() >= 0)
		passed.push_back(box.Get());
}

// The Report of a failed step, or of a keeper that ended without one, as
// the Runner's error.
[[noreturn]] void Refuse(int got, const Report &r, const std::string &program)
{
	if (got < 0) {
		errno = EPIPE;
		Fail("the run's keeper ended without its report (" + program + ")");
	}
	errno = r.error;
	Fail(std::string(StepName(r.step, "cannot make the run")) + " (" + program + ")");
}

const char *const NoRoom = "TMPDIR has less room than the runs under way may write";

// Reserves in TMPDIR the room of an output at its cap, before the run, so
// that no write of it can fail for want of room, which would be told as
// the run's fault: the room of the runs under way, since each run's files
// go once it is judged. False where the file system cannot reserve room.
bool Reserve(int fd, const Limits &limits)
{
	if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(limits.output_bytes)) == 0)
		return true;
	if (errno == EOPNOTSUPP || errno == ENOSYS)
		return false;
	Fail("cannot keep the run's output: " + std::string(NoRoom));
}

// Without a reservation: room left now, at least an output's cap, was
// there while the run wrote (the Runner removes nothing under way but the
// outputs of runs judged, which had no room reserved either).
void CheckRoom(int fd, const Limits &limits)
{
	struct statvfs st {};
	if (fstatvfs(fd, &st) != 0)
		Fail("cannot keep the run's output");
	if (static_cast<unsigned long long>(st.f_bavail) * st.f_frsize < limits.output_bytes) {
		errno = ENOSPC;
		Fail("cannot keep the run's output: " + std::string(NoRoom));
	}
}

unsigned long long SizeOf(int fd)
{
	struct stat st {};
	if (fstat(fd, &st) != 0)
		Fail("fstat");
	return static_cast<unsigned long long>(st.st_size);
}

// How the run ended, from its report, its group's count and the limits;
// size is that of its larger output.
void Judge(Run &run, const Report &r, bool timed_out, const Limits &limits, unsigned long long size,
	const Usage &usage)
{
	int status = r.status;
	if (WIFSIGNALED(status)) {
		run.end = Run::End::Signalled;
		run.code = WTERMSIG(status);
	} else {
		run.end = Run::End::Exited;
		run.code = WEXITSTATUS(status);
	}
	bool signalled = !timed_out && WIFSIGNALED(status);
	if ((signalled && run.code == SIGSYS) || usage.oom_kills > 0)
		run.end = Run::End::Memory;
	if (size >= limits.output_bytes || r.full != 0 || (signalled && run.code == SIGXFSZ))
		run.end = Run::End::Output;
	if (timed_out)
		run.end = Run::End::WallTime;
	if (run.cpu_seconds > limits.cpu_seconds)
		run.end = Run::End::CpuTime;
}

// The run's CPU time and peak memory: the keeper's reading (where the
// keeper did not report, what it took since its last run, little of the
// run's); the peak is the run's group's where it has one.
void Readings(Run &run, const Report &r, const Usage &usage)
{
	run.cpu_seconds = static_cast<double>(r.cpu_us) / 1e6;
	run.peak_bytes = usage.peak_bytes > 0 ? usage.peak_bytes : static_cast<unsigned long long>(r.peak_kb) * 1024;
}

// Both of the run's answers, and the one it gave.
void Answers(Run &run, const Report &r, const fs::path &file, const fs::path &standard)
{
	run.wrote_file = r.wrote_file != 0;
	run.standard_output = standard;
	if (run.wrote_file)
		run.file_output = file;
	run.output = run.wrote_file ? file : standard;
}

// Removes the entry name of the folder parent, whatever a run made of it:
// folders are made readable first, and links are removed, never followed.
void RemoveTree(int parent, const char *name)
{
	struct stat st {};
	if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
		return;
	if (S_ISDIR(st.st_mode)) {
		(void)fchmodat(parent, name, 0700, 0);
		int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (fd >= 0) {
			DIR *dir = fdopendir(fd);
			if (dir == nullptr) {
				(void)close(fd);
			} else {
				while (dirent *e = readdir(dir)) {
					if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
						RemoveTree(fd, e->d_name);
				}
				(void)closedir(dir);
			}
		}
		(void)unlinkat(parent, name, AT_REMOVEDIR);
	} else {
		(void)unlinkat(parent, name, 0);
	}
}

}  // namespace
}  // namespace sandbox

using namespace sandbox;

// A slot's keeper, as root: made at the slot's first run, and again after
// one that died or did not answer in time. Touched by its slot's holder
// alone.
struct sandbox::SlotKeeper {
	pid_t pid = -1;
	int socket = -1;
	long long total_us = 0;  // its Report's total_us at its last run
};

// The files of runs judged, emptied, for later runs: on ext4 a file made
// anew in place of one just removed costs a long search for an inode that
// was not freed of late, dearer than all else of a run.
struct sandbox::FilePool {
	std::mutex lock;
	std::vector<fs::path> free;
	unsigned long made = 0;
};

RunFiles::~RunFiles()
{
	for (const fs::path &path : paths_) {
		// Truncating costs, also a file that is empty already.
		struct stat st {};
		bool empty = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
		if (!pool_ || (!empty && truncate(path.c_str(), 0) != 0)) {
			(void)unlink(path.c_str());
			continue;
		}
		try {
			std::lock_guard<std::mutex> hold(pool_->lock);
			pool_->free.push_back(path);
		} catch (...) {
			(void)unlink(path.c_str());
		}
	}
}

RunFiles &RunFiles::operator=(RunFiles &&other) noexcept
{
	if (this != &other) {
		RunFiles gone(std::move(*this));
		paths_ = std::move(other.paths_);
		pool_ = std::move(other.pool_);
		other.paths_.clear();
	}
	return *this;
}

namespace {

// A file of the pool, empty since its run was judged, or a new one.
int Take(FilePool &pool, const fs::path &folder, fs::path &path)
{
	{
		std::lock_guard<std::mutex> hold(pool.lock);
		if (pool.free.empty()) {
			path = folder / std::to_string(pool.made++);
		} else {
			path = pool.free.back();
			pool.free.pop_back();
		}
	}
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
	if (fd < 0)
		Fail(Text(path));
	return fd;
}

}  // namespace

Runner::Runner()
{
	// This program, which every run's builder executes as its keeper.
	self_ = open("/proc/self/exe", O_PATH | O_CLOEXEC);
	if (self_ < 0)
		Fail("/proc/self/exe");
	try {
		MakeFolders();
	} catch (...) {
		(void)close(self_);
		throw;
	}
}

void Runner::MakeFolders()
{
	std::string name = Text(fs::absolute(fs::temp_directory_path()) / "verif-try.XXXXXX");
	std::vector<char> buffer(name.begin(), name.end());
	buffer.push_back('\0');
	if (mkdtemp(buffer.data()) == nullptr)
		Fail("cannot make a folder for the runs in " + Text(fs::temp_directory_path()));
	root_ = fs::path(std::string(buffer.data()));
	skeletons_.assign(SlotCount, -1);
	keepers_.resize(SlotCount);
	slot_pids_.resize(SlotCount);
	files_ = std::make_shared<FilePool>();
	// The run sees this folder at its own path, in a root of its own
	// beside the system's folders, /dev and /proc.
	std::string top = "/" + Text(*std::next(root_.begin()));
	if (top == "/dev" || top == "/proc" ||
		std::find(std::begin(SystemFolders), std::end(SystemFolders), top) != std::end(SystemFolders)) {
		RemoveTree(AT_FDCWD, root_.c_str());
		throw std::runtime_error(Text(root_) + ": the runs' folder cannot be in " + top +
			", which the runs see as the system's: set TMPDIR");
	}
	for (const char *folder : {"programs", "in", "out", "root"}) {
		if (mkdir((root_ / folder).c_str(), 0755) != 0) {
			int error = errno;
			RemoveTree(AT_FDCWD, root_.c_str());
			errno = error;
			Fail("cannot make " + Text(root_ / folder));
		}
	}
	// What the runs see, as this machine names it, found once: sees()
	// is asked of every test.
	std::error_code found;
	seen_.push_back(fs::canonical(programs(), found));
	if (found) {
		RemoveTree(AT_FDCWD, root_.c_str());
		throw std::runtime_error(Text(programs()) + ": " + found.message());
	}
	for (const char *folder : SystemFolders) {
		std::error_code e;
		fs::path real = fs::canonical(folder, e);
		if (!e)
			seen_.push_back(real);
	}
	// Without root and no group delegated, none is made.
	cgroups_ = std::make_unique<Cgroups>(
		MakeRunsGroup(FindCgroups("/sys/fs/cgroup", ReadSelfCgroup()), Text(root_.filename())));
}

Runner::~Runner()
{
	for (SlotKeeper &k : keepers_) {
		if (k.pid > 0) {
			(void)close(k.socket);
			try {
				Kill(k.pid);
			} catch (const std::exception &) {
			}
		}
	}
	for (int fd : skeletons_) {
		if (fd >= 0)
			(void)close(fd);
	}
	for (const auto &filter : filters_)
		(void)close(filter.second);
	(void)close(self_);
	for (const fs::path &pids : slot_pids_) {
		if (!pids.empty())
			(void)rmdir(pids.c_str());
	}
	if (cgroups_->version != Cgroups::Version::None) {
		(void)rmdir(cgroups_->memory.c_str());
		if (cgroups_->pids != cgroups_->memory)
			(void)rmdir(cgroups_->pids.c_str());
	}
	RemoveTree(AT_FDCWD, root_.c_str());
}

bool Runner::memory_per_run() const
{
	return cgroups_->version != Cgroups::Version::None;
}

fs::path Runner::programs() const
{
	return root_ / "programs";
}

fs::path Runner::box()
{
	unsigned long n = 0;
	{
		std::lock_guard<std::mutex> hold(inputs_lock_);
		n = boxes_++;
	}
	fs::path folder = programs() / std::to_string(n);
	if (mkdir(folder.c_str(), 0755) != 0 || chmod(folder.c_str(), 0755) != 0)
		Fail("cannot make " + Text(folder));
	return folder;
}

// box, when it is a folder that box() made.
fs::path Runner::Box(const fs::path &box) const
{
	struct stat st {};
	if (box.parent_path() != programs() || box.filename().empty() ||
		box.filename().string().find_first_not_of("0123456789") != std::string::npos ||
		lstat(box.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
		throw std::runtime_error(Text(box) + ": not a folder of the runs' programs");
	return box;
}

bool Runner::sees(const fs::path &path) const
{
	std::error_code error;
	fs::path real = fs::weakly_canonical(fs::absolute(path, error), error);
	if (error)
		return false;
	return std::any_of(seen_.begin(), seen_.end(), [&real](const fs::path &top) {
		auto [end, rest] = std::mismatch(top.begin(), top.end(), real.begin(), real.end());
		return end == top.end();
	});
}

// The runs' copy of input, made at its first run: read-only for them, it
// serves all.
fs::path Runner::Input(const fs::path &input)
{
	std::lock_guard<std::mutex> hold(inputs_lock_);
	auto found = inputs_.find(input);
	if (found != inputs_.end())
		return found->second;
	fs::path copy = root_ / "in" / (std::to_string(inputs_.size()) + ".in");
	CopyInput(input, copy);
	inputs_.emplace(input, copy);
	return copy;
}

// The runs' filter under an address space limit, made at its first run:
// read-only, it serves all.
int Runner::Filter(unsigned long long limit)
{
	std::lock_guard<std::mutex> hold(inputs_lock_);
	auto found = filters_.find(limit);
	if (found != filters_.end())
		return found->second;
	int fd = FilterFile(limit);
	if (fd < 0)
		Fail(StepNames[StepLimits]);
	try {
		filters_.emplace(limit, fd);
	} catch (...) {
		(void)close(fd);
		throw;
	}
	return fd;
}

Run Runner::run(const fs::path &box, const std::vector<std::string> &argv, const fs::path &input,
	const Limits &limits)
{
	Job job;
	job.box = Box(box);
	job.argv = argv;
	job.input = Input(input);
	job.name = "nerix.in";
	return Start(job, limits);
}

Run Runner::compile(const fs::path &box, const std::vector<std::string> &argv, const fs::path &source,
	const Limits &limits)
{
	Job job;
	job.compiling = true;
	job.box = Box(box);
	job.argv = argv;
	job.name = source.filename().string();
	if (job.name.empty() || job.name == "." || job.name == "..")
		throw std::runtime_error(Text(source) + ": not a file's name");
	job.input = Input(source);
	return Start(job, limits);
}

// Under cgroup v1, the slot's pids group, made at its first run, which
// each of its runs takes in turn: it holds no process between them, and
// making and removing a group costs more than all else of the count.
// Under v2 a run's one group holds both counts.
fs::path Runner::SlotPids(const Slot &slot)
{
	if (cgroups_->version != Cgroups::Version::V1)
		return {};
	fs::path &pids = slot_pids_[slot.Index()];
	if (pids.empty()) {
		fs::path made = cgroups_->pids / ("slot." + std::to_string(slot.Index()));
		if (mkdir(made.c_str(), 0755) != 0)
			Fail("cannot make the run's cgroup " + Text(made));
		pids = made;
	}
	return pids;
}

// A new keeper for slot, in k: PID 1 of a new PID namespace, in a copy of
// the slot's skeleton (made now if not yet) and in its network.
void Runner::Summon(const Slot &slot, SlotKeeper &k)
{
	Plan p;
	MakePlan(p, root_);
	int &skeleton = skeletons_[slot.Index()];
	if (skeleton < 0)
		skeleton = MakeSkeleton(p);
	int sockets[2];
	if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
		Fail("socketpair");
	Fd ours(sockets[0]);
	Fd theirs(sockets[1]);
	p.report = theirs.Get();
	p.self = self_;
	p.network = slot.Network();
	p.skeleton = skeleton;
	pid_t pid = Clone(Build, p, Namespaces(p));
	if (pid < 0)
		Fail(StepNames[StepNamespaces]);
	k.pid = pid;
	k.socket = ours.Release();
	k.total_us = 0;
}

// As root: the run by its slot's keeper, made if it is not there or has
// gone. Returns as Await; r holds the report, or, timed out, what the
// keeper took since its last run. A keeper that did not report, or told
// of a failed step, is killed.
int Runner::InSlot(const Slot &slot, const std::string &request, const std::vector<int> &passed,
	double seconds, Report &r)
{
	SlotKeeper &k = keepers_[slot.Index()];
	auto forget = [&k]() {
		(void)close(k.socket);
		rusage ru = Kill(k.pid);
		k = SlotKeeper{};
		return ru;
	};
	bool asked = k.pid > 0 && Ask(k.socket, request, passed);
	if (!asked) {
		if (k.pid > 0)
			forget();
		Summon(slot, k);
		// A keeper that ended before it took the run tells why over its
		// socket: the wait reads it.
		(void)Ask(k.socket, request, passed);
	}
	int got = Await(k.socket, r, seconds);
	if (got > 0 && r.step == Done) {
		k.total_us = r.total_us;
		return got;
	}
	long long before = k.total_us;
	rusage ru = forget();
	if (got == 0) {
		r = Report{};
		r.cpu_us = std::max(0LL, Microseconds(ru) - before);
	}
	return got;
}

// Not as root: the run by a keeper of its own, in a root built for it.
// As InSlot; timed out, r holds what the keeper took.
int Runner::Alone(const RunView &view, const std::string &request, const std::vector<int> &passed,
	double seconds, Report &r)
{
	int sockets[2];
	if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
		Fail("socketpair");
	Fd ours(sockets[0]);
	Fd theirs(sockets[1]);
	Plan p;
	MakePlan(p, root_);
	p.view = view;
	p.report = theirs.Get();
	p.self = self_;
	pid_t keeper = Clone(Build, p, Namespaces(p));
	if (keeper < 0)
		Fail(StepNames[StepNamespaces]);
	theirs.Reset();
	(void)Ask(ours.Get(), request, passed);
	int got = Await(ours.Get(), r, seconds);
	// Reported, it is ending by itself; else it is stopped here.
	rusage ru = Kill(keeper);
	if (got == 0) {
		r = Report{};
		r.cpu_us = Microseconds(ru);
		r.peak_kb = ru.ru_maxrss;
	}
	return got;
}

Run Runner::Start(const Job &job, const Limits &limits)
{
	const std::vector<std::string> &argv = job.argv;
	if (argv.empty())
		throw std::runtime_error("a run needs a program");
	Slot slot;
	unsigned long id = ++run_count;
	Run result;
	fs::path file;
	fs::path standard;
	Fd std_out(Take(*files_, root_ / "out", standard));
	Fd out(job.compiling ? open(job.box.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) :
		Take(*files_, root_ / "out", file));
	if (out.Get() < 0)
		Fail(Text(job.box));
	result.files = RunFiles(job.compiling ? std::vector<fs::path>{standard} :
		std::vector<fs::path>{file, standard}, files_);
	bool reserved = Reserve(std_out.Get(), limits) && (job.compiling || Reserve(out.Get(), limits));
	std::unique_ptr<Group> group;
	if (memory_per_run())
		group = std::make_unique<Group>(*cgroups_, "run." + std::to_string(id), limits.memory_bytes,
			limits.processes, SlotPids(slot));
	// Its own: a run may set the flags of its standard error's file.
	Fd null(open("/dev/null", O_RDWR | O_CLOEXEC));
	if (null.Get() < 0)
		Fail("/dev/null");

	bool rootless = geteuid() != 0;
	std::vector<int> joins = group ? group->Joins() : std::vector<int>();
	RunView view = View(root_, job, limits, slot.Uid(), rootless);
	std::string request = RequestText(job, limits, view, rootless, rootless, slot.Uid(),
		static_cast<int>(joins.size()));
	std::vector<int> passed = {out.Get(), std_out.Get(), null.Get(), Filter(limits.memory_bytes + limits.reserved_bytes)};
	passed.insert(passed.end(), joins.begin(), joins.end());
	Fd input_tree;
	Fd box_tree;
	if (!rootless)
		Trees(view, input_tree, box_tree, passed, argv[0]);

	auto start = std::chrono::steady_clock::now();
	Report r{};
	// The keeper stops the run at the wall-clock limit; this is for a
	// keeper that does not report in time after it.
	double seconds = limits.wall_seconds + Backstop;
	int got = rootless ? Alone(view, request, passed, seconds, r) : InSlot(slot, request, passed, seconds, r);
	if (got < 0 || (got > 0 && r.step != Done))
		Refuse(got, r, argv[0]);
	bool timed_out = got == 0;
	result.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	// Not as root, the run is the owner of its standard output's file and
	// may have made it unreadable: it is read all the same.
	if (fchmod(std_out.Get(), 0644) != 0)
		Fail("cannot keep the run's output");
	if (!reserved)
		CheckRoom(std_out.Get(), limits);
	Usage usage = group ? group->Read() : Usage{};
	Readings(result, r, usage);
	Answers(result, r, file, standard);
	// Either output at its cap is over it, whichever holds the answer.
	unsigned long long size = std::max(SizeOf(std_out.Get()), result.wrote_file ? SizeOf(out.Get()) : 0);
	Judge(result, r, timed_out || r.wall_time != 0, limits, size, usage);
	return result;
}
