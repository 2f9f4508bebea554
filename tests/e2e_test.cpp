// End-to-end tests: each case lays out the files of one test in a fresh
// directory, runs the checker there in its judge system's protocol and
// looks at everything it did: output, exit status, standard error and the
// files it writes for the judge.
//
// usage: verif_e2e [gtest flags] [--windows] [--protocol P] COMMAND [ARG...]
// COMMAND runs the checker, for example build/verif or wine build/verif.exe.
// --windows: the checker is a Windows build, whose streams are in text mode.
// --protocol: verif (the default), icpc, cms or testlib: how the checker is
// run and tells its verdict. Every protocol runs the same tables.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_run.h"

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

// What a test directory may hold in place of its files. Each case starts
// from a test whose two answers are 3.14 and changes it. The judge
// programs look for their own files first, and want a regular input.
struct FileCase {
	const char *name;
	void (*lay)(TestDir &);
	Verdict verif, judges;
	bool posixOnly;  // FIFOs, devices, sockets: not in a Windows directory
	bool teamOutput; // changes nerix.out, which an ICPC judge hands itself
};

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
	 }, NoInput, NoInput, false, true},
	{"NoInput", [](TestDir &d) { d.Remove("nerix.in"); }, NoInput, NoInput, false, false},
	{"NoOutput", [](TestDir &d) { d.Remove("nerix.out"); }, NoOutput, NoOutput, false, true},
	{"NoOutputNoOk", [](TestDir &d) {
		 d.Remove("nerix.out"), d.Remove("nerix.ok");
	 }, NoOutput, NoOk, false, true},
	{"NoOk", [](TestDir &d) { d.Remove("nerix.ok"); }, NoOk, NoOk, false, false},
	{"InputContentIgnored", [](TestDir &d) {
		 d.Write("nerix.in", "\0\xff garbage 12\n"s);
	 }, Correct, Correct, false, false},
	// A directory is no answer.
	{"DirectoryAsOutput", [](TestDir &d) { d.MakeDir("nerix.out"); }, NoOutput, NoOutput, false, true},
	{"DirectoryAsOk", [](TestDir &d) { d.MakeDir("nerix.ok"); }, NoOk, NoOk, false, false},
	{"DirectoryAsOkEmptyOutput", [](TestDir &d) {
		 d.Write("nerix.out", ""), d.MakeDir("nerix.ok");
	 }, NoOk, NoOk, false, true},
	// A FIFO opens at once and is no answer: every run ends by itself.
	{"FifoAsInput", [](TestDir &d) { d.MakeFifo("nerix.in"); }, Correct, NoInput, true, false},
	{"FifoAsOutput", [](TestDir &d) { d.MakeFifo("nerix.out"); }, NoOutput, NoOutput, true, true},
	{"FifoAsOk", [](TestDir &d) { d.MakeFifo("nerix.ok"); }, NoOk, NoOk, true, false},
	{"FifoAsOutputNoInput", [](TestDir &d) {
		 d.Remove("nerix.in"), d.MakeFifo("nerix.out");
	 }, NoInput, NoInput, true, true},
	{"FifoAsOkNoInput", [](TestDir &d) {
		 d.Remove("nerix.in"), d.MakeFifo("nerix.ok");
	 }, NoInput, NoInput, true, false},
	{"FifosEverywhere", [](TestDir &d) {
		 d.MakeFifo("nerix.in"), d.MakeFifo("nerix.out"), d.MakeFifo("nerix.ok");
	 }, NoOutput, NoInput, true, true},
	// Devices and sockets are no answers either.
	{"StdinAsOutput", [](TestDir &d) { d.Link("nerix.out", "/dev/stdin"); }, NoOutput, NoOutput, true, true},
	{"NullAsOutput", [](TestDir &d) { d.Link("nerix.out", "/dev/null"); }, NoOutput, NoOutput, true, true},
	{"ZeroAsOutput", [](TestDir &d) { d.Link("nerix.out", "/dev/zero"); }, NoOutput, NoOutput, true, true},
	{"TtyAsOutput", [](TestDir &d) { d.Link("nerix.out", "/dev/tty"); }, NoOutput, NoOutput, true, true},
	{"ZeroAsOk", [](TestDir &d) { d.Link("nerix.ok", "/dev/zero"); }, NoOk, NoOk, true, false},
	{"SocketAsOutput", [](TestDir &d) { d.MakeSocket("nerix.out"); }, NoOutput, NoOutput, true, true},
	{"NullAsInput", [](TestDir &d) { d.Link("nerix.in", "/dev/null"); }, Correct, NoInput, true, false},
	// The output may not be the reference itself, by any path.
	{"LinkToOk", [](TestDir &d) { d.Link("nerix.out", "nerix.ok"); }, NoOutput, NoOutput, false, true},
	{"DanglingLinkToOk", [](TestDir &d) {
		 d.Remove("nerix.ok"), d.Link("nerix.out", "nerix.ok"), d.Write("nerix.ok", "3.14\n");
	 }, NoOutput, NoOutput, false, true},
	{"AbsoluteLinkToOk", [](TestDir &d) {
		 d.Link("nerix.out", d.Path("nerix.ok").string());
	 }, NoOutput, NoOutput, false, true},
	{"HardLinkToOk", [](TestDir &d) { d.HardLink("nerix.out", "nerix.ok"); }, NoOutput, NoOutput, false, true},
	// Links to regular files elsewhere are judged: judges link files in.
	{"OutputLinkedIn", [](TestDir &d) { d.Link("nerix.out", Elsewhere("3.15\n")); }, Correct, Correct, false, true},
	{"OkLinkedIn", [](TestDir &d) {
		 d.Write("nerix.out", "3.16\n"), d.Link("nerix.ok", Elsewhere("3.15\n"));
	 }, Correct, Correct, false, true},
	{"InputLinkedIn", [](TestDir &d) { d.Link("nerix.in", Elsewhere("1\n")); }, Correct, Correct, false, false},
	// A first line without end is read up to the limit, and the run ends.
	{"GibOfZerosAsOutput", [](TestDir &d) { d.Sparse("nerix.out", 1LL << 30); }, Precision, Precision, false, true},
	{"GibOfZerosAsOk", [](TestDir &d) { d.Sparse("nerix.ok", 1LL << 30); }, Precision, Precision, false, false},
	{"DigitsWithoutEnd", [](TestDir &d) {
		 d.Write("nerix.out", std::string(1 << 20, '7')), d.Write("nerix.ok", std::string(999, '7'));
	 }, Correct, Correct, false, true},
};

