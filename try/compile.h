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

// What decides a program of the language besides its source: the
// compiler, as a full path, then the interpreter ("{bin}" for none), then
// the words that compile and run it; empty when the language is unknown
// or its compiler or interpreter is not there.
std::vector<std::string> Toolchain(const std::string &language, const Runner &runs);

// Compiles every entry that is to be tried, each in a run of its own, into
// a folder of its own among the runs' programs, jobs at once; each ends
// Tried with the command that runs it, CompileError with the compiler's
// messages (or the limit that stopped it), or NotTried with the reason.
void CompileAll(std::vector<Entry> &entries, Runner &runs, long memory_mib, int jobs);

// Compiles one program of the organiser's (an input validator, a
// generator) as problemtools takes one: a source, as a submission; a
// program that runs as it is; or a folder with an executable build, run
// there, which must leave an executable run. e.sub.path names it; e ends
// as CompileAll leaves an entry.
void CompileOne(Entry &e, Runner &runs, long memory_mib);

#endif
