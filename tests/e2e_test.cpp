// End-to-end tests: each case lays out the files of one test in a fresh
// directory, runs the checker there and looks at everything it did: the
// whole standard output, the exit status and standard error.
//
// usage: verif_e2e [gtest flags] [--windows] COMMAND [ARG...]
// COMMAND runs the checker, for example build/verif or wine build/verif.exe.
// --windows: the checker is a Windows build, whose streams are in text mode.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::vector<std::string> Checker;
bool Windows;

const char *const Correct = "5 Corect";
const char *const Wrong = "0 Raspuns incorect";
const char *const Precision = "0 Raspuns incorect sau precizie incorecta";
const char *const NoInput = "0 Nu exista fisier de intrare!";
const char *const NoOutput = "0 Nu exista fisier de iesire!";
const char *const NoOk = "0 Nu exista fisier .ok !";

// What the checker prints for a verdict, line ending included.
std::string Line(const char *verdict)
{
	return verdict + std::string(Windows ? "\r\n" : "\n");
}

enum class Stdout { File, Full, Closed };

struct Outcome {
	bool ended = false;
	int status = -1;
	std::string out, err;
};

std::string ReadAll(FILE *f)
{
	std::string s;
	char buf[4096];
	size_t n;

	rewind(f);
	while ((n = fread(buf, 1, sizeof buf, f)) > 0)
		s.append(buf, n);
	return s;
}

// Sets up the child's standard streams and runs the checker in dir.
[[noreturn]] void Exec(const fs::path &dir, Stdout how, FILE *out, FILE *err,
		       const std::vector<std::string> &extra)
{
	std::vector<std::string> words = Checker;
	words.insert(words.end(), extra.begin(), extra.end());
	std::vector<char *> argv;
	for (std::string &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);

	setpgid(0, 0);
	int null = open("/dev/null", O_RDONLY);
	int full = open("/dev/full", O_WRONLY);
	if (chdir(dir.c_str()) != 0 || null < 0 || full < 0)
		_exit(126);
	dup2(null, 0);
	dup2(fileno(err), 2);
	switch (how) {
	case Stdout::File:
		dup2(fileno(out), 1);
		break;
	case Stdout::Full:
		dup2(full, 1);
		break;
	case Stdout::Closed:
		close(1);
		break;
	}
	close(null);
	close(full);
	close(fileno(out));
	close(fileno(err));
	execvp(argv[0], argv.data());
	_exit(127);
}

