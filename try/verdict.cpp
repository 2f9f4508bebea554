// A run read as a verdict: how it ended, and the checker's judgement of
// its answer, one at a time, since the judge layer reads lines into
// buffers of its own; and the names verif-try shows.
#include "verdict.h"

#include <string.h> // sigabbrev_np

#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>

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

const char *Judges(Way w)
{
	return w == Way::Stdio ? "DOMjudge, Kattis and DMOJ" : "CMS, ejudge, Kilonova and Polygon";
}

const char *Reads(Way w)
{
	return w == Way::Stdio ? "standard output" : "nerix.out";
}

std::string Folded(Outcome v)
{
	return v == Outcome::OLE ? "RTE" : Name(v);
}

std::string Seconds(double s)
{
	char text[32];
	(void)std::snprintf(text, sizeof text, "%.3g s", s);
	return text;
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

// The first line of file, without its newline, cut at 80 bytes.
std::string FirstLine(const fs::path &file)
{
	char line[80];
	std::ifstream in(file, std::ios::binary);
	in.read(line, sizeof line);
	std::string text(line, (size_t)in.gcount());
	return text.substr(0, text.find('\n'));
}

} // namespace

void StartJudging()
{
	Start(TryProgram);
}

// After a fault of the judge's side the judge layer ends the process on
// the next one: no judgement is asked of it again.
void Judge(Cell &c, const Test &t, const fs::path &output)
{
	static bool broken = false;
	std::lock_guard<std::mutex> lock(judging);
	if (broken)
		throw JudgeError("the judgement ended on a fault");
	Judgement j{};
	try {
		j = JudgeTest(t.in.c_str(), t.answer.c_str(), output.c_str());
	} catch (const JudgeError &) {
		broken = true;
		throw;
	}
	c.verdict = j.accepted ? Outcome::AC : Outcome::WA;
	c.line = std::to_string(j.verdict.score) + " " + j.verdict.message;
	c.reason = j.why;
	c.output_line = FirstLine(output);
	c.answer_line = FirstLine(t.answer);
}

void Ended(const Run &r, const Limits &l, Cell &c)
{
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
		}
		break;
	}
}

fs::path Answer(const Run &r, Way w)
{
	return w == Way::Stdio ? r.standard_output : r.file_output;
}

Cell Judged(const Test &t, const Run &r, const Limits &l, Way w)
{
	Cell c;
	c.ran = true;
	c.cpu = r.cpu_seconds;
	c.wall = r.wall_seconds;
	c.peak = r.peak_bytes;
	c.wrote_file = r.wrote_file;
	std::error_code ec;
	c.wrote_stdout = fs::file_size(r.standard_output, ec) > 0 && !ec;
	Ended(r, l, c);
	if (r.end != Run::End::Exited || r.code != 0)
		return c;
	if (w == Way::Files && !r.wrote_file) { // the checker's verdict, without a path to name
		c.verdict = Outcome::WA;
		c.line = std::string("0 ") + MissingOutput;
		c.reason = "it made no nerix.out";
		return c;
	}
	Judge(c, t, Answer(r, w));
	return c;
}
