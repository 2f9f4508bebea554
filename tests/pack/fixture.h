// What the tests of verif-pack share: the programs under test, task folders
// made here, the real program run on them, and readers of what it made.
#ifndef PACK_FIXTURE_H
#define PACK_FIXTURE_H

#include <gtest/gtest.h>

#include "../io.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The programs and files under test, from the command line:
//   pack_test VERIF_PACK SINGLE_DIR VERIF_CMS VERIF_EJUDGE TEXT_INPUT SHIPPED_TASK
extern std::string Program, Single, CmsChecker, EjudgeChecker, TextInput, Shipped;

// Runs verif-pack with args; its output goes to files, read afterwards.
Result RunPack(const std::vector<std::string> &args);
Result PackInto(const fs::path &task, const fs::path &out);
// Every file under dir, relative and sorted; links are shown as such.
std::string Files(const fs::path &dir);
// The members of a zip archive, in their order, and one member's bytes.
std::string Members(const fs::path &zip);
std::string Member(const fs::path &zip, const std::string &member);
std::string Sorted(std::string lines);
// The first line of text that starts with key.
std::string Line(const std::string &text, const std::string &key);
ino_t Inode(const fs::path &p);
// Whether text ends with end: a fault's line after the run's warnings.
inline bool EndsWith(const std::string &text, const std::string &end)
{
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class Folder : public ::testing::Test {
protected:
	fs::path work, task, out;

	void SetUp() override
	{
		char name[] = "/tmp/pack_test_XXXXXX";
		work = mkdtemp(name);
		task = work / "nerix";
		out = work / "out";
		Fixture(task);
	}
	void TearDown() override { fs::remove_all(work); }

	// A task folder with a sample, a .ok answer, a 3-nerix style name and
	// the tests 2 and 10 that only natural order puts right; each input
	// holds its test's name, each answer "answer" and the name.
	static void Fixture(const fs::path &t)
	{
		Write(t / "problem.yaml", "name: \"Nerix Fixture\"\nlimits:\n  time_multiplier: 2\n  memory: 512\n");
		Write(t / ".timelimit", "2.5\n");
		Write(t / "problem_statement/problem.en.tex", "\\problemname{Nerix Fixture}\n");
		Write(t / "problem_statement/problem.pdf", "%PDF-1.4 fixture\n");
		Write(t / "submissions/accepted/a.cpp", "int main() {}\n");
		Write(t / "data/secret/README", "Tests go here.\n");
		for (const char *test : {"sample/1.ans", "secret/2.ok", "secret/10.ans", "secret/3-nerix.ans"}) {
			fs::path answer = t / "data" / test;
			fs::path stem = fs::path(test).replace_extension();
			Write(fs::path(answer).replace_extension(".in"), stem.string() + "\n");
			Write(answer, "answer " + stem.string() + "\n");
		}
	}

	Result Pack() { return PackInto(task, out); }
	// The warnings that the fixture gives on every run: its time limit,
	// 2.5 s, and its three secret tests' points on Kilonova.
	std::string Warnings() const
	{
		return TimeWarning() + "verif-pack: nerix-kilonova.zip: Kilonova counts a problem solved at 100 "
				       "points in all: a secret test is worth 33 or 34 there, not 5\n";
	}
	// The warning that the fixture's time limit, 2.5 s, gives on every run.
	std::string TimeWarning() const
	{
		return "verif-pack: " + (task / ".timelimit").string() +
		       ": the time limit 2.5 s is not whole seconds: problemtools warns, and Kattis does not take it\n";
	}
	std::string Yaml() { return Read(task / "problem.yaml"); }
};

#endif

// A zip member's compression method, time as the zip holds it
// (2001-02-03 04:05:06), permissions and flags.
struct ZipEntry {
	int method;
	std::string time;
	unsigned mode;
	unsigned long flags;
};
ZipEntry Entry(const fs::path &zip, const std::string &member);
// Every file under dir but skip, with its permissions and bytes.
std::string Snapshot(const fs::path &dir, const std::string &skip = "");
// Copies the tree from into to, with each file's permissions and time.
void CopyTree(const fs::path &from, const fs::path &to);
// Sets the time of every file under dir to when, in seconds since 1970.
void Touch(const fs::path &dir, time_t when);
unsigned Mode(const fs::path &p);

// An environment variable, or the umask, set for the runs in one scope.
class Env {
public:
	Env(const char *name, const char *value);
	~Env();
	Env(const Env &) = delete;
	Env &operator=(const Env &) = delete;

private:
	std::string name_;
};
class Umask {
public:
	explicit Umask(mode_t mask);
	~Umask();
	Umask(const Umask &) = delete;
	Umask &operator=(const Umask &) = delete;

private:
	mode_t old_;
};
