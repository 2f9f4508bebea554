// What verif-pack packs: every file of the format that the task has, with
// its permissions, nothing hidden, names and values as the judges read
// them, the same bytes on every run, each file once.
#include "fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace {

size_t Count(const std::string &text, char c)
{
	return (size_t)std::count(text.begin(), text.end(), c);
}

TEST_F(Folder, HiddenFilesAndLitterAreLeftOutWithOneWarning)
{
	ASSERT_EQ(Pack().status, 0);
	std::string files = Files(out / "nerix"), members = Members(out / "nerix.zip");
	const char *litter[] = {"data/secret/._2.in", "data/secret/._2.ans", "data/.timelimit", ".DS_Store",
				".vscode/settings.json", "__MACOSX/data/secret/x", "Thumbs.db",
				"problem_statement/desktop.INI", "submissions/accepted/a.cpp~",
				"submissions/accepted/.a.cpp.swp", "submissions/accepted/#a.cpp#"};
	for (const char *name : litter)
		Write(task / name, "litter\n");
	Write(task / ".git/config", "left out without a word\n");
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(Files(out / "nerix"), files);
	EXPECT_EQ(Members(out / "nerix.zip"), members);
	EXPECT_EQ(Line(Read(out / "nerix-cms/task.yaml"), "n_input"), "n_input: 4");
	// One line for all, the tests' folder first.
	EXPECT_EQ(r.err, "verif-pack: " + task.string() + ": " + std::to_string(std::size(litter)) +
				 " left out, as hidden files, other systems' litter or folders reached again "
				 "through a link: data/.timelimit, data/secret/._2.ans, data/secret/._2.in, ...\n" +
				 Warnings());
}

TEST_F(Folder, TestsGoInNaturalOrderAndTimeLimitsAreNumbers)
{
	for (const char *name : {"1", "002", "01a", "t10", "t2", "tt", "t"}) {
		Write(task / "data/secret" / (std::string(name) + ".in"), std::string(name) + "\n");
		Write(task / "data/secret" / (std::string(name) + ".ans"), "a\n");
	}
	struct {
		const char *timelimit, *icpc, *cms;
	} cases[] = {
		{"2.5\r\n", "2.5\n", "time_limit: 2.5"}, // saved on Windows
		{"010\n", "10\n", "time_limit: 10.0"},   // never octal
		{"00.50\n", "0.50\n", "time_limit: 0.5"},
		{"\r\n3\r\n", "3\n", "time_limit: 3.0"},
	};
	for (const auto &c : cases) {
		Write(task / ".timelimit", c.timelimit);
		Result r = Pack();
		ASSERT_EQ(r.status, 0) << c.timelimit << r.err;
		EXPECT_EQ(Read(out / "nerix/.timelimit"), c.icpc);
		EXPECT_EQ(Line(Read(out / "nerix-cms/task.yaml"), "time_limit"), c.cms);
	}
	std::string order;
	for (int i = 0; i < 11; i++)
		order += Read(out / "nerix-cms/input" / ("input" + std::to_string(i) + ".txt"));
	EXPECT_EQ(order, "sample/1\n1\n01a\n002\nsecret/2\nsecret/3-nerix\nsecret/10\nt\nt2\nt10\ntt\n");
}

