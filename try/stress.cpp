// Each seed is one job: the generator's run, the validators', the main
// submission's, then the others', in that order; the seeds run jobs at
// once. The runs are limited as the trial's, at its time limit.
#include "stress.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "compile.h"
#include "jobs.h"
#include "validate.h"

namespace {

// What one seed found: the lines, and the main submission's answer.
struct Seed {
	std::vector<std::string> lines;
	std::string written; // what was written into the stress folder
};

std::string Name(const Entry &e)
{
	return Plain(e.sub.folder + "/" + e.sub.relative.filename().string());
}

// The main submission: the one named, else the first accepted one tried.
const Entry &Main(const Trial &trial, const std::string &name)
{
	for (const Entry &e : trial.entries) {
		bool named = name.empty() ? e.sub.expected.lower_bound
					  : name == Name(e) || name == e.sub.relative.string();
		if (named && e.state == Entry::State::Tried)
			return e;
	}
	throw std::runtime_error(name.empty() ? "no accepted submission was tried to answer the generated inputs: "
						"name one with --main"
					      : "--main " + name + ": no submission of that name was tried");
}

// The ways on which a stress input can tell something new of e: for an
// accepted submission those on which it holds, for another those on which
// every test accepts it.
std::vector<Way> Watched(const Trial &trial, const Entry &e, const Entry &main)
{
	std::vector<Way> ways;
	if (&e == &main || e.state != Entry::State::Tried)
		return ways;
	std::copy_if(trial.ways.begin(), trial.ways.end(), std::back_inserter(ways), [&](Way w) {
		return e.sub.expected.lower_bound ? e.Agrees(trial.seconds, e.On(w))
						  : e.Result(trial.seconds, e.On(w)) == "AC";
	});
	return ways;
}

// The way the main submission's answer is read: the first that counts on
// which it holds.
Way AnswerWay(const Trial &trial, const Entry &main)
{
	auto held = std::find_if(trial.ways.begin(), trial.ways.end(),
				 [&](Way w) { return main.Agrees(trial.seconds, main.On(w)); });
	return held == trial.ways.end() ? trial.ways[0] : *held;
}

Limits RunLimits(const Trial &trial, const Entry &e)
{
	double cpu = 1.5 * trial.seconds;
	return {cpu, 2 * cpu + 1, (unsigned long long)trial.task.memory_mib << 20, trial.output_bytes, trial.processes,
		e.extra_memory};
}

// A cell's failure as a line says it: its verdict and why.
std::string Failure(const Cell &c, double seconds)
{
	Outcome v = Reading(c, seconds);
	std::string why = c.line.empty() ? c.reason : c.line + (c.reason.empty() ? "" : ": " + c.reason);
	if (v == Outcome::TLE && !c.stopped && c.verdict != Outcome::TLE) {
		char text[64];
		(void)std::snprintf(text, sizeof text, "%.3f s of CPU time", c.cpu);
		why = text;
	}
	return std::string(::Name(v)) + (why.empty() ? "" : ": " + why);
}

// A file of the stress folder, replaced when it is there; anything else
// of that name is left as it is.
void Copy(const fs::path &from, const fs::path &to)
{
	fs::file_status st = fs::symlink_status(to);
	if (fs::exists(st) && !fs::is_regular_file(st))
		throw std::runtime_error(to.string() + ": is there and not a file: not replaced");
	fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

struct Stressing {
	Trial &trial;
	Runner &runner;
	const Stress &s;
	Entry generator;
	const Entry *main = nullptr;
	Way way = Way::Stdio; // how the main submission's answer is read
	std::vector<std::pair<const Entry *, std::vector<Way>>> others; // and the ways watched
	std::vector<std::string> flags;
	fs::path empty; // the generator's input
	fs::path inputs; // the folder of each seed's input
	std::mutex writing;

	// How e fails on t, watched the ways given, with the way when it
	// fails on one of two; empty when it does not.
	std::string Fails(const Test &t, const Entry &e, const std::vector<Way> &ways)
	{
		Limits l = RunLimits(trial, e);
		Run r = runner.run(e.box, e.argv, t.in, l);
		std::vector<Way> failed;
		std::string first;
		for (Way w : ways) {
			Cell c = Judged(t, r, l, w);
			if (Reading(c, trial.seconds) == Outcome::AC)
				continue;
			failed.push_back(w);
			if (first.empty())
				first = Failure(c, trial.seconds);
		}
		if (failed.size() == 1 && trial.ways.size() == 2)
			first += std::string(" (") + Reads(failed[0]) + ", as " + Judges(failed[0]) + " read it)";
		return first;
	}

	// Writes the input that caught a submission, and its answer if there
	// is one, into the stress folder, while their runs hold them.
	void Keep(int seed, Seed &out, const fs::path &input, const fs::path &answer)
	{
		std::lock_guard<std::mutex> hold(writing);
		fs::create_directories(s.into);
		fs::path stem = s.into / ("stress-" + std::to_string(seed));
		Copy(input, stem.string() + ".in");
		if (!answer.empty())
			Copy(answer, stem.string() + ".ans");
		out.written = "  written: " + Plain(stem.string()) + (answer.empty() ? ".in\n" : ".in and .ans\n");
	}

	Seed one(int seed)
	{
		Seed out;
		std::string at = "seed " + std::to_string(seed) + ": ";
		std::vector<std::string> argv = generator.argv;
		argv.push_back(std::to_string(seed));
		Limits gl = {60, 121, (unsigned long long)std::max(trial.task.memory_mib, 1024L) << 20, trial.output_bytes,
			     trial.processes, generator.extra_memory};
		Run g = runner.run(generator.box, argv, empty, gl);
		if (g.end != Run::End::Exited || g.code != 0) {
			Cell c;
			Ended(g, gl, c);
			out.lines.push_back(at + "the generator failed: " + c.reason);
			return out;
		}
		// A file of the seed's own: the runs take their input by its
		// path, and a later run's output may have the generator's.
		const fs::path input = inputs / ("seed-" + std::to_string(seed) + ".in");
		Copy(g.standard_output, input);
		Seed checked = Checked(seed, input);
		fs::remove(input);
		return checked;
	}

	// The seed's valid input answered by the main submission and run by
	// the others.
	Seed Checked(int seed, const fs::path &input)
	{
		Seed out;
		std::string at = "seed " + std::to_string(seed) + ": ";
		for (const Invalid &bad : Check(trial, runner, input, flags))
			out.lines.push_back(at + (bad.fault ? "input validator fault on the generator's input: "
							    : "the generator's input is invalid: ") +
					    bad.validator + ": " + bad.said);
		if (!out.lines.empty())
			return out;
		Test t{"stress-" + std::to_string(seed), false, input, {}};
		Limits ml = RunLimits(trial, *main);
		Run m = runner.run(main->box, main->argv, input, ml);
		Cell mc;
		mc.ran = true;
		mc.cpu = m.cpu_seconds;
		Ended(m, ml, mc);
		t.answer = Answer(m, way);
		std::error_code ec;
		if (Reading(mc, trial.seconds) != Outcome::AC)
			out.lines.push_back(at + Name(*main) + " (the main submission) gets " + Failure(mc, trial.seconds) +
					    "; no answer");
		else if (t.answer.empty() || fs::file_size(t.answer, ec) == 0 || ec)
			out.lines.push_back(at + Name(*main) + " (the main submission) wrote nothing on " + Reads(way) +
					    "; no answer");
		bool answered = out.lines.empty();
		for (size_t i = 0; answered && i < others.size(); i++)
			if (std::string failed = Fails(t, *others[i].first, others[i].second); !failed.empty())
				out.lines.push_back((at + Name(*others[i].first) + " gets ").append(failed));
		if (!out.lines.empty())
			Keep(seed, out, input, answered ? t.answer : fs::path());
		return out;
	}
};

} // namespace

std::string RunStress(Trial &trial, Runner &runner, const Stress &s, bool progress, bool &found)
{
	Stressing st{trial, runner, s, {}, nullptr, Way::Stdio, {}, {}, {}, {}, {}};
	st.main = &Main(trial, s.main);
	st.way = AnswerWay(trial, *st.main);
	for (const Entry &e : trial.entries)
		if (std::vector<Way> ways = Watched(trial, e, *st.main); !ways.empty())
			st.others.emplace_back(&e, ways);
	st.flags = Flags(trial.task, Test{"", false, {}, {}});
	st.inputs = runner.box();
	st.empty = st.inputs / "empty.in";
	std::ofstream(st.empty).close();
	st.generator.sub.path = fs::absolute(s.generator);
	st.generator.sub.relative = s.generator.filename();
	CompileOne(st.generator, runner, trial.task.memory_mib);
	if (st.generator.state == Entry::State::CompileError)
		throw std::runtime_error(s.generator.string() + ": the generator does not compile:\n" + st.generator.why);
	if (st.generator.state == Entry::State::NotTried)
		throw std::runtime_error(s.generator.string() + ": the generator cannot run: " + st.generator.why);

	std::vector<Seed> seeds((size_t)s.seeds);
	std::mutex lock;
	size_t done = 0;
	Parallel(seeds.size(), trial.jobs, [&](size_t i) {
		seeds[i] = st.one((int)i + 1);
		std::lock_guard<std::mutex> hold(lock);
		++done;
		if (progress)
			(void)std::fprintf(stderr, "\rverif-try: stress: %zu of %zu seeds%s", done, seeds.size(),
					   done == seeds.size() ? "\r\033[K" : "  ");
	});

	std::string lines = "stress: " + std::to_string(s.seeds) + " seeds of " + Plain(s.generator.string()) +
			    ", answered by " + Name(*st.main) + "; tried: " + std::to_string(st.others.size()) +
			    " other submissions\n";
	if (!st.main->Agrees(trial.seconds))
		lines += "stress: warning: " + Name(*st.main) +
			 " does not get its folder's result on the task's tests: its answers may be wrong\n";
	size_t caught = 0;
	for (size_t i = 0; i < seeds.size(); i++) {
		const Seed &seed = seeds[i];
		if (seed.lines.empty())
			continue;
		caught++;
		for (const std::string &l : seed.lines)
			lines += l + "\n";
		lines += seed.written;
	}
	found = caught > 0;
	lines += found ? "stress: " + std::to_string(caught) + " of " + std::to_string(s.seeds) + " seeds found something\n"
		       : "stress: nothing found\n";
	return lines;
}
