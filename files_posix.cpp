// Opening and reading on POSIX systems. The whole file is for them alone,
// so that the single sources, which join every file, build everywhere.
#ifndef _WIN32
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// NOLINTNEXTLINE(readability-non-const-parameter): Windows sets *argc
char **Arguments(int *argc, char **argv)
{
	(void)argc;
	return argv;
}

static bool MachineFault(int e)
{
	return e == EMFILE || e == ENFILE || e == ENOMEM || e == EIO || e == ENAMETOOLONG;
}

static const char *Reason(int e)
{
	return e == ENOENT ? "not found" : strerror(e);
}

// O_NONBLOCK lets a FIFO or a device open at once instead of waiting for
// a writer or a carrier; on a regular file it changes nothing. O_NOCTTY
// keeps a terminal from becoming the checker's own.
static int OpenFd(const char *name, int flags, const char **why)
{
	int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);

	if (fd < 0) {
		if (MachineFault(errno))
			JudgeFault(name, strerror(errno));
		*why = errno == ELOOP && (flags & O_NOFOLLOW) != 0 ? LinkedOutput : Reason(errno);
	}
	return fd;
}

bool IsPresent(const char *name)
{
	const char *why;
	int fd = OpenFd(name, 0, &why);

	if (fd < 0)
		return false;
	(void)close(fd); // only read from, and never read
	return true;
}

// A descriptor of name when it is a regular file; else -1 with the reason
// in *why.
static int OpenRegularFd(const char *name, int flags, const char **why)
{
	int fd = OpenFd(name, flags, why);
	struct stat st;

	if (fd < 0)
		return -1;
	if (fstat(fd, &st) != 0) {
		int e = errno;
		(void)close(fd);
		JudgeFault(name, strerror(e));
	}
	if (!S_ISREG(st.st_mode)) {
		(void)close(fd);
		*why = NotRegular;
		return -1;
	}
	return fd;
}

bool IsRegular(const char *name, const char **why)
{
	int fd = OpenRegularFd(name, 0, why);

	if (fd < 0)
		return false;
	(void)close(fd); // only looked at
	return true;
}

static FILE *OpenStream(const char *name, int flags, const char **why)
{
	int fd = OpenRegularFd(name, flags, why);

	if (fd < 0)
		return nullptr;
	FILE *f = fdopen(fd, "r");
	if (f == nullptr) {
		int e = errno;
		(void)close(fd);
		JudgeFault(name, strerror(e));
	}
	return f;
}

FILE *OpenRegular(const char *name, const char **why)
{
	return OpenStream(name, 0, why);
}

FILE *OpenOwn(const char *name, const char **why)
{
	return OpenStream(name, O_NOFOLLOW, why);
}

FILE *OpenForWriting(const char *path)
{
	return fopen(path, "w");
}

// open takes the lowest free number, which is fd itself.
int OpenStandardStreams()
{
	int closed = 0;

	for (int fd = 0; fd <= 2; fd++) {
		if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
			continue;
		closed |= 1 << fd;
		if (open("/dev/null", O_RDWR) != fd)
			JudgeFault("/dev/null", strerror(errno));
	}
	return closed;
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
