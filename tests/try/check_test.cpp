// verif-try's checks of the task beyond its tests: the inputs by the
// task's validators (or the packages' text validator), and stress with a
// generator's inputs.
#include "fixture.h"

namespace {

// A file of the case: its path in the task folder, its text, and whether
// it is executable.
struct File {
	std::string path, text;
	bool executable = false;
};

struct CheckCase {
	const char *name;
	std::vector<File> files;
	std::vector<std::string> out; // lines the table holds
	int status;
	std::string err = "";         // a part of standard error
};

// A validator in Python that takes a number of at most max, the flag
// --max N or 5, and tells the number it does not take.
const char *const AtMost =
	"import sys\n"
	"limit = int(sys.argv[sys.argv.index('--max') + 1]) if '--max' in sys.argv else 5\n"
	"n = int(sys.stdin.read())\n"
	"if n > limit:\n"
	"    print('N =', n, 'is over', limit)\n"
	"    sys.exit(43)\n"
	"sys.exit(42)\n";

// Its build makes run from its source, as a build script of a folder
// validator does.
const char *const Build = "#!/bin/sh\nset -e\ncp check.sh run\nchmod +x run\n";
const char *const CheckSh =
	"#!/bin/sh\n[ \"$1\" = --max ] || { echo no flags; exit 1; }\nread n\n"
	"[ \"$n\" -le \"$2\" ] && exit 42\necho \"n=$n over $2\"\nexit 43\n";

} // namespace

class Checks : public Task {
protected:
	// A copy of the fixture's task with the case's files, tried.
	Result Checked(const std::string &name, const std::vector<File> &files, const std::vector<std::string> &args = {})
	{
		fs::path dir = work / name;
		fs::copy(task, dir, fs::copy_options::recursive);
		for (const File &f : files) {
			Write(dir / f.path, f.text);
			if (f.executable)
				fs::permissions(dir / f.path, fs::perms::owner_all, fs::perm_options::add);
		}
		std::vector<std::string> argv = args;
		argv.push_back(dir.string());
		return Try(argv);
	}
	void SetUp() override
	{
		Task::SetUp();
		Submit("accepted/echo.cpp", Echo);
	}
};

