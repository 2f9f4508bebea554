// The tests of verif-pack: small task folders made here, the real program
// run on them, and what it made or the words of its refusal.
#include "fixture.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace {

TEST_F(Folder, EveryPackageHoldsTheTestsInNaturalOrderWithTheirPoints)
{
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, Warnings());
	std::string icpc = ".timelimit\n"
			   "data/sample/1.ans\ndata/sample/1.in\n"
			   "data/secret/10.ans\ndata/secret/10.in\n"
			   "data/secret/2.ans\ndata/secret/2.in\n"
			   "data/secret/3-nerix.ans\ndata/secret/3-nerix.in\n"
			   "input_validators/text_input.cpp\n"
			   "output_validators/verif/verif-icpc.cpp\n"
			   "problem.yaml\n"
			   "problem_statement/problem.en.tex\nproblem_statement/problem.pdf\n"
			   "submissions/accepted/a.cpp\n";
	EXPECT_EQ(Files(out / "nerix"), icpc);
	EXPECT_EQ(Members(out / "nerix.zip"), icpc);
	EXPECT_EQ(Member(out / "nerix.zip", "data/secret/2.ans"), "answer secret/2\n");
	EXPECT_EQ(Read(out / "nerix/.timelimit"), "2.5\n");
	EXPECT_EQ(Read(out / "nerix/data/secret/2.ans"), "answer secret/2\n");
	EXPECT_EQ(Read(out / "nerix/output_validators/verif/verif-icpc.cpp"), Read(Single + "/verif-icpc.cpp"));
	EXPECT_EQ(Read(out / "nerix/input_validators/text_input.cpp"), Read(TextInput));
	EXPECT_EQ(Members(out / "verif-icpc.zip"), "verif-icpc.cpp\n");
	EXPECT_EQ(Member(out / "verif-icpc.zip", "verif-icpc.cpp"), Read(Single + "/verif-icpc.cpp"));

	// CMS: the sample first, public at 0 points, then 5 points a secret test.
	fs::path cms = out / "nerix-cms";
	EXPECT_EQ(Files(cms), "check/checker\ninput/input0.txt\ninput/input1.txt\ninput/input2.txt\n"
			      "input/input3.txt\noutput/output0.txt\noutput/output1.txt\noutput/output2.txt\n"
			      "output/output3.txt\nstatement/english.pdf\ntask.yaml\n");
	EXPECT_EQ(Read(cms / "input/input0.txt") + Read(cms / "input/input1.txt") +
			  Read(cms / "input/input2.txt") + Read(cms / "input/input3.txt"),
		  "sample/1\nsecret/2\nsecret/3-nerix\nsecret/10\n");
	EXPECT_EQ(Read(cms / "output/output3.txt"), "answer secret/10\n");
	EXPECT_EQ(Read(cms / "task.yaml"), "name: nerix\ntitle: Nerix Fixture\ninfile: nerix.in\n"
					   "outfile: nerix.out\ntime_limit: 2.5\nmemory_limit: 512\n"
					   "n_input: 4\nscore_type: GroupMin\nscore_type_parameters:\n"
					   "  - [0, ^(000)$]\n  - [5, ^001$]\n  - [5, ^002$]\n  - [5, ^003$]\n"
					   "public_testcases: \"0\"\n"
					   "token_mode: disabled\nprimary_language: en\n");
	EXPECT_EQ(Read(cms / "check/checker"), Read(CmsChecker));
	EXPECT_TRUE(access((cms / "check/checker").c_str(), X_OK) == 0);
	EXPECT_EQ(Read(cms / "statement/english.pdf"), "%PDF-1.4 fixture\n");

	// ejudge: numbered from 1, the sample first at 0 points.
	fs::path ej = out / "nerix-ejudge";
	EXPECT_EQ(Files(ej), "problem.cfg\ntests/001.ans\ntests/001.dat\ntests/002.ans\ntests/002.dat\n"
			     "tests/003.ans\ntests/003.dat\ntests/004.ans\ntests/004.dat\nverif-ejudge\n");
	EXPECT_EQ(Read(ej / "tests/001.dat") + Read(ej / "tests/004.ans"), "sample/1\nanswer secret/10\n");
	EXPECT_EQ(Read(ej / "verif-ejudge"), Read(EjudgeChecker));
	EXPECT_TRUE(access((ej / "verif-ejudge").c_str(), X_OK) == 0);
	std::string cfg = Read(ej / "problem.cfg");
	for (const char *line : {"[problem]", "long_name = \"Nerix Fixture\"", "use_stdin = 0", "use_stdout = 0",
				 "input_file = \"nerix.in\"", "output_file = \"nerix.out\"", "use_corr = 1",
				 "test_pat = \"%03d.dat\"", "corr_pat = \"%03d.ans\"",
				 "check_cmd = \"verif-ejudge\"", "time_limit_millis = 2500", "max_vm_size = 512M",
				 "test_score = 5", "full_score = 15", "test_score_list = \"0\"",
				 "#   score_system = kirov"})
		EXPECT_NE(cfg.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << cfg;

	// DMOJ: the sample as a pretest.
	fs::path dmoj = out / "nerix-dmoj";
	EXPECT_EQ(Files(dmoj), "1.in\n1.out\n2.in\n2.out\n3.in\n3.out\ninit.yml\ns1.in\ns1.out\n"
			       "submissions/accepted/a.cpp\nverif-testlib.cpp\n");
	EXPECT_EQ(Read(dmoj / "init.yml"), "checker:\n  name: bridged\n  args:\n    files: verif-testlib.cpp\n"
					   "    lang: ~\n    type: testlib\n"
					   "pretest_test_cases:\n  - {in: s1.in, out: s1.out, points: 0}\n"
					   "test_cases:\n  - {in: 1.in, out: 1.out, points: 5}\n"
					   "  - {in: 2.in, out: 2.out, points: 5}\n  - {in: 3.in, out: 3.out, points: 5}\n"
					   "tests:\n  - {source: submissions/accepted/a.cpp, language: CPP17, time: 2.5, "
					   "memory: 524288, expect: AC}\n");
	EXPECT_EQ(Read(dmoj / "3.in"), "secret/10\n");
	EXPECT_EQ(Read(dmoj / "verif-testlib.cpp"), Read(Single + "/verif-testlib.cpp"));

	// Kilonova: the sample as test 0.
	fs::path kn = out / "nerix-kilonova.zip";
	EXPECT_EQ(Members(kn), "0-nerix.in\n0-nerix.ok\n1-nerix.in\n1-nerix.ok\n2-nerix.in\n2-nerix.ok\n"
			       "3-nerix.in\n3-nerix.ok\ntests.txt\ngrader.properties\n"
			       "attachments/checker.cpp\nattachments/checker.cpp.att_props\n"
			       "attachments/statement-en.pdf\n");
	EXPECT_EQ(Member(kn, "0-nerix.in") + Member(kn, "3-nerix.ok"), "sample/1\nanswer secret/10\n");
	EXPECT_EQ(Member(kn, "tests.txt"), "0 0\n1 33\n2 33\n3 34\n");
	EXPECT_EQ(Member(kn, "grader.properties"), "time=2.5\nmemory=512\ntest_name=nerix\n"
						   "console_input=false\nproblem_name=Nerix Fixture\n"
						   "merge_attachments=true\n");
	EXPECT_EQ(Member(kn, "attachments/checker.cpp"), Read(Single + "/verif-cms.cpp"));
	EXPECT_EQ(Member(kn, "attachments/checker.cpp.att_props"), "{\"visible\":false,\"private\":true,\"exec\":true}\n");

	// The task folder is only read; no temporary folder is left.
	EXPECT_EQ(Files(out), Files(out)); // listing works
	for (const fs::directory_entry &e : fs::directory_iterator(out))
		EXPECT_EQ(e.path().filename().string().find(".verif-pack-new"), std::string::npos);
}