// problem.yaml as the organiser wrote it, and the line that the ICPC
// package and CMS's task.yaml get: every string stays a string for YAML
// 1.1 and 1.2 readers, every number is written as both read it.
TEST_F(Folder, ValuesKeepTheirTypeForEveryReader)
{
	struct {
		const char *yaml, *icpc, *cms;
	} cases[] = {
		{"name: \"2048\"\n", "name: \"2048\"", "title: \"2048\""},
		{"name: 2048\n", "name: \"2048\"", "title: \"2048\""}, // read as text, written as text
		{"name: \"Yes\"\n", "name: \"Yes\"", "title: \"Yes\""},
		{"name: \"Off\"\n", "name: \"Off\"", "title: \"Off\""},
		{"name: \"true\"\n", "name: \"true\"", "title: \"true\""},
		{"name: \"Null\"\n", "name: \"Null\"", "title: \"Null\""},
		{"name: \"~\"\n", "name: \"~\"", "title: \"~\""},
		{"name: \"1.0\"\n", "name: \"1.0\"", "title: \"1.0\""},
		{"name: \"1e3\"\n", "name: \"1e3\"", "title: \"1e3\""},
		{"name: \".5\"\n", "name: \".5\"", "title: \".5\""},
		{"name: \"-.inf\"\n", "name: \"-.inf\"", "title: \"-.inf\""},
		{"name: \".NaN\"\n", "name: \".NaN\"", "title: \".NaN\""},
		{"name: \"+1\"\n", "name: \"+1\"", "title: \"+1\""},
		{"name: \"0x1F\"\n", "name: \"0x1F\"", "title: \"0x1F\""},
		{"name: \"0o17\"\n", "name: \"0o17\"", "title: \"0o17\""},
		{"name: \"0b101\"\n", "name: \"0b101\"", "title: \"0b101\""},
		{"name: \"1_000\"\n", "name: \"1_000\"", "title: \"1_000\""},
		{"name: \"12:30:00\"\n", "name: \"12:30:00\"", "title: \"12:30:00\""},
		{"name: \"1:30.5\"\n", "name: \"1:30.5\"", "title: \"1:30.5\""},
		{"name: \"2024-05-01\"\n", "name: \"2024-05-01\"", "title: \"2024-05-01\""},
		{"name: \"2001-12-14 21:59:43.10 -5\"\n", "name: \"2001-12-14 21:59:43.10 -5\"",
		 "title: \"2001-12-14 21:59:43.10 -5\""},
		{"name: \"<<\"\n", "name: \"<<\"", "title: \"<<\""},
		{"name: \"=\"\n", "name: \"=\"", "title: \"=\""},
		{"name: {en: \"NO\"}\n", "name: {en: \"NO\"}", "title: \"NO\""},
		{"name: {en: 2048}\n", "name: {en: \"2048\"}", "title: \"2048\""},
		{"name: !!int 5\n", "name: \"5\"", "title: \"5\""},
		// Text that no reader takes for anything else stays bare.
		{"name: \"3 Sum\"\n", "name: 3 Sum", "title: 3 Sum"},
		{"name: \"1.in\"\n", "name: 1.in", "title: 1.in"},
		{"name: \"2024-05-01x\"\n", "name: 2024-05-01x", "title: 2024-05-01x"},
		// The other text fields, a value quoted in the file and one bare.
		{"author: \"1984\"\n", "author: \"1984\"", nullptr},
		{"source: NO\n", "source: \"NO\"", nullptr},
		{"rights_owner: \"on\"\n", "rights_owner: \"on\"", nullptr},
		{"uuid: \"12345\"\n", "uuid: \"12345\"", nullptr},
		{"license: \"1.1\"\n", "license: \"1.1\"", nullptr},
		{"keywords: \"yes\"\n", "keywords: \"yes\"", nullptr},
		{"keywords: yes\n", "keywords: yes", nullptr},
		{"keywords: {\"on\": x}\n", "keywords: {\"on\": x}", nullptr},
		// A key after a null, an alias or a map is a key again; tags and
		// anchors stay where they were.
		{"keywords:\nname: 2048\n", "name: \"2048\"", "title: \"2048\""},
		{"author: &a A\nsource: *a\nname: 2048\n", "name: \"2048\"", "title: \"2048\""},
		{"limits:\n  memory: 64\nname: 2048\n", "name: \"2048\"", "title: \"2048\""},
		// Tags as the organiser wrote them, or in their short form, which
		// every reader takes (DOMjudge's refuses !<tag:yaml.org,2002:str>).
		{"keywords: !!str dp, greedy\n", "keywords: !!str dp, greedy", nullptr},
		{"keywords: !<tag:yaml.org,2002:str> yes\n", "keywords: !!str yes", nullptr},
		{"keywords: !!seq [a]\n", "keywords: !!seq [a]", nullptr},
		{"keywords: !local x\n", "keywords: !local x", nullptr},
		{"%TAG !e! tag:example.com,2000:\n---\nkeywords: !e!x y\n", "keywords: !<tag:example.com,2000:x> y",
		 nullptr},
		{"limits: &l {memory: 64}\n", "limits: &1 {memory: 64}", "memory_limit: 64"},
		// The memory limit as a number that every reader takes.
		{"limits:\n  memory: 0256\n", "  memory: 256", "memory_limit: 256"},
		{"limits: {memory: \"0512\"}\n", "limits: {memory: 512}", "memory_limit: 512"},
	};
	for (const auto &c : cases) {
		Write(task / "problem.yaml", c.yaml);
		Result r = Pack();
		ASSERT_EQ(r.status, 0) << c.yaml << r.err;
		std::string icpc = Read(out / "nerix/problem.yaml");
		EXPECT_NE(("\n" + icpc).find("\n" + std::string(c.icpc) + "\n"), std::string::npos) << c.yaml << icpc;
		if (c.cms != nullptr) {
			EXPECT_NE(Read(out / "nerix-cms/task.yaml").find("\n" + std::string(c.cms) + "\n"), std::string::npos)
				<< c.yaml;
		}
	}
	// The draft's time limit, never octal.
	fs::remove(task / ".timelimit");
	Write(task / "problem.yaml", "problem_format_version: 2023-07-draft\nlimits:\n  time_limit: 010\n");
	ASSERT_EQ(Pack().status, 0);
	EXPECT_NE(Read(out / "nerix/problem.yaml").find("\n  time_limit: 10\n"), std::string::npos);
}

