// verif-icpc: the team output on standard input, feedback files, and the
// judge errors that must never pass for a verdict.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "run.h"

using namespace e2e;
using namespace std::string_literals;

namespace {

PROTOCOL_TEST(Icpc, JudgeErrors)
{
	ExpectJudgeErrors({
		{{}, "usage"},
		{{"nerix.in"}, "usage"},
		{{"nerix.in", "nerix.ok"}, "usage"},
		{{"nerix.in", "nerix.ok", ""}, "usage"},
		{{"missing.in", "nerix.ok", "feedback"}, "missing.in"},
		{{"nerix.in", "missing.ans", "feedback"}, "missing.ans"},
		{{"nerix.in", "feedback", "feedback"}, "feedback: "},
		{{"feedback", "nerix.ok", "feedback"}, "feedback: "},
		{{"nerix.in", "nerix.ok", "missing"}, "missing/judgemessage.txt"},
		{{"nerix.in", "nerix.ok", "nerix.ok"}, "nerix.ok/judgemessage.txt"},
		{{Raw, "nerix.ok", "feedback"}, "a\\x1b[2J\\x7f\\x01<&"},
		{{"nerix.in", LongPath, "feedback"}, TooLong},
	});
}

// Each feedback file, whatever stops it: a directory in its place, a full
// disk when it is flushed.
PROTOCOL_TEST(Icpc, FeedbackThatCannotBeWritten)
{
	for (const char *name : {"judgemessage.txt", "teammessage.txt"}) {
		for (bool full : {false, true}) {
			if (full && Windows)
				continue; // Windows has no /dev/full
			std::string path = "feedback/"s + name;
			SCOPED_TRACE(path + (full ? " on /dev/full" : " a directory"));
			d.Remove(path.c_str());
			if (full)
				d.Link(path.c_str(), "/dev/full");
			else
				d.MakeDir(path.c_str());
			ExpectJudgeError(Exec({"nerix.in", "nerix.ok", "feedback"}), path);
			d.Remove(path.c_str());
		}
	}
}

// The longest path the feedback files may have is 4095 bytes, as Linux
// takes them.
PROTOCOL_TEST(Icpc, FeedbackPathLimit)
{
	if (Windows)
		GTEST_SKIP() << "Windows paths have limits of their own";
	for (size_t length : {4095u, 4096u}) {
		SCOPED_TRACE(length);
		// dir/judgemessage.txt is the longer of the two paths
		std::string dir = d.Nested(length - strlen("/judgemessage.txt"));
		Outcome r = Exec({"nerix.in", "nerix.ok", dir});
		if (length == 4095)
			EXPECT_EQ(r.status, 42) << r.err;
		else
			ExpectJudgeError(r, "too long");
	}
}

PROTOCOL_TEST(Icpc, UnreadableTeamOutput)
{
	if (Windows)
		GTEST_SKIP() << "a directory does not open as standard input on Windows";
	Launch how;
	how.stdinPath = "feedback";
	ExpectJudgeError(d.Exec(how), "standard input");
}

PROTOCOL_TEST(Icpc, ExtraFlagsAreIgnored)
{
	ExpectVerdict(Exec({"nerix.in", "nerix.ok", "feedback", "case_sensitive",
			    "space_change_sensitive", "float_tolerance", "1e-6"}),
		      Correct);
}

PROTOCOL_TEST(Icpc, FeedbackDirWithSlash)
{
	ExpectVerdict(Exec({"nerix.in", "nerix.ok", "feedback/"}), Correct);
}

// Whatever the team writes is judged, 42 or 43, never a judge error.
PROTOCOL_TEST(Icpc, AnyTeamOutputIsJudged)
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

PROTOCOL_TEST(Icpc, JudgeMessageSaysWhy)
{
	d.Write("nerix.out", "3.1\n");
	Outcome r = d.Exec();
	EXPECT_EQ(r.judgeMessage.value_or("(none)"),
		  Nl("Raspuns incorect sau precizie incorecta") +
			  Nl("last digit at byte 3 of the output, byte 4 of the answer"));
}

} // namespace
