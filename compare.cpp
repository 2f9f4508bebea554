#include "compare.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *const MissingInput = "Nu exista fisier de intrare!";
const char *const MissingOutput = "Nu exista fisier de iesire!";
const char *const MissingReference = "Nu exista fisier .ok !";

static const Verdict WrongPrecision = {0, "Raspuns incorect sau precizie incorecta"};
static const Verdict Wrong = {0, "Raspuns incorect"};
static const Verdict Correct = {5, "Corect"};

// ASCII only, whatever the locale and the signedness of char.
static bool IsDigit(char c)
{
	return static_cast<unsigned char>(c - '0') <= 9;
}

static bool IsTrailingSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

static size_t TrimmedLength(const char *line)
{
	size_t n = strlen(line);

	while (n > 0 && IsTrailingSpace(line[n - 1]))
		n--;
	return n;
}

// Lines without a digit have nothing to compare digit by digit: they must
// be the same text, whatever blanks and line ending follow it.
static bool SameText(const char *a, const char *b)
{
	size_t n = TrimmedLength(a);

	return n == TrimmedLength(b) && memcmp(a, b, n) == 0;
}

// The first of the n leading bytes where a and b differ, or -1.
static int32_t FirstDifference(const char *a, const char *b, int32_t n)
{
	for (int32_t i = 0; i < n; i++)
		if (a[i] != b[i])
			return i;
	return -1;
}

static int Distance(char a, char b)
{
	return abs(a - b);
}

int32_t LastDigit(const char *line)
{
	size_t i = strlen(line);

	while (i > 0) {
		i--;
		if (IsDigit(line[i]))
			return static_cast<int32_t>(i);
	}
	return -1;
}

Comparison Compare(const char *Ans1, const char *Ans2)
{
	Comparison c = {Correct, Step::Positions, LastDigit(Ans1), LastDigit(Ans2), -1};

	if (c.L1 != c.L2) {
		c.verdict = WrongPrecision;
		return c;
	}
	if (c.L1 < 0) {
		c.step = Step::Texts;
		c.verdict = SameText(Ans1, Ans2) ? Correct : Wrong;
		return c;
	}
	c.at = FirstDifference(Ans1, Ans2, c.L1);
	if (c.at >= 0) {
		c.step = Step::Byte;
		c.verdict = Wrong;
		return c;
	}
	c.step = Step::LastDigits;
	c.verdict = Distance(Ans1[c.L1], Ans2[c.L2]) > 1 ? Wrong : Correct;
	return c;
}

Verdict CompareAnswers(const char *Ans1, const char *Ans2, int32_t *L1,
		       int32_t *L2)
{
	Comparison c = Compare(Ans1, Ans2);

	*L1 = c.L1;
	*L2 = c.L2;
	return c.verdict;
}

static bool Printable(unsigned char u)
{
	return u >= 0x20 && u < 0x7f;
}

void ShowText(const char *s, char *buf, size_t size)
{
	size_t n = 0;

	if (size == 0)
		return;
	for (; *s != '\0'; s++) {
		auto u = static_cast<unsigned char>(*s);
		size_t len = Printable(u) ? 1 : 4;
		if (n + len >= size)
			break;
		if (len == 1)
			buf[n] = *s;
		else
			(void)snprintf(buf + n, 5, "\\x%02x", u);
		n += len;
	}
	buf[n] = '\0';
}

static void ExplainPositions(int32_t L1, int32_t L2, char *text, size_t size)
{
	if (L1 < 0)
		(void)snprintf(text, size, "no digit in the output, last digit at byte %d of the answer",
			       L2 + 1);
	else if (L2 < 0)
		(void)snprintf(text, size, "last digit at byte %d of the output, no digit in the answer",
			       L1 + 1);
	else
		(void)snprintf(text, size, "last digit at byte %d of the output, byte %d of the answer",
			       L1 + 1, L2 + 1);
}

static void ExplainByte(const char *Ans1, const char *Ans2, int32_t i, char *text,
			size_t size)
{
	char a[2] = {Ans1[i], '\0'};
	char b[2] = {Ans2[i], '\0'};
	char s1[5];
	char s2[5];

	ShowText(a, s1, sizeof s1);
	ShowText(b, s2, sizeof s2);
	(void)snprintf(text, size, "byte %d differs: '%s' in the output, '%s' in the answer",
		       i + 1, s1, s2);
}

void Explain(const Comparison &c, const char *Ans1, const char *Ans2, char *text,
	     size_t size)
{
	switch (c.step) {
	case Step::Positions:
		ExplainPositions(c.L1, c.L2, text, size);
		break;
	case Step::Texts:
		(void)snprintf(text, size, "neither line holds a digit and the texts %s",
			       c.verdict.score == Correct.score ? "agree" : "differ");
		break;
	case Step::Byte:
		ExplainByte(Ans1, Ans2, c.at, text, size);
		break;
	case Step::LastDigits:
		(void)snprintf(text, size, "the output's last digit '%c' and the answer's '%c' at byte %d differ by %d",
			       Ans1[c.L1], Ans2[c.L2], c.L1 + 1,
			       Distance(Ans1[c.L1], Ans2[c.L2]));
		break;
	}
}