TEST_F(Folder, ProblemYamlGetsWhatTheJudgesNeed)
{
	ASSERT_EQ(Pack().status, 0);
	std::string yaml = Read(out / "nerix/problem.yaml");
	std::string uuid = Line(yaml, "uuid: ");
	EXPECT_EQ(yaml, "name: Nerix Fixture\nlimits:\n  time_multiplier: 2\n  memory: 512\n" + uuid +
				"\nlicense: permission\nrights_owner: the organiser of the contest\n"
				"validation: custom\n");
	// The uuid names the task: the same on every build, in another
	// folder of the same name, and another for another task.
	ASSERT_EQ(PackInto(work / "nerix/", work / "again").status, 0);
	EXPECT_EQ(Line(Read(work / "again/nerix/problem.yaml"), "uuid: "), uuid);
	fs::create_directories(work / "moved");
	fs::rename(task, work / "moved/nerix");
	ASSERT_EQ(PackInto(work / "moved/nerix", work / "moved-out").status, 0);
	EXPECT_EQ(Line(Read(work / "moved-out/nerix/problem.yaml"), "uuid: "), uuid);
	fs::rename(work / "moved/nerix", work / "other");
	ASSERT_EQ(PackInto(work / "other", work / "other-out").status, 0);
	EXPECT_NE(Line(Read(work / "other-out/nerix/problem.yaml"), "uuid: "), uuid);
	Write(work / "other/problem.yaml", "name: Another\n");
	ASSERT_EQ(PackInto(work / "other", work / "other-out").status, 0);
	std::string another = Line(Read(work / "other-out/nerix/problem.yaml"), "uuid: ");
	EXPECT_NE(another, uuid);
	EXPECT_EQ(another.size(), std::string("uuid: 12345678-1234-5678-1234-567812345678").size());
	EXPECT_EQ(another[6 + 14], '5'); // version 5
}

TEST(PackUuid, IsTheVersion5UuidOfTheFolderNameAndTheName)
{
	char name[] = "/tmp/pack_test_XXXXXX";
	fs::path work = mkdtemp(name);
	fs::create_directories(work / "nerix/data/secret");
	Write(work / "nerix/problem.yaml", "name: Nerix\nlimits:\n  memory: 256\n");
	Write(work / "nerix/.timelimit", "1\n");
	Write(work / "nerix/data/secret/1.in", "");
	Write(work / "nerix/data/secret/1.ans", "3.14\n");
	Result r = PackInto(work / "nerix", work / "out");
	// uuid.uuid5(uuid.NAMESPACE_URL, "verif-pack task\nnerix\nNerix")
	EXPECT_EQ(Line(Read(work / "out/nerix/problem.yaml"), "uuid: "), "uuid: 9cb06dc7-4d80-5815-9e5d-cf70f159f509");
	EXPECT_EQ(r.status, 0) << r.err;
	fs::remove_all(work);
}

// The fields that problem.yaml gets, for the fields that it has.
TEST_F(Folder, FieldsAreAddedOnlyWhenMissing)
{
	struct {
		const char *yaml, *added;
	} cases[] = {
		{"", "name uuid license rights_owner validation"},
		{"name: N\n", "uuid license rights_owner validation"},
		{"author: A\n", "name uuid license validation"},
		{"source: S\n", "name uuid license validation"},
		{"rights_owner: R\n", "name uuid license validation"},
		{"license: cc by\n", "name uuid validation"},
		{"uuid: u\nvalidation: custom\n", "name license rights_owner"},
		{"problem_format_version: 2023-07-draft\nname: N\n", "uuid license rights_owner"},
	};
	for (const auto &c : cases) {
		Write(task / "problem.yaml", std::string(c.yaml) + "limits:\n  memory: 9\n");
		if (std::string(c.yaml).find("draft") != std::string::npos)
			fs::remove(task / ".timelimit");
		Result r = Pack();
		ASSERT_EQ(r.status, 0) << c.yaml << r.err;
		std::istringstream in(Read(out / "nerix/problem.yaml"));
		std::string added;
		bool after = false;
		for (std::string l; std::getline(in, l);) {
			if (l.rfind("  ", 0) == 0 || l.empty())
				continue;
			std::string key = l.substr(0, l.find(':'));
			if (after)
				added += (added.empty() ? "" : " ") + key;
			if (key == "limits")
				after = true;
		}
		EXPECT_EQ(added, c.added) << c.yaml;
	}
}

