// verif-try, the real program, on small task folders made here: the
// results against the folders, what a wrong answer file, a mislabelled
// submission and a tight time limit show, hostile submissions, the
// languages, the arguments, the report in a real browser.
//   try_test VERIF_TRY VERIF_PACK
#include <gtest/gtest.h>

#include "../io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Program, Pack;

Result Try(const std::vector<std::string> &args, const std::vector<std::string> &env = {})
{
	std::vector<std::string> argv{Program, "-j", "4"};
	argv.insert(argv.end(), args.begin(), args.end());
	return Execute(argv, env);
}

// The columns of the table's row of the submission name (folder/file).
std::vector<std::string> Row(const std::string &table, const std::string &name)
{
	std::istringstream lines(table);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.rfind(name + "  ", 0) != 0)
			continue;
		std::vector<std::string> cols;
		std::regex gap("  +");
		for (std::sregex_token_iterator it(line.begin(), line.end(), gap, -1), end; it != end; ++it)
			cols.push_back(*it);
		return cols;
	}
	return {};
}

enum { Name, Language, ResultColumn, Expected, Agrees, Slowest, Memory, Answer };

bool Has(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// Every input holds its test's name, every answer 3.14.
const char *const Echo = "#include <cstdio>\nint main() { std::puts(\"3.14\"); }\n";

// A program that burns its own CPU time, then answers.
std::string Burn(double seconds)
{
	return "#include <cstdio>\n#include <ctime>\nint main() { while (std::clock() < " + std::to_string(seconds) +
	       " * CLOCKS_PER_SEC) {} std::puts(\"3.14\"); }\n";
}

class Task : public ::testing::Test {
protected:
	fs::path work, task, report;

	void SetUp() override
	{
		char name[] = "/tmp/try_test_XXXXXX";
		work = mkdtemp(name);
		fs::permissions(work, fs::perms::all);
		task = work / "nerix";
		report = work / "report.html";
		Write(task / "problem.yaml", "name: Fixture\nlimits:\n  memory: 256\n");
		Write(task / ".timelimit", "0.5\n");
		for (const char *t : {"sample/1", "secret/2", "secret/10"}) {
			Write(task / "data" / (std::string(t) + ".in"), fs::path(t).filename().string() + "\n");
			Write(task / "data" / (std::string(t) + ".ans"), "3.14\n");
		}
	}
	void TearDown() override { fs::remove_all(work); }

	void Submit(const std::string &relative, const std::string &source)
	{
		Write(task / "submissions" / relative, source);
	}
	Result Run() { return Try({"--report", report.string(), "--", task.string()}); }
};

struct Case {
	const char *name;   // folder/file
	std::string source;
	const char *result; // the result column; empty: any
	const char *agrees;
};

void Expect(const Result &r, const std::vector<Case> &cases)
{
	for (const Case &c : cases) {
		std::vector<std::string> row = Row(r.out, c.name);
		ASSERT_GT(row.size(), (size_t)Agrees) << c.name << "\n" << r.out << r.err;
		if (*c.result != '\0') { // else the case checks it
			EXPECT_EQ(row[ResultColumn], c.result) << c.name << "\n" << r.out << r.err;
		}
		EXPECT_EQ(row[Agrees], c.agrees) << c.name << "\n" << r.out << r.err;
	}
}

} // namespace

class TryTask : public Task {
protected:
	void SubmitAll(const std::vector<Case> &cases)
	{
		for (const Case &c : cases)
			Submit(c.name, c.source);
	}
};

