// The runs' groups of the memory and pids controllers. Under cgroup v2 a
// run's group is one folder; under v1 one in each controller's hierarchy.
// The Runner makes a folder of its own under this process's group, and a
// group a run inside it; the submission writes itself into its group
// before its exec, so that everything it and its children take is counted
// there, and nothing of the keeper or the builder.
#include "cgroup.h"

#include "internal.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace sandbox {
namespace {

std::string ReadText(const fs::path &path)
{
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// A control file takes its value in one write; one that a signal
// interrupts (v1's memsw limit waits on the group's memory) is made again.
void WriteFile(const fs::path &path, const std::string &text)
{
	Fd fd(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
	ssize_t n = -1;
	while (fd.Get() >= 0 && (n = write(fd.Get(), text.data(), text.size())) < 0 && errno == EINTR) {
	}
	if (n != static_cast<ssize_t>(text.size()))
		Fail("cannot write " + Text(path));
}

bool HasWords(const std::string &text, std::initializer_list<const char *> words)
{
	std::istringstream in(text);
	std::set<std::string> has{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
	return std::all_of(words.begin(), words.end(), [&has](const char *w) { return has.count(w) != 0; });
}

// The group of own (the text of /proc/self/cgroup) in the hierarchy of
// controller, or of v2's for "": its path from the hierarchy's root, or
// empty when there is none.
std::string OwnGroup(const std::string &own, const std::string &controller)
{
	std::istringstream lines(own);
	std::string line;
	while (std::getline(lines, line)) {
		size_t first = line.find(':');
		size_t second = line.find(':', first + 1);
		if (first == std::string::npos || second == std::string::npos)
			continue;
		std::string controllers = line.substr(first + 1, second - first - 1);
		std::string path = line.substr(second + 1);
		std::istringstream names(controllers);
		std::string name;
		bool match = controller.empty() && controllers.empty();
		while (std::getline(names, name, ','))
			match = match || name == controller;
		if (match && !path.empty() && path[0] == '/')
			return path;
	}
	return "";
}

// The number after key in a file of "key value" lines; 0 without it.
unsigned long long Field(const std::string &text, const std::string &key)
{
	std::istringstream lines(text);
	std::string name;
	unsigned long long value = 0;
	while (lines >> name >> value) {
		if (name == key)
			return value;
	}
	return 0;
}

unsigned long long Number(const fs::path &path)
{
	std::string text = ReadText(path);
	try {
		return std::stoull(text);
	} catch (const std::exception &) {
		return 0;
	}
}

Cgroups None(const std::string &why)
{
	Cgroups c;
	c.why = why;
	return c;
}

// Removes the folders made, the last first; a group is removed only empty.
void RemoveFolders(const std::vector<fs::path> &folders)
{
	for (auto f = folders.rbegin(); f != folders.rend(); ++f)
		(void)rmdir(f->c_str());
}

}  // namespace

Cgroups FindCgroups(const fs::path &mounts, const std::string &own)
{
	for (const fs::path &v2 : {mounts, mounts / "unified"}) {
		std::error_code e;
		if (!fs::is_regular_file(v2 / "cgroup.controllers", e))
			continue;
		if (!HasWords(ReadText(v2 / "cgroup.controllers"), {"memory", "pids"}))
			continue;
		std::string group = OwnGroup(own, "");
		if (group.empty())
			return None("this process's cgroup is not known");
		Cgroups c;
		c.version = Cgroups::Version::V2;
		c.memory = v2 / fs::path(group).relative_path();
		c.pids = c.memory;
		c.top = v2;
		return c;
	}
	std::error_code e;
	if (fs::is_regular_file(mounts / "memory" / "memory.limit_in_bytes", e) &&
		fs::is_regular_file(mounts / "pids" / "cgroup.procs", e)) {
		std::string memory = OwnGroup(own, "memory");
		std::string pids = OwnGroup(own, "pids");
		if (memory.empty() || pids.empty())
			return None("this process's cgroup is not known");
		Cgroups c;
		c.version = Cgroups::Version::V1;
		c.memory = mounts / "memory" / fs::path(memory).relative_path();
		c.pids = mounts / "pids" / fs::path(pids).relative_path();
		return c;
	}
	return None("no memory and pids cgroup is mounted");
}

namespace {

Cgroups MakeIn(const Cgroups &found, const fs::path &memory, const fs::path &pids, const std::string &name)
{
	Cgroups made = found;
	made.memory = memory / name;
	made.pids = pids / name;
	std::vector<fs::path> folders;
	try {
		if (found.version == Cgroups::Version::V2 &&
			!HasWords(ReadText(memory / "cgroup.subtree_control"), {"memory", "pids"}))
			WriteFile(memory / "cgroup.subtree_control", "+memory +pids");
		for (const fs::path &folder : {made.memory, made.pids}) {
			if (!folders.empty() && folder == folders.back())
				continue;
			if (mkdir(folder.c_str(), 0755) != 0)
				Fail("cannot make " + Text(folder));
			folders.push_back(folder);
		}
		if (found.version == Cgroups::Version::V2)
			WriteFile(made.memory / "cgroup.subtree_control", "+memory +pids");
	} catch (const std::runtime_error &e) {
		RemoveFolders(folders);
		return None(e.what());
	}
	return made;
}

}  // namespace

Cgroups MakeRunsGroup(const Cgroups &found, const std::string &name)
{
	if (found.version == Cgroups::Version::None)
		return found;
	Cgroups made = MakeIn(found, found.memory, found.pids, name);
	// Under v2 a group with processes, as this process's own, cannot give
	// its controllers to groups under it: then the hierarchy's root, which
	// can, where this process may write there (root).
	if (made.version == Cgroups::Version::None && found.version == Cgroups::Version::V2 &&
		found.top != found.memory)
		made = MakeIn(found, found.top, found.top, name);
	return made;
}

void SetLimits(Cgroups::Version version, const fs::path &memory, const fs::path &pids,
	unsigned long long memory_bytes, int processes)
{
	std::string bytes = std::to_string(memory_bytes);
	std::error_code e;
	if (version == Cgroups::Version::V2) {
		WriteFile(memory / "memory.max", bytes);
		// Absent where swap is not counted: then there is none to use.
		if (fs::exists(memory / "memory.swap.max", e))
			WriteFile(memory / "memory.swap.max", "0");
	} else {
		// Memory and swap together no more than memory alone: no swap.
		WriteFile(memory / "memory.limit_in_bytes", bytes);
		if (fs::exists(memory / "memory.memsw.limit_in_bytes", e))
			WriteFile(memory / "memory.memsw.limit_in_bytes", bytes);
	}
	WriteFile(pids / "pids.max", std::to_string(processes));
}

Usage ReadUsage(Cgroups::Version version, const fs::path &memory)
{
	Usage u;
	if (version == Cgroups::Version::V2) {
		u.peak_bytes = Number(memory / "memory.peak");
		u.oom_kills = Field(ReadText(memory / "memory.events"), "oom_kill");
	} else {
		u.peak_bytes = Number(memory / "memory.max_usage_in_bytes");
		u.oom_kills = Field(ReadText(memory / "memory.oom_control"), "oom_kill");
	}
	return u;
}

Group::Group(const Cgroups &runs, const std::string &name, unsigned long long memory_bytes,
	int processes, const fs::path &pids)
	: version_(runs.version)
{
	fs::path memory = runs.memory / name;
	bool given = !pids.empty() && version_ == Cgroups::Version::V1;
	fs::path counted = given ? pids : runs.pids / name;
	try {
		for (const fs::path &folder : {memory, counted}) {
			if ((!folders_.empty() && folder == folders_.back()) || (given && folder == counted))
				continue;
			if (mkdir(folder.c_str(), 0755) != 0)
				Fail("cannot make the run's cgroup " + Text(folder));
			folders_.push_back(folder);
		}
		SetLimits(version_, memory, counted, memory_bytes, processes);
		std::vector<fs::path> joined = folders_;
		if (given)
			joined.push_back(counted);
		for (const fs::path &folder : joined) {
			int fd = open((folder / "cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
			if (fd < 0)
				Fail("cannot open " + Text(folder / "cgroup.procs"));
			joins_.push_back(fd);
		}
	} catch (...) {
		Remove();
		throw;
	}
}

Group::~Group()
{
	Remove();
}

void Group::Remove()
{
	for (int fd : joins_)
		(void)close(fd);
	joins_.clear();
	RemoveFolders(folders_);
	folders_.clear();
}

Usage Group::Read() const
{
	return ReadUsage(version_, folders_.front());
}

}  // namespace sandbox
