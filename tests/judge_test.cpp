// The judge layer's fault path, which no program can reach twice: the
// line and status each program states, and a fault met while a protocol
// tells another.
#include <gtest/gtest.h>

#include <cstdio>

#include "judge.h"

namespace {

void TellAgain(const char *path, const char *reason)
{
	(void)fprintf(stderr, "told %s\n", reason);
	JudgeFault(path, "again");
}

TEST(JudgeFaultDeathTest, EndsAsTheProgramStated)
{
	static const Program plain = {"verif-x", 7, nullptr};
	static const Program telling = {"verif-y", 9, TellAgain};

	EXPECT_EXIT(
		{
			(void)Start(plain);
			JudgeFault("a\x1b" "b", "gone");
		},
		testing::ExitedWithCode(7), "^verif-x: a\\\\x1bb: gone\n$");
	EXPECT_EXIT(
		{
			(void)Start(telling);
			JudgeFault("p", "first");
		},
		testing::ExitedWithCode(9), "^told first\n$");
}

} // namespace
