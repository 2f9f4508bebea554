// What verif-try shows: the table on standard output and the report page.
#ifndef OUTPUT_H
#define OUTPUT_H

#include <string>

#include "trial.h"

// The table of the submissions and the lines on the time limit.
std::string Table(const Trial &trial);

// The report: one page that opens offline, with the table of submissions
// by tests and the chart of the times, as inline SVG.
std::string Report(const Trial &trial);

// A submission as the table names it: its folder and file.
std::string Shown(const Entry &e);

// How a submission wrote its answers: nerix.out, stdout or both.
std::string Written(const Entry &e);

// Whether it got what its folder asks, as the table says it: yes, NO,
// not tried, not seen (tests left out), - (its folder asks nothing).
std::string Agreement(const Trial &t, const Entry &e);

// Whether its run on test i goes against its folder: the run that decides
// a result the folder does not ask, or a verdict the folder does not permit.
bool Failing(const Trial &t, const Entry &e, size_t i);

#endif