// Every input by each validator of the task, else by the text validator:
// 42 valid, 43 invalid with its first line of output (its standard error
// too), anything else its fault; the runs go on, the exit status is 1.
TEST_F(Checks, Validators)
{
	const std::vector<CheckCase> cases = {
		{"valid", {{"input_validators/at_most.py", "import sys\nsys.exit(42)\n"}}, {}, 0},
		{"own source", {{"input_validators/at_most.py", AtMost}},
		 {"invalid input: data/secret/10.in: input_validators/at_most.py: N = 10 is over 5"}, 1},
		{"each validator", {{"input_validators/a.py", AtMost}, {"input_validators/b.py", "import sys\nsys.exit(43)\n"}},
		 {"invalid input: data/sample/1.in: input_validators/b.py: exit status 43, without a word",
		  "invalid input: data/secret/2.in: input_validators/b.py: exit status 43, without a word",
		  "invalid input: data/secret/10.in: input_validators/a.py: N = 10 is over 5",
		  "invalid input: data/secret/10.in: input_validators/b.py: exit status 43, without a word"},
		 1},
		{"on standard error", {{"input_validators/err.py", "import sys\nif input() == '2':\n    print('said there', file=sys.stderr)\n    sys.exit(43)\nsys.exit(42)\n"}},
		 {"invalid input: data/secret/2.in: input_validators/err.py: said there"}, 1},
		// The nearest testdata.yaml: the group's, else data/'s.
		{"folder with flags",
		 {{"input_validators/range/build", Build, true},
		  {"input_validators/range/check.sh", CheckSh},
		  {"data/testdata.yaml", "input_validator_flags: --max 1\n"},
		  {"data/secret/testdata.yaml", "input_validator_flags: --max 5\n"}},
		 {"invalid input: data/secret/10.in: input_validators/range: n=10 over 5"}, 1},
		{"flags from data/",
		 {{"input_validators/range/build", Build, true},
		  {"input_validators/range/check.sh", CheckSh},
		  {"data/testdata.yaml", "input_validator_flags: --max 1\n"},
		  {"data/secret/testdata.yaml", "on_reject: continue\n"}},
		 {"invalid input: data/secret/2.in: input_validators/range: n=2 over 1",
		  "invalid input: data/secret/10.in: input_validators/range: n=10 over 1"},
		 1},
		// An empty testdata.yaml sets nothing; an empty key sets no flags.
		{"empty testdata.yaml",
		 {{"input_validators/at_most.py", AtMost},
		  {"data/testdata.yaml", "input_validator_flags: --max 1\n"},
		  {"data/secret/testdata.yaml", ""}},
		 {"invalid input: data/secret/2.in: input_validators/at_most.py: N = 2 is over 1",
		  "invalid input: data/secret/10.in: input_validators/at_most.py: N = 10 is over 1"},
		 1},
		{"no flags",
		 {{"input_validators/at_most.py", AtMost},
		  {"data/testdata.yaml", "input_validator_flags: --max 0\n"},
		  {"data/secret/testdata.yaml", "input_validator_flags:\n"}},
		 {"invalid input: data/sample/1.in: input_validators/at_most.py: N = 1 is over 0",
		  "invalid input: data/secret/10.in: input_validators/at_most.py: N = 10 is over 5"},
		 1},
		{"a program", {{"input_validators/check", "#!/bin/sh\nread n\n[ \"$n\" = 2 ] || exit 42\necho two\nexit 43\n", true}},
		 {"invalid input: data/secret/2.in: input_validators/check: two"}, 1},
		{"carriage return", {{"input_validators/crlf.py", "import sys\nsys.stdout.write('bad\\r\\nmore\\n')\nsys.exit(43)\n"}},
		 {"invalid input: data/sample/1.in: input_validators/crlf.py: bad",
		  "invalid input: data/secret/2.in: input_validators/crlf.py: bad",
		  "invalid input: data/secret/10.in: input_validators/crlf.py: bad"},
		 1},
		{"text validator", {{"data/secret/2.in", "2\x01\n"}},
		 {"invalid input: data/secret/2.in: text_input.cpp (the packages' text validator): byte 2: a control byte"}, 1},
		{"crashes", {{"input_validators/crash.py", "import os\nos.kill(os.getpid(), 11)\n"}},
		 {"input validator fault: data/sample/1.in: input_validators/crash.py: killed by signal 11 (SIGSEGV), "
		  "neither 42 (valid) nor 43 (invalid) (and on 2 more inputs)"},
		 1},
		{"exits 0", {{"input_validators/zero.py", "print('ok')\n"}},
		 {"input validator fault: data/sample/1.in: input_validators/zero.py: exit status 0, neither 42 (valid) nor 43 "
		  "(invalid): ok (and on 2 more inputs)"},
		 1},
		{"does not compile", {{"input_validators/broken.cpp", "int main() { return missing; }\n"}},
		 {"input validator input_validators/broken.cpp does not compile (its messages are on standard error)"}, 1,
		 "broken.cpp:1:21: error: "},
		{"build makes no run", {{"input_validators/range/build", "#!/bin/sh\necho built\n", true}},
		 {"input validator input_validators/range does not compile (its messages are on standard error)"}, 1,
		 "its build left no executable run\nbuilt\n"},
		{"build fails", {{"input_validators/range/build", Build + std::string("echo broken\nexit 2\n"), true},
				 {"input_validators/range/check.sh", CheckSh}},
		 {"input validator input_validators/range does not compile (its messages are on standard error)"}, 1,
		 "its build ended with status 2\nbroken\n"},
		{"folder without build", {{"input_validators/v/a.py", AtMost}, {"input_validators/v/b.h", "\n"}},
		 {"input validator input_validators/v not run: a folder needs an executable build, which makes run"}, 0},
		{"no program", {{"input_validators/README.md", "# about\n"}},
		 {"input validator input_validators/README.md not run: no language has the ending '.md'"}, 0},
		{"flags not text", {{"data/testdata.yaml", "input_validator_flags: [--max, 1]\n"}}, {}, 1,
		 "testdata.yaml: input_validator_flags is not a line of flags"},
		{"testdata.yaml not a map", {{"data/secret/testdata.yaml", "- --max\n"}}, {}, 1,
		 "testdata.yaml: is not a map of keys"},
		{"testdata.yaml not YAML", {{"data/testdata.yaml", "input_validator_flags: [\n"}}, {}, 1, "testdata.yaml"},
	};
	for (size_t i = 0; i < cases.size(); i++) {
		const auto &c = cases[i];
		Result r = Checked("case" + std::to_string(i), c.files);
		EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
		for (const std::string &line : c.out)
			EXPECT_TRUE(Has(r.out, "\n" + line + "\n")) << c.name << ": " << line << "\n" << r.out;
		size_t told = 0;
		for (const char *mark : {"invalid input: ", "input validator "})
			for (size_t at = r.out.find(mark); at != std::string::npos; at = r.out.find(mark, at + 1))
				told++;
		EXPECT_EQ(told, c.out.size()) << c.name << "\n" << r.out;
		EXPECT_TRUE(Has(r.err, c.err)) << c.name << "\n" << r.err;
		// The runs went on: the table is there.
		if (c.err.find("testdata.yaml") == std::string::npos) {
			EXPECT_EQ(Row(r.out, "accepted/echo.cpp").size(), (size_t)HoldsOn + 1) << c.name << "\n" << r.out;
		}
	}
}

