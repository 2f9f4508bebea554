// The runs: a pool of jobs threads takes the runs one by one, each timed by
// its own CPU time and judged (verdict.cpp), and what the runs say about
// the submissions and the time limit.
#include "trial.h"

#include <sched.h>
#include <stdlib.h> // getloadavg
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "cache.h"
#include "compile.h"
#include "validate.h"
#include "judge.h"

std::string Entry::Result(double seconds) const
{
	return Result(seconds, cells);
}

// Cells that never ran are passed over, so a tried entry with no run yet reads as AC. The first
// failing cell in test order decides, and later ones don't count.
std::string Entry::Result(double seconds, const std::vector<Cell> &on) const
{
	if (state == State::NotTried)
		return "";
	if (state == State::CompileError)
		return "CE";
	// Each run gets 1.5 times the limit, so the stored verdict isn't final: at a limit of 2 s, a
	// run that answered correctly after 2.4 s of its 3 s is kept as AC but reads as TLE here.
	auto first = std::find_if(on.begin(), on.end(),
				  [&](const Cell &c) { return c.ran && Reading(c, seconds) != Outcome::AC; });
	return Name(first == on.end() ? Outcome::AC : Reading(*first, seconds));
}

namespace {

bool Among(const std::vector<std::string> &set, const std::string &v)
{
	return std::find(set.begin(), set.end(), v) != set.end();
}

} // namespace

bool Entry::Agrees(double seconds) const
{
	// When both ways count, the submission must hold on each; other is empty when only one does.
	return Agrees(seconds, cells) && (other.empty() || Agrees(seconds, other));
}

// An expectation is either one exact result or a pair of sets: each run's verdict must lie in
// permitted, and at least one run must give a verdict in required. An empty set asks nothing.
bool Entry::Agrees(double seconds, const std::vector<Cell> &on) const
{
	const Expectation &e = sub.expected;
	if (!e.result.empty()) {
		std::string r = Result(seconds, on);
		// An exact result is compared with output over the limit counted as RTE. A compile error
		// can match here as CE, while an entry not tried gives an empty string and can't match.
		return (r == "OLE" ? "RTE" : r) == e.result;
	}
	if (state == State::CompileError)
		return e.permitted.empty(); // rejected: anything but AC
	// With permitted AC and TLE and required TLE, the verdicts AC, TLE, AC agree; AC, AC lack the
	// required one; a single WA breaks permitted.
	bool permitted = true;
	bool required = e.required.empty();
	for (const Cell &c : on) {
		if (!c.ran)
			continue;
		std::string v = Folded(Reading(c, seconds));
		permitted = permitted && (e.permitted.empty() || Among(e.permitted, v));
		required = required || Among(e.required, v);
	}
	return permitted && required;
}

double Entry::Slowest() const
{
	double s = 0;
	// The cells alone suffice: other holds the same runs, judged another way.
	for (const Cell &c : cells)
		s = std::max(s, c.cpu);
	return s;
}

unsigned long long Entry::Peak() const
{
	unsigned long long p = 0;
	for (const Cell &c : cells)
		p = std::max(p, c.peak);
	return p;
}

// The text shown for an expectation. Required WA and TLE with AC among the permitted gives
// "WA/TLE, else AC"; a required set with nothing permitted gives "not AC". The order of the tests
// matters, as each relies on the earlier ones having failed.
std::string Expected(const Expectation &e)
{
	auto join = [](const std::vector<std::string> &set) {
		std::string s;
		for (const std::string &v : set)
			s += (s.empty() ? "" : "/") + v;
		return s;
	};
	if (!e.known)
		return "-";
	if (!e.result.empty())
		return e.result;
	if (e.required.empty())
		return join(e.permitted);
	if (e.permitted.empty())
		return "not AC";
	return join(e.required) + (Among(e.permitted, "AC") ? ", else AC" : "");
}

bool Trial::Valid() const
{
	return invalid.empty() && std::none_of(validators.begin(), validators.end(), [](const Entry &v) {
		       return v.state == Entry::State::CompileError;
	       });
}

// A submission meant to fail that passes every test run, while some tests were left out: the test
// that catches it may be among those, so Trial::Agrees doesn't hold it against the trial.
bool Trial::Unseen(const Entry &e) const
{
	return tests_left_out > 0 && e.state == Entry::State::Tried && e.sub.expected.known &&
	       !e.sub.expected.lower_bound && e.Result(seconds) == "AC";
}

