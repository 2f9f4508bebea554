// Opening the files of one test and reading their first lines, for every
// program that judges the task nerix. A test directory may hold whatever
// the contestant's program left there: links, FIFOs, devices.
#ifndef FILES_H
#define FILES_H

#include <cstdio>

enum { LineLimit = 1000 };

// The verdicts of a missing file, in the order they are looked for.
extern const char *const MissingInput;
extern const char *const MissingOutput;
extern const char *const MissingReference;

// Opens name for reading without waiting, even on a FIFO or a device;
// null when it does not open. For a file that only has to be there.
FILE *OpenPresent(const char *name);

// Opens name for reading when it is a regular file, reached directly or
// through a link; null for anything else.
FILE *OpenRegular(const char *name);

// Whether a and b are one file, whatever paths led to it; false when
// either is null or the system cannot tell.
bool SameFile(FILE *a, FILE *b);

// Reads the first line of f into line, which has room for LineLimit
// bytes; false on a read error. An empty file gives an empty line.
bool ReadLine(FILE *f, char *line);

// Makes a write to a pipe without a reader, or past the file-size limit,
// fail like any other write instead of killing the process.
void KeepWriteErrors();

#endif
