// The tables that every protocol runs: pairs of answer lines, what a test
// directory may hold in place of its files, faults of the machine, and the
// checker's standard streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "run.h"

using namespace e2e;
using namespace std::string_literals;

namespace {

Outcome Judged(const std::string &out, const std::string &ok)
{
	TestDir d;
	Lay(d, out, ok);
	return d.Exec();
}

struct Pair {
	const char *name;
	std::string out, ok;
	Verdict verdict;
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
	// Only blanks, tabs and the line ending are trimmed, not all of what
	// the C library counts as space.
	{"TrailingVerticalTab", "NU\v\n", "NU\n", Wrong},
	{"TrailingFormFeed", "NU", "NU\f", Wrong},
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

void PrintTo(const Pair &p, std::ostream *os)
{
	*os << p.name;
}

class Comparison : public testing::TestWithParam<Pair> {};

TEST_P(Comparison, GivesItsVerdict)
{
	const Pair &p = GetParam();
	ExpectVerdict(Judged(p.out, p.ok), p.verdict);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Comparison, testing::ValuesIn(Pairs),
			 [](const testing::TestParamInfo<Pair> &i) {
				 return std::string(i.param.name);
			 });

// What a test directory may hold in place of its files, and the faults
// of the machine under which the checker may run. Each case starts from a
// test whose two answers are 3.14 and changes it. The judge programs look
// for their own files first, and want a regular input: each case has its
// verdict where the input only has to be there, and where it must be a
// regular file.
struct FileCase {
	const char *name;
	void (*lay)(TestDir &);
	Verdict anyInput, regularInput;
	const char *notOnWindows; // why the case cannot arise there, or null
	bool output; // changes nerix.out
	void (*launch)(Launch &) = nullptr;
};

const char *const NoFifos = "Windows has no FIFOs, devices or sockets in a directory";
const char *const UnixLinks = "wine 8 shows a Unix symbolic link as the file it leads to";
const char *const WineLimits = "under wine the limit binds wine itself";
const char *const NoProc = "Windows has no /proc and no mounts";

// A mount namespace of the checker's own, so that its mounts end with it.
bool OwnMounts()
{
	return unshare(CLONE_NEWNS) == 0 &&
	       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A regular file that fails every read: the memory of the process reading
// it, at address 0.
bool MemoryAsOutput()
{
	return OwnMounts() && mount("/proc/self/mem", "nerix.out", nullptr, MS_BIND, nullptr) == 0;
}

bool WriteAnswer(const char *path)
{
	int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
	bool written = fd >= 0 && write(fd, "3.14\n", 5) == 5;
	return close(fd) == 0 && written;
}

// nerix.out and nerix.ok, each the first file of a fresh file system:
// files with the same inode number on two devices.
bool SameInodeOnTwoDevices()
{
	struct stat a, b;
	return OwnMounts() && mkdir("a", 0700) == 0 && mkdir("b", 0700) == 0 &&
	       mount("none", "a", "tmpfs", 0, nullptr) == 0 &&
	       mount("none", "b", "tmpfs", 0, nullptr) == 0 && WriteAnswer("a/out") &&
	       WriteAnswer("b/ok") && mount("a/out", "nerix.out", nullptr, MS_BIND, nullptr) == 0 &&
	       mount("b/ok", "nerix.ok", nullptr, MS_BIND, nullptr) == 0 &&
	       stat("nerix.out", &a) == 0 && stat("nerix.ok", &b) == 0 && a.st_ino == b.st_ino &&
	       a.st_dev != b.st_dev;
}

std::string Elsewhere(const std::string &bytes)
{
	static TestDir other;
	other.Write("answer", bytes);
	return other.Path("answer").string();
}

const FileCase FileCases[] = {
	// The first missing file is reported.
	{"NoneThere", [](TestDir &d) {
		 d.Remove("nerix.in"), d.Remove("nerix.out"), d.Remove("nerix.ok");
	 }, NoInput, NoInput, nullptr, true},
	{"NoInput", [](TestDir &d) { d.Remove("nerix.in"); }, NoInput, NoInput, nullptr, false},
	{"NoOutput", [](TestDir &d) { d.Remove("nerix.out"); }, NoOutput, NoOutput, nullptr, true},
	{"NoOutputNoOk", [](TestDir &d) {
		 d.Remove("nerix.out"), d.Remove("nerix.ok");
	 }, NoOutput, NoOk, nullptr, true},
	{"NoOk", [](TestDir &d) { d.Remove("nerix.ok"); }, NoOk, NoOk, nullptr, false},
	{"InputContentIgnored", [](TestDir &d) {
		 d.Write("nerix.in", "\0\xff garbage 12\n"s);
	 }, Correct, Correct, nullptr, false},
	// A directory is no answer.
	{"DirectoryAsOutput", [](TestDir &d) { d.MakeDir("nerix.out"); }, NoOutput, NoOutput, nullptr, true},
	{"DirectoryAsOk", [](TestDir &d) { d.MakeDir("nerix.ok"); }, NoOk, NoOk, nullptr, false},
	{"DirectoryAsOkEmptyOutput", [](TestDir &d) {
		 d.Write("nerix.out", ""), d.MakeDir("nerix.ok");
	 }, NoOk, NoOk, nullptr, true},
	// A FIFO opens at once and is no answer: every run ends by itself.
	{"FifoAsInput", [](TestDir &d) { d.MakeFifo("nerix.in"); }, Correct, NoInput, NoFifos, false},
	{"FifoAsOutput", [](TestDir &d) { d.MakeFifo("nerix.out"); }, NoOutput, NoOutput, NoFifos, true},
	{"FifoAsOk", [](TestDir &d) { d.MakeFifo("nerix.ok"); }, NoOk, NoOk, NoFifos, false},
	{"FifoAsOutputNoInput", [](TestDir &d) {
		 d.Remove("nerix.in"), d.MakeFifo("nerix.out");
	 }, NoInput, NoInput, NoFifos, true},
	{"FifoAsOkNoInput", [](TestDir &d) {
		 d.Remove("nerix.in"), d.MakeFifo("nerix.ok");
	 }, NoInput, NoInput, NoFifos, false},
	{"FifosEverywhere", [](TestDir &d) {
		 d.MakeFifo("nerix.in"), d.MakeFifo("nerix.out"), d.MakeFifo("nerix.ok");
	 }, NoOutput, NoInput, NoFifos, true},
	// Devices and sockets are no answers either; a device linked in as the
	// output is refused for the link already.
	{"StdinAsOutput", [](TestDir &d) { d.Link("nerix.out", "/dev/stdin"); }, Linked, Linked, NoFifos, true},
	{"NullAsOutput", [](TestDir &d) { d.Link("nerix.out", "/dev/null"); }, Linked, Linked, NoFifos, true},
	{"ZeroAsOutput", [](TestDir &d) { d.Link("nerix.out", "/dev/zero"); }, Linked, Linked, NoFifos, true},
	{"TtyAsOutput", [](TestDir &d) { d.Link("nerix.out", "/dev/tty"); }, Linked, Linked, NoFifos, true},
	{"ZeroAsOk", [](TestDir &d) { d.Link("nerix.ok", "/dev/zero"); }, NoOk, NoOk, NoFifos, false},
	{"SocketAsOutput", [](TestDir &d) { d.MakeSocket("nerix.out"); }, NoOutput, NoOutput, NoFifos, true},
	{"NullAsInput", [](TestDir &d) { d.Link("nerix.in", "/dev/null"); }, Correct, NoInput, NoFifos, false},
	// The output may not be the reference itself, by any path, nor a link
	// to any file: the judge's master copy of the answers may lie anywhere.
	{"LinkToOk", [](TestDir &d) { d.Link("nerix.out", "nerix.ok"); }, Linked, Linked, nullptr, true},
	{"DanglingLinkToOk", [](TestDir &d) {
		 d.Remove("nerix.ok"), d.Link("nerix.out", "nerix.ok"), d.Write("nerix.ok", "3.14\n");
	 }, Linked, Linked, nullptr, true},
	{"AbsoluteLinkToOk", [](TestDir &d) {
		 d.Link("nerix.out", d.Path("nerix.ok").string());
	 }, Linked, Linked, nullptr, true},
	{"HardLinkToOk", [](TestDir &d) { d.HardLink("nerix.out", "nerix.ok"); }, NoOutput, NoOutput, nullptr, true},
	{"OutputLinkedIn", [](TestDir &d) { d.Link("nerix.out", Elsewhere("3.15\n")); }, Linked, Linked, UnixLinks, true},
	// A file with several names is the contestant's own: judges hard-link
	// outputs in. The judge's own files may be links.
	{"OutputHardLinkedIn", [](TestDir &d) {
		 d.Write("copy", "3.15\n"), d.HardLink("nerix.out", "copy");
	 }, Correct, Correct, nullptr, true},
	{"OkLinkedIn", [](TestDir &d) {
		 d.Write("nerix.out", "3.16\n"), d.Link("nerix.ok", Elsewhere("3.15\n"));
	 }, Correct, Correct, nullptr, true},
	{"InputLinkedIn", [](TestDir &d) { d.Link("nerix.in", Elsewhere("1\n")); }, Correct, Correct, nullptr, false},
	// Another file system may hold a file of the same inode number.
	{"SameInodeOnTwoDevices", [](TestDir &) {}, Correct, Correct, NoProc, false,
	 [](Launch &how) { how.prepare = SameInodeOnTwoDevices; }},
	// A first line without end is read up to the limit, and the run ends.
	{"GibOfZerosAsOutput", [](TestDir &d) { d.Sparse("nerix.out", 1LL << 30); }, Precision, Precision, nullptr, true},
	{"GibOfZerosAsOk", [](TestDir &d) { d.Sparse("nerix.ok", 1LL << 30); }, Precision, Precision, nullptr, false},
	{"DigitsWithoutEnd", [](TestDir &d) {
		 d.Write("nerix.out", std::string(1 << 20, '7')), d.Write("nerix.ok", std::string(999, '7'));
	 }, Correct, Correct, nullptr, true},
	// A fault of the machine is no verdict, not even a missing file. Three
	// descriptors are the standard streams; verif needs two more at once,
	// the judge programs the answer and one more.
	{"NoDescriptorLeft", [](TestDir &) {}, JudgeError, JudgeError, WineLimits, false,
	 [](Launch &how) { how.fileLimit = 3; }},
	{"NoDescriptorLeftNoOutput", [](TestDir &d) { d.Remove("nerix.out"); }, JudgeError, JudgeError,
	 WineLimits, true, [](Launch &how) { how.fileLimit = 3; }},
	{"OneDescriptorLeft", [](TestDir &) {}, JudgeError, JudgeError, WineLimits, false,
	 [](Launch &how) { how.fileLimit = 4; }},
	{"TwoDescriptorsLeft", [](TestDir &) {}, Correct, Correct, WineLimits, false,
	 [](Launch &how) { how.fileLimit = 5; }},
	{"ReadErrorInOk", [](TestDir &d) { d.Link("nerix.ok", "/proc/self/mem"); }, JudgeError, JudgeError,
	 NoProc, false},
	{"ReadErrorInOutput", [](TestDir &) {}, JudgeError, JudgeError, NoProc, true,
	 [](Launch &how) { how.prepare = MemoryAsOutput; }},
};

void ExpectFileCase(const FileCase &c)
{
	if (c.notOnWindows != nullptr && Windows)
		GTEST_SKIP() << c.notOnWindows;
	TestDir d;
	Lay(d, "3.14\n", "3.14\n");
	c.lay(d);
	Launch how;
	if (c.launch != nullptr)
		c.launch(how);
	Outcome r = d.Exec(how);
	SKIP_UNLESS_SET_UP(r);
	ExpectVerdict(r, Judge->Has(AnyInput) ? c.anyInput : c.regularInput);
}

// The cases that change nerix.out are none where the judge hands the
// output itself.
const Table Files([] {
	for (const FileCase &c : FileCases)
		if (!c.output || !Judge->Has(OutputOnStdin))
			AddTest("Files", c.name, [&c] { ExpectFileCase(c); }, __FILE__, __LINE__);
});

// verif only looks the input up, and a directory opens on Linux; not on
// Windows, and the judge programs want a regular file.
TEST(Streams, DirectoryAsInput)
{
	TestDir d;
	Lay(d, "3.14\n", "3.14\n");
	d.MakeDir("nerix.in");
	ExpectVerdict(d.Exec(), Judge->Has(AnyInput) && !Windows ? Correct : NoInput);
}

// The judge's own standard input, a pipe that never ends, through a link:
// the checker must not wait on it, as the reference nor as the output.
TEST(Streams, HeldPipeAsFiles)
{
	if (Windows)
		GTEST_SKIP() << "Windows has no /dev/stdin";
	for (const char *name : {"nerix.ok", "nerix.out"}) {
		SCOPED_TRACE(name);
		bool output = strcmp(name, "nerix.out") == 0;
		if (output && Judge->Has(OutputOnStdin))
			continue; // the judge hands the output itself
		TestDir d;
		Lay(d, "3.14\n", "3.14\n");
		d.Link(name, "/dev/stdin");
		Launch how;
		how.stdinHeld = true;
		ExpectVerdict(d.Exec(how), output ? Linked : NoOk);
	}
}

// On Windows a text stream ends at a Ctrl-Z byte; on Linux it is a byte
// like any other, here one after the last digit.
TEST(Streams, CtrlZ)
{
	ExpectVerdict(Judged("3.14\x1a" "9\n", "3.14\n"), Windows ? Correct : Precision);
}

// A run of a test whose answers are 3.15 and 3.14, or of one without its
// input: a verdict for verif, a judge error for the judge programs.
Outcome RunCase(const Launch &how, bool noInput = false)
{
	TestDir d;
	Lay(d, "3.15\n", "3.14\n");
	if (noInput)
		d.Remove("nerix.in");
	return d.Exec(how);
}

// A run of RunCase with nothing taken from it, held against its verdict.
Outcome Whole(bool noInput = false)
{
	Outcome r = RunCase({}, noInput);
	ExpectVerdict(r, noInput ? NoInput : Correct);
	return r;
}

// r is what whole was, but for the text that went to the streams lost.
void ExpectSameBut(const Outcome &r, const Outcome &whole, int lost)
{
	ASSERT_TRUE(r.ended) << "killed by a signal, or hung";
	EXPECT_EQ(r.status, whole.status) << r.err;
	EXPECT_EQ(r.out, (lost & Out) != 0 ? "" : whole.out);
	EXPECT_EQ(r.err, (lost & Err) != 0 ? "" : whole.err);
	EXPECT_EQ(r.judgeMessage, whole.judgeMessage);
	EXPECT_EQ(r.teamMessage, whole.teamMessage);
}

// A standard descriptor closed at start gets the null device, so that no
// file of the test takes its number. A protocol whose verdict travels on
// that stream has none to give; any other loses what went there, and
// nothing else.
TEST(Streams, ClosedAtStart)
{
	const struct {
		Stream stream;
		const char *name;
		void (*close)(Launch &);
	} cases[] = {
		{In, "standard input", [](Launch &how) { how.stdinClosed = true; }},
		{Out, "standard output", [](Launch &how) { how.out = Stdout::Closed; }},
		{Err, "standard error", [](Launch &how) { how.err = Stdout::Closed; }},
	};
	Outcome whole = Whole();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		bool needed = (Judge->needs & c.stream) != 0;
		if (Windows && c.stream != In && !needed)
			continue; // wine hands over a stream whose writes fail
		Launch how;
		c.close(how);
		Outcome r = RunCase(how);
		if (needed)
			ExpectJudgeError(r, c.name);
		else
			ExpectSameBut(r, whole, c.stream);
	}
}

// The files the checker writes for the judge, beside the streams.
enum { Feedback = 8 };

bool Wrote(const Outcome &r, int where)
{
	return ((where & Out) != 0 && !r.out.empty()) || ((where & Err) != 0 && !r.err.empty()) ||
	       ((where & Feedback) != 0 && !r.judgeMessage.value_or("").empty());
}

// The judge error of a run whose writes to where were lost, and which may
// have had no way left to tell why.
void ExpectLost(const Outcome &r, int where)
{
	ASSERT_TRUE(r.ended) << "killed by a signal, or hung";
	EXPECT_EQ(r.status, Judge->judgeError) << r.out << r.err;
	if (where == (Out | Err | Feedback)) {
		EXPECT_EQ(r.out + r.err + r.judgeMessage.value_or(""), "");
	}
}

// Writes that cannot be made: a full disk, a pipe whose reader has gone, a
// file-size limit of 0. A run that loses what it writes ends by itself
// with the judge error, never with a verdict; a run that writes nothing
// there is not touched. Tried on an accepted answer, and without input.
TEST(Streams, LostWrites)
{
	if (Windows)
		GTEST_SKIP() << "Windows has no /dev/full and no file-size limit; under wine the pipe is wine's";
	const struct {
		const char *name;
		void (*lose)(Launch &);
		int where;
	} cases[] = {
		{"stdout on /dev/full", [](Launch &how) { how.out = Stdout::Full; }, Out},
		{"stdout to a pipe without reader", [](Launch &how) { how.out = Stdout::PipeWithoutReader; }, Out},
		{"stderr on /dev/full", [](Launch &how) { how.err = Stdout::Full; }, Err},
		{"stderr to a pipe without reader", [](Launch &how) { how.err = Stdout::PipeWithoutReader; }, Err},
		{"no file may grow", [](Launch &how) { how.noFileSize = true; }, Out | Err | Feedback},
	};
	for (bool noInput : {false, true}) {
		Outcome whole = Whole(noInput);
		for (const auto &c : cases) {
			SCOPED_TRACE(testing::Message() << c.name << (noInput ? ", no input" : ""));
			Launch how;
			c.lose(how);
			Outcome r = RunCase(how, noInput);
			if (!Wrote(whole, c.where)) {
				ExpectSameBut(r, whole, 0);
				continue;
			}
			if (c.where == Out)
				ExpectJudgeError(r, "standard output");
			else
				ExpectLost(r, c.where);
		}
	}
}

// Opened without O_NOCTTY, a terminal in the test would become the
// checker's own, and its end would hang up the judge's processes of the
// checker's group. A shell, which takes it, shows that this is seen.
TEST(Streams, TerminalIsNotTaken)
{
	if (Windows)
		GTEST_SKIP() << NoFifos;
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	ASSERT_GE(master, 0) << strerror(errno);
	ASSERT_EQ(grantpt(master), 0);
	ASSERT_EQ(unlockpt(master), 0);
	std::string tty = ptsname(master);
	for (bool shell : {true, false}) {
		SCOPED_TRACE(shell ? "a shell that takes it" : "the checker");
		TestDir d;
		Lay(d, "3.14\n", "3.14\n");
		d.Link("nerix.in", tty);
		Launch how;
		how.watchHangup = true;
		std::vector<std::string> checker = Checker;
		if (shell)
			Checker = {"/bin/sh", "-c", "exec 3< nerix.in"};
		Outcome r = d.Exec(how);
		Checker = checker;
		EXPECT_EQ(r.hungUp, shell);
		if (!shell)
			ExpectVerdict(r, Judge->Has(AnyInput) ? Correct : NoInput);
	}
	close(master);
}

// Windows names paths in any script; wine hands them over in UTF-8. The
// test directory's name and, where the arguments name the files, the
// files' names are Cyrillic.
TEST(Streams, PathsInAnyScript)
{
	TestDir d("тест ü");
	TestFiles f = {"вход.in", "выход.out", "ответ.ok", "feedback"};
	if (Judge->args(f).empty())
		f = {"nerix.in", "nerix.out", "nerix.ok", "feedback"};
	d.Write(f.in.c_str(), "");
	d.Write(f.out.c_str(), "3.15\n");
	d.Write(f.ok.c_str(), "3.14\n");
	if (Judge->Has(FeedbackDir))
		d.MakeDir("feedback");
	Launch how;
	how.args = Judge->args(f);
	how.stdinPath = f.out;
	ExpectVerdict(d.Exec(how), Correct);
}

} // namespace