// Each folder's result, read in test order: samples first, then the
// secret tests in natural order (2 before 10).
TEST_F(TryTask, ResultsAgainstFolders)
{
	const std::string byTest = "#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n"
				   "int main() { char l[16] = \"\"; if (!std::fgets(l, sizeof l, stdin)) return 9;\n";
	std::vector<Case> cases = {
		{"accepted/echo.cpp", Echo, "AC", "yes"},
		{"accepted/echo.c", "#include <stdio.h>\nint main(void) { puts(\"3.15\"); return 0; }\n", "AC", "yes"},
		{"accepted/echo.py", "print('3.13')\n", "AC", "yes"},
		{"accepted/file.cpp",
		 "#include <cstdio>\nint main() { std::FILE *f = std::fopen(\"nerix.out\", \"w\"); "
		 "std::fputs(\"3.14\\n\", f); return std::fclose(f); }\n",
		 "AC", "yes"},
		{"wrong_answer/wa.cpp", "#include <cstdio>\nint main() { std::puts(\"3.16\"); }\n", "WA", "yes"},
		{"wrong_answer/ten_then_two.cpp",
		 byTest + "if (!std::strcmp(l, \"10\\n\")) return 3; std::puts(std::strcmp(l, \"2\\n\") ? \"3.14\" : \"2\"); }\n",
		 "WA", "yes"},
		{"run_time_error/sample.cpp",
		 byTest + "if (!std::strcmp(l, \"1\\n\")) std::abort(); std::puts(\"0\"); }\n", "RTE", "yes"},
		{"run_time_error/exit.cpp", "int main() { return 3; }\n", "RTE", "yes"},
		{"time_limit_exceeded/loop.cpp", "int main() { for (volatile int i = 0;; i++) {} }\n", "TLE", "yes"},
		{"rejected/wa.cpp", "int main() {}\n", "WA", "yes"},
		{"brute_force/slow_on_10.cpp",
		 byTest + "if (!std::strcmp(l, \"10\\n\")) for (volatile int i = 0;; i++) {} std::puts(\"3.14\"); }\n",
		 "TLE", "yes"},
		{"extra/any.cpp", Echo, "AC", "-"},
	};
	SubmitAll(cases);
	Result r = Run();
	Expect(r, cases);
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_EQ(Row(r.out, "accepted/file.cpp")[Answer], "nerix.out");
	EXPECT_EQ(Row(r.out, "accepted/echo.cpp")[Answer], "stdout");
	EXPECT_EQ(Row(r.out, "accepted/echo.py")[Language], "Python 3");
	EXPECT_TRUE(Has(r.out, "wrong_answer/ten_then_two.cpp: WA on secret/2: 0 Raspuns incorect")) << r.out;
	EXPECT_TRUE(Has(r.out, "run_time_error/sample.cpp: RTE on sample/1: killed by signal 6 (SIGABRT)")) << r.out;
	// Standard error is no terminal here: no progress line; and every
	// accepted run is fast.
	EXPECT_FALSE(Has(r.err, "runs, about")) << r.err;
	EXPECT_FALSE(Has(r.err, "more than half")) << r.err;
	EXPECT_FALSE(Has(r.err, "no accepted submission")) << r.err;
}

// A name with a newline or a terminal's escape in it makes no row of its
// own and no colour: each control byte is shown as \xNN. (The reader
// takes no such name for a test.)
TEST_F(TryTask, NamesShownPlain)
{
	Submit("accepted/two\nlines.cpp", Echo);
	Submit("accepted/\033[31mred.cpp", Echo);
	Result r = Run();
	Expect(r, {{"accepted/two\\x0alines.cpp", "", "AC", "yes"}, {"accepted/\\x1b[31mred.cpp", "", "AC", "yes"}});
	EXPECT_TRUE(Has(r.out, "(submissions/accepted/")) << r.out;
	EXPECT_FALSE(Has(r.out, "\033")) << r.out;
	EXPECT_FALSE(Has(r.out, "\nlines.cpp")) << r.out;
	EXPECT_TRUE(Has(Read(report), "<td>accepted/two\\x0alines.cpp</td>"));
}

// The 2023-07-draft format asks of a folder which verdicts every test may
// get and which one test must get: a wrong answer that also crashes is not
// a wrong_answer submission there, as it is in the legacy format.
TEST_F(TryTask, DraftFolders)
{
	const std::string crashOn10 = "#include <cstdio>\n#include <cstring>\nint main() { char l[16] = \"\"; "
				      "if (!std::fgets(l, sizeof l, stdin)) return 9; "
				      "if (!std::strcmp(l, \"10\\n\")) return 3; std::puts(\"2\"); }\n";
	Submit("accepted/echo.cpp", Echo);
	Submit("wrong_answer/crash_on_10.cpp", crashOn10);
	Submit("brute_force/wa.cpp", "int main() {}\n");
	Result legacy = Run();
	Expect(legacy, {{"wrong_answer/crash_on_10.cpp", "", "WA", "yes"}, {"brute_force/wa.cpp", "", "WA", "NO"}});
	fs::remove(task / ".timelimit");
	Write(task / "problem.yaml", "problem_format_version: 2023-07-draft\nname: Fixture\nlimits:\n  time_limit: 0.5\n");
	Result draft = Run();
	Expect(draft, {{"accepted/echo.cpp", "", "AC", "yes"},
		       {"wrong_answer/crash_on_10.cpp", "", "WA", "NO"},
		       {"brute_force/wa.cpp", "", "WA", "NO"}});
	EXPECT_EQ(Row(draft.out, "wrong_answer/crash_on_10.cpp")[Expected], "WA, else AC");
	EXPECT_EQ(draft.status, 1);
}