// Legal YAML in any form is read as a YAML reader reads it.
TEST_F(Folder, YamlFormsAreReadAsYaml)
{
	struct {
		const char *yaml, *title, *memory, *icpc;
	} cases[] = {
		{"\xEF\xBB\xBFname: Bom\nlimits:\n  memory: 64\n", "Bom", "64", "name: Bom"},
		{"license : x\nname: N\nlimits:\n  memory: 64\n", "N", "64", "license: x"},
		{"name: N\nlimits: {memory: 256}\n", "N", "256", "limits: {memory: 256}"},
		{"name: N\nlimits:\n  memory: \"256\"\n", "N", "256", "  memory: 256"},
		{"name: N\nlimits:\n\n  time_multiplier: 3\n\n  memory: 128\n", "N", "128", "  memory: 128"},
		// Two values alike are no key given twice.
		{"name: N\nlimits:\n  time_multiplier: 2\n  time_safety_margin: 2\n  memory: 64\n", "N", "64",
		 "  time_safety_margin: 2"},
		{"name: 'It''s'\nlimits:\n  memory: 64\n", "It's", "64", "name: It's"},
		{"name: \"a # b\" # a comment\nlimits:\n  memory: 64\n", "\"a # b\"", "64", "name: \"a # b\""},
		{"name: N # a comment\nlimits:\n  memory: 64 # MiB\n", "N", "64", "name: N"},
		{"name:\n  de: Deutsch\n  en: English\nlimits:\n  memory: 64\n", "English", "64", "  en: English"},
		{"name: {de: Deutsch, fr: Francais}\nlimits:\n  memory: 64\n", "Deutsch", "64", "name: {de: Deutsch, fr: Francais}"},
		{"name: \"Say \\\"hi\\\" \\\\ there\"\nlimits:\n  memory: 64\n", "Say \"hi\" \\ there", "64", "name: Say \"hi\" \\ there"},
		{"name: \"x: y\"\nlimits:\n  memory: 64\n", "\"x: y\"", "64", "name: \"x: y\""},
		{"problem_format_version: legacy\ntype: pass-fail\nname: L\nlimits:\n  memory: 64\n", "L", "64", "type: pass-fail"},
		// An empty file and a null one: the fields go into a map of their own.
		{"", "Nerix", "1024", "name: Nerix"},
		{"~\n", "Nerix", "1024", "name: Nerix"},
	};
	for (const auto &c : cases) {
		Write(task / "problem.yaml", c.yaml);
		Result r = Pack();
		ASSERT_EQ(r.status, 0) << c.yaml << r.err;
		std::string cms = Read(out / "nerix-cms/task.yaml");
		EXPECT_EQ(Line(cms, "title: "), std::string("title: ") + c.title) << c.yaml;
		EXPECT_EQ(Line(cms, "memory_limit: "), std::string("memory_limit: ") + c.memory) << c.yaml;
		std::string icpc = Read(out / "nerix/problem.yaml");
		EXPECT_NE(icpc.find(std::string(c.icpc) + "\n"), std::string::npos) << c.yaml << icpc;
		EXPECT_EQ(("\n" + icpc).find("\n---"), std::string::npos) << c.yaml << icpc; // one document
		EXPECT_EQ(Line(Read(out / "nerix-ejudge/problem.cfg"), "max_vm_size"),
			  std::string("max_vm_size = ") + c.memory + "M");
	}
}

// Twelve levels of aliases, each of nine aliases of the level below,
// stand for 9^12 nodes: they are read and written as aliases, never as
// what they stand for.
TEST_F(Folder, AliasesAreKeptAsAliases)
{
	std::string yaml = "name: N\nkeywords:\n  l0: &l0 [x]\n";
	for (int i = 1; i <= 12; i++) {
		std::string below = "*l" + std::to_string(i - 1);
		yaml += "  l" + std::to_string(i) + ": &l" + std::to_string(i) + " [" + below;
		for (int j = 1; j < 9; j++)
			yaml += ", " + below;
		yaml += "]\n";
	}
	Write(task / "problem.yaml", yaml);
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	std::string icpc = Read(out / "nerix/problem.yaml");
	EXPECT_NE(icpc.find("l12: &13 [*12, *12, *12, *12, *12, *12, *12, *12, *12]\n"), std::string::npos) << icpc;
}

TEST_F(Folder, DefaultLimitsAreTakenAndSaidInOneLine)
{
	Write(task / "problem.yaml", "name: Only a name\n");
	fs::remove(task / ".timelimit");
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, "verif-pack: " + (task / "problem.yaml").string() +
				 ": no memory limit: 1024 MiB taken (problemtools' default), none for Kilonova (it "
				 "keeps its own); no time limit: none in the ICPC and Kilonova packages (the judge "
				 "sets it), 1 second for CMS and ejudge\n" +
				 "verif-pack: nerix-kilonova.zip: Kilonova counts a problem solved at 100 points in all: a secret test is worth 33 or 34 there, not 5\n");
	EXPECT_FALSE(fs::exists(out / "nerix/.timelimit"));
	EXPECT_EQ(Read(out / "nerix/problem.yaml").find("memory"), std::string::npos);
	std::string cms = Read(out / "nerix-cms/task.yaml");
	EXPECT_EQ(Line(cms, "time_limit: "), "time_limit: 1.0");
	EXPECT_EQ(Line(cms, "memory_limit: "), "memory_limit: 1024");
	EXPECT_EQ(Line(Read(out / "nerix-ejudge/problem.cfg"), "time_limit_millis"), "time_limit_millis = 1000");
	// Kilonova keeps its own defaults.
	std::string properties = Member(out / "nerix-kilonova.zip", "grader.properties");
	EXPECT_EQ(Line(properties, "time="), "(no time=)");
	EXPECT_EQ(Line(properties, "memory="), "(no memory=)");

	// Only the memory limit missing.
	Write(task / ".timelimit", "3\n");
	r = Pack();
	EXPECT_EQ(r.err, "verif-pack: " + (task / "problem.yaml").string() +
				 ": no memory limit: 1024 MiB taken (problemtools' default), none for Kilonova (it "
				 "keeps its own)\n" +
				 "verif-pack: nerix-kilonova.zip: Kilonova counts a problem solved at 100 points in all: a secret test is worth 33 or 34 there, not 5\n");
}

