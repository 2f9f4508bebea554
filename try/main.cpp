// verif-try: runs every submission of a task folder on every test, under
// the task's limits, judged by the checker's own code, and tells where the
// task is wrong: a submission that does not get its folder's result, an
// answer that no submission matches, a tight time limit.
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cache.h"
#include "json.h"
#include "output.h"
#include "stress.h"
#include "trial.h"
#include "validate.h"

namespace {

const char *const Usage =
	"usage: verif-try [-j N] [--report FILE.html] [--json FILE.json] [--fresh]\n"
	"                 [--submissions PATTERN]... [--tests PATTERN]... [--io files|stdio] [--] TASK_DIR\n"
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
	"  --json FILE    also write every run and result as JSON to FILE\n"
	"  --fresh        compile and run everything again: use nothing kept\n"
	"  --submissions PATTERN  try only the submissions that match, as\n"
	"                 folder/file or file (accepted/*, *.py)\n"
	"  --tests PATTERN        run only the tests that match, as group/name\n"
	"                 or name (secret/1*, 3); the exit status then speaks\n"
	"                 for what ran\n"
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

struct Options {
	std::vector<std::string> operands;
	std::string report, json;
	std::vector<std::string> submissions, tests; // patterns
	bool fresh = false;
	int jobs = (int)Cores();
	std::vector<Way> ways = {Way::Stdio, Way::Files};
	bool stressed = false;    // --stress given
	bool stress_only = false; // an option that only --stress takes given
	Stress stress;
};

// A file that is written after the runs, opened before them so that a file
// that cannot be written ends the trial before it starts.
void Open(std::ofstream &out, const std::string &file)
{
	if (file.empty())
		return;
	out.open(file, std::ios::binary | std::ios::trunc);
	if (!out)
		throw std::runtime_error(file + ": cannot be written");
}

void Write(std::ofstream &out, const std::string &text, const std::string &file)
{
	if (file.empty())
		return;
	out << text;
	out.close();
	if (!out)
		throw std::runtime_error(file + ": cannot be written");
}

// Whether name (folder/file, group/name), or its last part, matches one
// of the patterns, * crossing no slash; with no pattern, every name does.
bool Matches(const std::vector<std::string> &patterns, const std::string &name)
{
	std::string last = name.substr(name.rfind('/') + 1);
	return patterns.empty() || std::any_of(patterns.begin(), patterns.end(), [&](const std::string &p) {
		       return fnmatch(p.c_str(), name.c_str(), FNM_PATHNAME) == 0 ||
			      fnmatch(p.c_str(), last.c_str(), FNM_PATHNAME) == 0;
	       });
}

// Leaves out the tests and the submissions that the filters do not match;
// false, with the reason told, when a filter leaves none.
bool Filter(Trial &trial, const Options &o)
{
	std::vector<Test> &tests = trial.task.tests;
	auto t = std::remove_if(tests.begin(), tests.end(), [&](const Test &x) { return !Matches(o.tests, Shown(x)); });
	trial.tests_left_out = (size_t)(tests.end() - t);
	tests.erase(t, tests.end());
	std::vector<Entry> &entries = trial.entries;
	auto e = std::remove_if(entries.begin(), entries.end(),
				[&](const Entry &x) { return !Matches(o.submissions, Shown(x)); });
	trial.submissions_left_out = (size_t)(entries.end() - e);
	entries.erase(e, entries.end());
	if (tests.empty())
		Say("--tests: no test matches");
	if (entries.empty())
		Say("--submissions: no submission matches");
	return !tests.empty() && !entries.empty();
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

int TryTask(const fs::path &dir, const Options &o)
{
	Trial trial;
	trial.jobs = o.jobs;
	trial.fresh = o.fresh;
	trial.cache = CacheFolder();
	trial.ways = o.ways;
	std::vector<Fault> faults;
	for (const std::string &file : {o.report, o.json})
		if (!file.empty() && Inside(file, dir))
			faults.push_back({file, "is inside the task folder, which verif-try only reads: write it elsewhere"});
	if (o.stressed && Inside(o.stress.into, dir))
		faults.push_back({o.stress.into.string(), "is inside the task folder, which verif-try only reads: "
							 "write the stress inputs elsewhere (--into)"});
	if (faults.empty())
		faults = ReadTask(dir, fs::path(), trial.task);
	for (const Fault &f : faults)
		Say(f.path + ": " + f.reason);
	if (!faults.empty())
		return 1;
	for (const std::string &w : trial.task.warnings)
		Say(w);
	Enter(trial);
	if (!Filter(trial, o))
		return 1;
	if (o.stressed)
		return StressTask(trial, o.stress);
	std::ofstream report;
	std::ofstream json;
	Open(report, o.report);
	Open(json, o.json);
	Try(trial, isatty(STDERR_FILENO) == 1);
	(void)std::fputs(Table(trial).c_str(), stdout);
	SayCompileErrors(trial);
	for (const std::string &w : trial.warnings)
		Say("warning: " + w);
	Write(report, o.report.empty() ? "" : Report(trial), o.report);
	Write(json, o.json.empty() ? "" : Json(trial), o.json);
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

// Takes the value of an option that has one; the reason when it is
// wrong, else empty.
std::string Valued(const std::string &option, const std::string &value, Options &o)
{
	o.stress_only = o.stress_only || option == "--into" || option == "--main" || option == "--seeds";
	if (option == "--stress") {
		o.stressed = true;
		o.stress.generator = value;
	} else if (option == "--into") {
		o.stress.into = value;
	} else if (option == "--main") {
		o.stress.main = value;
	} else if (option == "--seeds") {
		if (!Number(value, o.stress.seeds))
			return "--seeds takes a number of seeds, 1 to 9999: " + value;
	} else if (option == "--io") {
		if (value != "files" && value != "stdio")
			return "--io takes files or stdio: " + value;
		o.ways = {value == "files" ? Way::Files : Way::Stdio};
	} else if (option == "--report") {
		o.report = value;
	} else if (option == "--json") {
		o.json = value;
	} else if (option == "--submissions") {
		o.submissions.push_back(value);
	} else if (option == "--tests") {
		o.tests.push_back(value);
	} else if (!Number(value, o.jobs)) {
		return "-j takes a number of runs, 1 or more: " + value;
	}
	return "";
}

// What is wrong with the arguments taken together; empty when nothing.
std::string Together(const Options &o)
{
	if (o.operands.size() != 1)
		return "one task folder is needed";
	if (!o.stressed && o.stress_only)
		return "--seeds, --into and --main go with --stress";
	if (o.stressed && (!o.report.empty() || !o.json.empty()))
		return "--report and --json go without --stress";
	return "";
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
		} else if (arg == "--fresh") {
			o.fresh = true;
		} else if (arg == "-j" || arg == "--report" || arg == "--json" || arg == "--submissions" ||
			   arg == "--tests" || arg == "--io" || arg == "--stress" || arg == "--seeds" || arg == "--into" ||
			   arg == "--main") {
			if (i + 1 == argc)
				return Wrong(arg + " needs a value");
			std::string wrong = Valued(arg, argv[++i], o);
			if (!wrong.empty())
				return Wrong(wrong);
		} else if (arg.rfind("-j", 0) == 0) {
			if (!Number(arg.substr(2), o.jobs))
				return Wrong("-j takes a number of runs, 1 or more: " + arg.substr(2));
		} else {
			return Wrong("unknown option " + arg);
		}
	}
	std::string wrong = Together(o);
	return wrong.empty() ? -1 : Wrong(wrong);
}

} // namespace

int main(int argc, char **argv)
{
	Options o;
	int status = Parse(argc, argv, o);
	if (status >= 0)
		return status;
	try {
		return TryTask(o.operands[0], o);
	} catch (const std::exception &e) {
		Say(e.what());
		return 1;
	}
}
