// The run's root, built by the builder: a process cloned in new mount,
// PID, IPC and network namespaces, which builds the run's whole view of
// the machine:
//
//   /usr /etc /opt ...    the system's folders, read-only
//   /dev                  null, zero, full, random, urandom and nothing else
//   /proc                 the run's own processes only
//   ROOT/programs/N       the folder of the run's own program, read-only;
//                         a compile has none
//   ROOT/run              the run's folder: a tmpfs of its own, sized for the
//                         output cap, holding only nerix.in: a read-only
//                         copy of the test's input, made at its first run;
//                         a compile's holds a read-only copy of the source
//
// where ROOT is the Runner's folder. Nothing else of the machine is there:
// not the task, not the answers, not another run nor another program, not
// the Runner's outputs; and no network. The builder then executes this program afresh as the
// run's keeper (keeper.cpp).
//
// Not as root, the builder makes a user namespace of its own, in which
// the run is the calling user; that namespace also gives the run a
// processes count of its own.
//
// The builder shares this process's memory until its exec, while other
// threads may hold locks: it makes system calls only, never allocates, and
// writes nothing but its own stack (and errno, its caller's, which waits).
// Everything it needs is prepared before the clone, by MakePlan.
#include "internal.h"

#include <algorithm>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace sandbox {
namespace {

const char *const Devices[] = {"null", "zero", "full", "random", "urandom"};
const char *const DeviceLinks[][2] = {{"/proc/self/fd", "fd"}, {"/proc/self/fd/0", "stdin"},
	{"/proc/self/fd/1", "stdout"}, {"/proc/self/fd/2", "stderr"}};


void Check(const Plan &p, bool ok, Step step)
{
	if (!ok)
		Abort(p.report, step);
}

// ---- The builder: system calls only.

bool WriteAll(const char *path, const std::string &text)
{
	int fd = open(path, O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
	return close(fd) == 0 && ok;
}

// Closes every descriptor but the plan's: another thread's may have been
// open at the clone, a pipe whose reader waits for its end among them.
void CloseOthers(const Plan &p)
{
	int keep[] = {p.output, p.stdout_file, p.null, p.report, p.filter, p.joins[0], p.joins[1], p.self,
		p.network, p.skeleton};
	std::sort(std::begin(keep), std::end(keep));
	unsigned from = 0;
	for (int fd : keep) {
		if (fd < 0)
			continue;
		if (static_cast<unsigned>(fd) > from)
			(void)close_range(from, static_cast<unsigned>(fd) - 1, 0);
		from = static_cast<unsigned>(fd) + 1;
	}
	(void)close_range(from, ~0U, 0);
}

bool SetReadOnly(const char *path, bool recursive)
{
	mount_attr attr{};
	attr.attr_set = MOUNT_ATTR_RDONLY | MOUNT_ATTR_NOSUID;
	return mount_setattr(AT_FDCWD, path, recursive ? AT_RECURSIVE : 0, &attr, sizeof attr) == 0;
}

bool Bind(const char *source, const char *target)
{
	return mount(source, target, nullptr, MS_BIND | MS_REC, nullptr) == 0;
}

void ShowSystem(const Plan &p)
{
	char link[PATH_MAX];
	for (size_t i = 0; i < p.system_sources.size(); ++i) {
		const char *source = p.system_sources[i].c_str();
		const char *target = p.system_targets[i].c_str();
		struct stat st {};
		if (lstat(source, &st) != 0)
			continue;
		if (S_ISLNK(st.st_mode)) {
			ssize_t n = readlink(source, link, sizeof link - 1);
			Check(p, n >= 0, StepBind);
			link[n] = '\0';
			Check(p, symlink(link, target) == 0, StepBind);
		} else if (S_ISDIR(st.st_mode)) {
			Check(p, mkdir(target, 0755) == 0, StepBind);
			Check(p, Bind(source, target), StepBind);
			Check(p, SetReadOnly(target, true), StepReadOnly);
		}
	}
}

void MakeDevices(const Plan &p)
{
	Check(p, mkdir(p.dev.c_str(), 0755) == 0, StepDevices);
	Check(p, mount("tmpfs", p.dev.c_str(), "tmpfs", MS_NOSUID | MS_NOEXEC,
			"size=16k,nr_inodes=32,mode=0755") == 0, StepDevices);
	// Files to mount on, made with no descriptor: the skeleton is made
	// sharing the Runner's table of them, which another thread's clone
	// may copy, and a file open for writing would keep /dev writable.
	for (size_t i = 0; i < p.device_sources.size(); ++i) {
		Check(p, mknod(p.device_targets[i].c_str(), S_IFREG | 0666, 0) == 0, StepDevices);
		Check(p, mount(p.device_sources[i].c_str(), p.device_targets[i].c_str(), nullptr,
				MS_BIND, nullptr) == 0, StepDevices);
	}
	for (size_t i = 0; i < p.link_targets.size(); ++i)
		Check(p, symlink(DeviceLinks[i][0], p.link_targets[i].c_str()) == 0, StepDevices);
	Check(p, SetReadOnly(p.dev.c_str(), false), StepDevices);
}

// Builds the skeleton of a run's root in a tmpfs at p.new_root, in a
// mount namespace of the builder's own: the system's folders, /dev, and
// the folders that a run's mounts go on.
void BuildSkeleton(const Plan &p)
{
	Check(p, mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, StepPrivate);
	Check(p, mount("tmpfs", p.new_root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
			"size=64k,nr_inodes=256,mode=0755") == 0, StepRoot);
	ShowSystem(p);
	for (const std::string &folder : p.folders)
		Check(p, mkdir(folder.c_str(), 0755) == 0, StepFolder);
	MakeDevices(p);
}

// Makes the skeleton the root, read-only, and the machine's unseen.
void EnterSkeleton(const Plan &p)
{
	Check(p, chdir(p.new_root.c_str()) == 0, StepPivot);
	Check(p, syscall(SYS_pivot_root, ".", ".") == 0, StepPivot);
	Check(p, umount2(".", MNT_DETACH) == 0, StepPivot);
	Check(p, SetReadOnly("/", false), StepReadOnly);
}

// The run's own mounts of what the machine holds, made while it is seen:
// its program's folder and its input (or source), read-only, each a
// mount of its own, not yet anywhere.
struct Trees {
	int box = -1, input = -1;
};

int Tree(const Plan &p, const std::string &path)
{
	int fd = open_tree(AT_FDCWD, path.c_str(), OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC);
	Check(p, fd >= 0, StepBind);
	mount_attr attr{};
	attr.attr_set = MOUNT_ATTR_RDONLY | MOUNT_ATTR_NOSUID;
	Check(p, mount_setattr(fd, "", AT_EMPTY_PATH, &attr, sizeof attr) == 0, StepReadOnly);
	return fd;
}

Trees OpenTrees(const Plan &p)
{
	Trees t;
	if (!p.programs_source.empty())
		t.box = Tree(p, p.programs_source);
	t.input = Tree(p, p.input_source);
	return t;
}

bool Attach(int tree, const std::string &target)
{
	return move_mount(tree, "", AT_FDCWD, target.c_str(), MOVE_MOUNT_F_EMPTY_PATH) == 0;
}

// Adds the run's own to the skeleton, its root: /proc unless there,
// its folder, holding nerix.in (or the source), and its program's folder.
void AddRun(const Plan &p, const Trees &t, bool proc)
{
	if (proc)
		Check(p, mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0,
			StepProc);
	Check(p, mount("tmpfs", p.run_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
			p.run_options.c_str()) == 0, StepRunFolder);
	// nerix.in (or the source), the Runner's copy, read-only: a large
	// input is not held in memory as the tmpfs's would be.
	Check(p, mknod(p.input_inside.c_str(), S_IFREG | 0444, 0) == 0, StepInput);
	Check(p, Attach(t.input, p.input_inside), StepInput);
	if (t.box >= 0) {
		Check(p, mount("tmpfs", p.programs_inside.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
				"size=4k,nr_inodes=8,mode=0755") == 0, StepBind);
		Check(p, mkdir(p.box_inside.c_str(), 0755) == 0, StepBind);
		Check(p, Attach(t.box, p.box_inside), StepBind);
		Check(p, SetReadOnly(p.programs_inside.c_str(), false), StepReadOnly);
	}
	Check(p, chdir(p.run_folder.c_str()) == 0, StepPivot);
}

// Builds the run's root afresh and enters it. Its /proc is mounted before
// the machine's is unseen: in a user namespace, the kernel mounts a new one
// only beside one that shows all.
void BuildRoot(const Plan &p)
{
	Trees t = OpenTrees(p);
	BuildSkeleton(p);
	Check(p, mount("proc", p.proc.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0,
		StepProc);
	EnterSkeleton(p);
	AddRun(p, t, false);
}

// Enters a copy of the slot's skeleton, and adds the run's own to it.
void ReuseRoot(const Plan &p)
{
	Trees t = OpenTrees(p);
	Check(p, setns(p.skeleton, CLONE_NEWNS) == 0, StepNamespaces);
	Check(p, unshare(CLONE_NEWNS) == 0, StepNamespaces);
	AddRun(p, t, true);
}

// Executes the keeper, with its descriptors in place.
[[noreturn]] void StartKeeper(const Plan &p)
{
	// First all above the keeper's, since any of them may be among them.
	int fds[] = {p.report, p.output, p.stdout_file, p.null, p.filter, p.joins[0], p.joins[1], p.self};
	const int kept = KeptJoin + MaxJoins;
	for (int &fd : fds) {
		if (fd < 0)
			continue;
		fd = fcntl(fd, F_DUPFD_CLOEXEC, kept);
		Check(p, fd >= 0, StepStart);
	}
	for (int i = 0; i < kept - KeptReport; ++i) {
		if (fds[i] >= 0 && dup2(fds[i], KeptReport + i) != KeptReport + i)
			Abort(fds[0], StepStart);
	}
	syscall(SYS_execveat, fds[kept - KeptReport], "", p.keeper_c.data(), p.env_c.data(), AT_EMPTY_PATH);
	Abort(KeptReport, StepStart);
}

}  // namespace

[[noreturn]] void Builder(const Plan &p)
{
	CloseOthers(p);
	// Gone with the Runner's thread that waits for it, also if that went
	// before this line: then no one reads the report pipe.
	Check(p, prctl(PR_SET_PDEATHSIG, SIGKILL) == 0, StepNamespaces);
	pollfd reader{p.report, 0, 0};
	if (poll(&reader, 1, 0) != 0)
		_exit(127);
	if (p.network >= 0)
		Check(p, setns(p.network, CLONE_NEWNET) == 0, StepNamespaces);
	if (p.rootless) {
		Check(p, WriteAll("/proc/self/setgroups", "deny"), StepUserMap);
		Check(p, WriteAll("/proc/self/uid_map", p.uid_map), StepUserMap);
		Check(p, WriteAll("/proc/self/gid_map", p.gid_map), StepUserMap);
	}
	Check(p, setsid() >= 0, StepSession);
	if (p.skeleton >= 0)
		ReuseRoot(p);
	else
		BuildRoot(p);
	StartKeeper(p);
}

int Skeleton(void *plan)
{
	const Plan &p = *static_cast<const Plan *>(plan);
	// Its namespace, in the table of descriptors it shares with the
	// Runner, which takes it once this has ended.
	int fd = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
	Check(p, fd >= 0, StepNamespaces);
	BuildSkeleton(p);
	EnterSkeleton(p);
	Report r{};
	r.status = fd;
	Send(p.report, r);
	_exit(0);
}

void MakePlan(Plan &p, const fs::path &root, const Job &job, const Limits &limits, uid_t uid,
	const std::vector<int> &joins)
{
	for (size_t i = 0; i < joins.size() && i < static_cast<size_t>(MaxJoins); ++i)
		p.joins[i] = joins[i];
	p.compiling = job.compiling;
	p.rootless = geteuid() != 0;
	p.uid_map = std::to_string(geteuid()) + " " + std::to_string(geteuid()) + " 1\n";
	p.gid_map = std::to_string(getegid()) + " " + std::to_string(getegid()) + " 1\n";
	p.keeper = KeeperLine(job.compiling, job.argv, limits, p.rootless, uid, static_cast<int>(joins.size()));
	p.env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
	// A compiler's scratch files go into its own folder, the one place
	// it may write.
	if (job.compiling)
		p.env.push_back("TMPDIR=" + Text(root / "run"));
	for (const std::string &a : p.keeper)
		p.keeper_c.push_back(a.c_str());
	p.keeper_c.push_back(nullptr);
	for (const std::string &e : p.env)
		p.env_c.push_back(e.c_str());
	p.env_c.push_back(nullptr);

	p.new_root = Text(root / "root");
	for (const char *folder : SystemFolders) {
		p.system_sources.emplace_back(folder);
		p.system_targets.push_back(p.new_root + folder);
	}
	// The run sees the Runner's folder at its own path, so that the
	// programs' paths hold there too.
	fs::path inside = p.new_root;
	for (const fs::path &part : root.relative_path()) {
		inside /= part;
		p.folders.push_back(Text(inside));
	}
	p.folders.push_back(Text(inside / "programs"));
	p.folders.push_back(Text(inside / "run"));
	if (!job.compiling)
		p.programs_source = Text(job.box);
	p.programs_inside = Text(root / "programs");
	p.box_inside = Text(root / "programs" / job.box.filename());
	p.input_source = Text(job.input);
	p.input_inside = Text(root / "run" / job.name);
	p.run_folder = Text(root / "run");
	p.dev = p.new_root + "/dev";
	p.proc = p.new_root + "/proc";
	p.folders.push_back(p.proc);
	for (const char *device : Devices) {
		p.device_sources.push_back(std::string("/dev/") + device);
		p.device_targets.push_back(p.dev + "/" + device);
	}
	for (const auto &link : DeviceLinks)
		p.link_targets.push_back(p.dev + "/" + link[1]);
	// Room for nerix.out at its cap, and a little more; a compile's
	// files, all of them, within its cap.
	unsigned long long size = limits.output_bytes + (1ULL << 20);
	p.run_options = "size=" + std::to_string(size) + ",nr_inodes=" +
		(job.compiling ? "4096" : "1024") + ",mode=0700";
	if (!p.rootless)
		p.run_options += ",uid=" + std::to_string(uid) + ",gid=" + std::to_string(uid);
}

}  // namespace sandbox