TEST_F(Folder, TheUuidNamesTheTaskHoweverItsFolderIsWritten)
{
	auto uuid = [&](const std::string &dir, const fs::path &cwd) {
		fs::path here = fs::current_path();
		fs::current_path(cwd);
		fs::remove_all(out);
		Result r = RunPack({"--", dir, out.string()});
		fs::current_path(here);
		EXPECT_EQ(r.status, 0) << dir << r.err;
		return Line(Read(out / "nerix/problem.yaml"), "uuid: ");
	};
	fs::create_directory_symlink(task, work / "link");
	std::string first = uuid(task.string(), work);
	for (const std::string &dir : {std::string("nerix"), std::string("nerix/"), std::string("./nerix/."),
				       std::string("link"), std::string("link/../nerix")})
		EXPECT_EQ(uuid(dir, work), first) << dir;
	EXPECT_EQ(uuid(".", task), first);
	// Another task: another name, or whose it is.
	std::set<std::string> uuids{first};
	for (const char *yaml : {"name: Other\n", "name: {en: A}\n", "name: {en: B}\n", "name: Nerix Fixture\nsource: S\n", "name: Nerix Fixture\nauthor: A\n",
				 "name: Nerix Fixture\nrights_owner: R\n"}) {
		Write(task / "problem.yaml", yaml);
		EXPECT_TRUE(uuids.insert(uuid(task.string(), work)).second) << yaml;
	}
	// A folder renamed and packed again into the same output folder.
	ASSERT_EQ(Pack().status, 0);
	std::string before = Line(Read(out / "nerix/problem.yaml"), "uuid: ");
	fs::rename(task, work / "renamed");
	ASSERT_EQ(PackInto(work / "renamed", out).status, 0);
	EXPECT_NE(Line(Read(out / "nerix/problem.yaml"), "uuid: "), before);
}