// The report marks the test whose input is invalid; the JSON holds each
// validator's verdict on each test, and each run's answer both ways.
TEST_F(Checks, InvalidInReport)
{
	fs::path json = work / "t.json";
	Result r = Checked("t", {{"input_validators/at_most.py", AtMost}},
			   {"--report", report.string(), "--json", json.string()});
	EXPECT_EQ(r.status, 1) << r.out << r.err;
	std::string all = Read(json);
	EXPECT_TRUE(Has(all, "{\"validator\":\"input_validators/at_most.py\",\"test\":\"secret/10\",\"accepted\":false,"
			     "\"message\":\"N = 10 is over 5\"}"))
		<< all;
	EXPECT_TRUE(Has(all, "{\"validator\":\"input_validators/at_most.py\",\"test\":\"secret/2\",\"accepted\":true,"
			     "\"message\":null}"))
		<< all;
	EXPECT_TRUE(Has(all, "\"answers\":[{\"from\":\"stdout\",\"verdict\":\"AC\"")) << all;
	EXPECT_TRUE(Has(all, "{\"from\":\"nerix.out\",\"verdict\":\"AC\"")) << all;
	EXPECT_TRUE(Has(all, "\"holds_on\":\"both\"")) << all;
	std::string page = Read(report);
	EXPECT_TRUE(Has(page, "<th class=\"invalid\">secret/10<div class=\"why\">invalid input</div></th>")) << page;
	EXPECT_FALSE(Has(page, "<th class=\"invalid\">secret/2")) << page;
	EXPECT_TRUE(Has(page, "invalid input: data/secret/10.in: input_validators/at_most.py: N = 10 is over 5")) << page;
}

