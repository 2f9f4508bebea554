// verif-testlib: exit codes, and the text on standard error or in a
// report file, plain or as XML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"

using namespace e2e;
using namespace std::string_literals;

namespace {

PROTOCOL_TEST(Testlib, JudgeErrors)
{
	ExpectJudgeErrors({
		{{}, "usage"},
		{{"nerix.in"}, "usage"},
		{{"nerix.in", "nerix.out"}, "usage"},
		{{"nerix.in", "nerix.out", "nerix.ok", "report", "-xml"}, "usage"},
		{{"nerix.in", "nerix.out", "nerix.ok", "report", "-appes", "more"}, "usage"},
		{{"nerix.in", "nerix.out", "nerix.ok", "--testset"}, "usage"},
		{{"--group", "nerix.in", "nerix.out", "nerix.ok"}, "usage"},
		{{"missing.in", "nerix.out", "nerix.ok"}, "missing.in"},
		{{"nerix.in", "nerix.out", "missing.ok"}, "missing.ok"},
		{{"nerix.in", "nerix.out", "."}, ".: "},
		{{"nerix.in", "nerix.out", "nerix.ok", "missing/report"}, "missing/report"},
		{{"nerix.in", "nerix.out", "nerix.ok", "missing/report", "-appes"}, "missing/report"},
		{{"nerix.in", LongPath, "nerix.ok"}, TooLong},
		{{"nerix.in", "nerix.out", Raw}, "a\\x1b[2J\\x7f\\x01<&"},
	});
}

// DMOJ shows a checker's standard output as the reason of an internal
// error: every fault's line is there as on standard error, the report
// file's own fault too.
PROTOCOL_TEST(Testlib, FaultsAreAlsoOnStandardOutput)
{
	std::vector<std::string> cases[] = {
		{"nerix.in", "nerix.out"},
		{"nerix.in", "nerix.out", "missing.ok"},
		{"nerix.in", "nerix.out", "nerix.ok", "missing/report"},
		{"nerix.in", "nerix.out", "nerix.ok", "missing/report", "-appes"},
	};
	for (const auto &args : cases) {
		SCOPED_TRACE(testing::PrintToString(args));
		Outcome r = Exec(args);
		ExpectJudgeError(r);
		EXPECT_EQ(r.out, r.err);
	}
}

// testlib's programs take a testset and a group anywhere, and drop them.
PROTOCOL_TEST(Testlib, TestsetAndGroupAreDropped)
{
	d.Write("nerix.out", "3.15\n");
	std::vector<std::string> cases[] = {
		{"--testset", "tests", "nerix.in", "nerix.out", "nerix.ok"},
		{"--group", "1", "--testset", "tests", "nerix.in", "nerix.out", "nerix.ok"},
		{"nerix.in", "--group", "g", "nerix.out", "nerix.ok"},
		{"nerix.in", "nerix.out", "nerix.ok", "--testset", "tests"},
	};
	for (const auto &args : cases) {
		SCOPED_TRACE(testing::PrintToString(args));
		ExpectVerdict(Exec(args), Correct);
	}
	Outcome r = Exec({"nerix.in", "nerix.out", "--group", "2", "nerix.ok", "report", "-appes"});
	EXPECT_EQ(r.status, 0);
	EXPECT_NE(d.Read("report").find("outcome = \"accepted\""), std::string::npos);
}

const char *const Xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";

PROTOCOL_TEST(Testlib, ReportFile)
{
	struct {
		const char *out, *flag;
		bool noAnswer;
		int status;
		std::string report;
	} cases[] = {
		{"3.15\n", nullptr, false, 0,
		 "ok Corect (the output's last digit '5' and the answer's '4' at byte 4 differ by 1)"},
		{"3.15\n", "-appes", false, 0,
		 Xml + "<result outcome = \"accepted\">Corect (the output's last digit '5' and the answer's '4' at byte 4 differ by 1)</result>"s},
		{"3.16\n", "-appes", false, 1,
		 Xml + "<result outcome = \"wrong-answer\">Raspuns incorect (the output's last digit '6' and the answer's '4' at byte 4 differ by 2)</result>"s},
		{"\"3.14\n", "-APPES", false, 1,
		 Xml + "<result outcome = \"wrong-answer\">Raspuns incorect sau precizie incorecta (last digit at byte 5 of the output, byte 4 of the answer)</result>"s},
		{"3.14\n", "-appes", true, 3,
		 Xml + "<result outcome = \"fail\">missing.ok: not found</result>"s},
		{nullptr, "-appes", false, 2,
		 Xml + "<result outcome = \"presentation-error\">Nu exista fisier de iesire! (the output nerix.out: not found)</result>"s},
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
		EXPECT_EQ(d.Read("report"), Nl(c.report));
		// A judge error is told on standard error too, and on standard
		// output; a verdict on neither.
		EXPECT_EQ(r.err.empty(), c.status != 3) << r.err;
		EXPECT_EQ(r.out, r.err);
	}
}

// The XML carries text from the lines and the paths: what XML gives a
// meaning is escaped, and bytes no XML may hold are shown as \xNN.
PROTOCOL_TEST(Testlib, XmlIsEscaped)
{
	struct {
		const char *out, *ok;
		std::string answer, outcome, text;
	} cases[] = {
		{"<3\n", ">3\n", "nerix.ok", "wrong-answer",
		 "Raspuns incorect (byte 1 differs: '&lt;' in the output, '&gt;' in the answer)"},
		{"\"3\n", "&3\n", "nerix.ok", "wrong-answer",
		 "Raspuns incorect (byte 1 differs: '&quot;' in the output, '&amp;' in the answer)"},
		{"3\n", "3\n", Raw, "fail", "a\\x1b[2J\\x7f\\x01&lt;&amp;: " + RawMissing()},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		d.Write("nerix.out", c.out);
		d.Write("nerix.ok", c.ok);
		Exec({"nerix.in", "nerix.out", c.answer, "report", "-appes"});
		EXPECT_EQ(d.Read("report"),
			  Nl(Xml + "<result outcome = \""s + c.outcome + "\">" + c.text + "</result>"));
	}
}

PROTOCOL_TEST(Testlib, UndeliverableTextFails)
{
	if (Windows)
		GTEST_SKIP() << "Windows has no /dev/full";
	Launch how;
	how.err = Stdout::Full;
	Outcome r = d.Exec(how);
	ASSERT_TRUE(r.ended);
	EXPECT_EQ(r.status, 3);
	for (const char *flag : {"", "-appes"}) {
		SCOPED_TRACE(flag);
		d.Link("report", "/dev/full");
		std::vector<std::string> args = {"nerix.in", "nerix.out", "nerix.ok", "report"};
		if (*flag != '\0')
			args.push_back(flag);
		ExpectJudgeError(Exec(args), "report: cannot write");
	}
}

} // namespace
