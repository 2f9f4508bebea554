#include "compare.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

Verdict CompareAnswers(const char *Ans1, const char *Ans2, int32_t *L1,
		       int32_t *L2)
{
	*L1 = LastDigit(Ans1);
	*L2 = LastDigit(Ans2);
	if (*L1 != *L2)
		return WrongPrecision;
	if (*L1 < 0)
		return SameText(Ans1, Ans2) ? Correct : Wrong;
	if (FirstDifference(Ans1, Ans2, *L1) >= 0)
		return Wrong;
	if (Distance(Ans1[*L1], Ans2[*L2]) > 1)
		return Wrong;
	return Correct;
}

// A byte as the judge can read it: itself when printable ASCII, else \xNN.
static const char *Show(char c, char *buf, size_t size)
{
	auto u = static_cast<unsigned char>(c);

	if (u >= 0x20 && u < 0x7f)
		(void)snprintf(buf, size, "%c", c);
	else
		(void)snprintf(buf, size, "\\x%02x", u);
	return buf;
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
	char b1[5];
	char b2[5];

	(void)snprintf(text, size, "byte %d differs: '%s' in the output, '%s' in the answer",
		       i + 1, Show(Ans1[i], b1, sizeof b1), Show(Ans2[i], b2, sizeof b2));
}

// Takes the steps of CompareAnswers and tells where it stopped.
void Explain(const char *Ans1, const char *Ans2, char *text, size_t size)
{
	int32_t L1 = LastDigit(Ans1);
	int32_t L2 = LastDigit(Ans2);

	if (L1 != L2) {
		ExplainPositions(L1, L2, text, size);
		return;
	}
	if (L1 < 0) {
		(void)snprintf(text, size, "neither line holds a digit and the texts %s",
			       SameText(Ans1, Ans2) ? "agree" : "differ");
		return;
	}
	int32_t i = FirstDifference(Ans1, Ans2, L1);
	if (i >= 0)
		ExplainByte(Ans1, Ans2, i, text, size);
	else
		(void)snprintf(text, size, "last digits '%c' and '%c' at byte %d differ by %d",
			       Ans1[L1], Ans2[L2], L1 + 1, Distance(Ans1[L1], Ans2[L2]));
}
