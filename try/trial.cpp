// The runs: a pool of jobs threads takes the runs one by one, each timed by
// its own CPU time, and judges each with the checker's own code, one at a
// time, since the judge layer reads lines into buffers of its own.
#include "trial.h"

#include <sched.h>
#include <stdlib.h> // getloadavg
#include <string.h> // sigabbrev_np
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "compile.h"
#include "judge.h"

const char *Name(Outcome v)
{
	switch (v) {
	case Outcome::AC: return "AC";
	case Outcome::WA: return "WA";
	case Outcome::TLE: return "TLE";
	case Outcome::RTE: return "RTE";
	case Outcome::OLE: return "OLE";
	}
	return "?";
}

std::string Plain(const std::string &name)
{
	std::string shown;
	for (char c : name) {
		auto u = static_cast<unsigned char>(c);
		if (u < 0x20 || u == 0x7f) {
			char hex[8];
			(void)std::snprintf(hex, sizeof hex, "\\x%02x", u);
			shown += hex;
		} else {
			shown += c;
		}
	}
	return shown;
}

std::string Shown(const Test &t)
{
	return Plain((t.sample ? "sample/" : "secret/") + t.name);
}

Outcome Reading(const Cell &c, double seconds)
{
	return c.stopped || c.cpu > seconds ? Outcome::TLE : c.verdict;
}

std::string Entry::Result(double seconds) const
{
	if (state == State::NotTried)
		return "";
	if (state == State::CompileError)
		return "CE";
	auto first = std::find_if(cells.begin(), cells.end(),
				  [&](const Cell &c) { return c.ran && Reading(c, seconds) != Outcome::AC; });
	return Name(first == cells.end() ? Outcome::AC : Reading(*first, seconds));
}

namespace {

// problemtools counts an output over the limit as a run-time error.
std::string Folded(Outcome v)
{
	return v == Outcome::OLE ? "RTE" : Name(v);
}

bool Among(const std::vector<std::string> &set, const std::string &v)
{
	return std::find(set.begin(), set.end(), v) != set.end();
}

} // namespace