// The same folder gives the same bytes in another place, zone and umask:
// each member has its file's time, in UTC, or SOURCE_DATE_EPOCH.
TEST_F(Folder, EveryRunGivesTheSameBytes)
{
	Touch(task, 981173106); // 2001-02-03 04:05:06 UTC
	// Times that a zip cannot hold: the first and the last it can. The
	// later one is past what nanoseconds since 1970 hold in 64 bits.
	struct timespec before[2] = {{0, 0}, {0, 0}}, after[2] = {{99999999999, 0}, {99999999999, 0}};
	utimensat(AT_FDCWD, (task / "data/secret/10.in").c_str(), before, 0);
	utimensat(AT_FDCWD, (task / "data/secret/10.ans").c_str(), after, 0);
	Result r;
	{
		Env tz("TZ", "UTC0");
		Umask mask(022);
		r = Pack();
	}
	ASSERT_EQ(r.status, 0) << r.err;
	CopyTree(task, work / "b/nerix");
	{
		Env tz("TZ", "XYZ-5:45");
		Env lang("LC_ALL", "C.UTF-8");
		Umask mask(0);
		r = PackInto(work / "b/nerix", work / "b/out");
	}
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(Snapshot(work / "b/out", ".verif-pack-manifest"), Snapshot(out, ".verif-pack-manifest"));
	EXPECT_EQ(Entry(out / "nerix.zip", "data/secret/2.in").time, "2001-02-03 04:05:06");
	EXPECT_EQ(Entry(out / "nerix.zip", "problem.yaml").time, "1980-01-01 00:00:00"); // made here
	EXPECT_EQ(Entry(out / "nerix.zip", "data/secret/10.in").time, "1980-01-01 00:00:00");
	EXPECT_EQ(Entry(out / "nerix.zip", "data/secret/10.ans").time, "2107-12-31 23:59:58");
	EXPECT_EQ(Entry(out / "nerix-kilonova.zip", "1-nerix.in").time, "2001-02-03 04:05:06");
	EXPECT_EQ(Entry(out / "nerix-kilonova.zip", "tests.txt").time, "1980-01-01 00:00:00");
	for (const fs::path &zip : {out / "nerix.zip", out / "verif-icpc.zip", out / "nerix-kilonova.zip"}) {
		std::istringstream members(Members(zip));
		for (std::string m; std::getline(members, m);)
			EXPECT_EQ(Entry(zip, m).method, 8) << zip << " " << m << " is not deflated";
	}

	fs::remove_all(out);
	{
		Env epoch("SOURCE_DATE_EPOCH", "1000000000");
		r = Pack();
	}
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(Entry(out / "nerix.zip", "data/secret/2.in").time, "2001-09-09 01:46:40");
	EXPECT_EQ(Entry(out / "nerix.zip", "problem.yaml").time, "2001-09-09 01:46:40");
	EXPECT_EQ(Entry(out / "nerix-kilonova.zip", "grader.properties").time, "2001-09-09 01:46:40");
	// Eleven digits, the most taken, past the zip's last time, which it keeps.
	fs::remove_all(out);
	{
		Env epoch("SOURCE_DATE_EPOCH", "99999999999");
		r = Pack();
	}
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(Entry(out / "nerix.zip", "problem.yaml").time, "2107-12-31 23:59:58");
	for (const char *epoch : {"soon", "", "-1", "123456789012"}) {
		fs::remove_all(out);
		{
			Env env("SOURCE_DATE_EPOCH", epoch);
			r = Pack();
		}
		EXPECT_EQ(r.status, 1) << epoch;
		EXPECT_EQ(r.err, Warnings() + "verif-pack: SOURCE_DATE_EPOCH: '" + std::string(epoch) +
					 "' is no time: write the seconds since 1970, such as 1700000000\n");
		EXPECT_FALSE(fs::exists(out / "nerix"));
	}
}

