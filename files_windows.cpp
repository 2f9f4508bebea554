// Opening and reading on Windows. The whole file is for Windows alone, so
// that the single sources, which join every file, build everywhere.
#ifdef _WIN32
#include "files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h, which it needs
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

enum { WidePathLimit = 32768 };

// Each path is held in UTF-8 and opened with the wide functions, made
// absolute and prefixed with \\?\ so that no length short of the system's
// own limit is refused: every name that Windows can hold is taken.
static const wchar_t *Widen(const char *path)
{
	static wchar_t wide[WidePathLimit];
	static wchar_t full[WidePathLimit + 8];

	if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, WidePathLimit) == 0)
		JudgeFault(path, "not a path that Windows can name");
	wcscpy(full, L"\\\\?\\");
	DWORD n = GetFullPathNameW(wide, WidePathLimit, full + 4, nullptr);
	if (n == 0 || n >= WidePathLimit)
		JudgeFault(path, "File name too long");
	if (full[4] != L'\\')
		return full; // C:\..., now \\?\C:\...
	if (full[5] == L'\\' && full[6] != L'?' && full[6] != L'.') {
		// \\server\share: \\?\UNC\server\share
		memmove(full + 7, full + 5, n * sizeof *full);
		memcpy(full, L"\\\\?\\UNC", 7 * sizeof *full);
		return full;
	}
	return full + 4; // a device or a path already prefixed
}

static char *Narrow(const wchar_t *wide)
{
	int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
	char *s = n > 0 ? static_cast<char *>(malloc(static_cast<size_t>(n))) : nullptr;

	if (s == nullptr ||
	    WideCharToMultiByte(CP_UTF8, 0, wide, -1, s, n, nullptr, nullptr) != n)
		JudgeFault("the command line", "cannot be read");
	return s;
}

char **Arguments(int *argc, char **argv)
{
	(void)argv; // the C library's, in the code page of the moment
	int n = 0;
	wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &n);
	char **args = wide != nullptr ? static_cast<char **>(calloc(n + 1, sizeof *args)) : nullptr;

	if (args == nullptr)
		JudgeFault("the command line", "cannot be read");
	for (int i = 0; i < n; i++)
		args[i] = Narrow(wide[i]);
	*argc = n;
	return args;
}

static bool MachineFault(DWORD e)
{
	return e == ERROR_TOO_MANY_OPEN_FILES || e == ERROR_NOT_ENOUGH_MEMORY ||
	       e == ERROR_BUFFER_OVERFLOW ||
	       e == ERROR_OUTOFMEMORY || e == ERROR_NO_SYSTEM_RESOURCES ||
	       e == ERROR_FILENAME_EXCED_RANGE || e == ERROR_CRC || e == ERROR_IO_DEVICE;
}

static const char *Reason(DWORD e)
{
	static char text[64];

	if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
		return "not found";
	if (e == ERROR_FILENAME_EXCED_RANGE || e == ERROR_BUFFER_OVERFLOW)
		return "File name too long";
	if (e == ERROR_INVALID_NAME)
		return "not a valid file name";
	(void)snprintf(text, sizeof text, "Windows error %lu", e);
	return text;
}

// Windows has no FIFOs in a directory, and an open never waits there.
static HANDLE OpenHandle(const char *name, DWORD flags, const char **why)
{
	HANDLE h = CreateFileW(Widen(name), GENERIC_READ,
			       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
			       OPEN_EXISTING, flags, nullptr);

	if (h == INVALID_HANDLE_VALUE) {
		DWORD e = GetLastError();
		if (MachineFault(e))
			JudgeFault(name, Reason(e));
		*why = Reason(e);
	}
	return h;
}

bool IsPresent(const char *name)
{
	const char *why;
	HANDLE h = OpenHandle(name, 0, &why);

	if (h == INVALID_HANDLE_VALUE)
		return false;
	(void)CloseHandle(h);
	return true;
}

// A reparse point, opened as itself, is a symbolic link or a junction.
static const char *Unfit(HANDLE h, const char *name)
{
	BY_HANDLE_FILE_INFORMATION info;

	if (GetFileType(h) != FILE_TYPE_DISK)
		return NotRegular;
	if (GetFileInformationByHandle(h, &info) == 0)
		JudgeFault(name, Reason(GetLastError()));
	if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
		return LinkedOutput;
	if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
		return NotRegular;
	return nullptr;
}

// A handle of name when it is a regular file; else INVALID_HANDLE_VALUE
// with the reason in *why.
static HANDLE OpenRegularHandle(const char *name, DWORD flags, const char **why)
{
	HANDLE h = OpenHandle(name, flags, why);

	if (h == INVALID_HANDLE_VALUE)
		return h;
	*why = Unfit(h, name);
	if (*why != nullptr) {
		(void)CloseHandle(h);
		return INVALID_HANDLE_VALUE;
	}
	return h;
}

bool IsRegular(const char *name, const char **why)
{
	HANDLE h = OpenRegularHandle(name, 0, why);

	if (h == INVALID_HANDLE_VALUE)
		return false;
	(void)CloseHandle(h); // only looked at
	return true;
}

static FILE *OpenStream(const char *name, DWORD flags, const char **why)
{
	HANDLE h = OpenRegularHandle(name, flags, why);

	if (h == INVALID_HANDLE_VALUE)
		return nullptr;
	int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_TEXT);
	if (fd < 0) {
		(void)CloseHandle(h);
		JudgeFault(name, "no file descriptor left");
	}
	FILE *f = _fdopen(fd, "r");
	if (f == nullptr) {
		(void)_close(fd);
		JudgeFault(name, "no memory left for a stream");
	}
	return f;
}

FILE *OpenRegular(const char *name, const char **why)
{
	return OpenStream(name, 0, why);
}

FILE *OpenOwn(const char *name, const char **why)
{
	return OpenStream(name, FILE_FLAG_OPEN_REPARSE_POINT, why);
}

FILE *OpenForWriting(const char *path)
{
	return _wfopen(Widen(path), L"w");
}

int OpenStandardStreams()
{
	int closed = 0;

	for (int fd = 0; fd <= 2; fd++) {
		intptr_t h = _get_osfhandle(fd);
		if (h != -1 && h != -2)
			continue;
		closed |= 1 << fd;
		int null = _open("NUL", _O_RDWR);
		if (null < 0)
			JudgeFault("NUL", strerror(errno));
		if (null != fd && (_dup2(null, fd) != 0 || _close(null) != 0))
			JudgeFault("NUL", strerror(errno));
	}
	return closed;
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

#endif