// Waits for the child; a checker that has not ended within the limit is
// killed with its whole process group.
void Wait(pid_t pid, Outcome &r)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	int status;

	for (;;) {
		pid_t got = waitpid(pid, &status, WNOHANG);
		if (got == pid)
			break;
		if (got < 0 && errno != EINTR)
			return;
		if (std::chrono::steady_clock::now() > deadline) {
			kill(-pid, SIGKILL);
			waitpid(pid, &status, 0);
			return;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	r.ended = WIFEXITED(status);
	if (r.ended)
		r.status = WEXITSTATUS(status);
}

// A fresh directory for the files of one test, removed with everything in
// it at the end.
class TestDir {
public:
	TestDir()
	{
		std::string t = (fs::temp_directory_path() / "verif-XXXXXX").string();
		if (mkdtemp(t.data()) == nullptr)
			ADD_FAILURE() << "mkdtemp: " << strerror(errno);
		path_ = t;
	}
	~TestDir()
	{
		std::error_code ec;
		fs::remove_all(path_, ec);
	}
	TestDir(const TestDir &) = delete;
	TestDir &operator=(const TestDir &) = delete;

	void Write(const char *name, const std::string &bytes)
	{
		std::ofstream f(path_ / name, std::ios::binary);
		f << bytes;
		ASSERT_TRUE(f.good()) << name;
	}
	// Remove, MakeDir and Link undo a file already written.
	void Remove(const char *name) { fs::remove(path_ / name); }
	void MakeDir(const char *name)
	{
		fs::remove(path_ / name);
		fs::create_directory(path_ / name);
	}
	void Link(const char *name, const char *target)
	{
		fs::remove(path_ / name);
		fs::create_symlink(target, path_ / name);
	}

	Outcome RunChecker(Stdout how = Stdout::File,
		       const std::vector<std::string> &extra = {})
	{
		Outcome r;
		FILE *out = tmpfile(), *err = tmpfile();
		if (out == nullptr || err == nullptr) {
			ADD_FAILURE() << "tmpfile: " << strerror(errno);
			return r;
		}
		pid_t pid = fork();
		if (pid == 0)
			Exec(path_, how, out, err, extra);
		if (pid > 0)
			Wait(pid, r);
		else
			ADD_FAILURE() << "fork: " << strerror(errno);
		r.out = ReadAll(out);
		r.err = ReadAll(err);
		fclose(out);
		fclose(err);
		return r;
	}

private:
	fs::path path_;
};

// Lays out a test whose input file is empty.
void Lay(TestDir &d, const std::string &out, const std::string &ok)
{
	d.Write("nerix.in", "");
	d.Write("nerix.out", out);
	d.Write("nerix.ok", ok);
}

Outcome Judge(const std::string &out, const std::string &ok)
{
	TestDir d;
	Lay(d, out, ok);
	return d.RunChecker();
}

void ExpectVerdict(const Outcome &r, const char *verdict)
{
	ASSERT_TRUE(r.ended) << "the checker did not end by itself";
	EXPECT_EQ(r.out, Line(verdict));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
}

struct Pair {
	const char *name;
	std::string out, ok;
	const char *verdict;
};

std::string Ones(size_t n)
{
	return std::string(n, '1');
}

const Pair Pairs[] = {
	// Last digits that differ by at most one.
	{"OneAbove", "3.15\n", "3.14\n", Correct},
	{"OneBelow", "3.13", "3.14\n", Correct},
	{"Equal", "3.14\n", "3.14", Correct},
	{"TwoAbove", "3.16\n", "3.14\n", Wrong},
	{"NoCarry", "3.10\n", "3.09\n", Wrong},
	{"NoWrapAround", "9\n", "0\n", Wrong},
	{"NoWrapAroundReversed", "0\n", "9\n", Wrong},
	{"WholeNumbers", "41\n", "42\n", Correct},
	{"SingleDigit", "4\n", "5\n", Correct},
	// Everything before the last digit, byte by byte.
	{"ShorterPrecision", "3.1\n", "3.14\n", Precision},
	{"LeadingBlank", " 3.14\n", "3.14\n", Precision},
	{"LeadingZero", "03.14\n", "3.14\n", Precision},
	{"CommaSeparator", "3,14\n", "3.14\n", Wrong},
	{"Negative", "-2.5\n", "-2.5\n", Correct},
	{"MissingSign", "2.5\n", "-2.5\n", Precision},
	{"SignAgainstBlank", "+2.5\n", " 2.5\n", Wrong},
	{"LetterCase", "x=5\n", "X=5\n", Wrong},
	// Everything after the last digit is ignored.
	{"WordsAfter", "3.14 metri\n", "3.14\n", Correct},
	{"ColonAndSlashAfter", "3.14:/\n", "3.14\n", Correct},
	{"CrLf", "3.14\r\n", "3.14\n", Correct},
	{"CrLfReference", "3.14", "3.14\r\n", Correct},
	{"LaterLinesIgnored", "3.14\n999\n", "3.14\nabc\n", Correct},
	{"AnswerOnSecondLine", "\n3.14\n", "3.14\n", Precision},
	// Empty answers and lines without any digit.
	{"EmptyFile", "", "3.14\n", Precision},
	{"EmptyLine", "\n", "3.14\n", Precision},
	{"EmptyReference", "3.14\n", "", Precision},
	{"BothEmptyFiles", "", "", Correct},
	{"EmptyLineAgainstEmptyFile", "\n", "", Correct},
	{"SameWords", "NU\n", "NU\r\n", Correct},
	{"TrailingBlanksAndTabs", "NU \t\n", "NU", Correct},
	{"OtherWords", "abc\n", "xyz\n", Wrong},
	{"WordsAgainstEmpty", "abc\n", "", Wrong},
	{"EmptyAgainstWords", "", "NU\n", Wrong},
	{"LeadingBlankInWords", " NU\n", "NU\n", Wrong},
	// A zero byte ends the line.
	{"ZeroByteAfterAnswer", "3.14\0 19\n"s, "3.14\n", Correct},
	{"ZeroByteFirst", "\0" "5\n"s, "5\n", Precision},
	{"ZeroByteInReference", "3\n", "\0" "3\n"s, Precision},
	// Bytes above 127 are no digits, not even 0x30 | 0x80.
	{"HighByteAfterDigit", "3.1\xb4\n", "3.14\n", Precision},
	{"HighBytesBefore", "\xc8\x9b 3.15\n", "\xc8\x9b 3.14\n", Correct},
	{"HighBytesDiffer", "\xc8\x9b 3.14\n", "\xc8\x9a 3.14\n", Wrong},
	// Only the first 999 bytes of a line take part.
	{"LongAnswerCut", Ones(998) + "59\n", Ones(998) + "5\n", Correct},
	{"LongReferenceCut", Ones(998) + "5\n", Ones(998) + "49\n", Correct},
	{"LongLinesDifferLate", Ones(999) + "x9\n", Ones(999) + "y0\n", Correct},
	{"LongLinesDifferEarly", Ones(997) + "03\n", Ones(997) + "13\n", Wrong},
};

class Comparison : public testing::TestWithParam<Pair> {};

TEST_P(Comparison, GivesItsVerdict)
{
	const Pair &p = GetParam();
	ExpectVerdict(Judge(p.out, p.ok), p.verdict);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Comparison, testing::ValuesIn(Pairs),
			 [](const testing::TestParamInfo<Pair> &i) {
				 return std::string(i.param.name);
			 });

TEST(Files, FirstMissingOneIsReported)
{
	struct {
		bool in, out, ok;
		const char *verdict;
	} cases[] = {
		{false, false, false, NoInput},
		{false, true, true, NoInput},
		{true, false, false, NoOutput},
		{true, false, true, NoOutput},
		{true, true, false, NoOk},
		{true, true, true, Correct},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "in " << c.in << " out "
						<< c.out << " ok " << c.ok);
		TestDir d;
		if (c.in)
			d.Write("nerix.in", "");
		if (c.out)
			d.Write("nerix.out", "3.14\n");
		if (c.ok)
			d.Write("nerix.ok", "3.14\n");
		ExpectVerdict(d.RunChecker(), c.verdict);
	}
}