// Each file keeps its permissions, without setuid; no package is readable
// by more users than its files are; the umask changes nothing.
TEST_F(Folder, PermissionsAreKeptAndNeverWidened)
{
	Write(task / "input_validators/own/build", "#!/bin/sh\n");
	Write(task / "input_validators/own/validate.cpp", "int main() { return 42; }\n");
	chmod((task / "input_validators/own/build").c_str(), 0755);
	chmod((task / "data/secret/2.in").c_str(), 0600);
	chmod((task / "submissions/accepted/a.cpp").c_str(), 04750);
	Result r;
	{
		Umask mask(0);
		r = Pack();
	}
	ASSERT_EQ(r.status, 0) << r.err;
	struct {
		fs::path file;
		unsigned mode;
	} cases[] = {
		{"nerix", 0755},
		{"nerix/data/secret", 0755},
		{"nerix/data/secret/2.in", 0600},
		{"nerix-cms/input/input1.txt", 0600},
		{"nerix/data/secret/10.in", 0644},
		{"nerix/input_validators/own/build", 0755},
		{"nerix/submissions/accepted/a.cpp", 0750},
		{"nerix/problem.yaml", 0644},
		{"nerix-cms/check/checker", 0755},
		{"nerix.zip", 0600},
		{"nerix-kilonova.zip", 0600},
		{"verif-icpc.zip", 0644},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Mode(out / c.file), c.mode) << c.file;
	EXPECT_EQ(Entry(out / "nerix.zip", "data/secret/2.in").mode, 0600U);
	EXPECT_EQ(Entry(out / "nerix.zip", "input_validators/own/build").mode, 0755U);
	EXPECT_EQ(Entry(out / "nerix.zip", "problem.yaml").mode, 0644U);
	EXPECT_EQ(Entry(out / "nerix-kilonova.zip", "1-nerix.in").mode, 0600U);
}

TEST_F(Folder, EveryFileOfTheFormatReachesThePackage)
{
	for (const char *name : {"data/testdata.yaml", "data/sample/testdata.yaml", "data/secret/testdata.yaml",
				 "data/secret/2.desc", "data/secret/2.hint", "data/sample/1.png", "data/sample/1.jpg",
				 "data/sample/1.jpeg", "data/sample/1.svg", "include/common.h",
				 "input_validators/own/validate.cpp", "attachments/problem.pdf"})
		Write(task / name, std::string(name) + "\n");
	Write(task / "data/secret/testdata.yaml", "input_validator_flags: --secret\n");
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	for (const char *name : {"data/testdata.yaml", "data/sample/testdata.yaml", "data/secret/2.desc",
				 "data/secret/2.hint", "data/sample/1.png", "data/sample/1.jpg", "data/sample/1.jpeg",
				 "data/sample/1.svg", "include/common.h", "input_validators/own/validate.cpp",
				 "attachments/problem.pdf"}) {
		EXPECT_EQ(Read(out / "nerix" / name), std::string(name) + "\n");
		EXPECT_EQ(Member(out / "nerix.zip", name), std::string(name) + "\n");
	}
	EXPECT_EQ(Read(out / "nerix/data/secret/testdata.yaml"), "input_validator_flags: --secret\n");
	EXPECT_FALSE(fs::exists(out / "nerix/data/secret/README"));
	EXPECT_EQ(Line(Read(out / "nerix-cms/task.yaml"), "n_input"), "n_input: 4");
}

// A submission of several files is its folder, which DOMjudge takes as one
// only from the folder's own entry in the zip.
TEST_F(Folder, ASubmissionOfSeveralFilesHasItsFolderInTheZip)
{
	Write(task / "submissions/accepted/multi/main.cpp", "#include \"util.h\"\nint main() {}\n");
	Write(task / "submissions/accepted/multi/util.h", "\n");
	Write(task / "submissions/wrong_answer/two/b/c.cpp", "int main() {}\n");
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	std::string members = Members(out / "nerix.zip");
	EXPECT_NE(members.find("\nsubmissions/accepted/a.cpp\nsubmissions/accepted/multi/\n"
			       "submissions/accepted/multi/main.cpp\nsubmissions/accepted/multi/util.h\n"),
		  std::string::npos)
		<< members;
	EXPECT_NE(members.find("\nsubmissions/wrong_answer/two/\nsubmissions/wrong_answer/two/b/c.cpp\n"),
		  std::string::npos)
		<< members;
	for (const char *none : {"submissions/", "submissions/accepted/", "submissions/wrong_answer/two/b/"})
		EXPECT_EQ(members.find(std::string("\n") + none + "\n"), std::string::npos) << none;
	EXPECT_EQ(Entry(out / "nerix.zip", "submissions/accepted/multi/").mode, 0755U);
	EXPECT_EQ(Entry(out / "nerix.zip", "submissions/accepted/multi/").time, "1980-01-01 00:00:00");
	EXPECT_EQ(Member(out / "nerix.zip", "submissions/accepted/multi/"), "");
	EXPECT_EQ(Read(out / "nerix/submissions/accepted/multi/util.h"), "\n");
}

