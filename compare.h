// Judging of one answer line against the reference line.
#ifndef COMPARE_H
#define COMPARE_H

#include <cstddef>
#include <cstdint>

struct Verdict {
	int score;
	const char *message;
};

// A line is a zero-terminated string of at most 999 bytes, as one read of
// a first line leaves it.

// Position of the last ASCII digit of line, or -1 when it has none.
int32_t LastDigit(const char *line);

// Judges the contestant's Ans1 against the reference Ans2 and leaves the
// positions of their last digits in *L1 and *L2.
Verdict CompareAnswers(const char *Ans1, const char *Ans2, int32_t *L1,
		       int32_t *L2);

// Writes into text, of the given size, one line of printable ASCII for the
// judge that says why CompareAnswers gives its verdict on these lines.
// Bytes are counted from 1.
void Explain(const char *Ans1, const char *Ans2, char *text, size_t size);

#endif
