// Stress: inputs that no test has, made by the organiser's generator, each
// answered by one accepted submission and run by the others, to find the
// input that shows a submission wrong.
#ifndef STRESS_H
#define STRESS_H

#include <string>

#include "trial.h"

struct Stress {
	fs::path generator;        // a source or a program; called with the seed
	int seeds = 100;           // 1 to seeds
	fs::path into = "stress";  // where the inputs that catch one are written
	std::string main;          // the submission that answers; empty: the first accepted
};

// After the trial made with runner: every seed's input, validated,
// answered by the main submission and run by each submission that could be
// caught (an accepted one, and one elsewhere that every test accepts).
// Returns the lines to show, a line a finding and one that sums up; sets
// found. Throws std::runtime_error when it cannot be made.
std::string RunStress(Trial &trial, Runner &runner, const Stress &s, bool progress, bool &found);

#endif
