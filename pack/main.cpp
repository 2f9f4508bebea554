// verif-pack: makes every judge's package of the task nerix from its task
// folder, which it only reads, into OUT_DIR. The whole folder is checked
// before anything is written; the packages are made in a fresh folder
// inside OUT_DIR and moved into place only when all of them are complete,
// so that a refusal or a failure leaves the previous packages as they were.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "manifest.h"
#include "packages.h"

namespace {

const char *const Usage =
	"usage: verif-pack [--] TASK_DIR OUT_DIR\n"
	"Makes the judges' packages of the task nerix from the task folder\n"
	"TASK_DIR (an ICPC problem folder) into OUT_DIR: nerix/ and nerix.zip\n"
	"(ICPC: DOMjudge, Kattis), verif-icpc.zip (DOMjudge), nerix-cms/ (CMS),\n"
	"nerix-ejudge/, nerix-dmoj/ and nerix-kilonova.zip. Does nothing when\n"
	"nothing changed since the last run into OUT_DIR.\n"
	"  --help     show this and exit\n"
	"  --version  show the version and exit\n";

// Whether standard output got everything.
int Flushed()
{
	return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

void Say(const std::string &path, const std::string &reason)
{
	(void)std::fprintf(stderr, "verif-pack: %s: %s\n", path.c_str(), reason.c_str());
}

// A fresh folder inside out, for the new packages; and the folders that a
// run which was stopped left there.
fs::path FreshFolder(const fs::path &out)
{
	for (const fs::directory_entry &e : fs::directory_iterator(out))
		if (e.path().filename().string().rfind(".verif-pack-new-", 0) == 0)
			fs::remove_all(e.path());
	std::string name = (out / ".verif-pack-new-XXXXXX").string();
	std::vector<char> buffer(name.begin(), name.end());
	buffer.push_back('\0');
	if (mkdtemp(buffer.data()) == nullptr)
		throw WriteError(out, std::string("cannot make a folder in it: ") + std::strerror(errno));
	return fs::path(std::string(buffer.data()));
}

// Moves the new packages from fresh into out. The old ones go into
// fresh/old first, and come back when a move fails.
void Replace(const fs::path &fresh, const fs::path &out)
{
	fs::path old = fresh / "old";
	fs::create_directory(old);
	std::vector<std::string> moved;
	try {
		for (const char *name : PackageNames) {
			if (fs::exists(fs::symlink_status(out / name)))
				fs::rename(out / name, old / name);
			moved.emplace_back(name);
			fs::rename(fresh / name, out / name);
		}
	} catch (...) {
		for (const std::string &name : moved) {
			std::error_code ec;
			if (fs::exists(old / name, ec)) {
				fs::remove_all(out / name, ec);
				fs::rename(old / name, out / name, ec);
			}
		}
		throw;
	}
}

void Make(const Task &task, const fs::path &out, const std::string &manifest)
{
	fs::create_directories(out);
	fs::path fresh = FreshFolder(out);
	try {
		Out o{task, fresh, {}};
		WriteIcpc(o);
		WriteCms(o);
		WriteEjudge(o);
		WriteDmoj(o);
		WriteKilonova(o);
		WriteFile(fresh / ManifestName, manifest);
		fs::remove(out / ManifestName);
		Replace(fresh, out);
		fs::rename(fresh / ManifestName, out / ManifestName);
	} catch (...) {
		std::error_code ec;
		fs::remove_all(fresh, ec);
		throw;
	}
	fs::remove_all(fresh);
}

// The path with links followed, without a trailing slash.
fs::path Real(const fs::path &path)
{
	fs::path real = fs::weakly_canonical(path);
	return real.has_filename() ? real : real.parent_path();
}

// Whether path is folder or lies inside it, links followed.
bool Inside(const fs::path &path, const fs::path &folder)
{
	fs::path p = Real(path);
	fs::path f = Real(folder);
	return std::mismatch(f.begin(), f.end(), p.begin(), p.end()).first == f.end();
}

// The faults of an output folder that would write over the task folder:
// the packages replace what has their names.
std::vector<Fault> OutputFaults(const fs::path &dir, const fs::path &out)
{
	if (Real(dir) == Real(out))
		return {{out.string(), "is the task folder: choose another output folder"}};
	const auto *name = std::find_if(std::begin(PackageNames), std::end(PackageNames),
					[&](const char *n) { return Inside(dir, out / n); });
	if (name == std::end(PackageNames))
		return {};
	return {{(out / *name).string(), "holds the task folder, and the package of that name would "
					 "replace it: choose another output folder"}};
}

int Run(const fs::path &dir, const fs::path &out)
{
	Task task;
	std::vector<Fault> faults = OutputFaults(dir, out);
	if (faults.empty())
		faults = ReadTask(dir, out, task);
	for (const Fault &f : faults)
		Say(f.path, f.reason);
	if (!faults.empty())
		return 1;
	for (const std::string &w : task.warnings)
		(void)std::fprintf(stderr, "verif-pack: %s\n", w.c_str());
	try {
		std::string manifest = Manifest(task, out);
		if (UpToDate(out, manifest))
			return 0;
		Make(task, out, manifest);
	} catch (const WriteError &e) {
		Say(e.path, e.what());
		return 1;
	} catch (const fs::filesystem_error &e) {
		Say(e.path1().string(), e.code().message());
		return 1;
	} catch (const std::exception &e) {
		Say(out.string(), e.what());
		return 1;
	}
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	std::vector<std::string> operands;
	bool options = true;
	for (int i = 1; i < argc; i++) {
		std::string arg = argv[i];
		if (options && arg == "--") {
			options = false;
		} else if (options && arg == "--help") {
			(void)std::fputs(Usage, stdout);
			return Flushed();
		} else if (options && arg == "--version") {
			(void)std::puts("verif-pack " VERIF_VERSION);
			return Flushed();
		} else if (options && arg.size() > 1 && arg[0] == '-') {
			(void)std::fprintf(stderr, "verif-pack: unknown option %s\n", arg.c_str());
			(void)std::fputs(Usage, stderr);
			return 2;
		} else {
			operands.push_back(arg);
		}
	}
	if (operands.size() != 2) {
		(void)std::fputs(Usage, stderr);
		return 2;
	}
	try {
		return Run(operands[0], operands[1]);
	} catch (const std::exception &e) {
		Say(operands[0], e.what());
		return 1;
	}
}
