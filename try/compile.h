// The languages of the submissions, each compiled as the judges compile
// it, and the compiling of them all, once each, in parallel.
#ifndef COMPILE_H
#define COMPILE_H

#include <string>
#include <vector>

#include "sandbox.h"
#include "submission.h"

// The program named name on PATH, with its links followed; for the runs
// (runs not null), one that every user can start and that the runs see.
// Empty when there is none.
std::string FindProgram(const std::string &name, const Runner *runs);

// Compiles every entry that is to be tried, each in a run of its own, into
// a folder of its own among the runs' programs, jobs at once; each ends
// Tried with the command that runs it, CompileError with the compiler's
// messages (or the limit that stopped it), or NotTried with the reason.
void CompileAll(std::vector<Entry> &entries, Runner &runs, long memory_mib, int jobs);

#endif