TEST(Files, InputContentIsNeverLookedAt)
{
	TestDir d;
	Lay(d, "3.14\n", "3.14\n");
	d.Write("nerix.in", "\0\xff garbage 12\n"s);
	ExpectVerdict(d.RunChecker(), Correct);
}

TEST(Files, ArgumentsAreIgnored)
{
	TestDir d;
	Lay(d, "3.16\n", "3.14\n");
	ExpectVerdict(d.RunChecker(Stdout::File, {"nerix.ok", "nerix.ok"}), Wrong);
}

// A directory opens for reading on Linux and fails on the first read;
// on Windows it does not open at all. Either way it is no file.
TEST(Files, DirectoryCountsAsMissing)
{
	struct {
		const char *dir, *out;
		const char *verdict;
	} cases[] = {
		{"nerix.out", "", NoOutput},
		{"nerix.ok", "3.14\n", NoOk},
		{"nerix.ok", "", NoOk},  // no empty answer against no reference
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.dir);
		TestDir d;
		Lay(d, c.out, "3.14\n");
		d.MakeDir(c.dir);
		ExpectVerdict(d.RunChecker(), c.verdict);
	}
}

// The input file is only looked up, never read: on Linux a directory of
// that name passes, on Windows it does not open.
TEST(Files, DirectoryAsInput)
{
	TestDir d;
	Lay(d, "3.14\n", "3.14\n");
	d.MakeDir("nerix.in");
	ExpectVerdict(d.RunChecker(), Windows ? NoInput : Correct);
}

// On Windows a text stream ends at a Ctrl-Z byte; on Linux it is a byte
// like any other, here one after the last digit.
TEST(Files, CtrlZ)
{
	TestDir d;
	Lay(d, "3.14\x1a" "9\n", "3.14\n");
	ExpectVerdict(d.RunChecker(), Windows ? Correct : Precision);
}

// Zero bytes without end: the first line ends at the read limit, made
// empty by its zero bytes, and the run ends.
TEST(Files, EndlessStream)
{
	for (const char *endless : {"nerix.out", "nerix.ok"}) {
		SCOPED_TRACE(endless);
		TestDir d;
		Lay(d, "3.14\n", "3.14\n");
		d.Link(endless, "/dev/zero");
		ExpectVerdict(d.RunChecker(), Precision);
	}
}

// A verdict that cannot be delivered must not look like a success.
TEST(Stdout, UndeliverableVerdictFails)
{
	for (Stdout how : {Stdout::Full, Stdout::Closed}) {
		for (bool in : {true, false}) {
			SCOPED_TRACE(testing::Message()
				     << (how == Stdout::Full ? "full" : "closed")
				     << (in ? " with input" : " without input"));
			TestDir d;
			Lay(d, "3.14\n", "3.14\n");
			if (!in)
				d.Remove("nerix.in");
			Outcome r = d.RunChecker(how);
			ASSERT_TRUE(r.ended);
			EXPECT_EQ(r.status, 1);
			EXPECT_EQ(r.err, "");
		}
	}
}

} // namespace

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	int i = 1;
	if (i < argc && std::string(argv[i]) == "--windows") {
		Windows = true;
		i++;
	}
	if (i >= argc) {
		fprintf(stderr, "usage: verif_e2e [gtest flags] [--windows] COMMAND [ARG...]\n");
		return 2;
	}
	// The checker runs in another directory: paths must not be relative.
	for (; i < argc; i++) {
		std::string w = argv[i];
		if (w.find('/') != std::string::npos)
			w = fs::absolute(w).string();
		Checker.push_back(w);
	}
	return RUN_ALL_TESTS();
}