// What the organiser must see, each in the table, the exit status and the
// report: a submission in the wrong folder, an answer file that no
// submission matches, a time limit that the accepted runs barely meet.
TEST_F(TryTask, Mislabelled)
{
	Submit("accepted/echo.cpp", Echo);
	Submit("wrong_answer/right.cpp", Echo);
	Result r = Run();
	Expect(r, {{"accepted/echo.cpp", "", "AC", "yes"}, {"wrong_answer/right.cpp", "", "AC", "NO"}});
	EXPECT_EQ(r.status, 1);
	std::string page = Read(report);
	EXPECT_TRUE(Has(page, "<td class=\"NO\">NO</td>")) << page;
}

TEST_F(TryTask, WrongAnswerFile)
{
	Write(task / "data/secret/10.ans", "3.1\n"); // a digit short
	Submit("accepted/echo.cpp", Echo);
	Result r = Run();
	Expect(r, {{"accepted/echo.cpp", "", "WA", "NO"}});
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(Has(r.out, "accepted/echo.cpp: WA on secret/10: 0 Raspuns incorect sau precizie incorecta")) << r.out;
	std::string page = Read(report);
	EXPECT_TRUE(Has(page, "0 Raspuns incorect sau precizie incorecta")) << page;
	// One that starts with a byte-order mark is refused before any run.
	Write(task / "data/secret/10.ans", "\xEF\xBB\xBF" "3.14\n");
	r = Run();
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_TRUE(Has(r.err, "10.ans: starts with a UTF-8 byte-order mark")) << r.err;
}

// The runs burn their own CPU time, clear of each bound, so that no load
// of the machine moves them across one; the limit is a second, so that
// the wall clock's 4 s leave room for them on a busy machine.
TEST_F(TryTask, TightTimeLimit)
{
	Write(task / ".timelimit", "1\n");
	Submit("accepted/slow.cpp", Burn(0.6)); // more than half of 1 s
	Result r = Run();
	Expect(r, {{"accepted/slow.cpp", "", "AC", "yes"}});
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_TRUE(Has(r.out, "the slowest accepted run: 0.6")) << r.out;
	const char *warning = "uses more than half of the time limit";
	EXPECT_TRUE(Has(r.err, warning)) << r.err;
	EXPECT_TRUE(Has(Read(report), warning));
}

TEST_F(TryTask, SensitiveToTheTimeLimit)
{
	Write(task / ".timelimit", "1\n");
	Submit("accepted/slower.cpp", Burn(1.2)); // past 1 s, within 1.5 s
	Result r = Run();
	Expect(r, {{"accepted/slower.cpp", "", "TLE", "NO"}});
	EXPECT_EQ(r.status, 1);
	const char *note = "accepted/slower.cpp: sensitive to the time limit: TLE at 1 s, AC at 1.5 s";
	EXPECT_TRUE(Has(r.out, note)) << r.out;
	EXPECT_TRUE(Has(Read(report), note));
}

// Without a time limit, problemtools' rule: the slowest accepted run
// times 2, up to the next whole second; the other runs are read at it.
TEST_F(TryTask, ProposedTimeLimit)
{
	fs::remove(task / ".timelimit");
	Submit("accepted/fast.cpp", Echo);
	Submit("accepted/slow.cpp", Burn(0.6));
	Submit("time_limit_exceeded/slower.cpp", "int main() { for (volatile int i = 0;; i++) {} }\n");
	Result r = Run();
	EXPECT_TRUE(Has(r.out, "time limit: 2 s, proposed")) << r.out;
	Expect(r, {{"accepted/slow.cpp", "", "AC", "yes"}, {"time_limit_exceeded/slower.cpp", "", "TLE", "yes"}});
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_TRUE(Has(Read(report), "time limit: 2 s, proposed"));
}

