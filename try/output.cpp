#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

std::string Fixed(double v, int digits)
{
	char text[64];
	(void)std::snprintf(text, sizeof text, "%.*f", digits, v);
	return text;
}

std::string Time(double s)
{
	return Fixed(s, 3) + " s";
}

std::string Mib(unsigned long long bytes)
{
	return Fixed((double)bytes / (1 << 20), 1) + " MiB";
}

std::string Limit(double s)
{
	char text[32];
	(void)std::snprintf(text, sizeof text, "%g s", s);
	return text;
}

// A submission as the table names it: its folder and file.
std::string Shown(const Entry &e)
{
	return Plain(e.sub.folder + "/" + e.sub.relative.filename().string());
}

// The time of its slowest run; "stopped" when a limit stopped one, whose
// time then says nothing.
std::string Slowest(const Entry &e)
{
	bool stopped = std::any_of(e.cells.begin(), e.cells.end(), [](const Cell &c) { return c.stopped; });
	return stopped ? "stopped" : Time(e.Slowest());
}

std::string Agreement(const Trial &t, const Entry &e)
{
	if (e.state == Entry::State::NotTried)
		return "not tried";
	if (!e.sub.expected.known)
		return "-";
	return e.Agrees(t.seconds) ? "yes" : "NO";
}

// The first test that decides the result at seconds, or -1.
int Deciding(const Entry &e, double seconds)
{
	for (size_t i = 0; i < e.cells.size(); i++)
		if (e.cells[i].ran && Reading(e.cells[i], seconds) != Outcome::AC)
			return (int)i;
	return -1;
}

std::string Why(const Cell &c, double seconds)
{
	if (!c.stopped && Reading(c, seconds) == Outcome::TLE && c.verdict != Outcome::TLE)
		return Time(c.cpu) + " of CPU time";
	std::string why = c.line;
	if (!c.reason.empty())
		why += (why.empty() ? "" : ": ") + c.reason;
	return why;
}

std::string Settings(const Trial &t)
{
	std::string s;
	if (t.proposed)
		s = "time limit: " + Limit(t.seconds) + ", proposed: the task sets none; the slowest accepted run" +
		    (t.slowest_accepted >= 0 ? ", " + Time(t.slowest_accepted) + " (" + t.slowest_where + ")," : "") +
		    " x 2, up to the next whole second\n";
	else
		s = "time limit: " + Limit(t.seconds) + ", the task's; the slowest accepted run: " +
		    (t.slowest_accepted >= 0 ? Time(t.slowest_accepted) + " (" + t.slowest_where + ")" : "none") + "\n";
	s += "each run: " + Limit(1.5 * t.seconds) + " of CPU time, read at " + Limit(t.seconds) + " and at " +
	     Limit(1.5 * t.seconds) + "; " + Limit(t.wall_seconds) + " of wall-clock time; " +
	     std::to_string(t.task.memory_mib) + " MiB of memory" + (t.task.memory_default ? " (the default)" : "") +
	     (t.memory_per_run ? "" : ", a process at a time (no memory cgroup for the runs)") +
	     "; " + std::to_string(t.output_bytes >> 20) + " MiB of output; " + std::to_string(t.processes) +
	     " processes; " + std::to_string(t.jobs) + " runs at once on " + std::to_string(t.cores) + " cores\n";
	return s;
}

} // namespace

std::string Written(const Entry &e)
{
	size_t runs = 0;
	size_t files = 0;
	for (const Cell &c : e.cells) {
		runs += c.ran ? 1 : 0;
		files += c.ran && c.wrote_file ? 1 : 0;
	}
	if (runs == 0)
		return "-";
	if (files == runs)
		return "nerix.out";
	if (files == 0)
		return "stdout";
	return "nerix.out in " + std::to_string(files) + " of " + std::to_string(runs);
}

namespace {

// Under the table: for each submission, the test that decided its result
// and why, and whether the reading at 1.5 times the limit differs.
std::string Notes(const Trial &t)
{
	std::string notes;
	for (const Entry &e : t.entries) {
		std::string name = Shown(e);
		if (e.state == Entry::State::NotTried)
			notes += name + ": not tried: " + e.why + "\n";
		if (e.state == Entry::State::CompileError)
			notes += name + ": does not compile (its messages are on standard error)\n";
		if (e.state != Entry::State::Tried)
			continue;
		int at = Deciding(e, t.seconds);
		if (at >= 0)
			notes += name + ": " + e.Result(t.seconds) + " on " + Shown(t.task.tests[(size_t)at]) + ": " +
				 Why(e.cells[(size_t)at], t.seconds) + "\n";
		std::string high = e.Result(1.5 * t.seconds);
		if (high != e.Result(t.seconds))
			notes.append(name).append(": sensitive to the time limit: ").append(e.Result(t.seconds))
				.append(" at ").append(Limit(t.seconds)).append(", ").append(high).append(" at ")
				.append(Limit(1.5 * t.seconds)).append("\n");
	}
	return notes;
}

} // namespace