void PrintTo(const FileCase &c, std::ostream *os)
{
	*os << c.name;
}

class Files : public testing::TestWithParam<FileCase> {};

TEST_P(Files, GiveTheirVerdict)
{
	const FileCase &c = GetParam();
	if (c.posixOnly && Windows)
		GTEST_SKIP() << "Windows has no FIFOs, devices or sockets in a directory";
	if (c.teamOutput && Judge == Protocol::Icpc)
		GTEST_SKIP() << "an ICPC judge hands the team output itself, on standard input";
	TestDir d;
	Lay(d, "3.14\n", "3.14\n");
	c.lay(d);
	ExpectVerdict(d.Exec(), Judge == Protocol::Verif ? c.verif : c.judges);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Files, testing::ValuesIn(FileCases),
			 [](const testing::TestParamInfo<FileCase> &i) {
				 return std::string(i.param.name);
			 });

// verif only looks the input up, and a directory opens on Linux; not on
// Windows, and the judge programs want a regular file.
TEST(Streams, DirectoryAsInput)
{
	TestDir d;
	Lay(d, "3.14\n", "3.14\n");
	d.MakeDir("nerix.in");
	ExpectVerdict(d.Exec(), Judge == Protocol::Verif && !Windows ? Correct : NoInput);
}

// The judge's own standard input, a pipe that never ends, through a link:
// the checker must not wait on it.
TEST(Streams, HeldPipeAsOutput)
{
	if (Windows)
		GTEST_SKIP() << "Windows has no /dev/stdin";
	if (Judge == Protocol::Icpc)
		GTEST_SKIP() << "an ICPC judge hands the team output itself, on standard input";
	TestDir d;
	Lay(d, "3.14\n", "3.14\n");
	d.Link("nerix.out", "/dev/stdin");
	Launch how;
	how.stdinHeld = true;
	ExpectVerdict(d.Exec(how), NoOutput);
}