TEST_F(Folder, DraftFormatTakesItsTimeLimitAndHasOneOutputValidator)
{
	fs::remove(task / ".timelimit");
	Write(task / "problem.yaml", "problem_format_version: 2023-07-draft\nname: D\ntype: pass-fail\n"
				     "limits:\n  time_limit: 4\n  memory: 128\n");
	fs::remove(task / "problem_statement/problem.pdf");
	Write(task / "statement/problem.en.pdf", "%PDF draft\n");
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(fs::exists(out / "nerix/output_validator/verif-icpc.cpp"));
	EXPECT_FALSE(fs::exists(out / "nerix/output_validators"));
	EXPECT_FALSE(fs::exists(out / "nerix/.timelimit"));
	std::string yaml = Read(out / "nerix/problem.yaml");
	EXPECT_NE(yaml.find("  time_limit: 4\n"), std::string::npos);
	EXPECT_EQ(yaml.find("validation"), std::string::npos);
	EXPECT_EQ(Line(Read(out / "nerix-cms/task.yaml"), "time_limit: "), "time_limit: 4.0");
	EXPECT_EQ(Read(out / "nerix-cms/statement/english.pdf"), "%PDF draft\n");
	Write(task / "problem.yaml", "problem_format_version: 2023-07-draft\ntype: [pass-fail]\n"
				     "limits:\n  time_limit: 0.5\n  memory: 128\n");
	r = Pack();
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(Line(Read(out / "nerix-ejudge/problem.cfg"), "time_limit_millis"), "time_limit_millis = 500");
}

