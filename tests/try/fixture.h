// What the tests of verif-try share: the program run on a small task
// folder made for each test, and the table's rows read back.
#ifndef TESTS_TRY_FIXTURE_H
#define TESTS_TRY_FIXTURE_H

#include <gtest/gtest.h>

#include "../io.h"

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

inline std::string Program, Pack;
inline fs::path CacheHome; // each case keeps its programs and results in a folder of its own

inline Result Try(const std::vector<std::string> &args, const std::vector<std::string> &env = {})
{
	std::vector<std::string> argv{Program, "-j", "4"};
	argv.insert(argv.end(), args.begin(), args.end());
	std::vector<std::string> all{"XDG_CACHE_HOME=" + CacheHome.string()};
	all.insert(all.end(), env.begin(), env.end());
	return Execute(argv, all);
}

// The columns of the table's row of the submission name (folder/file).
inline std::vector<std::string> Row(const std::string &table, const std::string &name)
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

enum { Name, Language, ResultColumn, Expected, Agrees, Slowest, Memory, Answer, HoldsOn };

inline bool Has(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// Every input holds its test's name, every answer 3.14.
// Echo writes its answer both ways, as a submission for every judge does.
const char *const Echo = "#include <cstdio>\nint main() { std::puts(\"3.14\"); "
			 "std::FILE *f = std::fopen(\"nerix.out\", \"w\"); "
			 "return !f || std::fputs(\"3.14\\n\", f) < 0 || std::fclose(f) != 0; }\n";

// A program that writes past the output's cap of 8 MiB.
const char *const Flood = "#include <cstdio>\n#include <cstring>\n#include <unistd.h>\nint main() { static char b[1 << 20]; "
			  "std::memset(b, '7', sizeof b); for (int i = 0; i < 2048; i++) if (write(1, b, sizeof b) < 0) "
			  "return 0; }\n";

const char *const Loop = "int main() { for (volatile int i = 0;; i++) {} }\n";

// A program that burns its own CPU time, then answers.
inline std::string Burn(double seconds)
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
		CacheHome = work / "cache";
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
	// The submissions of most tests write standard output alone, as
	// DOMjudge's, Kattis' and DMOJ's contestants do: read that way.
	Result Run() { return Try({"--io", "stdio", "--report", report.string(), "--", task.string()}); }
};

struct Case {
	const char *name;   // folder/file
	std::string source;
	const char *result; // the result column; empty: any
	const char *agrees;
};

inline void Expect(const Result &r, const std::vector<Case> &cases)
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

#endif