bool Entry::Agrees(double seconds) const
{
	const Expectation &e = sub.expected;
	if (!e.result.empty()) {
		std::string r = Result(seconds);
		return (r == "OLE" ? "RTE" : r) == e.result;
	}
	if (state == State::CompileError)
		return e.permitted.empty(); // rejected: anything but AC
	bool permitted = true;
	bool required = e.required.empty();
	for (const Cell &c : cells) {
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

bool Trial::Agrees() const
{
	return std::all_of(entries.begin(), entries.end(), [&](const Entry &e) {
		return e.state == Entry::State::NotTried || !e.sub.expected.known || e.Agrees(seconds);
	});
}

namespace {

// A fault of the judge's side: the judge layer ends a run through this.
struct JudgeError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

void Tell(const char *path, const char *reason)
{
	throw JudgeError(std::string(path) + ": " + reason);
}

const Program TryProgram = {"verif-try", 1, Tell};

std::mutex judging;

// Set by SIGINT, SIGTERM or SIGHUP: no run starts after it, and the runs
// under way end, so that the Runner leaves nothing behind.
volatile std::sig_atomic_t interrupted = 0;

void Interrupt(int /*signal*/)
{
	interrupted = 1;
}

void CatchInterrupts()
{
	struct sigaction sa {};
	sa.sa_handler = Interrupt;
	sigemptyset(&sa.sa_mask);
	for (int s : {SIGINT, SIGTERM, SIGHUP})
		if (sigaction(s, &sa, nullptr) != 0)
			throw std::runtime_error(std::string("sigaction: ") + std::strerror(errno));
}

// The checker's judgement of the run's output against the test's answer.
// After a fault of the judge's side the judge layer ends the process on
// the next one: no judgement is asked of it again.
void Judge(Cell &c, const Test &t, const Run &r)
{
	static bool broken = false;
	std::lock_guard<std::mutex> lock(judging);
	if (broken)
		throw JudgeError("the judgement ended on a fault");
	Judgement j{};
	try {
		j = JudgeTest(t.in.c_str(), t.answer.c_str(), r.output.c_str());
	} catch (const JudgeError &) {
		broken = true;
		throw;
	}
	c.verdict = j.accepted ? Outcome::AC : Outcome::WA;
	c.line = std::to_string(j.verdict.score) + " " + j.verdict.message;
	c.reason = j.why;
}

std::string Seconds(double s)
{
	char text[32];
	(void)std::snprintf(text, sizeof text, "%.3g s", s);
	return text;
}

Cell Judged(const Test &t, const Run &r, const Limits &l)
{
	Cell c;
	c.ran = true;
	c.cpu = r.cpu_seconds;
	c.peak = r.peak_bytes;
	c.wrote_file = r.wrote_file;
	switch (r.end) {
	case Run::End::CpuTime:
		c.stopped = true;
		c.verdict = Outcome::TLE;
		c.reason = "stopped at " + Seconds(l.cpu_seconds) + " of CPU time";
		break;
	case Run::End::WallTime:
		c.stopped = true;
		c.verdict = Outcome::TLE;
		c.reason = "stopped at " + Seconds(l.wall_seconds) + " of wall-clock time";
		break;
	case Run::End::Memory:
		c.verdict = Outcome::RTE;
		c.reason = "memory over the limit of " + std::to_string(l.memory_bytes >> 20) + " MiB";
		break;
	case Run::End::Output:
		c.verdict = Outcome::OLE;
		c.reason = "output over the limit of " + std::to_string(l.output_bytes >> 20) + " MiB";
		break;
	case Run::End::Signalled: {
		const char *name = sigabbrev_np(r.code);
		c.verdict = Outcome::RTE;
		c.reason = "killed by signal " + std::to_string(r.code) +
			   (name != nullptr ? std::string(" (SIG") + name + ")" : std::string());
		break;
	}
	case Run::End::Exited:
		if (r.code != 0) {
			c.verdict = Outcome::RTE;
			c.reason = "exit status " + std::to_string(r.code);
		} else {
			Judge(c, t, r);
		}
		break;
	}
	return c;
}

struct Job {
	size_t entry, test;
};

// Runs the jobs, jobs at once, each with limits (memory as its entry
// needs), into the entries' cells.
struct Pool {
	Trial &trial;
	Runner &runner;
	Limits limits;
	bool progress;
	std::vector<Job> todo;
	std::atomic<size_t> next{0};
	std::atomic<size_t> done{0};
	std::atomic<bool> failed{false};
	std::mutex lock;
	std::string fault;
	std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
	std::chrono::steady_clock::time_point shown;

	Pool(Trial &t, Runner &r, bool p) : trial(t), runner(r), limits(), progress(p) {}

	void one(const Job &j)
	{
		Entry &e = trial.entries[j.entry];
		const Test &t = trial.task.tests[j.test];
		Limits l = limits;
		l.reserved_bytes = e.extra_memory;
		Run r = runner.run(e.box, e.argv, t.in, l);
		Cell c = Judged(t, r, limits);
		std::lock_guard<std::mutex> hold(lock);
		e.cells[j.test] = c;
	}
	void show()
	{
		if (!progress)
			return;
		std::lock_guard<std::mutex> hold(lock);
		auto now = std::chrono::steady_clock::now();
		size_t n = done;
		if (n < todo.size() && now - shown < std::chrono::milliseconds(100))
			return;
		shown = now;
		double spent = std::chrono::duration<double>(now - start).count();
		double left = n == 0 ? 0 : spent / (double)n * (double)(todo.size() - n);
		(void)std::fprintf(stderr, "\rverif-try: %zu of %zu runs, about %.0f s left  ", n, todo.size(), left);
		if (n == todo.size())
			(void)std::fputs("\r\033[K", stderr);
	}
	void work()
	{
		for (size_t i = next++; i < todo.size() && !failed && interrupted == 0; i = next++) {
			try {
				one(todo[i]);
			} catch (const std::exception &ex) {
				std::lock_guard<std::mutex> hold(lock);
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
		for (int t = 1; t < trial.jobs && (size_t)t < todo.size(); t++)
			threads.emplace_back([this] { work(); });
		work();
		for (std::thread &t : threads)
			t.join();
		if (failed)
			throw std::runtime_error(fault);
		if (interrupted != 0)
			throw std::runtime_error("interrupted: the runs were stopped");
	}
};

void RunAll(Trial &trial, Runner &runner, const std::vector<size_t> &which, double cpu, bool progress)
{
	Pool pool(trial, runner, progress);
	pool.limits.cpu_seconds = cpu;
	pool.limits.wall_seconds = trial.wall_seconds = 2 * cpu + 1;
	pool.limits.memory_bytes = (unsigned long long)trial.task.memory_mib << 20;
	pool.limits.output_bytes = trial.output_bytes;
	pool.limits.processes = trial.processes;
	for (size_t e : which)
		for (size_t t = 0; t < trial.task.tests.size(); t++)
			pool.todo.push_back({e, t});
	pool.run();
}

// The slowest run of the accepted submissions that was accepted.
void SlowestAccepted(Trial &trial)
{
	for (const Entry &e : trial.entries) {
		if (!e.sub.expected.lower_bound || e.state != Entry::State::Tried)
			continue;
		for (size_t t = 0; t < e.cells.size(); t++)
			if (e.cells[t].ran && e.cells[t].verdict == Outcome::AC && !e.cells[t].stopped &&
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
		if (parts.size() < 4 || parts[0] != "submissions")
			continue;
		fs::path program = parts[0] / parts[1] / parts[2];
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

// Without a time limit, the accepted submissions run first with this much
// CPU time each.
const double Unbounded = 10;

} // namespace

unsigned Cores()
{
	cpu_set_t set;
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
	Start(TryProgram);
	CatchInterrupts();
	Runner runner;
	trial.memory_per_run = runner.memory_per_run();
	Hidden(trial, runner);
	trial.cores = Cores();
	trial.output_bytes = 8ULL << 20;
	trial.processes = 64;
	CompileAll(trial.entries, runner, trial.task.memory_mib, (int)trial.cores);
	std::vector<size_t> first; // run before the time limit is proposed
	std::vector<size_t> rest;
	for (size_t i = 0; i < trial.entries.size(); i++) {
		Entry &e = trial.entries[i];
		if (e.state != Entry::State::Tried)
			continue;
		e.cells.resize(trial.task.tests.size());
		(e.sub.expected.lower_bound && !trial.task.seconds ? first : rest).push_back(i);
	}
	trial.proposed = !trial.task.seconds;
	trial.seconds = trial.task.seconds_or_default();
	if (trial.proposed) {
		RunAll(trial, runner, first, Unbounded, progress);
		SlowestAccepted(trial);
		if (trial.slowest_accepted >= 0)
			trial.seconds = std::max(1.0, std::ceil(2 * trial.slowest_accepted));
		else
			trial.warnings.push_back("no accepted run to propose a time limit from: 1 s taken");
	}
	RunAll(trial, runner, rest, 1.5 * trial.seconds, progress);
	trial.wall_seconds = 2 * 1.5 * trial.seconds + 1;
	if (!trial.proposed) {
		SlowestAccepted(trial);
		if (trial.slowest_accepted > trial.seconds / 2)
			trial.warnings.push_back("the slowest accepted run, " + Seconds(trial.slowest_accepted) + " (" +
						 trial.slowest_where + "), uses more than half of the time limit, " +
						 Seconds(trial.seconds));
	}
	if (std::none_of(trial.entries.begin(), trial.entries.end(), [](const Entry &e) {
		    return e.sub.expected.lower_bound && e.state == Entry::State::Tried;
	    }))
		trial.warnings.push_back("no accepted submission was tried: no run checks the answer files");
	double load[1] = {0};
	if (getloadavg(load, 1) == 1)
		trial.load = load[0];
	// The load is the whole machine's: held against all of its cores.
	unsigned machine = std::max(1U, std::thread::hardware_concurrency());
	if (trial.load > machine)
		trial.warnings.push_back("the machine was busy (a load of " + std::to_string((int)trial.load) + " on " +
					 std::to_string(machine) + " cores): the times are less exact");
}
