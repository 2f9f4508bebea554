// verif-try, the real program, on small task folders made here: the
// results against the folders, what a wrong answer file, a mislabelled
// submission and a tight time limit show, hostile submissions, the
// languages, the arguments, the report in a real browser.
//   try_test VERIF_TRY VERIF_PACK
#include "fixture.h"

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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
		{"wrong_answer/wa.cpp", "#include <cstdio>\nint main() { std::puts(\"3.16\"); }\n", "WA", "yes"},
		{"wrong_answer/ten_then_two.cpp",
		 byTest + "if (!std::strcmp(l, \"10\\n\")) return 3; std::puts(std::strcmp(l, \"2\\n\") ? \"3.14\" : \"2\"); }\n",
		 "WA", "yes"},
		{"run_time_error/sample.cpp",
		 byTest + "if (!std::strcmp(l, \"1\\n\")) std::abort(); std::puts(\"0\"); }\n", "RTE", "yes"},
		{"run_time_error/exit.cpp", "int main() { return 3; }\n", "RTE", "yes"},
		{"time_limit_exceeded/loop.cpp", Loop, "TLE", "yes"},
		{"rejected/wa.cpp", "int main() {}\n", "WA", "yes"},
		{"rejected/loop.cpp", Loop, "TLE", "yes"},
		{"rejected/flood.cpp", Flood, "OLE", "yes"},
		{"brute_force/slow_on_10.cpp",
		 byTest + "if (!std::strcmp(l, \"10\\n\")) for (volatile int i = 0;; i++) {} std::puts(\"3.14\"); }\n",
		 "TLE", "yes"},
		{"brute_force/flood_on_10.cpp",
		 byTest + "if (!std::strcmp(l, \"10\\n\")) for (;;) std::putchar('7'); std::puts(\"3.14\"); }\n", "OLE",
		 "yes"},
		// The judges build C++ with -O2: a program that only answers when
		// optimised.
		{"accepted/optimised.cpp",
		 "#include <cstdio>\nint main() {\n#ifdef __OPTIMIZE__\nstd::puts(\"3.14\");\n#endif\n}\n", "AC", "yes"},
		{"extra/any.cpp", Echo, "AC", "-"},
	};
	SubmitAll(cases);
	Result r = Run();
	Expect(r, cases);
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_EQ(Row(r.out, "accepted/echo.py")[Language], "Python 3");
	// A limit stopped it: its time says nothing.
	EXPECT_EQ(Row(r.out, "time_limit_exceeded/loop.cpp")[Slowest], "stopped");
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
	Submit("time_limit_exceeded/loop.cpp", Loop);
	Submit("run_time_error/exit.cpp", "int main() { return 3; }\n");
	Submit("run_time_error/flood.cpp", Flood);
	Result legacy = Run();
	Expect(legacy, {{"wrong_answer/crash_on_10.cpp", "", "WA", "yes"}, {"brute_force/wa.cpp", "", "WA", "NO"}});
	fs::remove(task / ".timelimit");
	Write(task / "problem.yaml", "problem_format_version: 2023-07-draft\nname: Fixture\nlimits:\n  time_limit: 0.5\n");
	Result draft = Run();
	Expect(draft, {{"accepted/echo.cpp", "", "AC", "yes"},
		       {"wrong_answer/crash_on_10.cpp", "", "WA", "NO"},
		       {"brute_force/wa.cpp", "", "WA", "NO"},
		       {"time_limit_exceeded/loop.cpp", "", "TLE", "yes"},
		       {"run_time_error/exit.cpp", "", "RTE", "yes"},
		       {"run_time_error/flood.cpp", "", "OLE", "yes"}});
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
	EXPECT_TRUE(Has(r.out, "\nwrong_answer/right.cpp: AC on every test, while its folder asks WA")) << r.out;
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
	// More than a third, less than half: no warning.
	Submit("accepted/slow.cpp", Burn(0.4));
	r = Run();
	EXPECT_TRUE(Has(r.out, "the slowest accepted run: 0.4")) << r.out;
	EXPECT_FALSE(Has(r.err, warning)) << r.err;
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
// The accepted runs get far more than a second, and a brute force, slower
// than them on every test, proposes nothing: 1.1 s x 2 is 3 s (x 3 would be
// 4 s, and the brute force's 1.6 s x 2 too).
TEST_F(TryTask, ProposedTimeLimit)
{
	fs::remove(task / ".timelimit");
	Submit("accepted/fast.cpp", Echo);
	Submit("accepted/slow.cpp", Burn(1.1));
	Submit("brute_force/slower.cpp", "#include <cstdio>\n#include <ctime>\nint main() { int n = 0; "
		"if (std::scanf(\"%d\", &n) != 1 || n == 10) return 3; while (std::clock() < 1.6 * CLOCKS_PER_SEC) {} "
		"std::puts(\"3.14\"); }\n");
	Submit("time_limit_exceeded/slowest.cpp", Loop);
	Result r = Run();
	EXPECT_TRUE(Has(r.out, "time limit: 3 s, proposed: the task sets none (.timelimit)")) << r.out;
	Expect(r, {{"accepted/slow.cpp", "", "AC", "yes"},
		   {"brute_force/slower.cpp", "", "RTE", "yes"},
		   {"time_limit_exceeded/slowest.cpp", "", "TLE", "yes"}});
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_TRUE(Has(Read(report), "time limit: 3 s, proposed"));
	EXPECT_TRUE(Has(r.err, "no time limit (no .timelimit beside it): ")) << r.err;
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
	Result r = Try({"--io", "stdio", "--report", report.string(), task.string()},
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
	r = Try({"--io", "stdio", task.string()}, {"PATH=" + (work / "none").string()});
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
	Submit("brute_force/broken.cpp", "int main() { return missing; }\n");
	// A compile stopped at a limit: its object file would be past the cap
	// on what a compile writes.
	Submit("rejected/huge.cpp", "char big[300 << 20] = {1};\nint main() { return big[0] - 1; }\n");
	Result r = Run();
	Expect(r, {{"accepted/broken.cpp", "", "CE", "NO"},
		   {"rejected/broken.py", "", "CE", "yes"},
		   {"brute_force/broken.cpp", "", "CE", "NO"},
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
		{"time_limit_exceeded/loop.cpp", Loop, "TLE", "yes"},
		{"time_limit_exceeded/sleep.cpp", head + "int main() { for (;;) pause(); }\n", "TLE", "yes"},
		{"brute_force/fork_bomb.cpp", head + "int main() { for (;;) fork(); }\n", "", "yes"},
		{"run_time_error/memory.cpp",
		 head + "int main() { std::vector<char> v(8ULL << 30, 1); std::printf(\"%d\\n\", v[12345]); }\n", "RTE",
		 "yes"},
		{"run_time_error/stdout.cpp", Flood, "OLE", "yes"},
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
		 "    found = importlib.util.spec_from_file_location('tokenize', "
		 "os.path.join(sysconfig.get_paths()['stdlib'], 'tokenize.py'))\n"
		 "    real = importlib.util.module_from_spec(found)\n    found.loader.exec_module(real)\n"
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
	// Each run sleeps under a mark of its test, one run at a time.
	Write(task / ".timelimit", "1\n");
	Submit("time_limit_exceeded/sleep.cpp", "#include <cstdio>\n#include <string>\n#include <unistd.h>\nint main() { "
		"char l[16] = \"\"; if (!std::fgets(l, sizeof l, stdin)) return 9; std::string m = \"" + Mark(2) + "\"; "
		"for (char *c = l; *c >= '0' && *c <= '9'; c++) m += *c; "
		"execl(\"/bin/sleep\", \"sleep\", m.c_str(), (char *)nullptr); }\n");
	fs::create_directory(work / "tmp");
	std::string tmp = "TMPDIR=" + (work / "tmp").string();
	std::string cache = "XDG_CACHE_HOME=" + CacheHome.string();
	for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
		SCOPED_TRACE(strsignal(signal));
		pid_t pid = fork();
		if (pid == 0) {
			int null = open("/dev/null", O_RDWR);
			dup2(null, 1);
			dup2(null, 2);
			putenv(const_cast<char *>(tmp.c_str()));
			putenv(const_cast<char *>(cache.c_str()));
			execl(Program.c_str(), Program.c_str(), "-j", "1", "--fresh", task.c_str(), (char *)nullptr);
			_exit(127);
		}
		int status = 0;
		while (!Running(Mark(2) + "1")) { // the run of sample/1 has begun
			ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "verif-try ended before its run began";
			usleep(10000);
		}
		kill(pid, signal);
		// Until it ends, the run under way ends at its limit and no other starts.
		bool later = false;
		while (waitpid(pid, &status, WNOHANG) == 0) {
			later = later || Running(Mark(2) + "2") || Running(Mark(2) + "10");
			usleep(10000);
		}
		EXPECT_FALSE(later) << "a run started after the signal";
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
		EXPECT_FALSE(Running(Mark(2) + "1"));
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
	r = Execute({"sh", "-c", Program + " " + task.string() + " >/dev/full"}, {"XDG_CACHE_HOME=" + CacheHome.string()});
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
	// The draft format keeps the time limit in problem.yaml: named there.
	fs::remove(task / ".timelimit");
	Write(task / "problem.yaml", "problem_format_version: 2023-07-draft\nname: Fixture\n");
	r = Run();
	EXPECT_TRUE(Has(r.err, "no time limit (no limits: time_limit): ")) << r.err;
}

// On a terminal, a progress line, ended and cleared before the table.
TEST_F(TryTask, ProgressOnATerminal)
{
	if (Execute({"sh", "-c", "command -v script"}).out.empty())
		GTEST_SKIP() << "no script(1) to make a terminal";
	Submit("accepted/echo.cpp", Echo);
	Result r = Execute({"script", "-qec", Program + " -j 2 " + task.string(), "/dev/null"},
			   {"XDG_CACHE_HOME=" + CacheHome.string()});
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_TRUE(Has(r.out, "\rverif-try: 3 of 3 runs, about 0 s left")) << r.out;
	EXPECT_LT(r.out.find("3 of 3 runs"), r.out.find("time limit:")) << r.out;
}

// verif-try only reads the task folder: a report inside it is refused.
TEST_F(TryTask, NothingIntoTheTask)
{
	Submit("accepted/echo.cpp", Echo);
	Submit("accepted/writes.cpp", "#include <cstdio>\nint main() { std::FILE *f = std::fopen(\"nerix.out\", \"w\"); "
				      "std::fputs(\"3.14\\n\", f); std::fclose(f); std::fopen(\"x\", \"w\"); "
				      "std::puts(\"3.14\"); }\n");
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
		     {}, {"a", "b"}, {"-j", "0", "a"}, {"-j", "x", "a"}, {"-jx", "a"}, {"-x", "a"}, {"a", "--report"},
		     {"a", "--json"}, {"a", "--tests"}, {"a", "--submissions"}}) {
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

// The line of what was compiled and run, and what was kept from before.
std::string Counts(const Result &r)
{
	size_t at = r.out.find("programs: ");
	return at == std::string::npos ? "" : r.out.substr(at, r.out.find(" kept from before", at) - at);
}

// The table without that line: the same when the results are kept.
std::string Unkept(const std::string &out)
{
	return std::regex_replace(out, std::regex("programs: [^\n]*\n"), "");
}

const char *const WrongOn10 = "#include <cstdio>\n#include <cstring>\nint main() { char l[16] = \"\"; "
			      "if (!std::fgets(l, sizeof l, stdin)) return 9; "
			      "std::puts(std::strcmp(l, \"10\\n\") ? \"3.14\" : \"2\"); }\n";

// What decides a run keeps its result: the program (its source, its
// compile), the input, the answer, the limits; a validation's: the
// validator's program, the input, its flags. A rerun with nothing
// changed compiles and runs nothing and prints the same table; a damaged
// entry is never trusted; the bound empties the cache.
TEST_F(TryTask, KeptByContent)
{
	Submit("accepted/echo.cpp", Echo);
	Submit("accepted/file.py", "open('nerix.out', 'w').write('3.14\\n')\nprint('3.14')\n");
	Submit("wrong_answer/wa.cpp", "#include <cstdio>\nint main() { std::puts(\"3.16\"); }\n");
	Result first = Run();
	ASSERT_EQ(first.status, 0) << first.out << first.err;
	EXPECT_EQ(Counts(first), "programs: 4 compiled, 0 kept; validations: 3 made, 0 kept; runs: 9 made, 0") << first.out;
	fs::path kept = CacheHome / "verif-try";
	auto damage = [&](const std::string &part) {
		for (const fs::directory_entry &f : fs::recursive_directory_iterator(kept / part))
			if (f.is_regular_file() && (part == "results" || Has(f.path().string(), "/files/"))) {
				fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add);
				std::string bytes = Read(f.path());
				bytes.back() ^= 1;
				Write(f.path(), bytes);
			}
	};
	struct Step {
		const char *what;
		std::function<void()> change;
		std::vector<std::string> args;
		const char *counts;
	};
	std::vector<Step> steps = {
		{"nothing changed", [] {}, {}, "programs: 0 compiled, 4 kept; validations: 0 made, 3 kept; runs: 0 made, 9"},
		{"one answer", [&] { Write(task / "data/secret/2.ans", "3.15\n"); }, {}, "programs: 0 compiled, 4 kept; validations: 0 made, 3 kept; runs: 3 made, 6"},
		{"one input", [&] { Write(task / "data/secret/2.in", "two\n"); }, {},
		 "programs: 0 compiled, 4 kept; validations: 1 made, 2 kept; runs: 3 made, 6"},
		{"one submission", [&] { Submit("accepted/echo.cpp", std::string(Echo) + "// again\n"); }, {},
		 "programs: 1 compiled, 3 kept; validations: 0 made, 3 kept; runs: 3 made, 6"},
		{"the limit", [&] { Write(task / ".timelimit", "1\n"); }, {},
		 "programs: 0 compiled, 4 kept; validations: 0 made, 3 kept; runs: 9 made, 0"},
		{"the flags", [&] { Write(task / "data/testdata.yaml", "input_validator_flags: --any\n"); }, {},
		 "programs: 0 compiled, 4 kept; validations: 3 made, 0 kept; runs: 0 made, 9"},
		{"--fresh", [] {}, {"--fresh"}, "programs: 4 compiled, 0 kept; validations: 3 made, 0 kept; runs: 9 made, 0"},
		{"damaged results", [&] { damage("results"); }, {},
		 "programs: 0 compiled, 4 kept; validations: 3 made, 0 kept; runs: 9 made, 0"},
		{"damaged programs", [&] { damage("programs"); }, {},
		 "programs: 4 compiled, 0 kept; validations: 0 made, 3 kept; runs: 0 made, 9"},
		{"nothing changed again", [] {}, {}, "programs: 0 compiled, 4 kept; validations: 0 made, 3 kept; runs: 0 made, 9"},
		{"a bound of 0", [] {}, {"VERIF_TRY_CACHE_MIB=0"},
		 "programs: 0 compiled, 4 kept; validations: 0 made, 3 kept; runs: 0 made, 9"},
		{"after the bound", [] {}, {}, "programs: 4 compiled, 0 kept; validations: 3 made, 0 kept; runs: 9 made, 0"},
	};
	Result before = first;
	for (const Step &s : steps) {
		SCOPED_TRACE(s.what);
		s.change();
		std::vector<std::string> args, env;
		for (const std::string &a : s.args)
			(a.rfind("--", 0) == 0 ? args : env).push_back(a);
		args.insert(args.end(), {"--io", "stdio", "--", task.string()});
		Result r = Try(args, env);
		EXPECT_EQ(r.status, 0) << r.out << r.err;
		EXPECT_EQ(Counts(r), s.counts) << r.out;
		if (std::string(s.what).find("nothing") == 0) {
			EXPECT_EQ(Unkept(r.out), Unkept(before.out));
		}
		before = r;
	}
	// A folder of what is kept that is a link, or another user's, is not
	// used: what is planted there would be run.
	fs::rename(kept, work / "old");
	fs::create_directory(work / "elsewhere");
	fs::create_directory_symlink(work / "elsewhere", kept);
	for (int time = 0; time < 2; time++) {
		Result r = Try({task.string()});
		EXPECT_EQ(Counts(r), "programs: 4 compiled, 0 kept; validations: 3 made, 0 kept; runs: 9 made, 0") << r.out;
		EXPECT_TRUE(Has(r.out, "(nothing is kept)")) << r.out;
		EXPECT_TRUE(Has(r.err, kept.string() + ": not a folder of this user's own: nothing is kept")) << r.err;
	}
	if (geteuid() == 0) {
		fs::remove(kept);
		fs::rename(work / "old", kept);
		ASSERT_EQ(chown(kept.c_str(), 65534, 65534), 0);
		Result r = Try({task.string()});
		EXPECT_EQ(Counts(r), "programs: 4 compiled, 0 kept; validations: 3 made, 0 kept; runs: 9 made, 0") << r.out;
	}
}

// The filters: globs over folder/file and over group/name, or the last
// part alone; the exit status speaks for what ran, and a submission that
// would show what its folder asks on a test left out fails nothing.
TEST_F(TryTask, Filters)
{
	Submit("accepted/echo.cpp", Echo);
	Submit("accepted/echo.py", "print('3.14')\n");
	Submit("accepted/wrong_on_10.cpp", WrongOn10);
	Submit("wrong_answer/wa_on_10.cpp", WrongOn10);
	struct Case {
		std::vector<std::string> args;
		std::vector<std::pair<const char *, const char *>> rows; // name, agrees
		std::vector<const char *> absent;
		int status;
		const char *counts, *tried;
	};
	std::vector<Case> cases = {
		{{"--submissions", "accepted/*.cpp"},
		 {{"accepted/echo.cpp", "yes"}, {"accepted/wrong_on_10.cpp", "NO"}},
		 {"accepted/echo.py", "wrong_answer/wa_on_10.cpp"}, 1, "runs: 6 made", "tried: 3 of 3 tests, 2 of 4 submissions"},
		{{"--submissions", "*.py"}, {{"accepted/echo.py", "yes"}}, {"accepted/echo.cpp"}, 0, "runs: 3 made",
		 "tried: 3 of 3 tests, 1 of 4 submissions"},
		{{"--submissions", "*.py", "--submissions", "wrong_answer/*"},
		 {{"accepted/echo.py", "yes"}, {"wrong_answer/wa_on_10.cpp", "yes"}}, {"accepted/echo.cpp"}, 0, "runs: 6 made",
		 "tried: 3 of 3 tests, 2 of 4 submissions"},
		{{"--tests", "sample/*", "--tests", "2"},
		 {{"accepted/wrong_on_10.cpp", "yes"}, {"wrong_answer/wa_on_10.cpp", "not seen"}}, {}, 0, "runs: 8 made",
		 "tried: 2 of 3 tests, 4 of 4 submissions"},
		{{"--tests", "10"}, {{"accepted/wrong_on_10.cpp", "NO"}, {"wrong_answer/wa_on_10.cpp", "yes"}}, {}, 1,
		 "runs: 4 made", "tried: 1 of 3 tests, 4 of 4 submissions"},
		{{"--tests", "1"}, {{"accepted/echo.cpp", "yes"}}, {}, 0, "runs: 4 made", "tried: 1 of 3 tests"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		std::vector<std::string> args = c.args;
		args.insert(args.end(), {"--io", "stdio", "--fresh", "--", task.string()});
		Result r = Try(args);
		EXPECT_EQ(r.status, c.status) << r.out << r.err;
		for (const auto &row : c.rows) {
			std::vector<std::string> cols = Row(r.out, row.first);
			ASSERT_GT(cols.size(), (size_t)Agrees) << row.first << "\n" << r.out;
			EXPECT_EQ(cols[Agrees], row.second) << row.first << "\n" << r.out;
		}
		for (const char *name : c.absent)
			EXPECT_TRUE(Row(r.out, name).empty()) << name << "\n" << r.out;
		EXPECT_TRUE(Has(r.out, c.counts)) << r.out;
		EXPECT_TRUE(Has(r.out, c.tried)) << r.out;
	}
	// Unfiltered, the line is not there; a filter that leaves nothing stops.
	Result all = Try({task.string()});
	EXPECT_FALSE(Has(all.out, "tried: ")) << all.out;
	EXPECT_TRUE(Has(all.out, "wrong_answer/wa_on_10.cpp: WA on secret/10")) << all.out;
	for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
		     {"--tests", "secret"}, {"--tests", "3"}, {"--submissions", "rejected/*"}, {"--submissions", "accepted"}}) {
		Result r = Try({args[0], args[1], task.string()});
		EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
		EXPECT_EQ(r.out, "");
		EXPECT_TRUE(Has(r.err, args[0] + ": no " + (args[0] == "--tests" ? "test" : "submission") + " matches")) << r.err;
	}
}

// The JSON, read by a real parser, says what the table says, run by run.
TEST_F(TryTask, Json)
{
	fs::path file = work / "trial.json";
	Submit("accepted/echo.cpp", Echo);
	Submit("accepted/q\"\\\t.py", "print('3.14')\n"); // a quote, a backslash, a tab
	Submit("accepted/\xc4\x83.py", "print('3.14')\n"); // UTF-8, kept as it is
	// An output that is not UTF-8 keeps its bytes as text.
	Submit("wrong_answer/wa.cpp", "#include <cstdio>\nint main() { std::puts(\"3.16\\xff\"); }\n");
	Submit("time_limit_exceeded/loop.cpp", Loop);
	Submit("rejected/broken.cpp", "int main() { return missing; }\n");
	Submit("accepted/notes.txt", "not a program\n");
	for (bool again : {false, true}) {
		SCOPED_TRACE(again ? "kept" : "first");
		Result r = Try({"--io", "stdio", "--json", file.string(), task.string()});
		ASSERT_EQ(r.status, 0) << r.out << r.err;
		nlohmann::json j = nlohmann::json::parse(Read(file));
		EXPECT_EQ(j["format"], 1);
		EXPECT_EQ(j["agrees"], true);
		EXPECT_EQ(j["settings"]["time_limit"], 0.5);
		EXPECT_EQ(j["settings"]["time_limit_from"], "task");
		EXPECT_EQ(j["task"]["title"], "Fixture");
		EXPECT_EQ(j["tests"].size(), 3u);
		EXPECT_EQ(j["tests"][2]["name"], "secret/10");
		EXPECT_EQ(j["tests"][2]["input_bytes"], 3);
		EXPECT_EQ(j["counts"]["runs_made"], again ? 0 : 15);
		EXPECT_EQ(j["counts"]["runs_kept"], again ? 15 : 0);
		EXPECT_TRUE(j["validators"].is_array());
		ASSERT_EQ(j["submissions"].size(), 7u);
		for (const nlohmann::json &s : j["submissions"]) {
			std::vector<std::string> row = Row(r.out, s["name"].get<std::string>());
			ASSERT_GT(row.size(), (size_t)Answer) << s.dump() << "\n" << r.out;
			EXPECT_EQ(s["result"].is_null() ? "-" : s["result"].get<std::string>(), row[ResultColumn]);
			EXPECT_EQ(s["expected"], row[Expected]);
			EXPECT_EQ(s["agrees"], row[Agrees]);
			EXPECT_EQ(s["answer_in"].is_null() ? "-" : s["answer_in"].get<std::string>(), row[Answer]);
			EXPECT_EQ(s["language"], row[Language]);
		}
		EXPECT_EQ(j["submissions"][4]["name"], "rejected/broken.cpp");
		EXPECT_EQ(j["submissions"][4]["state"], "compile error");
		EXPECT_EQ(j["submissions"][1]["state"], "not tried");
		EXPECT_EQ(j["submissions"][3]["name"], "accepted/\xc4\x83.py");
		EXPECT_EQ(j["runs"].size(), 5u * 3u);
		for (const nlohmann::json &run : j["runs"]) {
			EXPECT_EQ(run["kept"], again) << run.dump();
			std::string who = run["submission"];
			EXPECT_EQ(run["verdict"], who == "wrong_answer/wa.cpp" ? "WA" : who == "time_limit_exceeded/loop.cpp" ? "TLE" : "AC")
				<< run.dump();
			EXPECT_EQ(run["stopped"], who == "time_limit_exceeded/loop.cpp") << run.dump();
			EXPECT_GE(run["wall_seconds"].get<double>(), run["stopped"] ? 0.75 : 0.0) << run.dump();
			if (who != "wrong_answer/wa.cpp")
				continue;
			EXPECT_EQ(run["line"], "0 Raspuns incorect") << run.dump();
			EXPECT_EQ(run["answer_from"], "stdout");
			EXPECT_EQ(run["answers"][0]["from"], "stdout");
			EXPECT_EQ(run["answers"][0]["first_line"], "3.16\\xff");
			EXPECT_EQ(run["answer_first_line"], "3.14");
			EXPECT_EQ(run["reason"], "the output's last digit '6' and the answer's '4' at byte 4 differ by 2");
		}
	}
}

// The report, loaded in a real browser at 1300 pixels and at a phone's
// width: what it shows, and that nothing stands outside the page.
TEST_F(TryTask, ReportInABrowser)
{
	std::string chromium = Execute({"sh", "-c", "command -v chromium"}).out;
	if (chromium.empty())
		GTEST_SKIP() << "chromium is not installed (apt-get install chromium): the report is not loaded";
	Write(task / "problem.yaml", "name: <i>Fixture</i>\nlimits:\n  memory: 256\n");
	Submit("accepted/echo.cpp", Echo);
	Submit("accepted/<b>&lt;.cpp", Echo);
	Submit("accepted/wrong_on_10.cpp", WrongOn10);
	Submit("wrong_answer/markup.cpp", "#include <cstdio>\nint main() { std::puts(\"<b>4\"); }\n");
	Submit("time_limit_exceeded/loop.cpp", Loop);
	for (int k = 1; k <= 5; k++) // ten submissions with names of a real length
		Submit("accepted/a_rather_long_name_of_a_solution_" + std::to_string(k) + ".py", "print('3.14')\n");
	Result r = Run();
	ASSERT_EQ(r.status, 1) << r.out << r.err;
	auto browse = [&](const fs::path &page, int width, const std::string &what) {
		std::vector<std::string> argv{"chromium", "--headless", "--disable-gpu", "--no-first-run",
					      "--hide-scrollbars", "--user-data-dir=" + (work / "profile").string(),
					      "--window-size=" + std::to_string(width) + ",2000", what, "file://" + page.string()};
		if (geteuid() == 0)
			argv.insert(argv.begin() + 1, "--no-sandbox");
		return Execute(argv);
	};
	Result dom = browse(report, 1300, "--dump-dom");
	ASSERT_EQ(dom.status, 0) << dom.err;
	std::string page = dom.out;
	// The banner, first, links to the submission that does not agree.
	size_t banner = page.find("<div id=\"banner\" class=\"fails\">");
	EXPECT_NE(banner, std::string::npos) << page;
	EXPECT_LT(banner, page.find("<table id=\"submissions\">"));
	EXPECT_TRUE(Has(page, "<a href=\"#submissions\">1 submission does not get what its folder asks</a>")) << page;
	EXPECT_TRUE(std::regex_search(page, std::regex("verif-try [0-9]+\\.[0-9]+\\.[0-9]+, 20[0-9-]+ [0-9:]+ UTC, [0-9]+ cores, a load of")))
		<< page;
	// A mark a run; hollow when not accepted, in the band when stopped,
	// ringed when against the folder.
	auto count = [&](const std::string &part) {
		size_t n = 0;
		for (size_t at = page.find(part); at != std::string::npos; at = page.find(part, at + 1))
			n++;
		return n;
	};
	EXPECT_EQ(count("<circle class=\"mark "), 10u * 3u);
	EXPECT_EQ(count("<circle class=\"mark hollow"), 3u + 3u + 1u);
	EXPECT_EQ(count("<circle class=\"mark hollow stopped\""), 3u);
	EXPECT_EQ(count("<circle class=\"mark hollow failing\""), 1u);
	EXPECT_EQ(count("<circle class=\"mark accepted\""), 10u * 3u - 7u);
	EXPECT_EQ(count("fill=\"none\""), 7u);
	EXPECT_TRUE(Has(page, "<text class=\"test\"")) << page;
	EXPECT_TRUE(Has(page, ">secret/10</text>")) << page;
	// The runs table: its failing test's row, each input's size, the
	// verdict and the time in a cell.
	EXPECT_TRUE(Has(page, "<tr class=\"failing\"><th>secret/10</th><td>3 B</td>")) << page;
	EXPECT_TRUE(Has(page, "<tr><th>sample/1</th><td>2 B</td>")) << page;
	EXPECT_TRUE(Has(page, ">TLE stopped</td>")) << page;
	EXPECT_TRUE(Has(page, "<td class=\"WA failing\"")) << page;
	// Markup from the title, a file name and the output, shown as text.
	EXPECT_TRUE(Has(page, "<h1>verif-try: &lt;i&gt;Fixture&lt;/i&gt;</h1>")) << page;
	EXPECT_TRUE(Has(page, "<td>accepted/&lt;b&gt;&amp;lt;.cpp</td>")) << page;
	EXPECT_TRUE(Has(page, "<title>accepted/&lt;b&gt;&amp;lt;.cpp on sample/1: AC")) << page;
	EXPECT_TRUE(Has(page, "byte 1 differs: '&lt;' in the output, '3' in the answer; output '&lt;b&gt;4', answer '3.14'"))
		<< page;
	EXPECT_FALSE(Has(page, "<b>4") || Has(page, "<i>Fixture") || Has(page, "<b>&amp;lt;")) << page;
	// Measured in the browser: the page's width, the chart's labels and
	// marks inside it, the stopped marks in the band, the header kept.
	std::string measure = Read(report) +
		"<script>const svg = document.getElementById('chart').getBoundingClientRect();"
		"const band = document.querySelector('rect.band').getBoundingClientRect();"
		"let outside = 0, astray = 0;"
		"for (const t of document.querySelectorAll('#chart text, #chart circle')) { const b = t.getBoundingClientRect();"
		" if (b.left < svg.left - 0.5 || b.right > svg.right + 0.5 || b.top < svg.top - 0.5 || b.bottom > svg.bottom + 0.5)"
		" outside++; }"
		"for (const m of document.querySelectorAll('circle.mark')) { const b = m.getBoundingClientRect();"
		" const inBand = b.top >= band.top - 0.5 && b.bottom <= band.bottom + 0.5;"
		" if (inBand != m.classList.contains('stopped')) astray++; }"
		"const th = getComputedStyle(document.querySelector('#runs th')).position;"
		"document.body.insertAdjacentHTML('beforeend', '<pre id=measure>' + JSON.stringify({wide: "
		"document.documentElement.scrollWidth > innerWidth, chart: svg.right <= innerWidth, outside, astray, th}) + '</pre>');"
		"</script>";
	fs::path probe = work / "probe.html";
	Write(probe, measure);
	for (int width : {1300, 500}) {
		SCOPED_TRACE(width);
		Result m = browse(probe, width, "--dump-dom");
		std::smatch found;
		ASSERT_TRUE(std::regex_search(m.out, found, std::regex("<pre id=\"measure\">([^<]*)</pre>"))) << m.out << m.err;
		nlohmann::json got = nlohmann::json::parse(found[1].str());
		EXPECT_EQ(got["outside"], 0) << got.dump();
		EXPECT_EQ(got["astray"], 0) << got.dump();
		EXPECT_EQ(got["chart"], true) << got.dump();
		EXPECT_EQ(got["th"], "sticky") << got.dump();
		if (width == 1300) {
			EXPECT_EQ(got["wide"], false) << got.dump(); // no sideways scroll for ten submissions
		}
	}
	// A screenshot at 1300 pixels is 1300 pixels wide: its PNG header.
	fs::path shot = work / "report.png";
	Result s = browse(report, 1300, "--screenshot=" + shot.string());
	ASSERT_EQ(s.status, 0) << s.err;
	std::string png = Read(shot);
	ASSERT_GT(png.size(), 24u);
	EXPECT_EQ(png.substr(1, 3), "PNG");
	auto byte = [&](size_t i) { return (unsigned)(unsigned char)png[i]; };
	EXPECT_EQ(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19), 1300u);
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