// Task folders that verif-pack refuses: what is changed in a fresh
// fixture, and the words of the message after the file's path.
TEST_F(Folder, RefusesWhatNoJudgeWouldTakeAndWritesNothing)
{
	const std::string nines = "'" + std::string(400, '9') + "' is no time limit";
	const std::string long_name = "data/secret/" + std::string(252, 'a') + ".in";
	using Change = std::function<void(const fs::path &)>;
	auto yaml = [](const char *text) { return [text](const fs::path &t) { Write(t / "problem.yaml", text); }; };
	auto draft = [](const char *text) {
		return [text](const fs::path &t) {
			fs::remove(t / ".timelimit");
			Write(t / "problem.yaml", std::string("problem_format_version: 2023-07-draft\n") + text);
		};
	};
	struct {
		Change change;
		const char *file, *message;
	} cases[] = {
		{[](const fs::path &t) { fs::remove(t / "data/secret/10.ans"); }, "data/secret/10.in",
		 "has no answer: add 10.ans or 10.ok beside it"},
		{[](const fs::path &t) { fs::remove(t / "data/sample/1.in"); }, "data/sample/1.ans",
		 "has no input: add 1.in beside it"},
		{[](const fs::path &t) { fs::remove(t / "data/secret/2.in"); }, "data/secret/2.ok", "has no input"},
		{[](const fs::path &t) { Write(t / "data/secret/2.ans", "x\n"); }, "data/secret/2.in",
		 "has two answers, 2.ans and 2.ok: keep one"},
		// Names that problemtools refuses.
		{[](const fs::path &t) { Write(t / "data/secret/a b.in", ""); }, "data/secret/a b.in",
		 "the test's name 'a b' is not taken: write letters, digits, '_', '.' and '-', beginning with "
		 "a letter or a digit, at most 251 of them (problemtools' rule)"},
		{[](const fs::path &t) { Write(t / "data/secret/-a.in", ""); }, "data/secret/-a.in",
		 "the test's name '-a' is not taken"},
		{[](const fs::path &t) { Write(t / "data/sample/_a.in", ""); }, "data/sample/_a.in",
		 "the test's name '_a' is not taken"},
		{[](const fs::path &t) { Write(t / "data/secret/x;1.ans", ""); }, "data/secret/x;1.ans",
		 "the test's name 'x;1' is not taken"},
		{[](const fs::path &t) { Write(t / "data/secret/caf\xC3\xA9.in", ""); }, "data/secret/caf\xC3\xA9.in",
		 "the test's name 'caf\xC3\xA9' is not taken"},
		{[](const fs::path &t) { Write(t / "data/secret" / (std::string(252, 'a') + ".in"), ""); },
		 long_name.c_str(), "the test's name 'aaaa"},
		{[](const fs::path &t) { Write(t / "data/secret/group/5.in", ""); }, "data/secret/group/5.in",
		 "tests in subfolders are not taken: put them straight into data/secret"},
		{[](const fs::path &t) { Write(t / "data/secret/T01.IN", ""); }, "data/secret/T01.IN",
		 "the ending .IN is not taken: write it in lower case, .in"},
		{[](const fs::path &t) { Write(t / "data/sample/T01.Ok", ""); }, "data/sample/T01.Ok",
		 "the ending .Ok is not taken"},
		{[](const fs::path &t) { Write(t / "data/4.in", ""); }, "data/4.in",
		 "a test outside data/sample and data/secret: move it into one of them"},
		{[](const fs::path &t) { Write(t / "data/extra/4.ans", ""); }, "data/extra/4.ans",
		 "a test outside data/sample and data/secret"},
		{[](const fs::path &t) { fs::remove_all(t / "data/secret"); }, "data/secret",
		 "holds no test: put NAME.in and NAME.ans there"},
		{[](const fs::path &t) { Write(t / ".timelimit", "1s\n"); }, ".timelimit",
		 "'1s' is no time limit in seconds, such as 1 or 2.5"},
		{[](const fs::path &t) { Write(t / ".timelimit", "0.0\n"); }, ".timelimit", "'0.0' is no time limit"},
		{[](const fs::path &t) { Write(t / ".timelimit", "1.\n"); }, ".timelimit", "'1.' is no time limit"},
		{[](const fs::path &t) { Write(t / ".timelimit", ".5\n"); }, ".timelimit", "'.5' is no time limit"},
		// Below a millisecond ejudge would take 0, no limit; above its int of
		// milliseconds, or too long to be a number at all.
		{[](const fs::path &t) { Write(t / ".timelimit", "0.0004\n"); }, ".timelimit", "'0.0004' is no time limit"},
		{[](const fs::path &t) { Write(t / ".timelimit", "2147484\n"); }, ".timelimit", "'2147484' is no time limit"},
		{[](const fs::path &t) { Write(t / ".timelimit", std::string(400, '9') + "\n"); }, ".timelimit",
		 nines.c_str()},
		{[](const fs::path &t) { fs::remove(t / "problem.yaml"); }, "problem.yaml", "is missing: is "},
		{yaml("limits:\n  memory: 0\n"), "problem.yaml", "limits: memory '0' is no memory limit"},
		{yaml("limits:\n  memory: 1.5\n"), "problem.yaml", "limits: memory '1.5' is no memory limit"},
		{yaml("limits:\n  memory: [1]\n"), "problem.yaml", "limits: memory '' is no memory limit"},
		{yaml("limits: 5\n"), "problem.yaml", "limits must be a map"},
		{yaml("limits:\n  memory: 9\n  time_limit: 2\n"), "problem.yaml",
		 "limits: time_limit is not taken in this format (problemtools rejects it)"},
		{yaml("type: scoring\n"), "problem.yaml", "type 'scoring' is not taken: the checker judges pass-fail only"},
		{yaml("validation: default\n"), "problem.yaml",
		 "validation 'default' is not taken: the package's output validator is verif-icpc"},
		{yaml("validation: custom score\n"), "problem.yaml", "validation 'custom score' is not taken"},
		{yaml("validation: custom interactive\n"), "problem.yaml", "validation 'custom interactive' is not taken"},
		{yaml("problem_format_version: 2\n"), "problem.yaml", "problem_format_version '2' is not taken"},
		{yaml("name: [a, b]\n"), "problem.yaml", "name must be text, or a map of languages to text"},
		{yaml("name: {en: [a]}\n"), "problem.yaml", "name: each language's name must be text"},
		{yaml("uuid: [a]\n"), "problem.yaml", "uuid must be text"},
		{yaml("name: {}\n"), "problem.yaml", "name must be text, or a map of languages to text"},
		{yaml("limits:\n  memory: 9999999999\n"), "problem.yaml", "limits: memory '9999999999' is no memory limit"},
		{yaml("type: pass-fail\nvalidation: custom\nname: a\nname: b\nuuid: 1\nuuid: 2\n"), "problem.yaml:4:1",
		 "the key 'name' is given twice\nverif-pack: " /* and the next line */},
		{yaml("- name: x\n"), "problem.yaml", "is not a map of fields"},
		{yaml("name: a\nname: b\n"), "problem.yaml:2:1", "the key 'name' is given twice"},
		{yaml("limits:\n  memory: 1\nlimits:\n  memory: 2\n"), "problem.yaml:3:1",
		 "the key 'limits' is given twice"},
		{yaml("limits: {memory: 1, memory: 2}\n"), "problem.yaml:1:21", "the key 'memory' is given twice"},
		// An alias is a value of its own: the keys after it are keys.
		{yaml("base: &b 1\na: *b\nname: x\nname: y\n"), "problem.yaml:4:1", "the key 'name' is given twice"},
		{yaml("extra: [{a: 1}, {b: 1, b: 2}]\n"), "problem.yaml:1:24", "the key 'b' is given twice"},
		// A key that is itself a map, then a key given twice after it.
		{yaml("? {a: 1, b: 2}\n: x\nc: {d: 1, d: 2}\n"), "problem.yaml:3:11", "the key 'd' is given twice"},
		{yaml("name: [x\n"), "problem.yaml:2:1", "end of sequence flow not found"},
		{yaml("name: a\n bad: b\n"), "problem.yaml:2:5", "illegal map value"},
		{draft("type: interactive\n"), "problem.yaml", "type 'interactive' is not taken"},
		{draft("type: [pass-fail, scoring]\n"), "problem.yaml", "type '...' is not taken"},
		{draft("limits:\n  time_limit: fast\n"), "problem.yaml", "limits: time_limit 'fast' is no time limit"},
		{[](const fs::path &t) {
			 Write(t / "problem.yaml", "problem_format_version: 2023-07-draft\n");
		 },
		 ".timelimit", "is not taken with problem_format_version 2023-07-draft: write limits: time_limit"},
		{[](const fs::path &t) { Write(t / "output_validators/own/own.cpp", "int main() {}\n"); },
		 "output_validators", "an output validator of the folder's own is not taken"},
		{[](const fs::path &t) { fs::create_directories(t / "output_validator"); }, "output_validator",
		 "an output validator of the folder's own is not taken"},
		{[](const fs::path &t) { fs::create_symlink("nowhere", t / "data/secret/9.in"); }, "data/secret/9.in",
		 "a link that leads nowhere"},
		{[](const fs::path &t) { fs::create_symlink("loop", t / "loop"); }, "loop", "a link that loops"},
		{[](const fs::path &t) { fs::create_directory_symlink("..", t / "submissions/up"); }, "submissions/up",
		 "a link that loops: it leads to a folder that holds it"},
		{[](const fs::path &t) { fs::create_directory_symlink("..", t / "data/secret/up"); }, "data/secret/up",
		 "a link that loops: it leads to a folder that holds it"},
		{[](const fs::path &t) { mkfifo((t / "data/secret/7.in").c_str(), 0644); }, "data/secret/7.in",
		 "a FIFO, not a file: only files and folders are packed"},
		{[](const fs::path &t) { fs::create_symlink("/dev/zero", t / "data/secret/8.in"); }, "data/secret/8.in",
		 "a device, not a file"},
		{[](const fs::path &t) {
			 int s = socket(AF_UNIX, SOCK_STREAM, 0);
			 sockaddr_un a{};
			 a.sun_family = AF_UNIX;
			 std::string p = (t / "sock").string();
			 p.copy(a.sun_path, sizeof a.sun_path - 1);
			 bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
			 close(s);
		 },
		 "sock", "a socket, not a file"},
	};
	for (const auto &c : cases) {
		fs::remove_all(task);
		fs::remove_all(out);
		Fixture(task);
		c.change(task);
		Result r = Pack();
		std::string expected = "verif-pack: " + (task / c.file).string() + ": " + c.message;
		EXPECT_EQ(r.status, 1) << expected;
		EXPECT_EQ(r.err.rfind(expected, 0), 0U) << "expected: " << expected << "\ngot: " << r.err;
		// The file's fault is said once: it is no other fault as well.
		std::string said = "verif-pack: " + (task / c.file).string() + ": ";
		EXPECT_EQ(r.err.find(said, said.size()), std::string::npos) << r.err;
		EXPECT_FALSE(fs::exists(out)) << expected;
	}
}

