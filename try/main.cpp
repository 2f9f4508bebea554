// verif-try: runs every submission of a task folder on every test, under
// the task's limits, judged by the checker's own code, and tells where the
// task is wrong: a submission that does not get its folder's result, an
// answer that no submission matches, a tight time limit.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "output.h"
#include "stress.h"
#include "validate.h"
#include "trial.h"

namespace {

const char *const Usage =
	"usage: verif-try [-j N] [--io files|stdio] [--report FILE.html] [--] TASK_DIR\n"
	"       verif-try --stress GENERATOR [--seeds N] [--into DIR] [--main NAME] [-j N] [--io files|stdio]\n"
	"                 [--] TASK_DIR\n"
	"Runs every submission of the task folder TASK_DIR on every test under\n"
	"the task's limits, judges each run with the checker, and prints a row a\n"
	"submission: its result, the result its folder asks for, and whether they\n"
	"agree. The exit status is 0 when every submission got its folder's\n"
	"result, 1 when one did not or the trial could not be made, 2 for wrong\n"
	"arguments.\n"
	"  -j N           N runs at once (default: one a core)\n"
	"  --io WAY       read the answers one way only: files (nerix.out, as CMS, ejudge,\n"
	"                 Kilonova and Polygon do) or stdio (as DOMjudge, Kattis and DMOJ do);\n"
	"                 by default both, and a submission must hold on both\n"
	"  --report FILE  also write the report, one HTML page, to FILE\n"
	"  --stress GEN   run the inputs of the generator GEN, called with the seeds 1 to N\n"
	"                 (--seeds, default 100), answered by the first accepted submission\n"
	"                 (--main NAME); those that catch one go into DIR (--into, default\n"
	"                 ./stress); exit status 1 when one was found\n"
	"  --help         show this and exit\n"
	"  --version      show the version and exit\n";

void Say(const std::string &text)
{
	(void)std::fprintf(stderr, "verif-try: %s\n", text.c_str());
}

int Flushed()
{
	return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

// The report's file, opened before the runs so that a file that cannot be
// written ends the trial before it starts.
void OpenReport(std::ofstream &out, const std::string &file)
{
	if (file.empty())
		return;
	out.open(file, std::ios::binary | std::ios::trunc);
	if (!out)
		throw std::runtime_error(file + ": cannot be written");
}

void WriteReport(std::ofstream &out, const Trial &trial, const std::string &file)
{
	if (file.empty())
		return;
	out << Report(trial);
	out.close();
	if (!out)
		throw std::runtime_error(file + ": cannot be written");
}

void SayCompileErrors(const Trial &trial)
{
	for (const std::vector<Entry> *all : {&trial.validators, &trial.entries})
		for (const Entry &e : *all)
			if (e.state == Entry::State::CompileError)
				Say(e.sub.relative.string() + " does not compile:\n" + e.why);
}

// The stress after the trial, its lines on standard output, after those
// of the task's invalid inputs, which count as found.
int StressTask(Trial &trial, const Stress &stress)
{
	Enter(trial);
	Begin();
	Runner runner;
	bool progress = isatty(STDERR_FILENO) == 1;
	Try(trial, runner, progress);
	bool found = false;
	std::string lines = InvalidLines(trial) + RunStress(trial, runner, stress, progress, found);
	(void)std::fputs(lines.c_str(), stdout);
	SayCompileErrors(trial);
	for (const std::string &w : trial.warnings)
		Say("warning: " + w);
	if (Flushed() != 0) {
		Say("standard output: cannot be written");
		return 1;
	}
	return found || !trial.Valid() ? 1 : 0;
}

int TryTask(const fs::path &dir, const std::string &report, int jobs, const std::vector<Way> &ways,
	    const Stress *stress)
{
	Trial trial;
	trial.jobs = jobs;
	trial.ways = ways;
	std::vector<Fault> faults;
	if (!report.empty() && Inside(report, dir))
		faults.push_back({report, "is inside the task folder, which verif-try only reads: write it elsewhere"});
	if (stress != nullptr && Inside(stress->into, dir))
		faults.push_back({stress->into.string(), "is inside the task folder, which verif-try only reads: "
							 "write the stress inputs elsewhere (--into)"});
	if (faults.empty())
		faults = ReadTask(dir, fs::path(), trial.task);
	for (const Fault &f : faults)
		Say(f.path + ": " + f.reason);
	if (!faults.empty())
		return 1;
	for (const std::string &w : trial.task.warnings)
		Say(w);
	if (stress != nullptr)
		return StressTask(trial, *stress);
	std::ofstream out;
	OpenReport(out, report);
	Enter(trial);
	Try(trial, isatty(STDERR_FILENO) == 1);
	(void)std::fputs(Table(trial).c_str(), stdout);
	SayCompileErrors(trial);
	for (const std::string &w : trial.warnings)
		Say("warning: " + w);
	WriteReport(out, trial, report);
	if (Flushed() != 0) {
		Say("standard output: cannot be written");
		return 1;
	}
	return trial.Agrees() ? 0 : 1;
}

bool Number(const std::string &s, int &n)
{
	if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
		return false;
	n = std::stoi(s);
	return n > 0;
}

int Wrong(const std::string &why)
{
	Say(why);
	(void)std::fputs(Usage, stderr);
	return 2;
}

struct Options {
	std::vector<std::string> operands;
	std::string report;
	int jobs = (int)Cores();
	std::vector<Way> ways = {Way::Stdio, Way::Files};
	bool stressed = false; // --stress given
	bool stress_only = false; // an option that only --stress takes given
	Stress stress;
};

// The value of an option that takes one; the exit status in status when
// it is wrong.
int Value(Options &o, const std::string &arg, const std::string &value)
{
	if (arg == "--report") {
		o.report = value;
	} else if (arg == "--stress") {
		o.stressed = true;
		o.stress.generator = value;
	} else if (arg == "--into") {
		o.stress_only = true;
		o.stress.into = value;
	} else if (arg == "--main") {
		o.stress_only = true;
		o.stress.main = value;
	} else if (arg == "--io") {
		if (value != "files" && value != "stdio")
			return Wrong("--io takes files or stdio: " + value);
		o.ways = {value == "files" ? Way::Files : Way::Stdio};
	} else if (arg == "--seeds") {
		o.stress_only = true;
		if (!Number(value, o.stress.seeds))
			return Wrong("--seeds takes a number of seeds, 1 to 9999: " + value);
	} else if (!Number(value, o.jobs)) {
		return Wrong("-j takes a number of runs, 1 or more: " + value);
	}
	return -1;
}

// Reads the arguments into o; gives the exit status when the program ends
// here, else -1.
int Parse(int argc, char **argv, Options &o)
{
	bool options = true;
	for (int i = 1; i < argc; i++) {
		std::string arg = argv[i];
		if (!options || arg.size() < 2 || arg[0] != '-') {
			o.operands.push_back(arg);
		} else if (arg == "--") {
			options = false;
		} else if (arg == "--help") {
			(void)std::fputs(Usage, stdout);
			return Flushed();
		} else if (arg == "--version") {
			(void)std::puts("verif-try " VERIF_VERSION);
			return Flushed();
		} else if (arg == "-j" || arg == "--report" || arg == "--stress" || arg == "--seeds" || arg == "--into" ||
			   arg == "--main" || arg == "--io") {
			if (i + 1 == argc)
				return Wrong(arg + " needs a value");
			int status = Value(o, arg, argv[++i]);
			if (status >= 0)
				return status;
		} else if (arg.rfind("-j", 0) == 0) {
			if (!Number(arg.substr(2), o.jobs))
				return Wrong("-j takes a number of runs, 1 or more: " + arg.substr(2));
		} else {
			return Wrong("unknown option " + arg);
		}
	}
	if (o.operands.size() != 1)
		return Wrong("one task folder is needed");
	if (!o.stressed && o.stress_only)
		return Wrong("--seeds, --into and --main go with --stress");
	if (o.stressed && !o.report.empty())
		return Wrong("--report goes without --stress");
	return -1;
}

} // namespace

int main(int argc, char **argv)
{
	Options o;
	int status = Parse(argc, argv, o);
	if (status >= 0)
		return status;
	try {
		return TryTask(o.operands[0], o.report, o.jobs, o.ways, o.stressed ? &o.stress : nullptr);
	} catch (const std::exception &e) {
		Say(e.what());
		return 1;
	}
}