bool Trial::Agrees() const
{
	return Valid() && std::all_of(entries.begin(), entries.end(), [&](const Entry &e) {
		return e.state == Entry::State::NotTried || !e.sub.expected.known || e.Agrees(seconds) || Unseen(e);
	});
}

namespace {

// Set by SIGINT, SIGTERM or SIGHUP: no run starts after it, and the runs
// under way end, so that the Runner leaves nothing behind.
volatile std::sig_atomic_t interrupted = 0;

void Interrupt(int /*signal*/)
{
	// A handler may do very little safely, so it only sets the flag; the pool's threads look at it
	// before each job.
	interrupted = 1;
}

} // namespace

bool Interrupted()
{
	return interrupted != 0;
}

void Begin()
{
	StartJudging();
	// Zeroed, so SA_RESTART is not set: a blocking call that a signal cuts short can return with
	// EINTR instead of going on waiting.
	struct sigaction sa {};
	sa.sa_handler = Interrupt;
	sigemptyset(&sa.sa_mask);
	for (int s : {SIGINT, SIGTERM, SIGHUP})
		if (sigaction(s, &sa, nullptr) != 0)
			throw std::runtime_error(std::string("sigaction: ") + std::strerror(errno));
}


// WayNotes compares these very strings, so a change to one must be made there too. With a single
// way that counts and holds, the judges' names are returned, not "both".
std::string Holds(const Trial &trial, const Entry &e)
{
	if (e.state == Entry::State::NotTried || !e.sub.expected.known)
		return "-";
	std::vector<Way> held;
	std::copy_if(trial.ways.begin(), trial.ways.end(), std::back_inserter(held),
		     [&](Way w) { return e.Agrees(trial.seconds, e.On(w)); });
	if (held.empty())
		return "none";
	if (held.size() == 2)
		return "both";
	return Judges(held[0]);
}

std::string WaysLine(const Trial &trial)
{
	if (trial.ways.size() == 2)
		return std::string("answers read both ways: ") + Reads(Way::Stdio) + " as " + Judges(Way::Stdio) +
		       " read it, " + Reads(Way::Files) + " as " + Judges(Way::Files) + " do\n";
	Way w = trial.ways[0];
	return std::string("answers read one way (--io ") + (w == Way::Stdio ? "stdio" : "files") + "): " + Reads(w) +
	       ", as " + Judges(w) + " read it\n";
}

std::string WayNotes(const Trial &trial)
{
	std::string notes;
	for (const Entry &e : trial.entries) {
		std::string held = Holds(trial, e);
		// With one way, the judges' names only say that it holds; without the last test they would
		// be taken for a failure on the way that was not read.
		if (held == "-" || held == "none" || held == "both" || trial.ways.size() == 1)
			continue;
		// Here held names the one way that holds, so the failing way is the other.
		Way fails = held == Judges(Way::Stdio) ? Way::Files : Way::Stdio;
		notes += Plain(e.sub.folder + "/" + e.sub.relative.filename().string()) + ": NO on " + Judges(fails) +
			 ", which read " + Reads(fails) + "; it holds on " + held + ", which read " +
			 Reads(fails == Way::Stdio ? Way::Files : Way::Stdio) + "\n";
	}
	return notes;
}

namespace {

// A way as --io names it.
const char *IoName(Way w)
{
	return w == Way::Stdio ? "stdio" : "files";
}

struct Job {
	// Indices into trial.entries and trial.task.tests.
	size_t entry, test;
};

// Runs the jobs, jobs at once, each with limits (memory as its entry
// needs), into the entries' cells.
struct Pool {
	Trial &trial;
	Runner &runner;
	Cache &cache;
	const std::vector<std::string> &tests; // each test's key
	Limits limits;
	bool progress;
	std::vector<Job> todo;
	// The next job to hand out: each thread takes its number by an atomic increment, so no job is
	// run twice.
	std::atomic<size_t> next{0};
	std::atomic<size_t> done{0};
	std::atomic<bool> failed{false};
	std::atomic<int> kept{0};
	std::atomic<int> made{0};
	// Guards the entries' cells, fault, shown and the progress line.
	std::mutex lock;
	std::string fault;
	std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
	std::chrono::steady_clock::time_point shown;

	Pool(Trial &t, Runner &r, Cache &c, const std::vector<std::string> &k, bool p)
		: trial(t), runner(r), cache(c), tests(k), limits(), progress(p)
	{
	}

