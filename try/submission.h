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
	double wall = 0;
	unsigned long long peak = 0;
	bool wrote_file = false;       // it made nerix.out
	bool wrote_stdout = false;     // it wrote on standard output
	std::string output_line;       // a run judged: the first line of its answer, cut at 80 bytes
	std::string answer_line;       // and of the test's answer
	bool kept = false;             // kept from an earlier trial, not run again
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
	std::vector<Cell> cells;       // one a test, in test order, judged the way shown
	Way way = Way::Stdio;          // the way shown: the one where it fails when it holds on the other
	std::vector<Cell> other;       // the same runs judged the other way; empty when one way counts
	std::string key;               // what decides its program (see cache.h); empty: not kept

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

#endif