// On Windows a text stream ends at a Ctrl-Z byte; on Linux it is a byte
// like any other, here one after the last digit.
TEST(Streams, CtrlZ)
{
	ExpectVerdict(Judged("3.14\x1a" "9\n", "3.14\n"), Windows ? Correct : Precision);
}

// The tests of one protocol's own faults and forms, run only against a
// program of that protocol, in a test whose two answers are 3.14.
class ProtocolTest : public testing::Test {
protected:
	explicit ProtocolTest(Protocol p) : protocol_(p) {}
	void SetUp() override
	{
		if (Judge != protocol_)
			GTEST_SKIP() << "tests of another protocol";
		Lay(d, "3.14\n", "3.14\n");
	}
	// Runs the checker with these arguments.
	Outcome Exec(std::vector<std::string> args)
	{
		Launch how;
		how.args = std::move(args);
		return d.Exec(how);
	}
	TestDir d;

private:
	Protocol protocol_;
};

// verif: the command line is ignored, and a verdict line that cannot be
// delivered never ends as a success.
class Verif : public ProtocolTest {
protected:
	Verif() : ProtocolTest(Protocol::Verif) {}
};

TEST_F(Verif, ArgumentsAreIgnored)
{
	d.Write("nerix.out", "3.16\n");
	ExpectVerdict(Exec({"nerix.ok", "nerix.ok"}), Wrong);
}

// Whatever stops the line, the run ends by itself with status 1.
void ExpectUndelivered(const Launch &how)
{
	for (bool in : {true, false}) {
		SCOPED_TRACE(in ? "with input" : "without input");
		TestDir d;
		Lay(d, "3.14\n", "3.14\n");
		if (!in)
			d.Remove("nerix.in");
		Outcome r = d.Exec(how);
		ASSERT_TRUE(r.ended) << "killed by a signal, or hung";
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.err, "");
	}
}

TEST_F(Verif, UndeliverableVerdictFails)
{
	for (Stdout out : {Stdout::Full, Stdout::Closed, Stdout::PipeWithoutReader}) {
		SCOPED_TRACE(static_cast<int>(out));
		Launch how;
		how.out = out;
		ExpectUndelivered(how);
	}
}

TEST_F(Verif, FileSizeLimitFails)
{
	if (Windows)
		GTEST_SKIP() << "Windows has no file-size limit; under wine the signal reaches wine itself";
	Launch how;
	how.noFileSize = true;
	ExpectUndelivered(how);
}

// verif-icpc: the team output on standard input, feedback files, and the
// judge errors that must never pass for a verdict.
class Icpc : public ProtocolTest {
protected:
	Icpc() : ProtocolTest(Protocol::Icpc) {}
	void SetUp() override
	{
		ProtocolTest::SetUp();
		d.MakeDir("feedback");
	}
};

