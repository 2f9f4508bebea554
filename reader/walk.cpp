// The walk through the task folder. Links are followed, so that what they
// lead to is packed; a link that loops or leads nowhere, and anything that
// is not a regular file or folder once followed (a FIFO, a device, a
// socket), is a fault. Only stat() looks at an entry: a FIFO is never
// opened. Version-control folders, build folders (a CMakeCache.txt in
// them), the output folder and any folder of verif-pack's (its record in
// it) are left out wherever they are; so are
// hidden files and the litter of other systems, and a folder that the walk
// reached already through another path, each named in the list left. Each
// folder is walked once, so that links to links never multiply the files.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <strings.h>
#include <sys/stat.h>

#include "task.h"

namespace {

using Identity = std::pair<dev_t, ino_t>;

struct Walker {
	std::vector<Source> &files;
	std::vector<Fault> &faults;
	std::vector<std::string> *left;
	std::optional<Identity> skip;
	std::set<Identity> above; // the folders from the top to here
	std::set<Identity> walked;

	void fault(const fs::path &p, const std::string &reason)
	{
		faults.push_back({p.string(), reason});
	}
	void folder(const fs::path &dir, const fs::path &rel);
	void entry(const fs::path &p, const fs::path &rel);
};

bool Skipped(const std::string &name)
{
	return name == ".git" || name == ".svn" || name == ".hg";
}

// A hidden file or folder (but the time limit, .timelimit at the top, and
// the PDF statements of a Polygon package, statements/.pdf/), or
// what other systems leave: Finder's ._x, .DS_Store and __MACOSX, Windows'
// Thumbs.db and desktop.ini, editors' backups x~ and #x#, and .x.swp.
bool Litter(const std::string &name, const fs::path &rel)
{
	if (name[0] == '.')
		return rel != ".timelimit" && rel != "statements/.pdf";
	return name == "__MACOSX" || strcasecmp(name.c_str(), "thumbs.db") == 0 ||
	       strcasecmp(name.c_str(), "desktop.ini") == 0 ||
	       name.back() == '~' || (name.size() > 1 && name[0] == '#' && name.back() == '#');
}

std::string Kind(mode_t mode)
{
	if (S_ISFIFO(mode))
		return "a FIFO";
	if (S_ISCHR(mode) || S_ISBLK(mode))
		return "a device";
	if (S_ISSOCK(mode))
		return "a socket";
	return "neither a file nor a folder";
}

bool IsBuildFolder(const fs::path &dir)
{
	struct stat st {};
	return lstat((dir / "CMakeCache.txt").c_str(), &st) == 0;
}

// An output folder of verif-pack's: its record, or the journal of a run
// that left work (pack/manifest.cpp, pack/place.cpp).
bool IsPackFolder(const fs::path &dir)
{
	struct stat st {};
	return lstat((dir / ".verif-pack-manifest").c_str(), &st) == 0 ||
	       lstat((dir / ".verif-pack-journal").c_str(), &st) == 0;
}

void Walker::folder(const fs::path &dir, const fs::path &rel)
{
	std::error_code ec;
	std::vector<fs::path> names;
	for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
		names.push_back(it->path().filename());
	if (ec) {
		fault(dir, "cannot be read: " + ec.message());
		return;
	}
	std::sort(names.begin(), names.end());
	// The tests first: a folder that is reached again through a link is
	// left out, and data/ must not be the one.
	if (rel.empty())
		std::stable_partition(names.begin(), names.end(), [](const fs::path &n) { return n == "data"; });
	for (const fs::path &name : names)
		entry(dir / name, rel / name);
}

void Walker::entry(const fs::path &p, const fs::path &rel)
{
	struct stat st {};
	std::string name = p.filename().string();
	if (!Skipped(name) && Litter(name, rel)) {
		if (left != nullptr)
			left->push_back(rel.string());
		return;
	}
	if (lstat(p.c_str(), &st) != 0) {
		fault(p, std::string("cannot be read: ") + std::strerror(errno));
		return;
	}
	if (S_ISLNK(st.st_mode) && stat(p.c_str(), &st) != 0) {
		if (errno == ELOOP)
			fault(p, "a link that loops");
		else if (errno == ENOENT || errno == ENOTDIR)
			fault(p, "a link that leads nowhere");
		else
			fault(p, std::string("a link that cannot be followed: ") + std::strerror(errno));
		return;
	}
	if (S_ISREG(st.st_mode)) {
		files.push_back({p, rel, {st.st_dev, st.st_ino, (unsigned long long)st.st_size,
			TimeStamp(st.st_mtim), TimeStamp(st.st_ctim)}});
		return;
	}
	if (!S_ISDIR(st.st_mode)) {
		fault(p, Kind(st.st_mode) + ", not a file: only files and folders are packed");
		return;
	}
	Identity id{st.st_dev, st.st_ino};
	if (Skipped(name) || id == skip || IsBuildFolder(p) || IsPackFolder(p))
		return;
	if (above.count(id) != 0) {
		fault(p, "a link that loops: it leads to a folder that holds it");
		return;
	}
	if (!walked.insert(id).second) {
		if (left != nullptr)
			left->push_back(rel.string() + "/");
		return;
	}
	above.insert(id);
	folder(p, rel);
	above.erase(id);
}

} // namespace

void Walk(const fs::path &dir, const fs::path &skip, std::vector<Source> &files,
	  std::vector<Fault> &faults, std::vector<std::string> *left)
{
	Walker w{files, faults, left, std::nullopt, {}, {}};
	struct stat st {};
	if (stat(skip.c_str(), &st) == 0)
		w.skip = Identity{st.st_dev, st.st_ino};
	if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
		w.fault(dir, "is not a folder");
		return;
	}
	w.above.insert({st.st_dev, st.st_ino});
	w.walked.insert({st.st_dev, st.st_ino});
	w.folder(dir, fs::path());
}

fs::path RealPath(const fs::path &path)
{
	fs::path real = fs::weakly_canonical(path);
	return real.has_filename() ? real : real.parent_path();
}

bool Inside(const fs::path &path, const fs::path &folder)
{
	fs::path p = RealPath(path);
	fs::path f = RealPath(folder);
	return std::mismatch(f.begin(), f.end(), p.begin(), p.end()).first == f.end();
}

unsigned long long TimeStamp(const struct timespec &t)
{
	return (unsigned long long)t.tv_sec * 1000000000ULL + (unsigned long long)t.tv_nsec;
}

bool IsLitter(const fs::path &rel)
{
	std::string name = rel.filename().string();
	return !name.empty() && (Skipped(name) || Litter(name, rel));
}
