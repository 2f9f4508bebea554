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
#include "verdict.h"

// What its folder asks, as the table shows it: AC, WA, not AC, ...
std::string Expected(const Expectation &e);

// An input that a validator did not take (exit status 43), or on which
// it failed, which is the validator's fault: neither 42 (valid) nor 43.
struct Invalid {
	size_t test = 0;        // in task.tests
	std::string validator;  // as shown: input_validators/check.cpp
	std::string said;       // its first line of output, and for a fault how it ended
	bool fault = false;
};

struct Trial {
	Task task;
	std::vector<Entry> entries;
	std::vector<Entry> validators; // the task's input validators, else the text validator
	std::vector<Invalid> invalid;  // in test order
	std::vector<Way> ways = {Way::Stdio, Way::Files}; // the ways that count: both, or the one of --io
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
	fs::path cache;                // where programs and results are kept; empty: nowhere
	bool fresh = false;            // nothing kept is used
	int programs_kept = 0, compiled = 0, runs_kept = 0, runs_made = 0;
	int validations_kept = 0, validations_made = 0;  // of an input by a validator
	size_t tests_left_out = 0, submissions_left_out = 0; // by the filters
	std::vector<unsigned long long> input_bytes; // each test's input
	bool tight = false;            // the slowest accepted run is near the limit
	std::string date;              // when the runs ended, in UTC
	// Tests left out, whether e, whose every run was accepted, would have
	// shown what its folder asks on one of them: it then fails nothing.
	bool Unseen(const Entry &e) const;
	// Every input valid, and every validator compiled.
	bool Valid() const;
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

// The same with runner, which the caller keeps for more runs, after
// Begin().
void Try(Trial &trial, Runner &runner, bool progress);

// Once before any run: the judge layer, and SIGINT, SIGTERM and SIGHUP
// caught, after which no run starts.
void Begin();
bool Interrupted();

// Where a submission holds: "both", the judges of one way, or "none";
// "-" when it was not tried or its folder asks nothing.
std::string Holds(const Trial &trial, const Entry &e);

// The line on the ways that count, and the lines under the table for each
// submission that holds one way only.
std::string WaysLine(const Trial &trial);
std::string WayNotes(const Trial &trial);

#endif
