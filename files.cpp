#include "files.h"

#include <csignal>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

const char *const MissingInput = "Nu exista fisier de intrare!";
const char *const MissingOutput = "Nu exista fisier de iesire!";
const char *const MissingReference = "Nu exista fisier .ok !";

#ifdef _WIN32

// Windows has no FIFOs in a directory, and an open never waits there.
static FILE *OpenTestFile(const char *name, bool regular)
{
	FILE *f = fopen(name, "r");
	struct _stat64 st;

	if (f == nullptr || !regular)
		return f;
	if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
		(void)fclose(f);
		return nullptr;
	}
	return f;
}

// The C library gives every file the inode 0: ask the system for the
// volume and the file index instead.
static bool FileId(FILE *f, BY_HANDLE_FILE_INFORMATION *id)
{
	intptr_t h = _get_osfhandle(_fileno(f));

	if (h == -1)
		return false;
	return GetFileInformationByHandle(reinterpret_cast<HANDLE>(h), id) != 0;
}

bool SameFile(FILE *a, FILE *b)
{
	BY_HANDLE_FILE_INFORMATION x;
	BY_HANDLE_FILE_INFORMATION y;

	if (a == nullptr || b == nullptr || !FileId(a, &x) || !FileId(b, &y))
		return false;
	return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
	       x.nFileIndexHigh == y.nFileIndexHigh &&
	       x.nFileIndexLow == y.nFileIndexLow;
}

#else

// O_NONBLOCK lets a FIFO or a device open at once instead of waiting for
// a writer or a carrier; on a regular file it changes nothing. O_NOCTTY
// keeps a terminal from becoming the checker's own.
static FILE *OpenTestFile(const char *name, bool regular)
{
	int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	struct stat st;
	FILE *f;

	if (fd < 0)
		return nullptr;
	if (regular && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
		close(fd);
		return nullptr;
	}
	f = fdopen(fd, "r");
	if (f == nullptr)
		close(fd);
	return f;
}

bool SameFile(FILE *a, FILE *b)
{
	struct stat x;
	struct stat y;

	if (a == nullptr || b == nullptr || fstat(fileno(a), &x) != 0 ||
	    fstat(fileno(b), &y) != 0)
		return false;
	return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

#endif

FILE *OpenPresent(const char *name)
{
	return OpenTestFile(name, false);
}

FILE *OpenRegular(const char *name)
{
	return OpenTestFile(name, true);
}

bool ReadLine(FILE *f, char *line)
{
	if (fgets(line, LineLimit, f) == nullptr)
		line[0] = '\0';
	return ferror(f) == 0;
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
