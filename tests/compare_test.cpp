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
		// Texts without a digit agree whatever blanks and line ending
		// follow; no other byte is trimmed, as isspace would.
		{"NU \t\r\n", "NU", 5, "Corect"},
		{"NU", "NU \t\r\n", 5, "Corect"},
		{"NU\v", "NU", 0, "Raspuns incorect"},
		{"NU", "NU\f", 0, "Raspuns incorect"},
		{" NU", "NU", 0, "Raspuns incorect"},
	};
	for (const auto &c : cases) {
		int32_t L1, L2;
		Verdict v = CompareAnswers(c.a1, c.a2, &L1, &L2);
		EXPECT_EQ(v.score, c.score) << c.a1 << " / " << c.a2;
		EXPECT_STREQ(v.message, c.message) << c.a1 << " / " << c.a2;
	}
}

} // namespace

namespace {

std::string Why(const std::string &a1, const std::string &a2, size_t size = 256)
{
	char why[256];
	Explain(Compare(a1.c_str(), a2.c_str()), a1.c_str(), a2.c_str(), why, size);
	return why;
}

// The reason comes from the same walk as the verdict, so each step that
// decides is named with the verdict it gave.
TEST(Explain, SaysWhy)
{
	struct {
		std::string a1, a2;
		Step step;
		std::string why;
	} cases[] = {
		{"3.1", "3.14\n", Step::Positions, "last digit at byte 3 of the output, byte 4 of the answer"},
		{"", "3.14", Step::Positions, "no digit in the output, last digit at byte 4 of the answer"},
		{"7 m\n", "NU", Step::Positions, "last digit at byte 1 of the output, no digit in the answer"},
		{"3,14", "3.14", Step::Byte, "byte 2 differs: ',' in the output, '.' in the answer"},
		{"\t5", " 5", Step::Byte, "byte 1 differs: '\\x09' in the output, ' ' in the answer"},
		{"\x7f" "5", "~5", Step::Byte, "byte 1 differs: '\\x7f' in the output, '~' in the answer"},
		{"\xc8\x9b""1", "\xc8\x9a""1", Step::Byte, "byte 2 differs: '\\x9b' in the output, '\\x9a' in the answer"},
		{"3.16", "3.14", Step::LastDigits, "the output's last digit '6' and the answer's '4' at byte 4 differ by 2"},
		{"9", "0", Step::LastDigits, "the output's last digit '9' and the answer's '0' at byte 1 differ by 9"},
		{"3.13 m", "3.14\r\n", Step::LastDigits, "the output's last digit '3' and the answer's '4' at byte 4 differ by 1"},
		{"NU \r\n", "NU", Step::Texts, "neither line holds a digit and the texts agree"},
		{"abc", "", Step::Texts, "neither line holds a digit and the texts differ"},
		{std::string(998, 'x') + "1", std::string(998, 'y') + "1", Step::Byte,
		 "byte 1 differs: 'x' in the output, 'y' in the answer"},
	};
	for (const auto &c : cases) {
		Comparison found = Compare(c.a1.c_str(), c.a2.c_str());
		EXPECT_EQ(found.step, c.step) << c.a1 << " / " << c.a2;
		EXPECT_EQ(Why(c.a1, c.a2), c.why) << c.a1 << " / " << c.a2;
	}
}

// The longest line, bytes 999 and \xNN, fits the judges' buffer; a small
// one is cut, never overrun.
TEST(Explain, FitsItsBuffer)
{
	std::string a1 = std::string(997, '1') + "\xff" "1", a2 = std::string(997, '1') + "\x80" "1";
	EXPECT_EQ(Why(a1, a2, 128), "byte 998 differs: '\\xff' in the output, '\\x80' in the answer");
	char small[8] = "xxxxxxx";
	Explain(Compare("3.1", "3.14"), "3.1", "3.14", small, 5);
	EXPECT_STREQ(small, "last");
	EXPECT_EQ(small[6], 'x');
}

// Whatever a path or a line holds, what reaches a message is printable.
TEST(ShowText, EscapesAllButPrintableAscii)
{
	struct {
		std::string text;
		size_t size;
		std::string shown;
	} cases[] = {
		{"nerix.out", 64, "nerix.out"},
		{" ~", 64, " ~"},
		{"a\x1b[2Jb", 64, "a\\x1b[2Jb"},
		{"\x7f\x1f", 64, "\\x7f\\x1f"},
		{"\xd1\x82", 64, "\\xd1\\x82"},
		{"ab\x01", 6, "ab"},    // no half escape
		{"ab\x01", 7, "ab\\x01"},
		{"abc", 1, ""},
	};
	for (const auto &c : cases) {
		char buf[64];
		ShowText(c.text.c_str(), buf, c.size);
		EXPECT_EQ(buf, c.shown) << c.text;
	}
}

} // namespace
