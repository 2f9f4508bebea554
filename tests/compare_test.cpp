// What the end-to-end table cannot show: the positions of the last digits
// and the exact verdicts of the comparison.
#include <gtest/gtest.h>

#include <string>

#include "compare.h"

namespace {

TEST(LastDigit, FindsTheHighestDigit)
{
	struct {
		std::string line;
		int32_t pos;
	} cases[] = {
		{"", -1},
		{"abc\n", -1},
		{"7", 0},
		{"3.14", 3},
		{"3.14\r\n", 3},
		{"12ab", 1},
		{"/:", -1},  // the neighbours of '0' and '9'
		{"0/9:", 2},
		{"\xb0\xb9\xff\x80", -1},
		{std::string(998, 'x') + "1", 998},
		{"9" + std::string(998, 'x'), 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(LastDigit(c.line.c_str()), c.pos) << c.line;
}

TEST(CompareAnswers, LeavesBothPositions)
{
	int32_t L1 = 7, L2 = 7;

	CompareAnswers("3.1 m", "3.14\n", &L1, &L2);
	EXPECT_EQ(L1, 2);
	EXPECT_EQ(L2, 3);
	CompareAnswers("NU", "", &L1, &L2);
	EXPECT_EQ(L1, -1);
	EXPECT_EQ(L2, -1);
}

TEST(CompareAnswers, GivesScoreAndMessage)
{
	struct {
		const char *a1, *a2;
		int score;
		const char *message;
	} cases[] = {
		{"3.15", "3.14", 5, "Corect"},
		{"3.16", "3.14", 0, "Raspuns incorect"},
		{"3.1", "3.14", 0, "Raspuns incorect sau precizie incorecta"},
		{"", "", 5, "Corect"},
		{"abc", "", 0, "Raspuns incorect"},
	};
	for (const auto &c : cases) {
		int32_t L1, L2;
		Verdict v = CompareAnswers(c.a1, c.a2, &L1, &L2);
		EXPECT_EQ(v.score, c.score) << c.a1 << " / " << c.a2;
		EXPECT_STREQ(v.message, c.message) << c.a1 << " / " << c.a2;
	}
}

} // namespace
