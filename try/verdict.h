// A run read as a verdict, and the names verif-try shows.
#ifndef VERDICT_H
#define VERDICT_H

#include <string>

#include "sandbox.h"
#include "submission.h"
#include "task.h"

// A name of the task folder as verif-try shows it, one line of text: a
// control byte (a newline, an escape that a terminal obeys) as \xNN.
std::string Plain(const std::string &name);

// A test as verif-try names it: its group and name, sample/1.
std::string Shown(const Test &t);

// Seconds as verif-try shows them: 0.125 s.
std::string Seconds(double s);

// The verdict as the folders count it: problemtools counts an output over
// the limit as a run-time error.
std::string Folded(Outcome v);

// The verdict of a run read at the time limit seconds.
Outcome Reading(const Cell &c, double seconds);

// Once before any judgement: the judge layer set up for verif-try.
void StartJudging();

// How a run ended when it did not exit with status 0: stopped at a
// limit, killed by a signal, an exit status. Its verdict into c; empty
// reason when it exited with 0.
void Ended(const Run &r, const Limits &l, Cell &c);

// The checker's judgement of output against the test's answer, into c.
void Judge(Cell &c, const Test &t, const fs::path &output);

// The answer of a run read the way w: a path that is not there when it
// gave none that way.
fs::path Answer(const Run &r, Way w);

// A run's verdict read the way w: how it ended, and when it exited with
// 0 the checker's judgement of its answer.
Cell Judged(const Test &t, const Run &r, const Limits &l, Way w);

#endif