// A task of 20 tests, each valid by the task's validator, and its right
// submission: nothing to say, status 0.
TEST_F(Checks, TwentyTests)
{
	std::vector<File> files = {{"input_validators/range.py",
				    "import sys\nn = int(sys.stdin.readline())\nsys.exit(42 if 1 <= n <= 20 else 43)\n"}};
	for (int n = 1; n <= 20; n++) {
		files.push_back({"data/secret/" + std::to_string(n) + ".in", std::to_string(n) + "\n"});
		files.push_back({"data/secret/" + std::to_string(n) + ".ans", "3.14\n"});
	}
	Result r = Checked("twenty", files);
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_FALSE(Has(r.out, "invalid")) << r.out;
	EXPECT_EQ(Row(r.out, "accepted/echo.cpp")[Agrees], "yes") << r.out;
}

namespace {

// A submission in Python that answers a, an expression of the input n,
// both ways, then runs then.
std::string Answers(const std::string &a, const std::string &then = "")
{
	return "import sys\nn = int(input())\na = " + a + "\nprint(a)\nopen('nerix.out', 'w').write(a + '\\n')\n" + then;
}

// A submission that is wrong on the input n alone, which no test has.
std::string WrongOn(int n)
{
	return Answers("'9.99' if n == " + std::to_string(n) + " else '3.14'");
}

// The generator: the seed is the input.
const char *const SeedGenerator = "import sys\nprint(sys.argv[1])\n";

} // namespace

// The generator's inputs, each validated, answered by the main
// submission, run by the others: what it finds is a line, and the input
// and its answer into --into; status 1.
TEST_F(Checks, Stress)
{
	Write(work / "gen.py", SeedGenerator);
	Submit("wrong_answer/wrong_on_3.py", WrongOn(3));
	Submit("wrong_answer/wrong_on_1.py", WrongOn(1)); // a test catches it: not run
	// Every test accepts it on standard output, the way watched.
	Submit("wrong_answer/stdout_wrong_on_5.py", "n = int(input())\nprint('9.99' if n == 5 else '3.14')\n");
	Submit("accepted/crash_on_4.py", Answers("'3.14'", "sys.exit(3 if n == 4 else 0)\n"));
	fs::path into = work / "found";
	Result r = Checked("weak", {}, {"--stress", (work / "gen.py").string(), "--seeds", "5", "--into", into.string()});
	EXPECT_EQ(r.status, 1) << r.out << r.err;
	EXPECT_TRUE(Has(r.out, "answered by accepted/crash_on_4.py; tried: 3 other submissions\n")) << r.out;
	EXPECT_TRUE(Has(r.out, "\nseed 5: wrong_answer/stdout_wrong_on_5.py gets WA: 0 Raspuns incorect: ")) << r.out;
	EXPECT_TRUE(Has(r.out, " (standard output, as DOMjudge, Kattis and DMOJ read it)\n")) << r.out;
	EXPECT_TRUE(Has(r.out, "\nseed 3: wrong_answer/wrong_on_3.py gets WA: 0 Raspuns incorect")) << r.out;
	EXPECT_TRUE(Has(r.out, "\nseed 4: accepted/crash_on_4.py (the main submission) gets RTE: exit status 3; no answer\n"))
		<< r.out;
	EXPECT_FALSE(Has(r.out, "wrong_on_1")) << r.out;
	EXPECT_TRUE(Has(r.out, "\nstress: 3 of 5 seeds found something\n")) << r.out;
	EXPECT_EQ(Read(into / "stress-3.in"), "3\n");
	EXPECT_EQ(Read(into / "stress-3.ans"), "3.14\n");
	EXPECT_EQ(Read(into / "stress-4.in"), "4\n");
	EXPECT_FALSE(fs::exists(into / "stress-4.ans"));
	EXPECT_FALSE(fs::exists(into / "stress-1.in"));
	// --main names the submission that answers; an accepted one caught
	// there is a line too.
	r = Checked("main", {}, {"--stress", (work / "gen.py").string(), "--seeds", "5", "--into", into.string(), "--main",
				 "accepted/echo.cpp"});
	EXPECT_EQ(r.status, 1) << r.out << r.err;
	EXPECT_TRUE(Has(r.out, "\nseed 4: accepted/crash_on_4.py gets RTE: exit status 3\n")) << r.out;
	EXPECT_TRUE(Has(r.out, "\nseed 3: wrong_answer/wrong_on_3.py gets WA")) << r.out;
	EXPECT_EQ(Read(into / "stress-4.ans"), "3.14\n");
	// A main submission that does not hold is said to; one of no name
	// that was tried stops the stress.
	r = Checked("wrong main", {}, {"--stress", (work / "gen.py").string(), "--seeds", "1", "--into", into.string(),
				       "--main", "wrong_answer/stdout_wrong_on_5.py"});
	EXPECT_TRUE(Has(r.out, "\nstress: warning: wrong_answer/stdout_wrong_on_5.py does not get its folder's result on "
			       "the task's tests: its answers may be wrong\n"))
		<< r.out;
	EXPECT_TRUE(Has(r.out, "\nseed 1: wrong_answer/stdout_wrong_on_5.py (the main submission) wrote nothing on "
			       "nerix.out; no answer\n"))
		<< r.out;
	r = Checked("no main", {}, {"--stress", (work / "gen.py").string(), "--main", "accepted/none.cpp"});
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(Has(r.err, "verif-try: --main accepted/none.cpp: no submission of that name was tried\n")) << r.err;
}

