// verif-pack: makes every judge's package of the task nerix from its
// source, which it only reads, into OUT_DIR. The source is an ICPC task
// folder, or a folder or zip in another format (reader/formats.h), which is
// converted into a task folder in a stage of its own, removed at the end.
// The whole task is checked before anything is written; the packages are
// made in a fresh folder inside OUT_DIR and swapped with the old ones only
// when all of them are complete (place.h), so that a refusal, a failure or
// a kill leaves the previous packages as they were.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats.h"
#include "manifest.h"
#include "packages.h"
#include "place.h"

namespace {

const char *const Usage =
	"usage: verif-pack [--time-limit SECONDS] [--memory MIB] [--] SOURCE OUT_DIR\n"
	"Makes the judges' packages of the task nerix from SOURCE into OUT_DIR:\n"
	"nerix/ and nerix.zip (ICPC: DOMjudge, Kattis), verif-icpc.zip (DOMjudge),\n"
	"nerix-cms/ (CMS), nerix-ejudge/, nerix-dmoj/ and nerix-kilonova.zip.\n"
	"SOURCE is a folder or a .zip: an ICPC task folder, a Polygon package,\n"
	"a CMS task (italy_yaml), a Kilonova archive, a Romanian archive, or a\n"
	"package that verif-pack made. Does nothing when nothing changed since\n"
	"the last run into OUT_DIR.\n"
	"  --time-limit SECONDS  the time limit, over what the source says\n"
	"  --memory MIB          the memory limit, over what the source says\n"
	"  --help                show this and exit\n"
	"  --version             show the version and exit\n";

// The limits given on the command line.
struct Options {
	std::optional<std::string> seconds;
	std::optional<long> memory_mib;
};

// Whether standard output got everything.
int Flushed()
{
	return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

void Say(const std::string &path, const std::string &reason)
{
	if (path.empty())
		(void)std::fprintf(stderr, "verif-pack: %s\n", reason.c_str());
	else
		(void)std::fprintf(stderr, "verif-pack: %s: %s\n", path.c_str(), reason.c_str());
}

// The private folder of a conversion, removed with all it holds at the
// end of the run: TMPDIR/verif-pack-XXXXXX/NAME, NAME the source's own (a
// zip's without .zip), from which the task's uuid is made as from a task
// folder's name.
class Stage {
public:
	explicit Stage(const fs::path &source)
	{
		const char *tmp = std::getenv("TMPDIR");
		std::string top = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/verif-pack-XXXXXX";
		if (mkdtemp(top.data()) == nullptr)
			throw WriteError(top, std::string("cannot be made: ") + std::strerror(errno));
		top_ = top;
		fs::path name = RealPath(source).filename();
		if (name.extension() == ".zip")
			name = name.stem();
		path_ = top_ / (name.empty() || name == "." || name == ".." ? fs::path(TaskName) : name);
		fs::create_directory(path_);
	}
	~Stage()
	{
		std::error_code ec;
		fs::remove_all(top_, ec);
	}
	Stage(const Stage &) = delete;
	Stage &operator=(const Stage &) = delete;
	const fs::path &path() const { return path_; }

private:
	fs::path top_, path_;
};

// A warning about a file of the stage, told of the source's file.
std::string Retold(const Conversion &c, const std::string &warning)
{
	std::string stage = c.stage.string();
	size_t colon = warning.find(": ", stage.size());
	if (warning.rfind(stage, 0) != 0 || colon == std::string::npos)
		return warning;
	return Origin(c, warning.substr(0, colon)) + warning.substr(colon);
}

// The task that c converts the source into, read from its stage, with
// every fault and warning told of the source's own files.
std::vector<Fault> Convert(const Format &format, Conversion &c, const fs::path &out, Task &task)
{
	try {
		format.convert(c);
	} catch (const std::exception &e) {
		c.faults.push_back({"", e.what()});
	}
	if (!c.faults.empty())
		return c.faults;
	std::vector<Fault> faults = ReadTask(c.stage, out, task);
	for (Fault &f : faults)
		f.path = Origin(c, f.path);
	for (std::string &w : task.warnings)
		w = Retold(c, w);
	task.warnings.insert(task.warnings.begin(), c.warnings.begin(), c.warnings.end());
	std::stable_partition(task.statements.begin(), task.statements.end(),
			      [&](const Statement &s) { return s.language == c.first_language; });
	return faults;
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

// The task as its source holds it: read where it is for an ICPC task
// folder given no option, else converted in a stage of its own.
struct Reading {
	std::unique_ptr<Archive> archive;
	const Format *format = nullptr;
	bool direct = false;
	std::unique_ptr<Stage> stage;
	std::optional<Conversion> conversion;
	Task task;
	Task record; // what the packages are made from, as the record names it
};

// The format of the archive; a folder of none is read as a task folder,
// which says what it lacks.
const Format *FormatOf(const Archive &archive, const fs::path &source, std::vector<Fault> &faults)
{
	const Format *format = FormatOf(archive);
	if (format == nullptr && !archive.folder().empty())
		format = std::find_if(Formats, Formats + FormatCount, [](const Format &f) { return f.convert == ConvertIcpc; });
	if (format == nullptr)
		faults.push_back({source.string(), "is no task that verif-pack reads: an ICPC task folder (problem.yaml), a "
						   "Polygon package (problem.xml), a CMS task (task.yaml), a Kilonova archive "
						   "(grader.properties), a Romanian archive (N-nerix.in, N-nerix.ok), or a "
						   "package that verif-pack made"});
	return format;
}

std::vector<Fault> ReadSource(const fs::path &source, const fs::path &out, const Options &options, Reading &r)
{
	std::vector<Fault> faults = OutputFaults(source, out);
	if (faults.empty())
		r.archive = fs::is_directory(source) ? OpenFolder(source, out, faults) : OpenZip(source, faults);
	if (faults.empty())
		r.format = FormatOf(*r.archive, source, faults);
	if (!faults.empty())
		return faults;
	r.direct = r.format->convert == ConvertIcpc && !r.archive->folder().empty() && !options.seconds &&
		   !options.memory_mib;
	if (r.direct)
		return ReadTask(source, out, r.task);
	Say(source.string(), r.format->name);
	r.stage = std::make_unique<Stage>(source);
	r.conversion.emplace(Conversion{*r.archive, r.stage->path(), options.seconds, options.memory_mib, {}, {}, {}, {}});
	faults = Convert(*r.format, *r.conversion, out, r.task);
	r.record.dir = source;
	r.record.files = r.archive->identity();
	r.record.uuid = r.task.uuid;
	return faults;
}

// What the packages are made from: the record's first part.
std::string ManifestOf(const Reading &r, const fs::path &out, const Options &options)
{
	if (r.direct)
		return Manifest(r.task, out);
	return Manifest(r.record, out) + "format " + r.format->name + "\ntime-limit " + options.seconds.value_or("-") +
	       "\nmemory " + (options.memory_mib ? std::to_string(*options.memory_mib) : "-") + "\n";
}

// Makes the packages into out unless they are up to date.
int Pack(const Task &task, const fs::path &out, const std::string &manifest)
{
	try {
		OutLock lock(out);
		Recover(lock.fd(), out);
		Record previous;
		bool recorded = ReadRecord(out, previous);
		if (recorded && UpToDate(out, previous, manifest))
			return 0;
		if (SayAll(Strangers(lock.fd(), out, recorded ? &previous : nullptr)) != 0)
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

int Run(const fs::path &source, const fs::path &out, const Options &options)
{
	Reading r;
	std::vector<Fault> faults = ReadSource(source, out, options, r);
	if (faults.empty())
		faults = AmongTheFiles(r.direct ? r.task : r.record, out);
	if (SayAll(faults) != 0)
		return 1;
	std::vector<std::string> warnings = r.task.warnings;
	for (const std::vector<std::string> &more : {EjudgeWarnings(r.task), KilonovaWarnings(r.task)})
		warnings.insert(warnings.end(), more.begin(), more.end());
	for (const std::string &w : warnings)
		(void)std::fprintf(stderr, "verif-pack: %s\n", w.c_str());
	std::string manifest;
	try {
		manifest = ManifestOf(r, out, options);
	} catch (const std::exception &e) {
		Say(out.string(), e.what());
		return 1;
	}
	return Pack(r.task, out, manifest);
}

// The value of an option: the next argument, or the text after '='.
bool Value(int argc, char **argv, int &i, const std::string &name, std::string &value)
{
	std::string arg = argv[i];
	if (arg.rfind(name + "=", 0) == 0) {
		value = arg.substr(name.size() + 1);
		return true;
	}
	if (arg != name || i + 1 >= argc)
		return false;
	value = argv[++i];
	return true;
}

// A memory limit in MiB: a positive whole number, as problem.yaml writes it.
std::optional<long> MemoryOption(const std::string &s)
{
	if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos ||
	    std::stol(s) == 0)
		return std::nullopt;
	return std::stol(s);
}

// The options and the operands of the command line; an exit status when
// the run ends here.
std::optional<int> Arguments(int argc, char **argv, Options &options, std::vector<std::string> &operands)
{
	bool flags = true;
	for (int i = 1; i < argc; i++) {
		std::string arg = argv[i];
		std::string value;
		if (!flags || arg.size() < 2 || arg[0] != '-') {
			operands.push_back(arg);
		} else if (arg == "--") {
			flags = false;
		} else if (arg == "--help") {
			(void)std::fputs(Usage, stdout);
			return Flushed();
		} else if (arg == "--version") {
			(void)std::puts("verif-pack " VERIF_VERSION);
			return Flushed();
		} else if (Value(argc, argv, i, "--time-limit", value)) {
			options.seconds = value;
		} else if (Value(argc, argv, i, "--memory", value)) {
			options.memory_mib = MemoryOption(value);
			if (!options.memory_mib) {
				Say("--memory", "'" + value + "' is no memory limit: write it in MiB, such as 256");
				return 2;
			}
		} else if (arg == "--time-limit" || arg == "--memory") {
			Say(arg, "needs a value: " + arg + (arg == "--memory" ? " MIB" : " SECONDS"));
			return 2;
		} else {
			(void)std::fprintf(stderr, "verif-pack: unknown option %s\n", arg.c_str());
			(void)std::fputs(Usage, stderr);
			return 2;
		}
	}
	if (operands.size() != 2) {
		(void)std::fputs(Usage, stderr);
		return 2;
	}
	return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
	std::vector<std::string> operands;
	Options options;
	if (std::optional<int> status = Arguments(argc, argv, options, operands))
		return *status;
	try {
		return Run(operands[0], operands[1], options);
	} catch (const WriteError &e) {
		Say(e.path, e.what());
		return 1;
	} catch (const std::exception &e) {
		Say(operands[0], e.what());
		return 1;
	}
}