	// Fills one cell, and its twin when both ways count, from the cache or from a single run
	// judged once for each way. The lock is taken only to store the result, so the runs themselves
	// go on side by side.
	void one(const Job &j)
	{
		Entry &e = trial.entries[j.entry];
		const Test &t = trial.task.tests[j.test];
		// A copy, since the reserved address space differs from entry to entry and limits is
		// shared by the threads.
		Limits l = limits;
		l.reserved_bytes = e.extra_memory;
		Cell c;
		Cell o;
		bool both = trial.ways.size() == 2;
		// A way of its own in the key: the same run judged otherwise.
		std::string key = cache.RunKey(e.key, tests[j.test], l);
		// Made before key gets its own suffix: from K come "K-stdio" and "K-files". An empty key
		// stays empty in both, as a suffix alone would be one key shared by all runs that are not
		// to be kept.
		std::string key_other = key.empty() || !both ? "" : key + "-" + IoName(trial.ways[1]);
		if (!key.empty())
			key += std::string("-") + IoName(trial.ways[0]);
		// Both readings must be there, or the run is made again and whatever was restored is
		// overwritten.
		if (cache.Restore(key, c) && (!both || cache.Restore(key_other, o))) {
			kept++;
		} else {
			Run r = runner.run(e.box, e.argv, t.in, l);
			c = Judged(t, r, limits, trial.ways[0]);
			cache.Keep(key, c);
			if (both) {
				o = Judged(t, r, limits, trial.ways[1]);
				cache.Keep(key_other, o);
			}
			made++;
		}
		std::lock_guard<std::mutex> hold(lock);
		e.cells[j.test] = c;
		if (trial.ways.size() == 2)
			e.other[j.test] = o;
	}
	// Takes the lock itself, so it must not be called by a thread that holds it.
	void show()
	{
		if (!progress)
			return;
		std::lock_guard<std::mutex> hold(lock);
		auto now = std::chrono::steady_clock::now();
		size_t n = done;
		// At most one line every 100 ms, but the last one is let through, since it clears the
		// display.
		if (n < todo.size() && now - shown < std::chrono::milliseconds(100))
			return;
		shown = now;
		double spent = std::chrono::duration<double>(now - start).count();
		// The mean time a job so far, times the jobs left: 20 of 80 done in 10 s gives 10 / 20 *
		// 60 = 30 s.
		double left = n == 0 ? 0 : spent / (double)n * (double)(todo.size() - n);
		(void)std::fprintf(stderr, "\rverif-try: %zu of %zu runs, about %.0f s left  ", n, todo.size(), left);
		if (n == todo.size())
			(void)std::fputs("\r\033[K", stderr);
	}
	void work()
	{
		for (size_t i = next++; i < todo.size() && !failed && interrupted == 0; i = next++) {
			// An exception that left a thread would end the process, so it is kept as text and
			// thrown again by run() once the threads are joined.
			try {
				one(todo[i]);
			} catch (const std::exception &ex) {
				std::lock_guard<std::mutex> hold(lock);
				// Only the first failure's message is kept; jobs under way in other threads may
				// still fail after it.
				if (!failed)
					fault = ex.what();
				failed = true;
			}
			done++;
			show();
		}
	}
	void run()
	{
		std::vector<std::thread> threads;
		// Counts from 1 because the calling thread works too: 4 jobs at once and 3 runs start 2
		// threads. With nothing to do, none starts.
		for (int t = 1; t < trial.jobs && (size_t)t < todo.size(); t++)
			threads.emplace_back([this] { work(); });
		work();
		for (std::thread &t : threads)
			t.join();
		// Added, not set, as a trial may run two pools; after the joins the counts no longer
		// change.
		trial.runs_kept += kept;
		trial.runs_made += made;
		if (failed)
			throw std::runtime_error(fault);
		if (interrupted != 0)
			throw std::runtime_error("interrupted: the runs were stopped");
	}
};

struct Kept {
	Cache &cache;
	std::vector<std::string> tests; // each test's key
};

// Each entry in which must have been through Prepare: the jobs write into its cells by test index.
void RunAll(Trial &trial, Runner &runner, Kept &kept, const std::vector<size_t> &which, double cpu, bool progress)
{
	Pool pool(trial, runner, kept.cache, kept.tests, progress);
	pool.limits.cpu_seconds = cpu;
	// Wall time leaves room for waiting: 3 s of CPU time give 7 s.
	pool.limits.wall_seconds = trial.wall_seconds = 2 * cpu + 1;
	pool.limits.memory_bytes = (unsigned long long)trial.task.memory_mib << 20;
	pool.limits.output_bytes = trial.output_bytes;
	pool.limits.processes = trial.processes;
	for (size_t e : which)
		for (size_t t = 0; t < trial.task.tests.size(); t++)
			pool.todo.push_back({e, t});
	pool.run();
}

// Whether the run of e on test t was accepted, one way or the other.
bool Accepted(const Entry &e, size_t t)
{
	// Uses the verdict at the CPU time given, not at the limit, so an accepted run slower than the
	// limit still counts as accepted.
	return e.cells[t].verdict == Outcome::AC || (!e.other.empty() && e.other[t].verdict == Outcome::AC);
}

// The slowest run of the accepted submissions that was accepted.
void SlowestAccepted(Trial &trial)
{
	for (const Entry &e : trial.entries) {
		if (!e.sub.expected.lower_bound || e.state != Entry::State::Tried)
			continue;
		// Runs stopped at a time limit are left out, as their time shows only where they were cut.
		// On equal times the first one found keeps its place.
		for (size_t t = 0; t < e.cells.size(); t++)
			if (e.cells[t].ran && Accepted(e, t) && !e.cells[t].stopped &&
			    e.cells[t].cpu > trial.slowest_accepted) {
				trial.slowest_accepted = e.cells[t].cpu;
				trial.slowest_where = Plain(e.sub.relative.string()) + " on " + Shown(trial.task.tests[t]);
			}
	}
}

// The folders of submissions/ that hold a program of several files: listed
// as not tried, since only a file straight in its folder is.
void Folders(Trial &trial)
{
	std::vector<fs::path> seen;
	for (const Source &f : trial.task.files) {
		std::vector<fs::path> parts(f.relative.begin(), f.relative.end());
		// submissions/accepted/prog/main.cpp has four parts and is listed;
		// submissions/accepted/a.cpp has three and is a submission of its own.
		if (parts.size() < 4 || parts[0] != "submissions")
			continue;
		fs::path program = parts[0] / parts[1] / parts[2];
		// One entry for each program, however many files it has.
		if (std::find(seen.begin(), seen.end(), program) != seen.end())
			continue;
		seen.push_back(program);
		Entry e;
		e.sub = {parts[1].string(), trial.task.dir / program, program, "", {}};
		e.state = Entry::State::NotTried;
		e.language = "?";
		e.why = "a program of several files is not tried: put it in one file";
		trial.entries.push_back(e);
	}
}

// The runs see the system's folders: a task kept in one of them (/opt,
// /usr/local) would show them its answers.
void Hidden(const Trial &trial, const Runner &runner)
{
	const std::vector<Test> &tests = trial.task.tests;
	auto seen = std::find_if(tests.begin(), tests.end(), [&](const Test &t) { return runner.sees(t.answer); });
	if (seen != tests.end())
		throw std::runtime_error(seen->answer.string() + ": the runs would see this answer, in a folder of the "
							     "system that they see: move the task folder elsewhere");
}

// Room for each tried entry's cells, each way that counts; the entries
// that run before the time limit is proposed into first, the others into
// rest.
void Prepare(Trial &trial, std::vector<size_t> &first, std::vector<size_t> &rest)
{
	for (size_t i = 0; i < trial.entries.size(); i++) {
		Entry &e = trial.entries[i];
		if (e.state != Entry::State::Tried)
			continue;
		e.way = trial.ways[0];
		// The new cells have ran false, so a reading passes over them until their run is stored.
		e.cells.resize(trial.task.tests.size());
		if (trial.ways.size() == 2)
			e.other.resize(trial.task.tests.size());
		(e.sub.expected.lower_bound && !trial.task.seconds ? first : rest).push_back(i);
	}
}

// Each entry shows the way where it fails when it holds on the other.
void ShowFailingWay(Trial &trial)
{
	for (Entry &e : trial.entries)
		if (!e.other.empty() && e.Agrees(trial.seconds, e.cells) && !e.Agrees(trial.seconds, e.other)) {
			// Cells and way change together, or On() would return the wrong reading.
			std::swap(e.cells, e.other);
			e.way = e.way == Way::Stdio ? Way::Files : Way::Stdio;
		}
}

// Without a time limit, the accepted submissions run first with this much
// CPU time each.
const double Unbounded = 10;

} // namespace