// Right submissions: nothing found, status 0, nothing written.
TEST_F(Checks, StressFindsNothing)
{
	Write(work / "gen.py", SeedGenerator);
	Submit("accepted/echo.py", Answers("'3.14'"));
	Submit("wrong_answer/wrong_on_1.py", WrongOn(1));
	fs::path into = work / "found";
	Result r = Checked("right", {}, {"--stress", (work / "gen.py").string(), "--seeds", "6", "--into", into.string()});
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_TRUE(Has(r.out, "stress: 6 seeds of ")) << r.out;
	EXPECT_TRUE(Has(r.out, "\nstress: nothing found\n")) << r.out;
	EXPECT_FALSE(fs::exists(into));
}

// The generator's faults: an input the validator does not take, a
// generator that fails or does not compile; the stress folder inside the
// task.
TEST_F(Checks, StressGeneratorFaults)
{
	Write(work / "gen.py", SeedGenerator);
	Write(work / "fails.py", "import sys\nsys.exit(int(sys.argv[1]) == 2)\n");
	Write(work / "broken.cpp", "int main() { return missing; }\n");
	fs::path into = work / "found";
	Result r = Checked("invalid", {{"input_validators/at_most.py", "import sys\nn = int(input())\n"
									"print('over 3') if n > 3 else None\nsys.exit(43 if n > 3 else 42)\n"}},
			   {"--stress", (work / "gen.py").string(), "--seeds", "5", "--into", into.string()});
	EXPECT_EQ(r.status, 1) << r.out << r.err;
	EXPECT_TRUE(Has(r.out, "\nseed 4: the generator's input is invalid: input_validators/at_most.py: over 3\n")) << r.out;
	EXPECT_TRUE(Has(r.out, "\nseed 5: the generator's input is invalid")) << r.out;
	// The task's own invalid input is said too, before the stress.
	EXPECT_EQ(r.out.find("invalid input: data/secret/10.in: input_validators/at_most.py: over 3\nstress: "), 0u) << r.out;
	EXPECT_FALSE(Has(r.out, "seed 3")) << r.out;
	EXPECT_FALSE(fs::exists(into)); // an invalid input is no test
	r = Checked("fails", {}, {"--stress", (work / "fails.py").string(), "--seeds", "3", "--into", into.string()});
	EXPECT_EQ(r.status, 1) << r.out << r.err;
	EXPECT_TRUE(Has(r.out, "\nseed 2: the generator failed: exit status 1\n")) << r.out;
	r = Checked("broken", {}, {"--stress", (work / "broken.cpp").string(), "--into", into.string()});
	EXPECT_EQ(r.status, 1) << r.out << r.err;
	EXPECT_TRUE(Has(r.err, "broken.cpp: the generator does not compile:\n")) << r.err;
	EXPECT_EQ(r.out, "");
	// A name of the stress folder that is not a file is not replaced.
	fs::create_directories(into);
	fs::create_symlink(work / "gen.py", into / "stress-7.in");
	Submit("wrong_answer/wrong_on_7.py", WrongOn(7));
	r = Checked("link", {}, {"--stress", (work / "gen.py").string(), "--seeds", "7", "--into", into.string()});
	EXPECT_EQ(r.status, 1) << r.out << r.err;
	EXPECT_TRUE(Has(r.err, "found/stress-7.in: is there and not a file: not replaced")) << r.err;
	EXPECT_EQ(Read(work / "gen.py"), SeedGenerator);
	r = Checked("inside", {}, {"--stress", (work / "gen.py").string(), "--into", (work / "inside/stress").string()});
	EXPECT_EQ(r.status, 1) << r.out << r.err;
	EXPECT_TRUE(Has(r.err, "inside/stress: is inside the task folder")) << r.err;
	EXPECT_FALSE(fs::exists(work / "inside/stress"));
}