TEST_F(Icpc, JudgeErrors)
{
	struct {
		const char *name;
		void (*lay)(TestDir &);
		std::vector<std::string> args;
	} cases[] = {
		{"no arguments", nullptr, {}},
		{"one argument", nullptr, {"nerix.in"}},
		{"two arguments", nullptr, {"nerix.in", "nerix.ok"}},
		{"empty feedback_dir", nullptr, {"nerix.in", "nerix.ok", ""}},
		{"no input", nullptr, {"missing.in", "nerix.ok", "feedback"}},
		{"no answer", nullptr, {"nerix.in", "missing.ans", "feedback"}},
		{"answer a directory", nullptr, {"nerix.in", "feedback", "feedback"}},
		{"input a directory", nullptr, {"feedback", "nerix.ok", "feedback"}},
		{"no feedback_dir", nullptr, {"nerix.in", "nerix.ok", "missing"}},
		{"feedback_dir a file", nullptr, {"nerix.in", "nerix.ok", "nerix.ok"}},
		{"feedback file a directory", [](TestDir &t) { t.MakeDir("feedback/teammessage.txt"); },
		 {"nerix.in", "nerix.ok", "feedback"}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		if (c.lay != nullptr)
			c.lay(d);
		ExpectJudgeError(Exec(c.args));
	}
}

TEST_F(Icpc, FeedbackThatCannotBeWritten)
{
	if (Windows)
		GTEST_SKIP() << "Windows has no /dev/full";
	d.Link("feedback/judgemessage.txt", "/dev/full");
	ExpectJudgeError(Exec({"nerix.in", "nerix.ok", "feedback"}));
}

TEST_F(Icpc, UnreadableTeamOutput)
{
	if (Windows)
		GTEST_SKIP() << "a directory does not open as standard input on Windows";
	Launch how;
	how.stdinPath = "feedback";
	ExpectJudgeError(d.Exec(how));
}

TEST_F(Icpc, ExtraFlagsAreIgnored)
{
	ExpectVerdict(Exec({"nerix.in", "nerix.ok", "feedback", "case_sensitive",
			    "space_change_sensitive", "float_tolerance", "1e-6"}),
		      Correct);
}

TEST_F(Icpc, FeedbackDirWithSlash)
{
	ExpectVerdict(Exec({"nerix.in", "nerix.ok", "feedback/"}), Correct);
}

// Whatever the team writes is judged, 42 or 43, never a judge error.
TEST_F(Icpc, AnyTeamOutputIsJudged)
{
	struct {
		const char *name;
		std::string bytes;
		Verdict verdict;
	} cases[] = {
		{"pipe", "3.15\n", Correct},
		{"CRLF", "3.14\r\n", Correct},
		{"empty", "", Precision},
		{"binary", "\0\xff\x80\x01 9"s, Precision},
		{"long", std::string(20000, 'x') + "3.14\n", Precision},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Launch how;
		how.stdinBytes = c.bytes;
		ExpectVerdict(d.Exec(how), c.verdict);
	}
}

TEST_F(Icpc, JudgeMessageSaysWhy)
{
	d.Write("nerix.out", "3.1\n");
	Outcome r = d.Exec();
	EXPECT_EQ(r.judgeMessage.value_or("(none)"),
		  Nl("Raspuns incorect sau precizie incorecta") +
			  Nl("last digit at byte 3 of the output, byte 4 of the answer"));
}

// verif-cms: the score on standard output, the message on standard error.
class Cms : public ProtocolTest {
protected:
	Cms() : ProtocolTest(Protocol::Cms) {}
};

TEST_F(Cms, JudgeErrors)
{
	std::vector<std::string> cases[] = {
		{},
		{"nerix.in"},
		{"nerix.in", "nerix.ok"},
		{"nerix.in", "nerix.ok", "nerix.out", "nerix.out"},
		{"missing.in", "nerix.ok", "nerix.out"},
		{"nerix.in", "missing.ok", "nerix.out"},
		{"nerix.in", ".", "nerix.out"},
	};
	for (const auto &args : cases) {
		SCOPED_TRACE(testing::PrintToString(args));
		ExpectJudgeError(Exec(args));
	}
}

TEST_F(Cms, UndeliverableScoreFails)
{
	for (Stdout out : {Stdout::Full, Stdout::Closed}) {
		Launch how;
		how.out = out;
		Outcome r = d.Exec(how);
		ASSERT_TRUE(r.ended);
		EXPECT_EQ(r.status, 1);
	}
}

// verif-testlib: exit codes, and the text on standard error or in a
// report file, plain or as XML.
class Testlib : public ProtocolTest {
protected:
	Testlib() : ProtocolTest(Protocol::Testlib) {}
};

TEST_F(Testlib, JudgeErrors)
{
	std::vector<std::string> cases[] = {
		{},
		{"nerix.in"},
		{"nerix.in", "nerix.out"},
		{"nerix.in", "nerix.out", "nerix.ok", "report", "-xml"},
		{"nerix.in", "nerix.out", "nerix.ok", "report", "-appes", "more"},
		{"missing.in", "nerix.out", "nerix.ok"},
		{"nerix.in", "nerix.out", "missing.ok"},
		{"nerix.in", "nerix.out", "."},
		{"nerix.in", "nerix.out", "nerix.ok", "missing/report"},
		{"nerix.in", "nerix.out", "nerix.ok", "missing/report", "-appes"},
	};
	for (const auto &args : cases) {
		SCOPED_TRACE(testing::PrintToString(args));
		ExpectJudgeError(Exec(args));
	}
}

const char *const Xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";

TEST_F(Testlib, ReportFile)
{
	struct {
		const char *out, *flag;
		bool noAnswer;
		int status;
		std::string report;
	} cases[] = {
		{"3.15\n", nullptr, false, 0,
		 "ok Corect (last digits '5' and '4' at byte 4 differ by 1)"},
		{"3.16\n", "-appes", false, 1,
		 Xml + "<result outcome = \"wrong-answer\">Raspuns incorect (last digits '6' and '4' at byte 4 differ by 2)</result>"s},
		{"\"3.14\n", "-APPES", false, 1,
		 Xml + "<result outcome = \"wrong-answer\">Raspuns incorect sau precizie incorecta (last digit at byte 5 of the output, byte 4 of the answer)</result>"s},
		{"3.14\n", "-appes", true, 3,
		 Xml + "<result outcome = \"fail\">missing.ok: the answer is missing, unreadable or not a regular file</result>"s},
		{nullptr, "-appes", false, 2,
		 Xml + "<result outcome = \"presentation-error\">Nu exista fisier de iesire! (the output is missing, not a regular file, unreadable or the answer file itself)</result>"s},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.report);
		if (c.out != nullptr)
			d.Write("nerix.out", c.out);
		else
			d.Remove("nerix.out");
		std::vector<std::string> args = {"nerix.in", "nerix.out",
						 c.noAnswer ? "missing.ok" : "nerix.ok", "report"};
		if (c.flag != nullptr)
			args.push_back(c.flag);
		Outcome r = Exec(args);
		ASSERT_TRUE(r.ended);
		EXPECT_EQ(r.status, c.status);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(d.Read("report"), Nl(c.report));
		// A judge error is told on standard error too.
		EXPECT_EQ(r.err.empty(), c.status != 3) << r.err;
	}
}