unsigned Cores()
{
	cpu_set_t set;
	// Counts the cores this process may use, which can be fewer than the machine has. The fallback
	// may report 0 when it can't tell, hence at least 1.
	CPU_ZERO(&set);
	if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
		return (unsigned)CPU_COUNT(&set);
	return std::max(1U, std::thread::hardware_concurrency());
}

void Enter(Trial &trial)
{
	for (const Submission &s : trial.task.submissions) {
		Entry e;
		e.sub = s;
		trial.entries.push_back(e);
	}
	Folders(trial);
}

void Try(Trial &trial, bool progress)
{
	// The handlers are in place before the Runner exists, so that a signal ends the trial by an
	// exception and the Runner is still destroyed. The overload that is given a Runner doesn't
	// install them.
	Begin();
	Runner runner;
	Try(trial, runner, progress);
}

void Try(Trial &trial, Runner &runner, bool progress)
{
	trial.memory_per_run = runner.memory_per_run();
	Hidden(trial, runner);
	trial.cores = Cores();
	trial.output_bytes = 8ULL << 20;
	trial.processes = 64;
	Cache cache(trial.cache, trial.fresh);
	trial.cache = cache.folder(); // none when it cannot be used
	Kept kept{cache, {}};
	for (const Test &t : trial.task.tests) {
		kept.tests.push_back(trial.cache.empty() ? "" : Cache::TestKey(t));
		std::error_code ec;
		auto bytes = fs::file_size(t.in, ec);
		// A size that can't be read is entered as 0, to keep the list in step with the tests.
		trial.input_bytes.push_back(ec ? 0 : bytes);
	}
	// Compiling comes before Prepare, which sorts the entries by their state.
	CompileKept(trial, runner, cache);
	CompileValidators(trial, runner, cache);
	ValidateAll(trial, runner, cache);
	std::vector<size_t> first; // run before the time limit is proposed
	std::vector<size_t> rest;
	Prepare(trial, first, rest);
	trial.proposed = !trial.task.seconds;
	trial.seconds = trial.task.seconds_or_default();
	// With no limit given, the accepted submissions run first, and twice the slowest time, rounded
	// up to whole seconds, becomes the limit: 1.3 s gives 3 s, and 0.2 s gives the least, 1 s. The
	// others then run under it.
	if (trial.proposed) {
		RunAll(trial, runner, kept, first, Unbounded, progress);
		SlowestAccepted(trial);
		// Below 0 means that no accepted run was found.
		if (trial.slowest_accepted >= 0)
			trial.seconds = std::max(1.0, std::ceil(2 * trial.slowest_accepted));
		else
			trial.warnings.push_back("no accepted run to propose a time limit from: 1 s taken");
	}
	RunAll(trial, runner, kept, rest, 1.5 * trial.seconds, progress);
	trial.wall_seconds = 2 * 1.5 * trial.seconds + 1;
	// Needs the final time limit and all the runs, since it asks whether each entry agrees.
	ShowFailingWay(trial);
	// A proposed limit is at least twice the slowest accepted run, so it can't be tight. Against a
	// given limit of 2 s, 1.1 s is tight and 1 s is not.
	if (!trial.proposed) {
		SlowestAccepted(trial);
		trial.tight = trial.slowest_accepted > trial.seconds / 2;
		if (trial.tight)
			trial.warnings.push_back("the slowest accepted run, " + Seconds(trial.slowest_accepted) + " (" +
						 trial.slowest_where + "), uses more than half of the time limit, " +
						 Seconds(trial.seconds));
	}
	if (std::none_of(trial.entries.begin(), trial.entries.end(), [](const Entry &e) {
		    return e.sub.expected.lower_bound && e.state == Entry::State::Tried;
	    }))
		trial.warnings.push_back("no accepted submission was tried: no run checks the answer files");
	// After the last run is kept, and before the fault is read, so that a fault in trimming is
	// reported too.
	cache.Trim();
	if (!cache.fault().empty())
		trial.warnings.push_back("what is kept for the next trial: " + cache.fault());
	double load[1] = {0};
	if (getloadavg(load, 1) == 1)
		trial.load = load[0];
	std::time_t now = std::time(nullptr);
	char date[32];
	std::tm utc{};
	if (gmtime_r(&now, &utc) != nullptr && std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", &utc) > 0)
		trial.date = date;
	// The load is the whole machine's: held against all of its cores.
	unsigned machine = std::max(1U, std::thread::hardware_concurrency());
	if (trial.load > machine)
		trial.warnings.push_back("the machine was busy (a load of " + std::to_string((int)trial.load) + " on " +
					 std::to_string(machine) + " cores): the times are less exact");
}
