// Writing the packages: files, copies and links inside a fresh folder.
#ifndef OUTPUT_H
#define OUTPUT_H

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

// A file that cannot be written or read: the path and why.
struct WriteError : std::runtime_error {
	std::string path;
	WriteError(const fs::path &p, const std::string &reason)
		: std::runtime_error(reason), path(p.string()) {}
};

// Writes bytes to path, making its folder; executable sets mode 0755.
void WriteFile(const fs::path &path, std::string_view bytes, bool executable = false);

// Puts the task's files into the packages: the first time a file is placed
// it is copied; every other place is a hard link to that copy, as all the
// packages are made inside one folder.
class Placer {
public:
	void place(const fs::path &from, const fs::path &to);

private:
	std::map<fs::path, fs::path> copies_;
};

#endif