// Each run's answer read both ways: standard output as DOMjudge, Kattis
// and DMOJ read it, nerix.out as CMS, ejudge, Kilonova and Polygon do. A
// submission that holds one way only is NO, with the judges where it
// fails, unless --io names the way that counts.
TEST_F(Checks, Ways)
{
	const std::string head = "#include <cstdio>\nint main() { ";
	const std::string file = "std::FILE *f = std::fopen(\"nerix.out\", \"w\"); std::fputs(";
	Submit("accepted/to_file.cpp", head + file + "\"3.14\\n\", f); return std::fclose(f); }\n");
	Submit("accepted/to_stdout.cpp", head + "std::puts(\"3.14\"); }\n");
	Submit("wrong_answer/wa.cpp", head + "std::puts(\"2\"); " + file + "\"2\\n\", f); return std::fclose(f); }\n");
	Submit("wrong_answer/right_in_file.cpp",
	       head + "std::puts(\"2\"); " + file + "\"3.14\\n\", f); return std::fclose(f); }\n");
	Submit("run_time_error/exit.cpp", "int main() { return 3; }\n");
	// A nerix.out that is a link reads empty: its target is never read.
	Submit("wrong_answer/link.cpp", "#include <cstdio>\n#include <unistd.h>\nint main() { std::FILE *f = "
					"std::fopen(\"real\", \"w\"); std::fputs(\"3.14\\n\", f); std::fclose(f); "
					"return symlink(\"real\", \"nerix.out\"); }\n");
	struct Row {
		const char *name, *result, *agrees, *answer, *holds;
	};
	const char *const stdio = "DOMjudge, Kattis and DMOJ";
	const char *const files = "CMS, ejudge, Kilonova and Polygon";
	const struct {
		std::vector<std::string> io;
		const char *first; // the line on the ways
		std::vector<Row> rows;
	} cases[] = {
		{{},
		 "answers read both ways: standard output as DOMjudge, Kattis and DMOJ read it, nerix.out as CMS, ejudge, "
		 "Kilonova and Polygon do",
		 {{"accepted/echo.cpp", "AC", "yes", "both", "both"},
		  {"accepted/to_file.cpp", "WA", "NO", "nerix.out", files},
		  {"accepted/to_stdout.cpp", "WA", "NO", "stdout", stdio},
		  {"wrong_answer/wa.cpp", "WA", "yes", "both", "both"},
		  {"wrong_answer/right_in_file.cpp", "AC", "NO", "both", stdio},
		  {"run_time_error/exit.cpp", "RTE", "yes", "none", "both"},
		  {"wrong_answer/link.cpp", "WA", "yes", "nerix.out", "both"}}},
		{{"--io", "files"},
		 "answers read one way (--io files): nerix.out, as CMS, ejudge, Kilonova and Polygon read it",
		 {{"accepted/echo.cpp", "AC", "yes", "both", files},
		  {"accepted/to_file.cpp", "AC", "yes", "nerix.out", files},
		  {"accepted/to_stdout.cpp", "WA", "NO", "stdout", "none"},
		  {"wrong_answer/right_in_file.cpp", "AC", "NO", "both", "none"}}},
		{{"--io", "stdio"},
		 "answers read one way (--io stdio): standard output, as DOMjudge, Kattis and DMOJ read it",
		 {{"accepted/to_file.cpp", "WA", "NO", "nerix.out", "none"},
		  {"accepted/to_stdout.cpp", "AC", "yes", "stdout", stdio},
		  {"wrong_answer/right_in_file.cpp", "WA", "yes", "both", stdio}}},
	};
	for (const auto &c : cases) {
		std::vector<std::string> args = c.io;
		args.push_back(task.string());
		Result r = Try(args);
		std::string io = testing::PrintToString(c.io);
		EXPECT_EQ(r.status, 1) << io << "\n" << r.out << r.err;
		EXPECT_TRUE(Has(r.out, "\n" + std::string(c.first) + "\n")) << io << "\n" << r.out << r.err;
		for (const Row &row : c.rows) {
			std::vector<std::string> cols = ::Row(r.out, row.name);
			ASSERT_EQ(cols.size(), (size_t)HoldsOn + 1) << io << " " << row.name << "\n" << r.out;
			EXPECT_EQ(cols[ResultColumn], row.result) << io << " " << row.name << "\n" << r.out;
			EXPECT_EQ(cols[Agrees], row.agrees) << io << " " << row.name << "\n" << r.out;
			EXPECT_EQ(cols[Answer], row.answer) << io << " " << row.name << "\n" << r.out;
			EXPECT_EQ(cols[HoldsOn], row.holds) << io << " " << row.name << "\n" << r.out;
		}
		bool both = c.io.empty();
		EXPECT_EQ(Has(r.out, "\naccepted/to_file.cpp: NO on DOMjudge, Kattis and DMOJ, which read standard output; it "
				     "holds on CMS, ejudge, Kilonova and Polygon, which read nerix.out\n"),
			  both)
			<< io << "\n" << r.out;
		EXPECT_EQ(Has(r.out, "\naccepted/to_stdout.cpp: WA on sample/1: 0 Nu exista fisier de iesire!: it made no "
				     "nerix.out\n"),
			  c.io.empty() || c.io[1] == "files")
			<< io << "\n" << r.out;
	}
}