// The XML carries text from the lines: its special characters are escaped.
TEST_F(Testlib, XmlIsEscaped)
{
	struct {
		const char *out, *ok, *text;
	} cases[] = {
		{"<3\n", ">3\n", "byte 1 differs: '&lt;' in the output, '&gt;' in the answer"},
		{"\"3\n", "&3\n", "byte 1 differs: '&quot;' in the output, '&amp;' in the answer"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		d.Write("nerix.out", c.out);
		d.Write("nerix.ok", c.ok);
		Outcome r = Exec({"nerix.in", "nerix.out", "nerix.ok", "report", "-appes"});
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(d.Read("report"),
			  Nl(Xml + "<result outcome = \"wrong-answer\">Raspuns incorect ("s + c.text +
			     ")</result>"));
	}
}

TEST_F(Testlib, UndeliverableTextFails)
{
	if (Windows)
		GTEST_SKIP() << "Windows has no /dev/full";
	Launch how;
	how.errFull = true;
	Outcome r = d.Exec(how);
	ASSERT_TRUE(r.ended);
	EXPECT_EQ(r.status, 3);
	d.Link("report", "/dev/full");
	r = Exec({"nerix.in", "nerix.out", "nerix.ok", "report"});
	ASSERT_TRUE(r.ended);
	EXPECT_EQ(r.status, 3);
}

} // namespace

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	signal(SIGPIPE, SIG_IGN); // a checker may stop reading its input early
	const char *usage =
		"usage: verif_e2e [gtest flags] [--windows] [--protocol verif|icpc|cms|testlib] COMMAND [ARG...]\n";
	int i = 1;
	for (; i < argc && argv[i][0] == '-'; i++) {
		std::string flag = argv[i];
		if (flag == "--windows") {
			Windows = true;
		} else if (flag == "--protocol" && i + 1 < argc) {
			std::string p = argv[++i];
			if (p == "verif")
				Judge = Protocol::Verif;
			else if (p == "icpc")
				Judge = Protocol::Icpc;
			else if (p == "cms")
				Judge = Protocol::Cms;
			else if (p == "testlib")
				Judge = Protocol::Testlib;
			else
				return fputs(usage, stderr), 2;
		} else {
			return fputs(usage, stderr), 2;
		}
	}
	if (i >= argc)
		return fputs(usage, stderr), 2;
	// The checker runs in another directory: paths must not be relative.
	for (; i < argc; i++) {
		std::string w = argv[i];
		if (w.find('/') != std::string::npos)
			w = std::filesystem::absolute(w).string();
		Checker.push_back(w);
	}
	return RUN_ALL_TESTS();
}
