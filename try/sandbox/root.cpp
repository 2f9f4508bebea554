// The run's root, built by the builder: a copy of this process, cloned
// in new mount, PID, IPC and network namespaces, which builds the run's
// whole view of the machine:
//
//   /usr /etc /opt ...    the system's folders, read-only
//   /dev                  null, zero, full, random, urandom and nothing else
//   /proc                 the run's own processes only
//   ROOT/programs         the programs the runs execute, read-only
//   ROOT/run              the run's folder: a tmpfs of its own, sized for the
//                         output cap, holding only nerix.in: a read-only
//                         copy of the test's input, made at its first run
//
// where ROOT is the Runner's folder. Nothing else of the machine is there:
// not the task, not the answers, not another run, not the Runner's outputs;
// and no network. The builder then executes this program afresh as the
// run's keeper (keeper.cpp).
//
// Not as root, the builder makes a user namespace of its own, in which
// the run is the calling user; that namespace also gives the run a
// processes count of its own.
//
// The builder is made by a raw clone() while other threads may hold
// locks: it makes system calls only, and never allocates. Everything it
// needs is prepared before the clone, by MakePlan.
#include "internal.h"

#include <algorithm>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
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
	int keep[] = {p.output, p.stdout_file, p.null, p.report, p.joins[0], p.joins[1], p.self};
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
	for (size_t i = 0; i < p.device_sources.size(); ++i) {
		int fd = open(p.device_targets[i].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		Check(p, fd >= 0 && close(fd) == 0, StepDevices);
		Check(p, mount(p.device_sources[i].c_str(), p.device_targets[i].c_str(), nullptr,
				MS_BIND, nullptr) == 0, StepDevices);
	}
	for (size_t i = 0; i < p.link_targets.size(); ++i)
		Check(p, symlink(DeviceLinks[i][0], p.link_targets[i].c_str()) == 0, StepDevices);
	Check(p, SetReadOnly(p.dev.c_str(), false), StepDevices);
}

// Builds the run's root in a tmpfs at p.new_root and enters it.
void BuildRoot(const Plan &p)
{
	Check(p, mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, StepPrivate);
	Check(p, mount("tmpfs", p.new_root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
			"size=64k,nr_inodes=256,mode=0755") == 0, StepRoot);
	ShowSystem(p);
	for (const std::string &folder : p.folders)
		Check(p, mkdir(folder.c_str(), 0755) == 0, StepFolder);
	Check(p, Bind(p.programs_source.c_str(), p.programs_target.c_str()), StepBind);
	Check(p, SetReadOnly(p.programs_target.c_str(), true), StepReadOnly);
	MakeDevices(p);
	Check(p, mount("proc", p.proc.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0,
		StepProc);
	Check(p, mount("tmpfs", p.run_target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
			p.run_options.c_str()) == 0, StepRunFolder);
	// nerix.in, the Runner's copy of the input, read-only: a large input
	// is not held in memory as the tmpfs's would be.
	int in = open(p.input_target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
	Check(p, in >= 0 && close(in) == 0, StepInput);
	Check(p, mount(p.input_source.c_str(), p.input_target.c_str(), nullptr, MS_BIND, nullptr) == 0,
		StepInput);
	Check(p, SetReadOnly(p.input_target.c_str(), false), StepInput);
	Check(p, chdir(p.new_root.c_str()) == 0, StepPivot);
	Check(p, syscall(SYS_pivot_root, ".", ".") == 0, StepPivot);
	Check(p, umount2(".", MNT_DETACH) == 0, StepPivot);
	Check(p, SetReadOnly("/", false), StepReadOnly);
	Check(p, chdir(p.run_folder.c_str()) == 0, StepPivot);
}

// Executes the keeper, with its descriptors in place.
[[noreturn]] void StartKeeper(const Plan &p)
{
	// First all above the keeper's, since any of them may be among them.
	int fds[] = {p.report, p.output, p.stdout_file, p.null, p.joins[0], p.joins[1], p.self};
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
	if (p.rootless) {
		Check(p, WriteAll("/proc/self/setgroups", "deny"), StepUserMap);
		Check(p, WriteAll("/proc/self/uid_map", p.uid_map), StepUserMap);
		Check(p, WriteAll("/proc/self/gid_map", p.gid_map), StepUserMap);
	}
	Check(p, setsid() >= 0, StepSession);
	BuildRoot(p);
	StartKeeper(p);
}

void MakePlan(Plan &p, const fs::path &root, const std::vector<std::string> &argv,
	const Limits &limits, const fs::path &input, uid_t uid, const std::vector<int> &joins)
{
	for (size_t i = 0; i < joins.size() && i < static_cast<size_t>(MaxJoins); ++i)
		p.joins[i] = joins[i];
	p.rootless = geteuid() != 0;
	p.uid_map = std::to_string(geteuid()) + " " + std::to_string(geteuid()) + " 1\n";
	p.gid_map = std::to_string(getegid()) + " " + std::to_string(getegid()) + " 1\n";
	p.keeper = KeeperLine(argv, limits, p.rootless, uid, static_cast<int>(joins.size()));
	p.env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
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
	p.programs_source = Text(root / "programs");
	p.programs_target = Text(inside / "programs");
	p.run_target = Text(inside / "run");
	p.input_source = Text(input);
	p.input_target = Text(inside / "run" / "nerix.in");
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
	// Room for nerix.out at its cap, and a little more.
	unsigned long long size = limits.output_bytes + (1ULL << 20);
	p.run_options = "size=" + std::to_string(size) + ",nr_inodes=1024,mode=0700";
	if (!p.rootless)
		p.run_options += ",uid=" + std::to_string(uid) + ",gid=" + std::to_string(uid);
}

}  // namespace sandbox