// A name beyond ASCII is marked as UTF-8 in every zip (bit 11 of its
// flags), which a reader would otherwise take as CP437; an ASCII one needs
// no mark.
TEST_F(Folder, NamesBeyondAsciiAreMarkedUtf8InEveryZip)
{
	const std::string sub = "submissions/accepted/solu\xc8\x9bie.cpp";
	Write(task / sub, "#include <cstdio>\nint main() { std::fopen(\"nerix.out\", \"w\"); }\n");
	Write(task / "submissions/accepted/\xc8\x99/main.cpp", "int main() {}\n");
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	struct {
		const char *zip;
		std::string member;
		unsigned long utf8;
	} cases[] = {
		{"nerix.zip", sub, 1 << 11},
		{"nerix.zip", "submissions/accepted/\xc8\x99/", 1 << 11},
		{"nerix.zip", "submissions/accepted/\xc8\x99/main.cpp", 1 << 11},
		{"nerix.zip", "submissions/accepted/a.cpp", 0},
		{"nerix.zip", "problem.yaml", 0},
		{"nerix-kilonova.zip", sub, 1 << 11},
		{"nerix-kilonova.zip", "1-nerix.in", 0},
		{"nerix-kilonova.zip", "tests.txt", 0},
		{"verif-icpc.zip", "verif-icpc.cpp", 0},
	};
	for (const auto &c : cases) {
		ZipEntry e = Entry(out / c.zip, c.member);
		EXPECT_NE(e.method, -1) << c.zip << " has no " << c.member;
		EXPECT_EQ(e.flags & (1 << 11), c.utf8) << c.zip << " " << c.member;
	}
	EXPECT_NE(Read(out / "nerix-dmoj/init.yml").find("source: " + sub + ","), std::string::npos);
}

// Levels of folders, each holding two links to the level below: 2^levels
// paths to one file, which is packed once.
TEST_F(Folder, EachFileIsPackedOnceHoweverManyLinksLeadToIt)
{
	ASSERT_EQ(Pack().status, 0);
	std::string files = Files(out / "nerix");
	for (int levels : {12, 30}) {
		fs::remove_all(task / "attic");
		Write(task / "attic/d0/f", "deep\n");
		for (int i = 1; i <= levels; i++) {
			fs::path d = task / "attic" / ("d" + std::to_string(i));
			fs::create_directories(d);
			fs::create_directory_symlink("../d" + std::to_string(i - 1), d / "a");
			fs::create_directory_symlink("../d" + std::to_string(i - 1), d / "b");
		}
		Result r = Pack();
		ASSERT_EQ(r.status, 0) << levels << r.err;
		EXPECT_EQ(Files(out / "nerix"), Sorted(files + "attic/d0/f\n")) << levels;
		EXPECT_EQ(Count(r.err, '\n'), 1U + Count(Warnings(), '\n')) << r.err;
		EXPECT_NE(r.err.find(std::to_string(2 * levels) + " left out"), std::string::npos) << r.err;
	}
	// Two tests of one input: one copy. A folder of tests reached through
	// data/ and through another name: packed as the tests.
	fs::create_symlink("2.in", task / "data/secret/5.in");
	Write(task / "data/secret/5.ans", "five\n");
	fs::rename(task / "data/secret", task / "all");
	fs::create_directory_symlink("../all", task / "data/secret");
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(Inode(out / "nerix/data/secret/5.in"), Inode(out / "nerix/data/secret/2.in"));
	EXPECT_EQ(Read(out / "nerix/data/secret/5.in"), "secret/2\n");
	EXPECT_FALSE(fs::exists(out / "nerix/all"));
	EXPECT_EQ(Line(Read(out / "nerix-cms/task.yaml"), "n_input"), "n_input: 5");
}

} // namespace
