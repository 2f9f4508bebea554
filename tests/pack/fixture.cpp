// The shared part of verif-pack's tests, and their main.
#include "fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

// Holds what the pack tests share: ways to run verif-pack, readers that turn what it wrote into
// plain strings, and helpers that copy, date or fingerprint a tree. main fills the six globals
// from the command line before a test starts, and RunPack puts Program in front of the arguments
// it hands to Execute. Several readers answer a missing file, member or line with a marker such as
// "(missing)" or "(no key)" instead of stopping, so that the failed comparison itself shows what
// was absent. Env and Umask change the state of the whole process, which the programs run inherit,
// and end with their scope.
std::string Program, Single, CmsChecker, EjudgeChecker, TextInput, Shipped;

// Runs verif-pack with args; its output goes to files, read afterwards.
Result RunPack(const std::vector<std::string> &args)
{
	std::vector<std::string> argv{Program};
	argv.insert(argv.end(), args.begin(), args.end());
	return Execute(argv);
}

// The "--" ends the options, so a path that starts with a dash is still taken as a path.
Result PackInto(const fs::path &task, const fs::path &out) { return RunPack({"--", task.string(), out.string()}); }

// Every file under dir, relative and sorted; links are shown as such.
std::string Files(const fs::path &dir)
{
	std::vector<std::string> names;
	// The link test must come first, because is_regular_file follows a link and would list it as a
	// plain file. Folders are not listed, so an empty one does not show.
	for (fs::recursive_directory_iterator it(dir), end; it != end; ++it)
		if (it->is_symlink())
			names.push_back(it->path().lexically_relative(dir).string() + " (link)");
		else if (it->is_regular_file())
			names.push_back(it->path().lexically_relative(dir).string());
	std::sort(names.begin(), names.end());
	std::string list;
	for (const std::string &n : names)
		list += n + "\n";
	return list;
}

// The members of a zip archive, in their order, and one member's bytes.
std::string Members(const fs::path &zip)
{
	unzFile z = unzOpen64(zip.c_str());
	if (!z)
		return "not a zip archive";
	std::string list;
	// The end of the list and a read error both end the loop, so a damaged directory gives a
	// shorter list.
	for (int s = unzGoToFirstFile(z); s == UNZ_OK; s = unzGoToNextFile(z)) {
		char name[1024];
		unzGetCurrentFileInfo64(z, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
		list += std::string(name) + "\n";
	}
	unzClose(z);
	return list;
}

std::string Member(const fs::path &zip, const std::string &member)
{
	unzFile z = unzOpen64(zip.c_str());
	std::string bytes = "(missing)";
	// The 1 makes the search for the name case-sensitive.
	if (z && unzLocateFile(z, member.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
		bytes.clear();
		char buffer[4096];
		int n;
		while ((n = unzReadCurrentFile(z, buffer, sizeof buffer)) > 0)
			bytes.append(buffer, (size_t)n);
		// A negative count is a failed read. A wrong CRC is reported only on closing, once all the
		// bytes have been read.
		if (n < 0 || unzCloseCurrentFile(z) != UNZ_OK)
			bytes = "(bad crc)";
	}
	if (z)
		unzClose(z);
	return bytes;
}

std::string Sorted(std::string lines)
{
	std::vector<std::string> v;
	std::istringstream in(lines);
	for (std::string l; std::getline(in, l);)
		v.push_back(l);
	std::sort(v.begin(), v.end());
	std::string s;
	for (const std::string &l : v)
		s += l + "\n";
	return s;
}

// The key is a bare prefix: "time_limit" would also match a time_limit_millis line, so callers add
// the ":" or "=" where that matters.
std::string Line(const std::string &text, const std::string &key)
{
	std::istringstream in(text);
	for (std::string l; std::getline(in, l);)
		if (l.rfind(key, 0) == 0)
			return l;
	return "(no " + key + ")";
}

// Two runs compared by this number tell whether a folder was replaced or left alone. A path that
// cannot be read gives 0.
ino_t Inode(const fs::path &p)
{
	struct stat st {};
	return lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}


int main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	// InitGoogleTest has already taken its own flags out of argc, so 7 is the program and its six
	// arguments.
	if (argc != 7) {
		std::fprintf(stderr, "usage: pack_test VERIF_PACK SINGLE_DIR VERIF_CMS VERIF_EJUDGE TEXT_INPUT SHIPPED_TASK\n");
		return 2;
	}
	Program = fs::absolute(argv[1]).string();
	Single = fs::absolute(argv[2]).string();
	CmsChecker = fs::absolute(argv[3]).string();
	EjudgeChecker = fs::absolute(argv[4]).string();
	TextInput = fs::absolute(argv[5]).string();
	Shipped = fs::absolute(argv[6]).string();
	return RUN_ALL_TESTS();
}


ZipEntry Entry(const fs::path &zip, const std::string &member)
{
	ZipEntry e{-1, "(missing)", 0, 0};
	unzFile z = unzOpen64(zip.c_str());
	unz_file_info64 info{};
	if (z && unzLocateFile(z, member.c_str(), 1) == UNZ_OK &&
	    unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
		char time[64];
		const tm_unz &t = info.tmu_date;
		// minizip counts months from 0 but gives the year in full.
		std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u", t.tm_year, t.tm_mon + 1, t.tm_mday,
			      t.tm_hour, t.tm_min, t.tm_sec);
		// The Unix mode is in the upper 16 bits of the external attributes; the mask drops the
		// file type.
		e = {(int)info.compression_method, time, (unsigned)(info.external_fa >> 16) & 07777, info.flag};
	}
	if (z)
		unzClose(z);
	return e;
}

std::string Snapshot(const fs::path &dir, const std::string &skip)
{
	std::vector<std::string> files;
	for (fs::recursive_directory_iterator it(dir), end; it != end; ++it) {
		std::string rel = it->path().lexically_relative(dir).string();
		if (rel == skip || !it->is_regular_file())
			continue;
		char mode[16];
		std::snprintf(mode, sizeof mode, " %04o ", Mode(it->path()));
		files.push_back(rel + mode + Read(it->path()));
	}
	std::sort(files.begin(), files.end());
	std::string all;
	for (const std::string &f : files)
		all += f + "\n";
	return all;
}

void CopyTree(const fs::path &from, const fs::path &to)
{
	fs::create_directories(to.parent_path());
	fs::copy(from, to, fs::copy_options::recursive);
	// Modes and times are set in a second pass, since copying files into a folder would change
	// that folder's time again. The top folder itself keeps its new ones.
	for (fs::recursive_directory_iterator it(from), end; it != end; ++it) {
		struct stat st {};
		fs::path copy = to / it->path().lexically_relative(from);
		stat(it->path().c_str(), &st);
		chmod(copy.c_str(), st.st_mode & 07777);
		struct timespec times[2] = {st.st_atim, st.st_mtim};
		utimensat(AT_FDCWD, copy.c_str(), times, 0);
	}
}

void Touch(const fs::path &dir, time_t when)
{
	struct timespec times[2] = {{when, 0}, {when, 0}};
	for (fs::recursive_directory_iterator it(dir), end; it != end; ++it)
		utimensat(AT_FDCWD, it->path().c_str(), times, 0);
}

unsigned Mode(const fs::path &p)
{
	struct stat st {};
	// The failure value lies outside 07777, so it equals no real mode.
	return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
}

Env::Env(const char *name, const char *value) : name_(name) { setenv(name, value, 1); }
Env::~Env() { unsetenv(name_.c_str()); }
Umask::Umask(mode_t mask) : old_(umask(mask)) {}
Umask::~Umask() { umask(old_); }