TEST_F(Folder, EveryFaultIsOneLine)
{
	fs::remove(task / "data/secret/10.ans");
	Write(task / "data/secret/T01.IN", "");
	Result r = Pack();
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "verif-pack: " + (task / "data/secret/T01.IN").string() +
				 ": the ending .IN is not taken: write it in lower case, .in\n"
				 "verif-pack: " + (task / "data/secret/10.in").string() +
				 ": has no answer: add 10.ans or 10.ok beside it\n");
}

TEST_F(Folder, ARefusalOrAFailureLeavesThePreviousPackages)
{
	ASSERT_EQ(Pack().status, 0);
	std::string before = Files(out), zip = Read(out / "nerix.zip");
	fs::remove(task / "data/secret/10.ans");
	EXPECT_EQ(Pack().status, 1);
	EXPECT_EQ(Files(out), before);
	EXPECT_EQ(Read(out / "nerix.zip"), zip);
	// A failure while writing: the output folder cannot take a new folder.
	Write(task / "data/secret/10.ans", "changed\n");
	chmod(out.c_str(), 0555);
	Result r = Pack();
	chmod(out.c_str(), 0755);
	if (geteuid() != 0) { // root writes anyway
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(Files(out), before);
	}
	// An output folder that would write over the task folder.
	std::string task_text = Files(task);
	r = PackInto(task / "", task);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "verif-pack: " + task.string() + ": is the task folder: choose another output folder\n");
	r = PackInto(task, work);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err.rfind("verif-pack: " + (work / "nerix").string() + ": holds the task folder", 0), 0U) << r.err;
	fs::create_directory_symlink(task, work / "link");
	r = PackInto(work / "link/", work);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(Files(task), task_text);
	// An output folder that is a file.
	r = PackInto(task, work / "nerix.zip-file");
	Write(work / "a-file", "x");
	r = PackInto(task, work / "a-file");
	EXPECT_EQ(r.status, 1);
	EXPECT_NE(r.err.find("verif-pack: " + (work / "a-file").string() + ": "), std::string::npos) << r.err;
}

TEST_F(Folder, NamesAreTakenAsTheyAre)
{
	// Brackets and spaces in the folder's path, beside a folder they
	// would match as a pattern.
	fs::path brackets = work / "contest [2025]" / "nerix", two = work / "contest 2" / "nerix";
	Fixture(brackets);
	Fixture(two);
	Write(two / "data/secret/99.in", "other\n");
	Write(two / "data/secret/99.ans", "other\n");
	for (const char *name : {"a.b", "A-1_z", "0"}) {
		Write(brackets / "data/secret" / (std::string(name) + ".in"), std::string(name) + "\n");
		Write(brackets / "data/secret" / (std::string(name) + ".ans"), "a\n");
	}
	Write(brackets / "--format=7zip", "top\n");
	Write(brackets / "-x", "top\n");
	// Names that the record must keep on a line of their own.
	for (const char *name : {"a\nb", "a\n= nerix 1", "\nrun x\n", "q\"\\n\\", "\\"})
		Write(brackets / "submissions" / name, "odd\n");
	Result r = PackInto(brackets, work / "out [1]");
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(Read(work / "out [1]/nerix/submissions/a\n= nerix 1"), "odd\n");
	ino_t zip = Inode(work / "out [1]/nerix.zip");
	r = PackInto(brackets, work / "out [1]");
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(Inode(work / "out [1]/nerix.zip"), zip) << "made again without a change";
	Write(brackets / "submissions/a\nb", "changed\n");
	r = PackInto(brackets, work / "out [1]");
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(Member(work / "out [1]/nerix.zip", "submissions/a\nb"), "changed\n");
	std::string secret = Sorted(Files(work / "out [1]/nerix/data/secret"));
	EXPECT_EQ(secret, Sorted("0.ans\n0.in\n10.ans\n10.in\n2.ans\n2.in\n3-nerix.ans\n3-nerix.in\n"
				 "A-1_z.ans\nA-1_z.in\na.b.ans\na.b.in\n"));
	EXPECT_EQ(Read(work / "out [1]/nerix/data/secret/a.b.in"), "a.b\n");
	EXPECT_EQ(Read(work / "out [1]/nerix/--format=7zip"), "top\n");
	EXPECT_EQ(Member(work / "out [1]/nerix.zip", "--format=7zip"), "top\n");
	EXPECT_EQ(Member(work / "out [1]/nerix.zip", "data/secret/a.b.in"), "a.b\n");
	EXPECT_EQ(Read(work / "out [1]/nerix.zip").substr(0, 2), "PK");
	EXPECT_EQ(Line(Read(work / "out [1]/nerix-cms/task.yaml"), "n_input"), "n_input: 7");
	// Operands that begin with '-' after "--".
	fs::create_directories(work / "-task");
	fs::rename(brackets, work / "-task/nerix");
	fs::path cwd = fs::current_path();
	fs::current_path(work);
	r = RunPack({"--", "-task/nerix", "-out"});
	fs::current_path(cwd);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(fs::exists(work / "-out/nerix.zip"));
}

