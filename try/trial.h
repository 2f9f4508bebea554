// The trial of a task: every submission compiled once and run on every
// test, each run judged by the checker's own code, and what the runs say
// about the submissions and the time limit.
#ifndef TRIAL_H
#define TRIAL_H

#include <string>
#include <vector>

#include "sandbox.h"
#include "submission.h"
#include "task.h"

// A name of the task folder as verif-try shows it, one line of text: a
// control byte (a newline, an escape that a terminal obeys) as \xNN.
std::string Plain(const std::string &name);

// A test as verif-try names it: its group and name, sample/1.
std::string Shown(const Test &t);

// The verdict of a run read at the time limit seconds.
Outcome Reading(const Cell &c, double seconds);

// What its folder asks, as the table shows it: AC, WA, not AC, ...
std::string Expected(const Expectation &e);

struct Trial {
	Task task;
	std::vector<Entry> entries;
	int jobs = 1;
	double seconds = 1;            // the time limit the runs are read at
	bool proposed = false;         // no limit in the task: proposed from the accepted runs
	double slowest_accepted = -1;  // the slowest run of the accepted submissions; -1: none
	std::string slowest_where;     // which submission, on which test
	double wall_seconds = 0;       // the wall-clock limit of a run
	unsigned long long output_bytes = 0;
	int processes = 0;
	bool memory_per_run = true;    // a cgroup counts each run's memory whole, else each process alone
	double load = 0;               // the machine's load when the runs ended
	unsigned cores = 1;
	std::vector<std::string> warnings;
	bool Agrees() const;
};

// The cores this process may run on, as nproc counts them.
unsigned Cores();

// An entry for each submission of the task, and for each program of
// several files, which is not tried.
void Enter(Trial &trial);

// Compiles the task's submissions and runs them on its tests, jobs runs
// at once; the progress line goes to standard error when progress is set.
// Throws std::runtime_error when a run cannot be made or judged.
void Try(Trial &trial, bool progress);

#endif