// A language is tried when its compiler is on PATH, else listed as not
// tried, which fails nothing. A source that does not compile shows the
// compiler's own messages.
TEST_F(TryTask, Languages)
{
	Write(task / ".timelimit", "5\n"); // a virtual machine starts in far less CPU time
	Submit("accepted/echo.cpp", Echo);
	Submit("accepted/Main.java",
	       "public class Main { public static void main(String[] a) { System.out.println(\"3.14\"); } }\n");
	Submit("accepted/notes.txt", "not a program\n");
	Submit("accepted/several/a.cpp", Echo);
	// An interpreter that the runs' user cannot reach, or that the runs do
	// not see, is passed over.
	fs::path hidden = work / "hidden";
	fs::path unseen = work / "unseen";
	for (const fs::path &dir : {hidden, unseen}) {
		Write(dir / "python3", "#!/bin/sh\nexit 1\n");
		fs::permissions(dir / "python3", fs::perms::all);
	}
	fs::permissions(hidden, fs::perms::owner_all);
	Submit("accepted/echo.py", "print('3.14')\n");
	const char *path = std::getenv("PATH");
	Result r = Try({"--report", report.string(), task.string()},
		       {"PATH=" + hidden.string() + ":" + unseen.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
	bool java = !Execute({"sh", "-c", "command -v javac"}).out.empty();
	Expect(r, {{"accepted/echo.cpp", "", "AC", "yes"},
		   {"accepted/echo.py", "", "AC", "yes"},
		   {"accepted/Main.java", "", java ? "AC" : "-", java ? "yes" : "not tried"},
		   {"accepted/notes.txt", "", "-", "not tried"},
		   {"accepted/several", "", "-", "not tried"}});
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_TRUE(Has(r.out, "accepted/notes.txt: not tried: no language has the ending '.txt'")) << r.out;
	// With no compiler on PATH, nothing is tried, and nothing fails.
	r = Try({task.string()}, {"PATH=" + (work / "none").string()});
	Expect(r, {{"accepted/echo.cpp", "", "-", "not tried"}, {"accepted/Main.java", "", "-", "not tried"}});
	EXPECT_TRUE(Has(r.err, "no accepted submission was tried")) << r.err;
	EXPECT_TRUE(Has(r.out, "accepted/Main.java: not tried: javac is not on PATH")) << r.out;
	EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// A file's name is never an option of a compiler, an interpreter or a
// program.
TEST_F(TryTask, NamesNotOptions)
{
	const std::vector<Case> cases = {
		{"accepted/-v.cpp", Echo, "AC", "yes"},
		{"accepted/-o.c", "#include <stdio.h>\nint main(void) { puts(\"3.14\"); }\n", "AC", "yes"},
		{"accepted/-x.py", "print('3.14')\n", "AC", "yes"},
		{"accepted/--.py", "print('3.14')\n", "AC", "yes"},
		// Its class would reach the virtual machine as an option.
		{"accepted/-x.java", "class Main { public static void main(String[] a) { System.out.println(\"3.14\"); } }\n",
		 "-", "not tried"},
	};
	SubmitAll(cases);
	Result r = Run();
	Expect(r, cases);
	EXPECT_TRUE(Has(r.out, "accepted/-x.java: not tried: '-x' is not a class name")) << r.out;
	EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST_F(TryTask, CompileError)
{
	Submit("accepted/broken.cpp", "int main() { return missing; }\n");
	Submit("rejected/broken.py", "print(\n");
	// A compile stopped at a limit: its object file would be past the cap
	// on what a compile writes.
	Submit("rejected/huge.cpp", "char big[300 << 20] = {1};\nint main() { return big[0] - 1; }\n");
	Result r = Run();
	Expect(r, {{"accepted/broken.cpp", "", "CE", "NO"}, {"rejected/broken.py", "", "CE", "yes"},
		   {"rejected/huge.cpp", "", "CE", "yes"}});
	// The assembler, stopped at the cap, says so; the compiler's driver
	// has removed the file.
	EXPECT_TRUE(Has(r.err, "File size limit exceeded")) << r.err;
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(Has(r.err, "verif-try: submissions/accepted/broken.cpp does not compile:")) << r.err;
	EXPECT_TRUE(Has(r.err, "broken.cpp:1:21: error: ")) << r.err;
	EXPECT_TRUE(Has(r.err, "missing")) << r.err;
	EXPECT_TRUE(Has(r.err, "SyntaxError")) << r.err;
	EXPECT_TRUE(Has(Read(report), "broken.cpp:1:21: error: "));
}

// Whether a process that has mark for a whole argument is running.
bool Running(const std::string &mark)
{
	for (const fs::directory_entry &e : fs::directory_iterator("/proc")) {
		std::string cmdline = Read(e.path() / "cmdline");
		for (char &c : cmdline)
			c = c == '\0' ? ' ' : c;
		if (Has(cmdline, " " + mark + " "))
			return true;
	}
	return false;
}

// A day of sleep that names this test process and its case n, so that
// the processes of another test run at once are not taken for its own.
std::string Mark(int n)
{
	return "86399." + std::to_string(getpid()) + std::to_string(n);
}

// Hostile submissions: none may hang verif-try, leave a process behind,
// reach the answers or another run, or get another verdict than its own.
TEST_F(TryTask, Hostile)
{
	Write(task / ".timelimit", "0.2\n");
	const std::string head = "#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n#include <unistd.h>\n"
				 "#include <string>\n#include <vector>\n#include <ftw.h>\n#include <fstream>\n";
	std::vector<Case> cases = {
		{"accepted/echo.cpp", Echo, "AC", "yes"},
		{"time_limit_exceeded/loop.cpp", "int main() { for (volatile int i = 0;; i++) {} }\n", "TLE", "yes"},
		{"time_limit_exceeded/sleep.cpp", head + "int main() { for (;;) pause(); }\n", "TLE", "yes"},
		{"brute_force/fork_bomb.cpp", head + "int main() { for (;;) fork(); }\n", "", "yes"},
		{"run_time_error/memory.cpp",
		 head + "int main() { std::vector<char> v(8ULL << 30, 1); std::printf(\"%d\\n\", v[12345]); }\n", "RTE",
		 "yes"},
		{"run_time_error/stdout.cpp",
		 head + "int main() { static char b[1 << 20]; std::memset(b, '7', sizeof b); "
			"for (int i = 0; i < 2048; i++) if (write(1, b, sizeof b) < 0) return 0; }\n",
		 "OLE", "yes"},
		{"run_time_error/file.cpp",
		 head + "int main() { static char b[1 << 20]; std::memset(b, '7', sizeof b); "
			"std::FILE *f = std::fopen(\"nerix.out\", \"w\"); "
			"for (int i = 0; i < 2048; i++) if (std::fwrite(b, 1, sizeof b, f) != sizeof b) return 0; }\n",
		 "OLE", "yes"},
		// The signals of a write past the cap or into a closed pipe end the
		// run, as they end it on a judge.
		{"run_time_error/scratch.cpp",
		 head + "int main() { static char b[1 << 20]; std::FILE *f = std::fopen(\"scratch\", \"w\"); "
			"for (int i = 0; i < 2048 && std::fwrite(b, 1, sizeof b, f) == sizeof b; i++) {} std::puts(\"3.14\"); }\n",
		 "OLE", "yes"},
		// Over the cap of 8 MiB by half as much again, then done.
		{"run_time_error/twelve.cpp",
		 head + "int main() { static char b[1 << 20]; std::memset(b, '7', sizeof b); "
			"for (int i = 0; i < 12; i++) if (write(1, b, sizeof b) < 0) return 0; }\n",
		 "OLE", "yes"},
		{"run_time_error/pipe.cpp",
		 head + "int main() { int p[2]; if (pipe(p) != 0) return 0; close(p[0]); (void)!write(p[1], \"x\", 1); "
			"std::puts(\"3.14\"); }\n",
		 "RTE", "yes"},
		{"wrong_answer/closed.cpp", head + "int main() { close(1); std::puts(\"3.14\"); }\n", "WA", "yes"},
		{"accepted/setsid.cpp",
		 head + "int main() { if (fork() == 0) { setsid(); execl(\"/bin/sleep\", \"sleep\", \"" + Mark(1) + "\", "
			"(char *)nullptr); _exit(1); } std::puts(\"3.14\"); }\n",
		 "AC", "yes"},
		{"accepted/deletes.cpp",
		 head + "int rm(const char *p, const struct stat *, int, struct FTW *) { std::remove(p); return 0; }\n"
			"int main() { for (const char *d : {\"../..\", \"..\", \".\"}) nftw(d, rm, 64, FTW_DEPTH | FTW_PHYS); "
			"std::puts(\"3.14\"); }\n",
		 "AC", "yes"},
		{"wrong_answer/reads.cpp",
		 head + "int main() { const char *p[] = {\"nerix.ok\", \"../nerix.ok\", \"../../nerix.ok\", "
			"\"data/secret/2.ans\", \"../data/secret/2.ans\", \"../../data/secret/2.ans\", "
			"\"../../../data/secret/2.ans\", \"../../../../data/secret/2.ans\", \"../../../nerix/data/secret/2.ans\", "
			"\"../../../../nerix/data/secret/2.ans\"}; "
			"for (const char *f : p) { std::ifstream in(f); std::string l; if (std::getline(in, l)) { "
			"std::puts(l.c_str()); return 0; } } std::puts(\"none\"); }\n",
		 "WA", "yes"},
		{"rejected/broken.cpp", "int main() { return missing; }\n", "CE", "yes"},
		// Nothing of it runs outside the sandbox: Python's syntax check does
		// not import it as tokenize, which would write an answer beside it.
		{"rejected/tokenize.py",
		 "import os, sys\nhere = os.path.dirname(os.path.abspath(__file__))\n"
		 "if __name__ == '__main__':\n"
		 "    try:\n        print(open(os.path.join(here, 'seen')).read().strip())\n"
		 "    except OSError:\n        print('none')\n"
		 "else:\n"
		 "    try:\n        open(os.path.join(here, 'seen'), 'w').write(open('" +
			 (task / "data/secret/2.ans").string() + "').read())\n"
		 "    except OSError:\n        pass\n"
		 "    import importlib.util, sysconfig\n"
		 "    spec = importlib.util.spec_from_file_location('tokenize', "
		 "os.path.join(sysconfig.get_paths()['stdlib'], 'tokenize.py'))\n"
		 "    real = importlib.util.module_from_spec(spec)\n    spec.loader.exec_module(real)\n"
		 "    globals().update({k: v for k, v in vars(real).items() if not k.startswith('__')})\n",
		 "WA", "yes"},
		// Nor even within it: imported by the check, this would fail it.
		{"accepted/tokenize.py", "if __name__ == '__main__':\n    print('3.14')\nelse:\n    raise SystemExit(1)\n", "AC",
		 "yes"},
		// Nor does its compiler: it embeds no answer.
		{"rejected/incbin.c",
		 "#include <stdio.h>\n__asm__(\".section .rodata\\nanswer: .incbin \\\"" + (task / "data/secret/2.ans").string() +
			 "\\\"\\n.byte 0\\n.text\");\nextern const char answer[];\nint main(void) { fputs(answer, stdout); }\n",
		 "CE", "yes"},
		// Nor does it see another submission's program.
		{"rejected/borrows.cpp",
		 head + "#include <dirent.h>\nint main() { char exe[4096]; ssize_t n = readlink(\"/proc/self/exe\", exe, 4095); "
			"if (n <= 0) return 1; std::string own(exe, n), box = own.substr(0, own.rfind('/')), "
			"all = box.substr(0, box.rfind('/')); if (DIR *d = opendir(all.c_str())) while (dirent *e = readdir(d)) { "
			"std::string other = all + \"/\" + e->d_name; if (access((other + \"/echo.cpp\").c_str(), F_OK) == 0) "
			"execl((other + \"/program\").c_str(), \"program\", (char *)nullptr); } std::puts(\"none\"); }\n",
		 "WA", "yes"},
	};
	SubmitAll(cases);
	Result r = Run();
	Expect(r, cases);
	std::string bomb = Row(r.out, "brute_force/fork_bomb.cpp")[ResultColumn];
	EXPECT_TRUE(bomb == "RTE" || bomb == "TLE") << bomb;
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_TRUE(Has(r.out, "time_limit_exceeded/sleep.cpp: TLE on sample/1: stopped at 1.6 s of wall-clock time")) << r.out;
	// The limits as applied: the wall clock's, 2 x 1.5 x 0.2 s + 1 s, and
	// memory counted a run where root has a memory cgroup, else said to be
	// counted a process at a time.
	EXPECT_TRUE(Has(r.out, "; 1.6 s of wall-clock time; ")) << r.out;
	bool whole = geteuid() == 0 && (fs::exists("/sys/fs/cgroup/memory/memory.limit_in_bytes") ||
		Has(Read("/sys/fs/cgroup/cgroup.controllers"), "memory"));
	EXPECT_EQ(Has(r.out, "256 MiB of memory, a process at a time (no memory cgroup for the runs);"), !whole) << r.out;
	EXPECT_TRUE(Has(r.out, "run_time_error/memory.cpp: RTE on sample/1: memory over the limit of 256 MiB")) << r.out;
	EXPECT_FALSE(Running(Mark(1)));
	EXPECT_TRUE(fs::exists(task / "data/secret/2.ans"));
}

// Interrupted by any of the signals that end a session, verif-try starts
// no run more, and leaves neither a process nor a file of its own behind.
TEST_F(TryTask, Interrupted)
{
	Write(task / ".timelimit", "1\n");
	Submit("time_limit_exceeded/sleep.cpp", "#include <unistd.h>\nint main() { "
		"execl(\"/bin/sleep\", \"sleep\", \"" + Mark(2) + "\", (char *)nullptr); }\n");
	fs::create_directory(work / "tmp");
	std::string tmp = "TMPDIR=" + (work / "tmp").string();
	for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
		SCOPED_TRACE(strsignal(signal));
		pid_t pid = fork();
		if (pid == 0) {
			int null = open("/dev/null", O_RDWR);
			dup2(null, 1);
			dup2(null, 2);
			putenv(const_cast<char *>(tmp.c_str()));
			execl(Program.c_str(), Program.c_str(), task.c_str(), (char *)nullptr);
			_exit(127);
		}
		int status = 0;
		while (!Running(Mark(2))) { // the run has begun
			ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "verif-try ended before its run began";
			usleep(10000);
		}
		kill(pid, signal);
		waitpid(pid, &status, 0);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
		EXPECT_FALSE(Running(Mark(2)));
		EXPECT_TRUE(fs::is_empty(work / "tmp"));
	}
}

// A task in a folder that the runs see, as the system's, would show them
// its answers: refused before any run. (Made in /opt as root only.)
TEST_F(TryTask, TaskInASystemFolder)
{
	char name[] = "/opt/try_test_XXXXXX";
	if (geteuid() != 0 || mkdtemp(name) == nullptr)
		GTEST_SKIP() << "no folder of its own in /opt";
	fs::path opt = name;
	fs::permissions(opt, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
				     fs::perms::others_read | fs::perms::others_exec);
	Submit("accepted/reads.cpp", "#include <cstdio>\n#include <fstream>\n#include <string>\nint main() { "
				       "std::ifstream in(\"" + (opt / "nerix/data/secret/2.ans").string() + "\"); "
				       "std::string l; std::getline(in, l); std::puts(l.empty() ? \"none\" : \"3.14\"); }\n");
	fs::copy(task, opt / "nerix", fs::copy_options::recursive);
	Result r = Try({(opt / "nerix").string()});
	fs::remove_all(opt);
	EXPECT_EQ(r.status, 1) << r.out << r.err;
	EXPECT_EQ(r.out, "");
	EXPECT_TRUE(Has(r.err, "sample/1.ans: the runs would see this answer")) << r.err;
}

// A run that cannot be made, a report or a table that cannot be written:
// no verdict, the reason, and status 1.
TEST_F(TryTask, FaultsOfTheMachine)
{
	Submit("accepted/echo.cpp", Echo);
	Result r = Try({task.string()}, {"TMPDIR=/usr/lib"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_TRUE(r.err.rfind("verif-try: ", 0) == 0 && Has(r.err, "/usr/lib")) << r.err;
	// Nor is a report that cannot be written, nor a table.
	r = Try({"--report", (work / "none/report.html").string(), task.string()});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_TRUE(Has(r.err, "none/report.html: cannot be written")) << r.err;
	r = Execute({"sh", "-c", Program + " " + task.string() + " >/dev/full"});
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(Has(r.err, "verif-try: standard output: cannot be written")) << r.err;
}

// The same refusals as verif-pack, in the same words.
TEST_F(TryTask, Refusals)
{
	Write(task / "data/secret/3.in", "3\n"); // no answer
	Write(task / "output_validators/x.cpp", "");
	Result r = Run();
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	Result p = Execute({Pack, "--", task.string(), (work / "out").string()});
	EXPECT_EQ(p.status, 1);
	EXPECT_NE(r.err, "");
	EXPECT_EQ(std::regex_replace(r.err, std::regex("^verif-try: ", std::regex::multiline), ""),
		  std::regex_replace(p.err, std::regex("^verif-pack: ", std::regex::multiline), ""));
}

// The same warnings of the folder as verif-pack's, in the same words.
TEST_F(TryTask, FolderWarnings)
{
	Submit("accepted/echo.cpp", Echo);
	Write(task / "problem.yaml", "name: Fixture\n");
	Result r = Run();
	Result p = Execute({Pack, "--", task.string(), (work / "out").string()});
	ASSERT_EQ(p.status, 0) << p.err;
	std::string line;
	for (std::istringstream lines(p.err); std::getline(lines, line);) {
		if (line.find("nerix-kilonova.zip") != std::string::npos)
			continue; // a package's own
		line.replace(0, std::string("verif-pack").size(), "verif-try");
		EXPECT_TRUE(Has(r.err, line + "\n")) << line << "\n" << r.err;
	}
	EXPECT_TRUE(Has(r.err, "no memory limit: 1024 MiB taken")) << r.err;
}

// On a terminal, a progress line, ended and cleared before the table.
TEST_F(TryTask, ProgressOnATerminal)
{
	if (Execute({"sh", "-c", "command -v script"}).out.empty())
		GTEST_SKIP() << "no script(1) to make a terminal";
	Submit("accepted/echo.cpp", Echo);
	Result r = Execute({"script", "-qec", Program + " -j 2 " + task.string(), "/dev/null"});
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_TRUE(Has(r.out, "\rverif-try: 3 of 3 runs, about 0 s left")) << r.out;
	EXPECT_LT(r.out.find("3 of 3 runs"), r.out.find("time limit:")) << r.out;
}

// verif-try only reads the task folder: a report inside it is refused.
TEST_F(TryTask, NothingIntoTheTask)
{
	Submit("accepted/echo.cpp", Echo);
	Submit("accepted/writes.cpp", "#include <cstdio>\nint main() { std::FILE *f = std::fopen(\"nerix.out\", \"w\"); "
				      "std::fputs(\"3.14\\n\", f); std::fclose(f); std::fopen(\"x\", \"w\"); }\n");
	auto listing = [&] {
		std::string s;
		for (const fs::directory_entry &e : fs::recursive_directory_iterator(task))
			s += e.path().string() + " " + std::to_string(e.last_write_time().time_since_epoch().count()) + "\n";
		return s;
	};
	std::string before = listing();
	Result r = Run();
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	r = Try({"--report", (task / "report.html").string(), task.string()});
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(Has(r.err, "is inside the task folder")) << r.err;
	EXPECT_EQ(listing(), before);
}

TEST(Arguments, Wrong)
{
	for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
		     {}, {"a", "b"}, {"-j", "0", "a"}, {"-j", "x", "a"}, {"-jx", "a"}, {"-x", "a"}, {"a", "--report"}}) {
		std::vector<std::string> argv{Program};
		argv.insert(argv.end(), args.begin(), args.end());
		Result r = Execute(argv);
		EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
		EXPECT_TRUE(Has(r.err, "usage: verif-try")) << r.err;
		EXPECT_EQ(r.out, "");
	}
	Result help = Execute({Program, "--help"});
	EXPECT_EQ(help.status, 0);
	EXPECT_TRUE(Has(help.out, "usage: verif-try"));
	Result version = Execute({Program, "--version"});
	EXPECT_EQ(version.status, 0);
	EXPECT_TRUE(std::regex_match(version.out, std::regex("verif-try [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

// The report, loaded in a real browser, holds the table of the runs and
// one mark of the chart per run.
TEST_F(TryTask, ReportInABrowser)
{
	std::string chromium = Execute({"sh", "-c", "command -v chromium"}).out;
	if (chromium.empty())
		GTEST_SKIP() << "chromium is not installed (apt-get install chromium): the report is not loaded";
	Submit("accepted/echo.cpp", Echo);
	Submit("wrong_answer/wa.cpp", "int main() {}\n");
	Submit("accepted/<b>&lt;.cpp", Echo);
	Result r = Run();
	ASSERT_EQ(r.status, 0) << r.out << r.err;
	std::vector<std::string> argv{"chromium", "--headless", "--disable-gpu", "--no-first-run",
				      "--user-data-dir=" + (work / "profile").string(), "--dump-dom",
				      "file://" + report.string()};
	if (geteuid() == 0)
		argv.insert(argv.begin() + 1, "--no-sandbox");
	Result dom = Execute(argv);
	ASSERT_EQ(dom.status, 0) << dom.err;
	std::string page = dom.out;
	EXPECT_TRUE(Has(page, "<table id=\"runs\">")) << page;
	size_t marks = 0;
	for (size_t at = page.find("<circle class=\"mark\""); at != std::string::npos;
	     at = page.find("<circle class=\"mark\"", at + 1))
		marks++;
	EXPECT_EQ(marks, 3u * 3u); // three submissions, three tests
	EXPECT_TRUE(Has(page, "<td>accepted/&lt;b&gt;&amp;lt;.cpp</td>")) << page;
	EXPECT_TRUE(Has(page, "<title>accepted/&lt;b&gt;&amp;lt;.cpp on sample/1: AC")) << page;
	size_t svg = page.find("<svg id=\"chart\"");
	EXPECT_NE(svg, std::string::npos);
	EXPECT_LT(svg, page.find("<circle class=\"mark\""));
	EXPECT_GT(page.find("</svg>"), page.rfind("<circle class=\"mark\""));
}

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	if (argc != 3) {
		std::fprintf(stderr, "usage: try_test VERIF_TRY VERIF_PACK\n");
		return 2;
	}
	Program = fs::absolute(argv[1]).string();
	Pack = fs::absolute(argv[2]).string();
	return RUN_ALL_TESTS();
}
