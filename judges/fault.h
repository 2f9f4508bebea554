// The one end of a run on a fault of the judge's side or of the machine,
// for every program and every layer: never a verdict, always the reason on
// standard error and the program's judge-error status, as the program
// stated them when it started (Start, in judge.h).
#ifndef FAULT_H
#define FAULT_H

// Ends the run on a fault about path, which may hold any bytes. A fault
// met while the protocol tells an earlier one ends the run at once.
[[noreturn]] void JudgeFault(const char *path, const char *reason);

#endif
