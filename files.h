// Opening the files of one test and reading their first lines, for every
// program that judges the task nerix: files.cpp does what is alike on every
// system, files_posix.cpp and files_windows.cpp the rest. A test directory
// may hold whatever the contestant's program left there: links, FIFOs,
// devices. A fault of the machine (no descriptor or memory left, an I/O
// error, a path too long) is never taken for a missing file: it ends the
// run through JudgeFault.
#ifndef FILES_H
#define FILES_H

#include <cstdio>

#include "fault.h"

enum { LineLimit = 1000 };

// Why the contestant's output counts as missing when it is a symbolic
// link, and why any file that is not a regular one does.
extern const char *const LinkedOutput;
extern const char *const NotRegular;

// Which standard descriptors were closed at start.
enum { StdinClosed = 1, StdoutClosed = 2, StderrClosed = 4 };

// Puts the null device on every closed standard descriptor, so that no
// file of the test can take its number, and tells which were closed.
int OpenStandardStreams();

// Makes a write to a pipe without a reader, or past the file-size limit,
// fail like any other write instead of killing the process.
void KeepWriteErrors();

// On Windows, the arguments as the system holds them, in UTF-8, so that
// every path Windows can name reaches the program; elsewhere argv.
char **Arguments(int *argc, char **argv);

// Whether name is there: it is opened without waiting, even on a FIFO or a
// device, and closed again. For a file that only has to be there.
bool IsPresent(const char *name);

// Whether name, a file of the judge's that only has to be there, is a
// regular file, reached directly or through links; else false with the
// reason in *why. It is closed again, never read.
bool IsRegular(const char *name, const char **why);

// Opens name, a file of the judge's, for reading when it is a regular
// file, reached directly or through links; else null with the reason in
// *why.
FILE *OpenRegular(const char *name, const char **why);

// Opens name, the contestant's output, for reading when it is a regular
// file reached without a symbolic link in its last component; else null
// with the reason in *why.
FILE *OpenOwn(const char *name, const char **why);

// Opens path for writing, created or emptied; null when it does not open.
FILE *OpenForWriting(const char *path);

// Whether a and b are one file, whatever paths led to it; false when
// either is null or the system cannot tell.
bool SameFile(FILE *a, FILE *b);

// Reads the first line of f, opened from name, into line, which has room
// for LineLimit bytes. An empty file gives an empty line.
void ReadLine(FILE *f, const char *name, char *line);

#endif
