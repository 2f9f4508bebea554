// A submission of the task, and how it fared: what compiling it makes and
// what its runs make of it (trial.cpp).
#ifndef SUBMISSION_H
#define SUBMISSION_H

#include <filesystem>
#include <string>
#include <vector>

#include "task.h"

namespace fs = std::filesystem;

// The verdict of one run, as a judge gives it.
enum class Outcome { AC, WA, TLE, RTE, OLE };
const char *Name(Outcome v);

// One run of a submission on a test. A run is read twice: at the time
// limit and at 1.5 times it, the CPU time it was given.
struct Cell {
	bool ran = false;
	Outcome verdict = Outcome::AC; // what the run got, read at the CPU time it was given
	bool stopped = false;          // stopped at a time limit: TLE at every reading
	std::string line;              // the checker's verdict line, for a run it judged
	std::string reason;            // why, from the checker or from the run's end
	double cpu = 0;
	unsigned long long peak = 0;
	bool wrote_file = false;       // its answer was nerix.out, else its standard output
};

// A submission, and how it fared.
struct Entry {
	Submission sub;
	enum class State { Tried, NotTried, CompileError } state = State::Tried;
	std::string language;          // as shown: C++, Python 3, ...
	std::string why;               // not tried: the reason; a compile error: the compiler's messages
	fs::path box;                  // the folder of its program, all that a run sees of the programs
	std::vector<std::string> argv; // how a run starts it
	unsigned long long extra_memory = 0; // address space its runtime reserves beyond the limit
	std::vector<Cell> cells;       // one a test, in test order

	// The verdict of its first test not accepted, else AC; CE when it does
	// not compile; empty when it was not tried.
	std::string Result(double seconds) const;
	// Whether it got what its folder asks, read at the time limit.
	bool Agrees(double seconds) const;
	double Slowest() const;
	unsigned long long Peak() const;
};

#endif
