// verif-ejudge: the arguments as ejudge passes them, and the files of
// ejudge's that it never touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"

using namespace e2e;

namespace {

PROTOCOL_TEST(Ejudge, ArgumentForms)
{
	d.Write("info", "judge's own\n");
	d.MakeDir("tgz");
	d.MakeDir("work");
	std::vector<std::string> cases[] = {
		{"nerix.in", "nerix.out", "nerix.ok"},
		{"nerix.in", "nerix.out", "nerix.ok", "info"},
		{"nerix.in", "nerix.out", "nerix.ok", "tgz", "work"},
		{"nerix.in", "nerix.out", "nerix.ok", "info", "tgz", "work"},
		{"nerix.in", "nerix.out", "nerix.ok", "missing.inf"},
	};
	for (const auto &args : cases) {
		SCOPED_TRACE(testing::PrintToString(args));
		ExpectVerdict(Exec(args), Correct);
		EXPECT_EQ(d.Read("info"), "judge's own\n");
		EXPECT_EQ(d.Read("missing.inf"), "(none)");
	}
}

PROTOCOL_TEST(Ejudge, JudgeErrors)
{
	ExpectJudgeErrors({
		{{}, "usage"},
		{{"nerix.in", "nerix.out"}, "use_corr = 1"},
		{{"nerix.in", "nerix.out", "nerix.ok", "info", "tgz", "work", "more"}, "usage"},
		{{"missing.in", "nerix.out", "nerix.ok"}, "missing.in"},
		{{"nerix.in", "nerix.out", "missing.ok"}, "missing.ok"},
		{{"nerix.in", LongPath, "nerix.ok"}, TooLong},
		{{"nerix.in", "nerix.out", Raw}, "a\\x1b[2J\\x7f\\x01<&"},
	});
}

} // namespace