std::string Table(const Trial &t)
{
	std::vector<std::vector<std::string>> rows = {
		{"submission", "language", "result", "expected", "agrees", "slowest", "memory", "answer in"}};
	for (const Entry &e : t.entries) {
		bool ran = e.state == Entry::State::Tried;
		rows.push_back({Shown(e), e.language, ran || e.state == Entry::State::CompileError ? e.Result(t.seconds) : "-",
				Expected(e.sub.expected), Agreement(t, e), ran ? Slowest(e) : "-",
				ran ? Mib(e.Peak()) : "-", ran ? Written(e) : "-"});
	}
	std::vector<size_t> width(rows[0].size());
	for (const auto &row : rows)
		for (size_t i = 0; i < row.size(); i++)
			width[i] = std::max(width[i], row[i].size());
	std::string out = Settings(t) + "\n";
	for (const auto &row : rows) {
		std::string line;
		for (size_t i = 0; i < row.size(); i++)
			line += row[i] + (i + 1 < row.size() ? std::string(width[i] - row[i].size() + 2, ' ') : "");
		out += line + "\n";
	}
	std::string notes = Notes(t);
	return out + (notes.empty() ? "" : "\n" + notes);
}

namespace {

std::string Escape(const std::string &s)
{
	std::string out;
	for (char c : s) {
		switch (c) {
		case '&': out += "&amp;"; break;
		case '<': out += "&lt;"; break;
		case '>': out += "&gt;"; break;
		case '"': out += "&quot;"; break;
		default: out += c;
		}
	}
	return out;
}

const char *const Colours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
			       "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

std::string Colour(size_t i)
{
	return Colours[i % (sizeof Colours / sizeof *Colours)];
}

const char *const Style =
	"body{font-family:sans-serif;margin:1em}table{border-collapse:collapse;margin:1em 0}"
	"td,th{border:1px solid #ccc;padding:2px 6px;text-align:left;vertical-align:top}"
	".AC{background:#dfd}.WA{background:#fdd}.TLE{background:#ffd}.RTE,.OLE,.CE{background:#fdb}"
	".NO{background:#f99;font-weight:bold}.why{font-size:small;color:#555}"
	"svg text{font-size:11px;font-family:sans-serif}pre{white-space:pre-wrap}";

// A cell of a table row, of the class given, which holds HTML.
std::string Td(const std::string &html, const std::string &cls = "")
{
	return (cls.empty() ? std::string("<td>") : "<td class=\"" + cls + "\">") + html + "</td>";
}

std::string Summary(const Trial &t)
{
	std::string s = "<table id=\"submissions\"><tr><th>submission</th><th>language</th><th>result</th>"
			"<th>expected</th><th>agrees</th><th>slowest</th><th>memory</th><th>answer in</th></tr>\n";
	for (const Entry &e : t.entries) {
		bool ran = e.state == Entry::State::Tried;
		std::string result = e.state == Entry::State::NotTried ? "-" : e.Result(t.seconds);
		std::string agrees = Agreement(t, e);
		s += "<tr>" + Td(Escape(Shown(e))) + Td(Escape(e.language)) + Td(result, result) +
		     Td(Escape(Expected(e.sub.expected))) + Td(agrees, agrees) + Td(ran ? Slowest(e) : "-") +
		     Td(ran ? Mib(e.Peak()) : "-") + Td(ran ? Written(e) : "-") + "</tr>\n";
	}
	return s + "</table>\n";
}

// The table of the runs: a row a test, a column a submission that ran.
std::string Runs(const Trial &t)
{
	std::string s = "<table id=\"runs\"><tr><th>test</th>";
	for (const Entry &e : t.entries)
		if (e.state == Entry::State::Tried)
			s += "<th>" + Escape(Shown(e)) + "</th>";
	s += "</tr>\n";
	for (size_t i = 0; i < t.task.tests.size(); i++) {
		const Test &test = t.task.tests[i];
		s += "<tr><th>" + Escape(Shown(test)) + "</th>";
		for (const Entry &e : t.entries) {
			if (e.state != Entry::State::Tried)
				continue;
			const Cell &c = e.cells[i];
			std::string v = Name(Reading(c, t.seconds));
			s.append("<td class=\"").append(v).append("\">").append(v).append(" ").append(Time(c.cpu));
			s.append(" ").append(Mib(c.peak));
			if (Reading(c, t.seconds) != Outcome::AC)
				s += "<div class=\"why\">" + Escape(Why(c, t.seconds)) + "</div>";
			s += "</td>";
		}
		s += "</tr>\n";
	}
	return s + "</table>\n";
}

// A line across the chart at height y, named by its label at its right.
std::string Across(double x1, double x2, const std::string &y, const std::string &dash, const std::string &label)
{
	return "<line x1=\"" + Fixed(x1, 0) + "\" y1=\"" + y + "\" x2=\"" + Fixed(x2, 0) + "\" y2=\"" + y +
	       "\" stroke=\"#d00\"" + (dash.empty() ? "" : " stroke-dasharray=\"" + dash + "\"") + "/><text x=\"" +
	       Fixed(x2 + 4, 0) + "\" y=\"" + y + "\" fill=\"#d00\">" + label + "</text>\n";
}

// The chart: a column a test, in it a mark a run at its CPU time, the
// submissions side by side; the time limit drawn across, and 1.5 times it
// dashed.
std::string Chart(const Trial &t)
{
	std::vector<size_t> tried;
	for (size_t e = 0; e < t.entries.size(); e++)
		if (t.entries[e].state == Entry::State::Tried)
			tried.push_back(e);
	const double left = 60;
	const double top = 10;
	const double height = 260;
	const double step = std::max(4.0 * (double)(tried.size() + 1), 600.0 / (double)t.task.tests.size());
	const double width = step * (double)t.task.tests.size();
	double most = 1.6 * t.seconds;
	for (size_t e : tried)
		most = std::max(most, t.entries[e].Slowest() * 1.05);
	auto y = [&](double s) { return Fixed(top + height - s / most * height, 1); };
	std::string s = "<svg id=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
			Fixed(left + width + 130, 0) + "\" height=\"" + Fixed(top + height + 40, 0) + "\">\n";
	s += "<line x1=\"" + Fixed(left, 0) + "\" y1=\"" + y(0) + "\" x2=\"" + Fixed(left + width, 0) + "\" y2=\"" +
	     y(0) + "\" stroke=\"#000\"/>\n";
	for (int k = 0; k <= 4; k++)
		s += "<text x=\"2\" y=\"" + y(most * k / 4) + "\">" + Fixed(most * k / 4, 3) + " s</text>\n";
	s += Across(left, left + width, y(t.seconds), "", "time limit " + Limit(t.seconds));
	s += Across(left, left + width, y(1.5 * t.seconds), "4 3", "1.5 x, " + Limit(1.5 * t.seconds));
	for (size_t k = 0; k < tried.size(); k++) {
		const Entry &entry = t.entries[tried[k]];
		std::string colour = Colour(tried[k]);
		for (size_t i = 0; i < entry.cells.size(); i++) {
			const Cell &c = entry.cells[i];
			if (!c.ran)
				continue;
			std::string v = Name(Reading(c, t.seconds));
			double x = left + step * (double)i + step * (double)(k + 1) / (double)(tried.size() + 1);
			s += "<circle class=\"mark\" cx=\"" + Fixed(x, 1) + "\" cy=\"" +
			     y(c.stopped ? most : std::min(c.cpu, most)) + "\" r=\"3\" fill=\"" +
			     (v == "AC" ? colour : std::string("none")) + "\" stroke=\"" + colour + "\">";
			s.append("<title>").append(Escape(Shown(entry))).append(" on ").append(Escape(Shown(t.task.tests[i])));
			s.append(": ").append(v).append(", ").append(Time(c.cpu)).append("</title></circle>\n");
		}
	}
	s += "<text x=\"" + Fixed(left, 0) + "\" y=\"" + Fixed(top + height + 30, 0) +
	     "\">tests, in order: samples first; a hollow mark is a run not accepted, at the top when a limit "
	     "stopped it</text>\n</svg>\n<p>";
	for (size_t e : tried)
		s += "<span style=\"color:" + Colour(e) + "\">&#9679; " + Escape(Shown(t.entries[e])) + "</span> ";
	return s + "</p>\n";
}

} // namespace

std::string Report(const Trial &t)
{
	std::string s = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>verif-try: " +
			Escape(t.task.title) + "</title><style>" + Style + "</style></head><body>\n";
	s += "<h1>verif-try: " + Escape(t.task.title) + "</h1>\n<pre>" + Escape(t.task.dir.string()) + "\n" +
	     Escape(Settings(t)) + "</pre>\n";
	for (const std::string &w : t.warnings)
		s += "<p class=\"warning\"><b>warning:</b> " + Escape(w) + "</p>\n";
	s += "<h2>Submissions</h2>\n" + Summary(t);
	std::string notes = Notes(t);
	if (!notes.empty())
		s += "<pre id=\"notes\">" + Escape(notes) + "</pre>\n";
	for (const Entry &e : t.entries)
		if (e.state != Entry::State::Tried)
			s += "<p>" + Escape(Shown(e)) + (e.state == Entry::State::NotTried ? ": not tried: " : ": does not compile:") +
			     "</p><pre>" + Escape(e.why) + "</pre>\n";
	s += "<h2>Time of each run</h2>\n" + Chart(t);
	s += "<h2>Runs</h2>\n" + Runs(t);
	return s + "</body></html>\n";
}