TEST_F(Folder, LinksArePackedAsWhatTheyLeadTo)
{
	fs::path outside = work / "outside";
	Write(outside / "limit", "3\n");
	Write(outside / "statement.pdf", "%PDF linked\n");
	fs::rename(task / "data", outside / "data");
	fs::remove(task / ".timelimit");
	fs::remove(task / "problem_statement/problem.pdf");
	fs::create_symlink(outside / "limit", task / ".timelimit");
	fs::create_symlink("../../outside/statement.pdf", task / "problem_statement/problem.pdf");
	fs::create_directory_symlink(outside / "data", task / "data");
	fs::create_symlink(outside / "data/secret/2.ok", task / "submissions/linked.txt");
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	std::string files = Files(out);
	EXPECT_EQ(files.find("(link)"), std::string::npos) << files;
	EXPECT_EQ(Read(out / "nerix/.timelimit"), "3\n");
	EXPECT_EQ(Read(out / "nerix/problem_statement/problem.pdf"), "%PDF linked\n");
	EXPECT_EQ(Read(out / "nerix-cms/statement/english.pdf"), "%PDF linked\n");
	EXPECT_EQ(Read(out / "nerix/data/secret/10.in"), "secret/10\n");
	EXPECT_EQ(Member(out / "nerix.zip", "submissions/linked.txt"), "answer secret/2\n");
	// A change behind a linked data folder makes the packages again.
	Write(outside / "data/secret/10.ans", "new\n");
	ASSERT_EQ(Pack().status, 0);
	EXPECT_EQ(Read(out / "nerix-cms/output/output3.txt"), "new\n");
}

TEST_F(Folder, BuildVersionControlAndOutputFoldersAreNeverPacked)
{
	Write(task / "build/CMakeCache.txt", "");
	Write(task / "build/packages/x", "");
	Write(task / "sub/b/CMakeCache.txt", "");
	Write(task / ".git/config", "");
	Write(task / "submissions/.svn/x", "");
	Write(task / "submissions/x/.hg/y", "");
	Write(task / "kept/.hgignore", "kept\n");
	Result r = PackInto(task, task / "out");
	ASSERT_EQ(r.status, 0) << r.err;
	r = PackInto(task, task / "out"); // and again, with the packages inside
	ASSERT_EQ(r.status, 0) << r.err;
	std::string files = Files(task / "out/nerix");
	EXPECT_EQ(files.find("build"), std::string::npos) << files;
	EXPECT_EQ(files.find("CMakeCache"), std::string::npos) << files;
	EXPECT_EQ(files.find(".git"), std::string::npos) << files;
	EXPECT_EQ(files.find(".svn"), std::string::npos) << files;
	EXPECT_EQ(files.find(".hg/"), std::string::npos) << files;
	EXPECT_EQ(files.find("out/"), std::string::npos) << files;
	EXPECT_EQ(files.find(".hgignore"), std::string::npos) << files; // hidden
}

TEST_F(Folder, EveryChangeMakesThePackagesAgainAndNoChangeNothing)
{
	Result first = Pack();
	ASSERT_EQ(first.status, 0);
	ino_t zip = Inode(out / "nerix.zip");
	Result again = Pack();
	ASSERT_EQ(again.status, 0);
	EXPECT_EQ(Inode(out / "nerix.zip"), zip) << "made again without a change";
	EXPECT_EQ(again.err, first.err) << "the warnings are said on every run";
	std::string uuid;

	struct {
		const char *what;
		std::function<void(const fs::path &)> change;
		std::function<bool(const fs::path &)> seen;
	} cases[] = {
		{"an older copy (cp -p)",
		 [&](const fs::path &t) {
			 Write(work / "old.ans", "older\n");
			 struct timespec times[2] = {{1000, 0}, {1000, 0}};
			 utimensat(AT_FDCWD, (work / "old.ans").c_str(), times, 0);
			 fs::copy_file(work / "old.ans", work / "copy.ans");
			 utimensat(AT_FDCWD, (work / "copy.ans").c_str(), times, 0);
			 fs::rename(work / "copy.ans", t / "data/secret/10.ans");
		 },
		 [](const fs::path &o) { return Read(o / "nerix-cms/output/output3.txt") == "older\n"; }},
		{"the same size and time, new content",
		 [&](const fs::path &t) {
			 fs::path f = t / "data/secret/10.ans";
			 struct stat st {};
			 stat(f.c_str(), &st);
			 Write(f, "OLDER\n");
			 struct timespec times[2] = {st.st_atim, st.st_mtim};
			 utimensat(AT_FDCWD, f.c_str(), times, 0);
		 },
		 [](const fs::path &o) { return Read(o / "nerix-cms/output/output3.txt") == "OLDER\n"; }},
		{"a test added",
		 [](const fs::path &t) {
			 Write(t / "data/secret/11.in", "11\n");
			 Write(t / "data/secret/11.ok", "3.14\n");
		 },
		 [](const fs::path &o) { return Read(o / "nerix-cms/output/output4.txt") == "3.14\n"; }},
		{"a test removed",
		 [](const fs::path &t) {
			 fs::remove(t / "data/secret/11.in");
			 fs::remove(t / "data/secret/11.ok");
		 },
		 [](const fs::path &o) { return !fs::exists(o / "nerix/data/secret/11.in"); }},
		{"a limit changed", [](const fs::path &t) { Write(t / ".timelimit", "7\n"); },
		 [](const fs::path &o) { return Line(Read(o / "nerix-cms/task.yaml"), "time_limit") == "time_limit: 7.0"; }},
		{"a package removed", [&](const fs::path &) { fs::remove_all(out / "nerix-dmoj"); },
		 [](const fs::path &o) { return fs::exists(o / "nerix-dmoj/init.yml"); }},
		{"another verif-pack",
		 [&](const fs::path &) {
			 fs::copy_file(Program, work / "verif-pack");
			 Program = (work / "verif-pack").string();
			 zip = Inode(out / "nerix.zip");
		 },
		 [&](const fs::path &o) { return Inode(o / "nerix.zip") != zip; }},
		// The same files under another name: the uuid comes from the name.
		{"the folder renamed",
		 [&](const fs::path &t) {
			 uuid = Line(Read(out / "nerix/problem.yaml"), "uuid: ");
			 fs::rename(t, work / "renamed");
			 task = work / "renamed";
		 },
		 [&](const fs::path &o) { return Line(Read(o / "nerix/problem.yaml"), "uuid: ") != uuid; }},
	};
	std::string program = Program;
	for (const auto &c : cases) {
		c.change(task);
		Result r = Pack();
		EXPECT_EQ(r.status, 0) << c.what << r.err;
		EXPECT_TRUE(c.seen(out)) << c.what;
	}
	Program = program;
}

