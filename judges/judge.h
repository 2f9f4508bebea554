// The judge layer that every program stands on: its start, the one fault
// path, the contestant's output opened as a file of its own, one test
// judged from its three paths, and the checked writes of the verdict.
#ifndef JUDGE_H
#define JUDGE_H

#include <cstdio>

#include "compare.h"
#include "fault.h"

// What a program states about itself for JudgeFault.
struct Program {
	const char *name;
	int judgeError; // the exit status of a fault of the judge's side
	// For a protocol that tells a fault its own way, also into a report:
	// called in place of the line "name: path: reason" on standard error,
	// before the run ends with judgeError.
	void (*tell)(const char *path, const char *reason);
};

// Starts the run of program p, which lives as long as the process: a
// fault ends as p states from now on, a write to a pipe without a reader
// or past the file-size limit fails like any other, and every closed
// standard descriptor gets the null device. Gives which were closed.
int Start(const Program &p);

// Why the contestant's output counts as missing, or null when it is to be
// judged. out and why are what OpenOwn gave; the output may not be the
// answer, open as answer, itself: a link to it would copy the right answer.
const char *OutputMissing(FILE *out, const char *why, FILE *answer);

struct Judgement {
	Verdict verdict;
	bool accepted; // full score
	bool noOutput; // the contestant's output counts as missing
	char why[256]; // one line of printable ASCII for the judge
};

// Judges one test: the judge's input, which only has to be a regular file,
// its answer, and the contestant's output, whose first line is judged
// against the answer's; null output is standard input, which the judge
// hands over. A fault of the judge's files ends the run; an output that is
// not there, not a regular file of its own, or the answer itself counts as
// missing.
Judgement JudgeTest(const char *input, const char *answer, const char *output);

// Writes text to the file at path, created or emptied; false when any of
// it could not be written.
bool WriteFile(const char *path, const char *text);

// Writes one line to stream, format as printf takes it, its newline
// included; false when it could not be written. Some C libraries count a failed
// write as printed and only set the error flag: that is looked at too.
#ifdef __GNUC__
__attribute__((format(printf, 2, 3)))
#endif
bool WriteLine(FILE *stream, const char *format, ...);

#endif
