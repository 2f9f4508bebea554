// What opening and reading do alike on every system.
#include "files.h"

#include <cerrno>
#include <csignal>
#include <cstring>

const char *const LinkedOutput =
	"a symbolic link, not a file of its own: judges must copy or hard-link outputs";
const char *const NotRegular = "not a regular file";

void ReadLine(FILE *f, const char *name, char *line)
{
	if (fgets(line, LineLimit, f) == nullptr)
		line[0] = '\0';
	if (ferror(f) != 0)
		JudgeFault(name, strerror(errno));
}

// Failing to change a disposition leaves the default, which kills the
// process: no success either, so the result needs no test.
void KeepWriteErrors()
{
#ifdef SIGPIPE
	(void)signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
	(void)signal(SIGXFSZ, SIG_IGN);
#endif
}