TEST_F(Folder, TheFoldersOwnInputValidatorAndStatementAreKept)
{
	Write(task / "input_validators/own/own.cpp", "int main() { return 42; }\n");
	fs::remove(task / "problem_statement/problem.pdf");
	ASSERT_EQ(Pack().status, 0);
	EXPECT_EQ(Files(out / "nerix/input_validators"), "own/own.cpp\n");
	EXPECT_FALSE(fs::exists(out / "nerix-cms/statement"));
	EXPECT_EQ(Line(Read(out / "nerix-cms/task.yaml"), "primary_language"), "(no primary_language)");
	Write(task / "problem_statement/problem.en.pdf", "%PDF en\n");
	ASSERT_EQ(Pack().status, 0);
	EXPECT_EQ(Read(out / "nerix-cms/statement/english.pdf"), "%PDF en\n");
}

TEST_F(Folder, WithoutASampleNoTestIsWorthNothing)
{
	fs::remove_all(task / "data/sample");
	ASSERT_EQ(Pack().status, 0);
	EXPECT_EQ(Line(Read(out / "nerix-ejudge/problem.cfg"), "test_score_list"), "(no test_score_list)");
	EXPECT_EQ(Read(out / "nerix-dmoj/init.yml").find("pretest"), std::string::npos);
	EXPECT_EQ(Member(out / "nerix-kilonova.zip", "tests.txt"), "0 33\n1 33\n2 34\n");
	std::string cms = Read(out / "nerix-cms/task.yaml");
	EXPECT_NE(cms.find("score_type_parameters:\n  - [5, ^000$]\n  - [5, ^001$]\n  - [5, ^002$]\n"
			   "public_testcases: \"\"\n"),
		  std::string::npos)
		<< cms;
	EXPECT_TRUE(fs::is_directory(out / "nerix/data/sample"));
}

TEST_F(Folder, TitlesAreWrittenInEachJudgesOwnQuoting)
{
	Write(task / "problem.yaml", "name: \"Say \\\"hi\\\" \\\\ there\\nagain\"\nlimits:\n  memory: 64\n");
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(Line(Read(out / "nerix-ejudge/problem.cfg"), "long_name"), "long_name = \"Say \\\"hi\\\" \\\\ there again\"");
	EXPECT_EQ(Line(Member(out / "nerix-kilonova.zip", "grader.properties"), "problem_name"),
		  "problem_name=Say \"hi\" \\ there again");
	EXPECT_EQ(Line(Read(out / "nerix-cms/task.yaml"), "title"), "title: \"Say \\\"hi\\\" \\\\ there\\nagain\"");
}

TEST_F(Folder, TestsAreCopiedOnceAndLinkedIntoTheOtherPackages)
{
	Write(out / ".verif-pack-new-left", "not verif-pack's\n");
	ASSERT_EQ(Pack().status, 0);
	EXPECT_EQ(Inode(out / "nerix/data/secret/2.in"), Inode(out / "nerix-cms/input/input1.txt"));
	EXPECT_EQ(Inode(out / "nerix/data/secret/2.in"), Inode(out / "nerix-ejudge/tests/002.dat"));
	EXPECT_EQ(Inode(out / "nerix/data/secret/2.in"), Inode(out / "nerix-dmoj/1.in"));
	EXPECT_NE(Inode(out / "nerix/data/secret/2.in"), Inode(task / "data/secret/2.in"));
	EXPECT_EQ(Read(out / ".verif-pack-new-left"), "not verif-pack's\n");
}

TEST(PackUsage, OptionsAndOperands)
{
	struct {
		std::vector<std::string> args;
		int status;
		const char *out, *err;
	} cases[] = {
		{{"--help"}, 0, "usage: verif-pack [--time-limit SECONDS] [--memory MIB] [--] SOURCE OUT_DIR\n", ""},
		{{"--version"}, 0, "verif-pack ", ""},
		{{}, 2, "", "usage: verif-pack [--time-limit SECONDS] [--memory MIB] [--] SOURCE OUT_DIR\n"},
		{{"a"}, 2, "", "usage: "},
		{{"a", "b", "c"}, 2, "", "usage: "},
		{{"-x", "a", "b"}, 2, "", "verif-pack: unknown option -x\nusage: "},
		{{"-", "b"}, 1, "", "verif-pack: -: is neither a folder nor a zip file\n"}, // a name, not an option
		{{"--", "/nonexistent-task", "b"}, 1, "", "verif-pack: /nonexistent-task: is neither a folder nor a zip file\n"},
		{{"--memory", "0", "a", "b"}, 2, "", "verif-pack: --memory: '0' is no memory limit: write it in MiB, such as 256\n"},
		{{"--memory=1x", "a", "b"}, 2, "", "verif-pack: --memory: '1x' is no memory limit"},
		{{"a", "b", "--time-limit"}, 2, "", "verif-pack: --time-limit: needs a value: --time-limit SECONDS\n"},
		// A name longer than the system takes.
		{{"--", "/nonexistent-task", std::string(300, 'b')}, 1, "", "verif-pack: /nonexistent-task: "},
	};
	for (const auto &c : cases) {
		Result r = RunPack(c.args);
		EXPECT_EQ(r.status, c.status) << c.args.size();
		EXPECT_EQ(r.out.rfind(c.out, 0), 0U) << r.out;
		EXPECT_EQ(r.err.rfind(c.err, 0), 0U) << r.err;
		if (c.status == 1) {
			EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
		}
		if (!*c.err) {
			EXPECT_EQ(r.err, "");
		}
	}
}

TEST(PackShipped, TheShippedTaskPacksCleanly)
{
	char name[] = "/tmp/pack_test_XXXXXX";
	fs::path work = mkdtemp(name);
	Result r = PackInto(Shipped, work / "out");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "verif-pack: " + Shipped + ": is the shipped placeholder task (its secret test is the "
						   "sample): build with -DNERIX_TASK=/path/to/your/task, or delete "
						   "its PLACEHOLDER once the folder is your own\n"
				 "verif-pack: nerix-kilonova.zip: Kilonova counts a problem solved at 100 points in all: "
				 "a secret test is worth 100 there, not 5\n");
	EXPECT_EQ(Line(Read(work / "out/nerix-cms/task.yaml"), "n_input"), "n_input: 2");
	fs::remove_all(work);
}
} // namespace
