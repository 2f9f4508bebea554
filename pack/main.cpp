// verif-pack: makes every judge's package of the task nerix from its task
// folder, which it only reads, into OUT_DIR. The whole folder is checked
// before anything is written; the packages are made in a fresh folder
// inside OUT_DIR and swapped with the old ones only when all of them are
// complete (place.h), so that a refusal, a failure or a kill leaves the
// previous packages as they were.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "manifest.h"
#include "packages.h"
#include "place.h"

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

// Makes the packages in a fresh folder inside out, and puts them in place
// when all are complete.
void Make(const Task &task, int fd, const fs::path &out, const std::string &manifest)
{
	Out o{task, Begin(fd, out), {}};
	try {
		WriteIcpc(o);
		WriteCms(o);
		WriteEjudge(o);
		WriteDmoj(o);
		WriteKilonova(o);
	} catch (...) {
		Discard(fd, out);
		throw;
	}
	Replace(fd, out, manifest);
}

// The faults of an output folder that would write over the task folder:
// the packages replace what has their names.
std::vector<Fault> OutputFaults(const fs::path &dir, const fs::path &out)
{
	if (RealPath(dir) == RealPath(out))
		return {{out.string(), "is the task folder: choose another output folder"}};
	const auto *name = std::find_if(std::begin(PackageNames), std::end(PackageNames),
					[&](const char *n) { return Inside(dir, out / n); });
	if (name == std::end(PackageNames))
		return {};
	return {{(out / *name).string(), "holds the task folder, and the package of that name would "
					 "replace it: choose another output folder"}};
}

// The faults of an output folder inside a folder of the task's files (or
// inside data/ or submissions/): the packages would be written among them.
std::vector<Fault> AmongTheFiles(const Task &task, const fs::path &out)
{
	std::set<fs::path> folders{"data", "submissions"};
	for (const Source &file : task.files)
		for (fs::path f = file.relative.parent_path(); !f.empty() && folders.insert(f).second;)
			f = f.parent_path();
	auto among = std::find_if(folders.begin(), folders.end(),
				  [&](const fs::path &f) { return Inside(out, task.dir / f); });
	if (among == folders.end())
		return {};
	return {{out.string(), "lies inside " + (task.dir / *among).string() +
				       ", a folder of the task's files: choose an output folder outside "
				       "the task folder, or in a folder of its own there"}};
}

// Says each fault; 1 when there is one.
int SayAll(const std::vector<Fault> &faults)
{
	for (const Fault &f : faults)
		Say(f.path, f.reason);
	return faults.empty() ? 0 : 1;
}

int Run(const fs::path &dir, const fs::path &out)
{
	Task task;
	std::vector<Fault> faults = OutputFaults(dir, out);
	if (faults.empty())
		faults = ReadTask(dir, out, task);
	if (faults.empty())
		faults = AmongTheFiles(task, out);
	if (SayAll(faults) != 0)
		return 1;
	std::vector<std::string> warnings = task.warnings;
	for (const std::vector<std::string> &more : {EjudgeWarnings(task), KilonovaWarnings(task)})
		warnings.insert(warnings.end(), more.begin(), more.end());
	for (const std::string &w : warnings)
		(void)std::fprintf(stderr, "verif-pack: %s\n", w.c_str());
	try {
		std::string manifest = Manifest(task, out);
		OutLock lock(out);
		Recover(lock.fd(), out);
		Record record;
		bool recorded = ReadRecord(out, record);
		if (recorded && UpToDate(out, record, manifest))
			return 0;
		if (SayAll(Strangers(lock.fd(), out, recorded ? &record : nullptr)) != 0)
			return 1;
		Make(task, lock.fd(), out, manifest);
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
