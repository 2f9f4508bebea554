// The runs' roots. Each run's whole view of the machine:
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
// the Runner's outputs; and no network.
//
// As root, the skeleton of that root (all but the run's own) is made once
// a slot, in a mount namespace of its own; the builder, a process cloned
// in new PID and IPC namespaces, enters a copy of it, mounts /proc there
// and executes this program afresh as the slot's keeper (keeper.cpp),
// which mounts each run's own, ROOT/run and ROOT/programs/N, and unmounts
// them after it (MountRun, ClearRun). Not as root, the builder is cloned
// in new user, mount, PID, IPC and network namespaces for one run, builds
// its whole root and executes the run's own keeper; its user namespace
// also gives the run a processes count of its own.
//
// The builder shares this process's memory until its exec, while other
// threads may hold locks: it makes system calls only, never allocates, and
// writes nothing but its own stack (and errno, its caller's, which waits).
// Everything it needs is prepared before the clone, by MakePlan and View.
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
	int keep[] = {p.report, p.self, p.network, p.skeleton};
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

bool Attach(int tree, const std::string &target)
{
	return move_mount(tree, "", AT_FDCWD, target.c_str(), MOVE_MOUNT_F_EMPTY_PATH) == 0;
}

// The run's own mounts of what the machine holds, made while it is seen:
// its program's folder and its input (or source), read-only, each a
// mount of its own, not yet anywhere.
struct Trees {
	int box = -1, input = -1;
};

int Tree(const Plan &p, const std::string &path)
{
	int fd = ReadOnlyTree(path.c_str());
	Check(p, fd >= 0, StepBind);
	return fd;
}

Trees OpenTrees(const Plan &p)
{
	Trees t;
	if (!p.view.box_source.empty())
		t.box = Tree(p, p.view.box_source);
	t.input = Tree(p, p.view.input_source);
	return t;
}

// Not as root: builds the run's root afresh and enters it. Its /proc is
// mounted before the machine's is unseen: in a user namespace, the kernel
// mounts a new one only beside one that shows all.
void BuildRoot(const Plan &p)
{
	Trees t = OpenTrees(p);
	BuildSkeleton(p);
	Check(p, mount("proc", p.proc.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0,
		StepProc);
	EnterSkeleton(p);
	MountRun(p.report, p.view, t.input, t.box);
}

// As root: enters a copy of the slot's skeleton, with a /proc of the
// slot's PID namespace, for the slot's keeper.
void EnterSlot(const Plan &p)
{
	Check(p, setns(p.skeleton, CLONE_NEWNS) == 0, StepNamespaces);
	Check(p, unshare(CLONE_NEWNS) == 0, StepNamespaces);
	Check(p, mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0, StepProc);
	Check(p, chdir("/") == 0, StepPivot);
}

// Executes the keeper, with its socket in place.
[[noreturn]] void StartKeeper(const Plan &p)
{
	// First both above the keeper's, since either may be there.
	int socket = fcntl(p.report, F_DUPFD_CLOEXEC, KeptSocket + 1);
	int self = fcntl(p.self, F_DUPFD_CLOEXEC, KeptSocket + 1);
	Check(p, socket >= 0 && self >= 0, StepStart);
	if (dup2(socket, KeptSocket) != KeptSocket)
		Abort(socket, StepStart);
	syscall(SYS_execveat, self, "", p.keeper_c.data(), p.env_c.data(), AT_EMPTY_PATH);
	Abort(KeptSocket, StepStart);
}

}  // namespace

int ReadOnlyTree(const char *path)
{
	int fd = open_tree(AT_FDCWD, path, OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC);
	if (fd < 0)
		return -1;
	mount_attr attr{};
	attr.attr_set = MOUNT_ATTR_RDONLY | MOUNT_ATTR_NOSUID;
	if (mount_setattr(fd, "", AT_EMPTY_PATH, &attr, sizeof attr) != 0) {
		int error = errno;
		(void)close(fd);
		errno = error;
		return -1;
	}
	return fd;
}

void MountRun(int report, const RunView &v, int input, int box)
{
	auto check = [report](bool ok, Step step) {
		if (!ok)
			Abort(report, step);
	};
	check(mount("tmpfs", v.run_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
		      v.run_options.c_str()) == 0, StepRunFolder);
	// nerix.in (or the source), the Runner's copy, read-only: a large
	// input is not held in memory as the tmpfs's would be.
	check(mknod(v.input_inside.c_str(), S_IFREG | 0444, 0) == 0, StepInput);
	check(Attach(input, v.input_inside), StepInput);
	if (box >= 0) {
		check(mount("tmpfs", v.programs_inside.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
			      "size=4k,nr_inodes=8,mode=0755") == 0, StepBind);
		check(mkdir(v.box_inside.c_str(), 0755) == 0, StepBind);
		check(Attach(box, v.box_inside), StepBind);
		check(SetReadOnly(v.programs_inside.c_str(), false), StepReadOnly);
	}
	check(chdir(v.run_folder.c_str()) == 0, StepPivot);
}

void ClearRun(int report, const RunView &v)
{
	// Nothing of the run is open or running: every mount goes at once,
	// and each tmpfs with what it held.
	bool ok = chdir("/") == 0 &&
		(v.box_inside.empty() || umount2(v.programs_inside.c_str(), MNT_DETACH) == 0) &&
		umount2(v.run_folder.c_str(), MNT_DETACH) == 0;
	if (!ok)
		Abort(report, StepClear);
}

[[noreturn]] void Builder(const Plan &p)
{
	CloseOthers(p);
	// A run's own keeper goes with the Runner's thread that waits for
	// it; a slot's serves the runs of any thread, and ends when its
	// socket closes. Either is gone also if that went before this line.
	if (p.rootless)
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
		EnterSlot(p);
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

void MakePlan(Plan &p, const fs::path &root)
{
	p.rootless = geteuid() != 0;
	p.uid_map = std::to_string(geteuid()) + " " + std::to_string(geteuid()) + " 1\n";
	p.gid_map = std::to_string(getegid()) + " " + std::to_string(getegid()) + " 1\n";
	p.keeper_c = {KeeperName, nullptr};
	p.env_c = {nullptr};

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
	p.dev = p.new_root + "/dev";
	p.proc = p.new_root + "/proc";
	p.folders.push_back(p.proc);
	for (const char *device : Devices) {
		p.device_sources.push_back(std::string("/dev/") + device);
		p.device_targets.push_back(p.dev + "/" + device);
	}
	for (const auto &link : DeviceLinks)
		p.link_targets.push_back(p.dev + "/" + link[1]);
}

RunView View(const fs::path &root, const Job &job, const Limits &limits, uid_t uid, bool rootless)
{
	RunView v;
	if (!job.compiling) {
		v.box_source = Text(job.box);
		v.box_inside = Text(root / "programs" / job.box.filename());
	}
	v.programs_inside = Text(root / "programs");
	v.input_source = Text(job.input);
	v.input_inside = Text(root / "run" / job.name);
	v.run_folder = Text(root / "run");
	// Room for nerix.out at its cap, and a little more; a compile's
	// files, all of them, within its cap.
	unsigned long long size = limits.output_bytes + (1ULL << 20);
	v.run_options = "size=" + std::to_string(size) + ",nr_inodes=" +
		(job.compiling ? "4096" : "1024") + ",mode=0700";
	if (!rootless)
		v.run_options += ",uid=" + std::to_string(uid) + ",gid=" + std::to_string(uid);
	return v;
}

}  // namespace sandbox
