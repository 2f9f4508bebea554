// What the programs for the judge systems share: the contestant's output
// read as verif reads it, one answer judged into the verdict with the
// reason for the judge, and the end of a run on a fault of the judge.
#ifndef JUDGE_H
#define JUDGE_H

#include <cstdio>

#include "compare.h"

struct Judgement {
	Verdict verdict;
	bool accepted; // full score
	bool noOutput; // the contestant's output counts as missing
	char why[128]; // one line of printable ASCII for the judge
};

// Reads the first line of the contestant's output at path into Ans1.
// False when the output counts as missing: not there, not a regular file,
// the answer file itself, or unreadable.
bool ReadOutput(const char *path, FILE *answer, char *Ans1);

// The judgement of Ans1 against Ans2.
Judgement JudgeLines(const char *Ans1, const char *Ans2);

// The judgement of an output that ReadOutput found missing.
Judgement JudgeMissingOutput();

// Opens a regular file of the judge's own and reads its first line into
// line; null when it does not open or cannot be read.
FILE *ReadJudgeFile(const char *path, char *line);

// Writes text to the file at path, created or emptied; false when any of
// it could not be written.
bool WriteFile(const char *path, const char *text);

// Ends the run on a fault of the judge's side: "program: path: reason" on
// standard error, then the given exit status.
[[noreturn]] void Fail(const char *program, int status, const char *path,
		       const char *reason);

#endif
