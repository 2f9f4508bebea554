#include "compare.h"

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
	if (memcmp(Ans1, Ans2, static_cast<size_t>(*L1)) != 0)
		return Wrong;
	if (abs(Ans1[*L1] - Ans2[*L2]) > 1)
		return Wrong;
	return Correct;
}
