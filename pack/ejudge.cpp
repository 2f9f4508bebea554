// nerix-ejudge/, a problem folder of ejudge's advanced layout: the tests
// numbered from 1 with no gap, the samples first, the checker beside them,
// and problem.cfg, the problem's [problem] section.
#include <climits>
#include <cmath>
#include <cstdio>

#include "packages.h"
#include "parts.h"

namespace {

// The most bytes of a value that ejudge's parser takes (parsecfg.c reads
// it into 1024 with its end): a longer one stops the whole contest's
// serve.cfg.
const size_t ValueMost = 1023;

// The title as long_name holds it: cut at the end of a character within
// what the parser takes.
std::string LongName(const std::string &title)
{
	if (title.size() <= ValueMost)
		return title;
	size_t end = ValueMost;
	while (end > 0 && ((unsigned char)title[end] & 0xc0) == 0x80)
		end--;
	return title.substr(0, end);
}

// A value of ejudge's configuration: quoted, with \ and " escaped and
// control characters (a line break in a title) made spaces.
std::string Quoted(const std::string &s)
{
	std::string q = "\"";
	for (char c : s) {
		if (c == '"' || c == '\\')
			q += '\\';
		q += (unsigned char)c < 0x20 || c == 0x7f ? ' ' : c;
	}
	return q + "\"";
}

// The wall-clock limit in whole seconds for a time limit in milliseconds:
// twice it, rounded up, as ejudge's own Polygon import sets it. ejudge
// holds it in milliseconds in an int, so it stops there. Without one,
// ejudge never stops a program that sleeps or blocks.
long RealSeconds(long millis)
{
	const long most = INT_MAX / 1000;
	long seconds = (2 * millis + 999) / 1000;
	return seconds < most ? seconds : most;
}

std::string Number(size_t n)
{
	char name[32];
	(void)std::snprintf(name, sizeof name, "%03zu", n);
	return name;
}

} // namespace

void WriteEjudge(Out &out)
{
	const Task &task = out.task;
	fs::path dir = out.dir / "nerix-ejudge";
	size_t n = 0;
	std::string zeros;
	for (const Test &test : task.tests) {
		std::string name = Number(++n);
		out.placer.place(test.in, dir / "tests" / (name + ".dat"));
		out.placer.place(test.answer, dir / "tests" / (name + ".ans"));
		if (test.sample)
			zeros += zeros.empty() ? "0" : " 0";
	}
	WriteFile(dir / "verif-ejudge", Part_ejudge_checker.bytes(), true);

	long millis = std::lround(task.seconds_or_default() * 1000);
	std::string mib = std::to_string(task.memory_mib) + "M";
	std::string cfg =
		"# The task nerix for ejudge: copy this folder to the contest's\n"
		"# problems/nerix/ and paste this section at the end of the contest's\n"
		"# conf/serve.cfg (it has no id: it takes the one after the last).\n"
		"# The contest's [global] section needs:\n"
		"#   advanced_layout = 1\n"
		"#   score_system = kirov\n"
		"[problem]\n"
		"short_name = \"nerix\"\n"
		"internal_name = \"nerix\"\n"
		"long_name = " + Quoted(LongName(task.title)) + "\n"
		"use_stdin = 0\n"
		"use_stdout = 0\n"
		"input_file = \"nerix.in\"\n"
		"output_file = \"nerix.out\"\n"
		"test_pat = \"%03d.dat\"\n"
		"use_corr = 1\n"
		"corr_pat = \"%03d.ans\"\n"
		"check_cmd = \"verif-ejudge\"\n"
		"time_limit_millis = " + std::to_string(millis) + "\n"
		"real_time_limit = " + std::to_string(RealSeconds(millis)) + "\n"
		"max_vm_size = " + mib + "\n"
		"max_stack_size = " + mib + "\n"
		"test_score = " + std::to_string(TestPoints) + "\n"
		"full_score = " + std::to_string(TestPoints * task.secrets()) + "\n";
	if (!zeros.empty())
		cfg += "test_score_list = \"" + zeros + "\"\n";
	WriteFile(dir / "problem.cfg", cfg);
}

std::vector<std::string> EjudgeWarnings(const Task &task)
{
	if (task.title.size() <= ValueMost)
		return {};
	return {"nerix-ejudge/problem.cfg: long_name: the title is " + std::to_string(task.title.size()) +
		" bytes, and ejudge's parser takes at most " + std::to_string(ValueMost) + ": cut to " +
		std::to_string(LongName(task.title).size())};
}