// On a terminal, the seeds done, cleared before the lines.
TEST_F(Checks, StressProgressOnATerminal)
{
	if (Execute({"sh", "-c", "command -v script"}).out.empty())
		GTEST_SKIP() << "no script(1) to make a terminal";
	Write(work / "gen.py", SeedGenerator);
	Result r = Execute({"script", "-qec",
			    Program + " -j 2 --stress " + (work / "gen.py").string() + " --seeds 3 --into " +
				    (work / "found").string() + " " + task.string(),
			    "/dev/null"});
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_TRUE(Has(r.out, "\rverif-try: stress: 3 of 3 seeds\r\033[K")) << r.out;
	EXPECT_LT(r.out.find("3 of 3 seeds"), r.out.find("stress: 3 seeds of")) << r.out;
}

TEST(CheckArguments, Wrong)
{
	for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
		     {"--seeds", "3", "a"}, {"--into", "x", "a"}, {"--main", "x", "a"},
		     {"--stress", "g", "--seeds", "0", "a"}, {"--stress", "g", "--report", "r", "a"}, {"a", "--stress"},
		     {"--io", "both", "a"}, {"--io", "a"}}) {
		std::vector<std::string> argv{Program};
		argv.insert(argv.end(), args.begin(), args.end());
		Result r = Execute(argv);
		EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
		EXPECT_TRUE(Has(r.err, "usage: verif-try")) << r.err;
	}
}
