// The trial of a task: every submission compiled once and run on every
// test, each run judged by the checker's own code, and what the runs say
// about the submissions and the time limit.
#ifndef TRIAL_H
#define TRIAL_H

#include <string>
#include <vector>

#include "sandbox.h"
#include "task.h"

// The verdict of one run, as a judge gives it.
enum class Outcome { AC, WA, TLE, RTE, OLE };
const char *Name(Outcome v);

// The two ways a judge reads a contestant's answer: standard output
// (DOMjudge, Kattis, DMOJ) or the file nerix.out (CMS, ejudge, Kilonova,
// Polygon). Every run has nerix.in as a file and on standard input, and
// its answer is read both ways.
enum class Way { Stdio, Files };
// The judges of a way, and what they read: "DOMjudge, Kattis and DMOJ",
// "standard output".
const char *Judges(Way w);
const char *Reads(Way w);

// One run of a submission on a test, its answer judged one way. A run is
// read twice: at the time limit and at 1.5 times it, the CPU time it was
// given.
struct Cell {
	bool ran = false;
	Outcome verdict = Outcome::AC; // what the run got, read at the CPU time it was given
	bool stopped = false;          // stopped at a time limit: TLE at every reading
	std::string line;              // the checker's verdict line, for a run it judged
	std::string reason;            // why, from the checker or from the run's end
	double cpu = 0;
	unsigned long long peak = 0;
	bool wrote_file = false;       // it made nerix.out
	bool wrote_stdout = false;     // it wrote on standard output
};

// A name of the task folder as verif-try shows it, one line of text: a
// control byte (a newline, an escape that a terminal obeys) as \xNN.
std::string Plain(const std::string &name);

// A test as verif-try names it: its group and name, sample/1.
std::string Shown(const Test &t);

// The verdict of a run read at the time limit seconds.
Outcome Reading(const Cell &c, double seconds);

// A submission, and how it fared.
struct Entry {
	Submission sub;
	enum class State { Tried, NotTried, CompileError } state = State::Tried;
	std::string language;          // as shown: C++, Python 3, ...
	std::string why;               // not tried: the reason; a compile error: the compiler's messages
	std::vector<std::string> argv; // how a run starts it
	unsigned long long extra_memory = 0; // address space its runtime reserves beyond the limit
	std::vector<Cell> cells;       // one a test, in test order, judged the way shown
	Way way = Way::Stdio;          // the way shown: the one where it fails when it holds on the other
	std::vector<Cell> other;       // the same runs judged the other way; empty when one way counts

	// The verdict of its first test not accepted, else AC; CE when it does
	// not compile; empty when it was not tried; the way shown, or on the
	// cells given.
	std::string Result(double seconds) const;
	std::string Result(double seconds, const std::vector<Cell> &on) const;
	// Whether it got what its folder asks, read at the time limit: every
	// way that counts, or on the cells given.
	bool Agrees(double seconds) const;
	bool Agrees(double seconds, const std::vector<Cell> &on) const;
	// Its cells read the way w (the way shown when one way counts).
	const std::vector<Cell> &On(Way w) const { return w == way || other.empty() ? cells : other; }
	double Slowest() const;
	unsigned long long Peak() const;
};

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

// Where a submission holds: "both", the judges of one way, or "none";
// "-" when it was not tried or its folder asks nothing.
std::string Holds(const Trial &trial, const Entry &e);

// The line on the ways that count, and the lines under the table for each
// submission that holds one way only.
std::string WaysLine(const Trial &trial);
std::string WayNotes(const Trial &trial);

#endif
