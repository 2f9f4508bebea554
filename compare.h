// Judging of one answer line against the reference line.
#ifndef COMPARE_H
#define COMPARE_H

#include <cstddef>
#include <cstdint>

struct Verdict {
	int score;
	const char *message;
};

// The messages of the verdicts of a missing file, each of 0 points, in the
// order the files are looked for; the comparison gives the other three.
extern const char *const MissingInput;
extern const char *const MissingOutput;
extern const char *const MissingReference;

// A line is a zero-terminated string of at most 999 bytes, as one read of
// a first line leaves it.

// The step of the comparison that decides the verdict.
enum class Step {
	Positions,  // the last digits stand at different positions
	Texts,      // neither line holds a digit: the texts are held together
	Byte,       // a byte before the last digit differs
	LastDigits, // everything before agrees: the last digits decide
};

// What the comparison found: the verdict, the step that gave it, the
// positions of the last digits (-1 for none) and, for Step::Byte, the
// first byte that differs.
struct Comparison {
	Verdict verdict;
	Step step;
	int32_t L1, L2;
	int32_t at;
};

// Position of the last ASCII digit of line, or -1 when it has none.
int32_t LastDigit(const char *line);

// Judges the contestant's Ans1 against the reference Ans2.
Comparison Compare(const char *Ans1, const char *Ans2);

// The verdict of Compare, with the positions of the last digits left in
// *L1 and *L2.
Verdict CompareAnswers(const char *Ans1, const char *Ans2, int32_t *L1,
		       int32_t *L2);

// Writes into text, of the given size, one line of printable ASCII for the
// judge that says why c, found on Ans1 and Ans2, is what it is. Bytes are
// counted from 1.
void Explain(const Comparison &c, const char *Ans1, const char *Ans2, char *text,
	     size_t size);

// Copies s into buf, of the given size, as printable ASCII: every other
// byte, control bytes and DEL included, becomes \xNN. What does not fit is
// cut, never in the middle of an escape.
void ShowText(const char *s, char *buf, size_t size);

#endif
