/*
 * Turns a finished trial into what people read: Table builds the plain text for the terminal,
 * Report a single HTML page with its styles and an SVG chart inside it. Both only read the Trial,
 * so the runs have to be over before either is called. They share the helpers for the settings,
 * the cache counts, the filters and the notes, which give plain text, and Report passes that text
 * through Escape. Agreement and Deciding settle what is told about a submission, and Failing picks
 * the runs to mark in red. Throughout, cell i of an entry is its run on test i of the task.
 */
#include "output.h"
#include "validate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Gives v with exactly that many digits after the point, rounded by printf. The buffer bounds the
// text at 63 characters; a longer number is cut, not overrun.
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
	// The cast comes before the division so that the fraction survives: 1572864 bytes give "1.5
	// MiB", where a division of integers would give 1.
	return Fixed((double)bytes / (1 << 20), 1) + " MiB";
}

// Picks the unit by size: 1023 gives "1023 B", 1536 gives "1.5 KiB", and from 1048576 on Mib takes
// over.
std::string Bytes(unsigned long long n)
{
	if (n < 1024)
		return std::to_string(n) + " B";
	if (n < (1ULL << 20))
		return Fixed((double)n / 1024, 1) + " KiB";
	return Mib(n);
}

std::string Limit(double s)
{
	char text[32];
	(void)std::snprintf(text, sizeof text, "%g s", s);
	return text;
}

// The time of its slowest run; "stopped" when a limit stopped one, whose
// time then says nothing.
std::string Slowest(const Entry &e)
{
	// One stopped run is enough to replace the figure, even when other runs finished with a time
	// of their own.
	bool stopped = std::any_of(e.cells.begin(), e.cells.end(), [](const Cell &c) { return c.stopped; });
	return stopped ? "stopped" : Time(e.Slowest());
}

// The first test that decides the result at seconds, or -1.
int Deciding(const Entry &e, double seconds)
{
	// Tests that were not run are skipped and decide nothing. The index found serves for e.cells
	// and for the task's tests alike, which Notes relies on to name the test.
	for (size_t i = 0; i < e.cells.size(); i++)
		if (e.cells[i].ran && Reading(e.cells[i], seconds) != Outcome::AC)
			return (int)i;
	return -1;
}

// The first line of a judged answer and of the test's answer, for a run
// not accepted: each as one line of text, cut at 80 bytes.
std::string Lines(const Cell &c)
{
	// Only a wrong answer has lines worth comparing. When just one of the two is empty both are
	// still shown, the empty one as '', since that difference may be the whole reason.
	if (c.verdict != Outcome::WA || (c.output_line.empty() && c.answer_line.empty()))
		return "";
	return "; output '" + Plain(c.output_line) + "', answer '" + Plain(c.answer_line) + "'";
}

// The reason for a run's outcome at the limit of so many seconds, used by the notes and by the
// hover text of the runs table.
std::string Why(const Cell &c, double seconds)
{
	// Here the run ended by itself with another verdict, and only its time makes it TLE at this
	// limit. The checker's words would mislead, so the time is told instead: a run of 2.4 s read
	// at a limit of 2 s gives "2.400 s of CPU time".
	if (!c.stopped && Reading(c, seconds) == Outcome::TLE && c.verdict != Outcome::TLE)
		return Time(c.cpu) + " of CPU time";
	std::string why = c.line;
	if (!c.reason.empty())
		why += (why.empty() ? "" : ": ") + c.reason;
	return why + Lines(c);
}

// The lines on the limits in force, each ending in a newline. The same text heads the table and
// the page, so it holds no HTML.
std::string Settings(const Trial &t)
{
	std::string s;
	// A negative slowest_accepted means that there is no such time to show; both branches test for
	// it before they print the time and where it was measured.
	if (t.proposed)
		s = "time limit: " + Limit(t.seconds) + ", proposed: the task sets none (" +
		    (t.task.draft ? "limits: time_limit in problem.yaml" : ".timelimit") + "); the slowest accepted run" +
		    (t.slowest_accepted >= 0 ? ", " + Time(t.slowest_accepted) + " (" + t.slowest_where + ")," : "") +
		    " x 2, up to the next whole second\n";
	else
		s = "time limit: " + Limit(t.seconds) + ", the task's; the slowest accepted run: " +
		    (t.slowest_accepted >= 0 ? Time(t.slowest_accepted) + " (" + t.slowest_where + ")" : "none") + "\n";
	// Each run gets half as much time again as the limit, so that one run can be read at two
	// limits. With a limit of 2 s it may use 3 s of CPU time and is read at 2 s and at 3 s. The
	// shift by 20 turns the output limit into whole MiB, dropping any remainder.
	s += "each run: " + Limit(1.5 * t.seconds) + " of CPU time, read at " + Limit(t.seconds) + " and at " +
	     Limit(1.5 * t.seconds) + "; " + Limit(t.wall_seconds) + " of wall-clock time; " +
	     std::to_string(t.task.memory_mib) + " MiB of memory" + (t.task.memory_default ? " (the default)" : "") +
	     (t.memory_per_run ? "" : ", a process at a time (no memory cgroup for the runs)") +
	     "; " + std::to_string(t.output_bytes >> 20) + " MiB of output; " + std::to_string(t.processes) +
	     " processes; " + std::to_string(t.jobs) + " runs at once on " + std::to_string(t.cores) + " cores\n";
	return s;
}

// What was kept from before and what was made anew.
std::string Kept(const Trial &t)
{
	// An empty cache path means that there is no folder to keep anything in, and then --fresh is
	// not mentioned, as it would change nothing.
	std::string where = t.cache.empty() ? "nothing is kept"
					     : std::string(t.fresh ? "--fresh: nothing kept was used; " : "") +
						       "kept in " + Plain(t.cache.string());
	return "programs: " + std::to_string(t.compiled) + " compiled, " + std::to_string(t.programs_kept) +
	       " kept; validations: " + std::to_string(t.validations_made) + " made, " +
	       std::to_string(t.validations_kept) + " kept; runs: " + std::to_string(t.runs_made) + " made, " + std::to_string(t.runs_kept) +
	       " kept from before (" + where + ")\n";
}

// The filters' line, when they left anything out.
std::string Filtered(const Trial &t)
{
	if (t.tests_left_out == 0 && t.submissions_left_out == 0)
		return "";
	// The filtered entries and tests are already gone from the trial, so the full count is what
	// remains plus what was left out: 3 tests remaining and 7 left out read as "3 of 10 tests".
	size_t subs = t.entries.size();
	size_t tests = t.task.tests.size();
	return "tried: " + std::to_string(tests) + " of " + std::to_string(tests + t.tests_left_out) + " tests, " +
	       std::to_string(subs) + " of " + std::to_string(subs + t.submissions_left_out) +
	       " submissions: the results and the exit status speak for these alone\n";
}

} // namespace

// The name used in all output, and also the one that the --submissions patterns are matched
// against, so a change here changes what the filter accepts. Only the last part of the path is
// kept after the folder.
std::string Shown(const Entry &e)
{
	return Plain(e.sub.folder + "/" + e.sub.relative.filename().string());
}

// One word for how a submission stands to its folder, the first case that fits winning. Other code
// compares these words: Failing, Banner and Summary look for "NO", Notes for "yes", and the style
// sheet has a class NO. Changing a word means changing it in all of them.
std::string Agreement(const Trial &t, const Entry &e)
{
	if (e.state == Entry::State::NotTried)
		return "not tried";
	if (!e.sub.expected.known)
		return "-";
	if (e.Agrees(t.seconds))
		return "yes";
	return t.Unseen(e) ? "not seen" : "NO";
}

// Whether run i is one to mark as going against the folder. It can be true only for a submission
// whose agreement is "NO", so a rejected run that the folder allows stays unmarked. An index past
// the cells gives false.
bool Failing(const Trial &t, const Entry &e, size_t i)
{
	if (e.state != Entry::State::Tried || i >= e.cells.size() || !e.cells[i].ran || Agreement(t, e) != "NO")
		return false;
	// Three separate grounds follow. With a lower bound, each run that is not accepted counts;
	// with a list of permitted outcomes, each run whose folded outcome is not in it; with a
	// required result, just the run that decided the result. When every run is accepted Deciding
	// gives -1, which no index equals, so the last ground marks nothing.
	const Expectation &x = e.sub.expected;
	Outcome v = Reading(e.cells[i], t.seconds);
	if (v != Outcome::AC && x.lower_bound)
		return true;
	if (!x.permitted.empty() && std::find(x.permitted.begin(), x.permitted.end(), Folded(v)) == x.permitted.end())
		return true;
	return !x.result.empty() && (int)i == Deciding(e, t.seconds);
}

// Tells where the answers were written, counting only tests that ran. One run may count for both
// places. A single word is given only when all runs behaved alike; otherwise the counts are told,
// as in "nerix.out in 3, stdout in 2 of 5".
std::string Written(const Entry &e)
{
	size_t runs = 0;
	size_t files = 0;
	size_t stdouts = 0;
	for (const Cell &c : e.cells) {
		runs += c.ran ? 1 : 0;
		files += c.ran && c.wrote_file ? 1 : 0;
		stdouts += c.ran && c.wrote_stdout ? 1 : 0;
	}
	if (runs == 0)
		return "-";
	// This comes after the test for no runs, since with zero runs all the counts are equal and the
	// answer would wrongly be "both".
	if (files == runs && stdouts == runs)
		return "both";
	if (files == runs && stdouts == 0)
		return "nerix.out";
	if (files == 0 && stdouts == runs)
		return "stdout";
	if (files == 0 && stdouts == 0)
		return "none";
	return "nerix.out in " + std::to_string(files) + ", stdout in " + std::to_string(stdouts) + " of " +
	       std::to_string(runs);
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
		// From here on the entry has runs to read; the two states above have had their line and
		// have none.
		if (e.state != Entry::State::Tried)
			continue;
		// A deciding test explains the result. Without one, every run was accepted, and a note is
		// needed only if the folder wanted something else.
		int at = Deciding(e, t.seconds);
		if (at >= 0)
			notes += name + ": " + e.Result(t.seconds) + " on " + Shown(t.task.tests[(size_t)at]) + ": " +
				 Why(e.cells[(size_t)at], t.seconds) + "\n";
		else if (Agreement(t, e) != "yes" && e.sub.expected.known)
			notes += name + ": AC on every test" + (t.tests_left_out > 0 ? " tried" : "") +
				 ", while its folder asks " + Expected(e.sub.expected) +
				 (t.Unseen(e) ? ": not seen on these tests" : ": move it, or mend the tests") + "\n";
		// The same runs are read again at the higher limit. A submission whose worst run took 2.4
		// s under a limit of 2 s is TLE at 2 s but not at 3 s for that run, so its result hangs on
		// the limit.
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
	// The header row fixes the number of columns. width is sized from it, so each row pushed below
	// must have no more cells than this one, or the width loop writes past its end.
	std::vector<std::vector<std::string>> rows = {
		{"submission", "language", "result", "expected", "agrees", "slowest", "memory", "answer in", "holds on"}};
	for (const Entry &e : t.entries) {
		bool ran = e.state == Entry::State::Tried;
		rows.push_back({Shown(e), e.language, ran || e.state == Entry::State::CompileError ? e.Result(t.seconds) : "-",
				Expected(e.sub.expected), Agreement(t, e), ran ? Slowest(e) : "-",
				ran ? Mib(e.Peak()) : "-", ran ? Written(e) : "-", Holds(t, e)});
	}
	std::vector<size_t> width(rows[0].size());
	for (const auto &row : rows)
		for (size_t i = 0; i < row.size(); i++)
			width[i] = std::max(width[i], row[i].size());
	std::string out = Settings(t) + WaysLine(t) + Kept(t) + Filtered(t) + "\n";
	for (const auto &row : rows) {
		std::string line;
		// Each cell but the last is padded to its column's width plus two spaces: a cell of 4
		// bytes in a column of 10 gets 8. The last has no padding, so lines do not end in blanks.
		for (size_t i = 0; i < row.size(); i++)
			line += row[i] + (i + 1 < row.size() ? std::string(width[i] - row[i].size() + 2, ' ') : "");
		out += line + "\n";
	}
	std::string notes = Notes(t) + WayNotes(t) + InvalidLines(t);
	return out + (notes.empty() ? "" : "\n" + notes);
}

namespace {

// Makes text fit for HTML content and for attribute values in double quotes. The single quote is
// left as it is, so attributes that hold such text must be written with double quotes. Apply it
// once only: a second pass would turn "&lt;" into "&amp;lt;".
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

// Colours for the marks and the key of the chart. More can be added freely, as Colour takes the
// count from the array.
const char *const Colours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
			       "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// Wraps round after the last colour, so entries 0 and 10 share one. Callers pass the index in
// t.entries, not the place among those tried, so that the marks and the key agree.
std::string Colour(size_t i)
{
	return Colours[i % (sizeof Colours / sizeof *Colours)];
}

// Several class names here are words made elsewhere: the outcome names, such as AC and WA, come
// straight from the results, and NO from Agreement. The ids are also the targets of the banner's
// links.
const char *const Style =
	"body{font-family:sans-serif;margin:1em;max-width:1400px}table{border-collapse:collapse;margin:1em 0}"
	"td,th{border:1px solid #ccc;padding:2px 6px;text-align:left;vertical-align:top}"
	".AC{background:#dfd}.WA{background:#fdd}.TLE{background:#ffd}.RTE,.OLE,.CE{background:#fdb}"
	".NO,.invalid{background:#f99;font-weight:bold}.why{font-size:small;color:#555}"
	"#banner{padding:.6em 1em;font-size:1.2em;border-radius:4px}#banner.holds{background:#dfd}"
	"#banner.fails{background:#fcc}#banner ul{margin:.3em 0}"
	"#runs{table-layout:fixed;width:100%}#runs th{position:sticky;top:0;background:#fff;font-size:small;"
	"overflow-wrap:anywhere;z-index:1}#runs th.test{width:10em}#runs th.size{width:5em}"
	"#runs td{white-space:nowrap;overflow:hidden;text-overflow:ellipsis}"
	"#runs tr.failing th{background:#f99}#runs td.failing{outline:2px solid #d00;outline-offset:-2px}"
	"#chart{width:100%;max-width:1200px;height:auto}"
	"svg text{font-size:11px;font-family:sans-serif}pre{white-space:pre-wrap}";

// A cell of a table row, of the class given, which holds HTML.
std::string Td(const std::string &html, const std::string &cls = "")
{
	return (cls.empty() ? std::string("<td>") : "<td class=\"" + cls + "\">") + html + "</td>";
}

// The banner: whether the task holds, else each trouble, a link to where
// it is told.
std::string Banner(const Trial &t)
{
	std::vector<std::string> items;
	size_t disagree = (size_t)std::count_if(t.entries.begin(), t.entries.end(),
						[&](const Entry &e) { return Agreement(t, e) == "NO"; });
	if (disagree > 0)
		items.push_back("<a href=\"#submissions\">" + std::to_string(disagree) + " submission" +
				(disagree == 1 ? " does" : "s do") + " not get what " + (disagree == 1 ? "its folder asks" : "their folders ask") + "</a>");
	if (t.tight)
		items.push_back("<a href=\"#warnings\">the time limit is tight</a>");
	// The tight limit has its own item, so its warning is taken off the count. This needs
	// t.warnings to hold that warning whenever t.tight is set; with an empty list the unsigned
	// count would wrap round.
	size_t others = t.warnings.size() - (t.tight ? 1 : 0);
	if (others > 0)
		items.push_back("<a href=\"#warnings\">" + std::to_string(others) + " warning" + (others == 1 ? "" : "s") + "</a>");
	// Each further trouble of the task (inputs that its validators refuse)
	// goes here, a link to where it is told.
	size_t untried = (size_t)std::count_if(t.entries.begin(), t.entries.end(),
					       [](const Entry &e) { return e.state == Entry::State::NotTried; });
	if (untried > 0)
		items.push_back("<a href=\"#notes\">" + std::to_string(untried) + " not tried</a>");
	// Untried submissions alone do not make the task fail. In this branch items can hold nothing
	// but their link, so back() is that link. A new kind of trouble must be added to this
	// condition as well as to items.
	if (disagree == 0 && !t.tight && others == 0)
		return "<div id=\"banner\" class=\"holds\">The task holds: every submission tried gets what its folder asks" +
		       std::string(untried > 0 ? " (" + items.back() + ")" : "") + ".</div>\n";
	std::string s = "<div id=\"banner\" class=\"fails\">Look at the task:<ul>";
	for (const std::string &i : items)
		s += "<li>" + i + "</li>";
	return s + "</ul></div>\n";
}

std::string Summary(const Trial &t)
{
	std::string s = "<table id=\"submissions\"><tr><th>submission</th><th>language</th><th>result</th>"
			"<th>expected</th><th>agrees</th><th>slowest</th><th>memory</th><th>answer in</th><th>holds on</th></tr>\n";
	for (const Entry &e : t.entries) {
		bool ran = e.state == Entry::State::Tried;
		std::string result = e.state == Entry::State::NotTried ? "-" : e.Result(t.seconds);
		std::string agrees = Agreement(t, e);
		// The result doubles as the class of its cell, which colours it. Names, languages,
		// expectations and Holds are escaped; the other cells are built here from numbers and
		// fixed words.
		s += "<tr>" + Td(Escape(Shown(e))) + Td(Escape(e.language)) + Td(result, result) +
		     Td(Escape(Expected(e.sub.expected)), "") + Td(agrees, agrees == "NO" ? "NO" : "") +
		     Td(ran ? Slowest(e) : "-") + Td(ran ? Mib(e.Peak()) : "-") + Td(ran ? Written(e) : "-") +
		     Td(Escape(Holds(t, e))) + "</tr>\n";
	}
	return s + "</table>\n";
}

// A cell of the runs table: the verdict and the time, its memory and the
// reason on hover.
std::string RunCell(const Trial &t, const Entry &e, size_t i)
{
	// The index is not checked here. Runs asks for each test in turn, so an entry in the state
	// Tried must have a cell for each test, with ran false where it was not run.
	const Cell &c = e.cells[i];
	if (!c.ran)
		return "<td></td>";
	std::string v = Name(Reading(c, t.seconds));
	std::string hover = Mib(c.peak);
	if (v != "AC")
		hover.append("; ").append(Why(c, t.seconds));
	if (c.kept)
		hover += "; kept from before";
	std::string cls = v + (Failing(t, e, i) ? " failing" : "");
	std::string cell = "<td class=\"" + cls + "\" title=\"" + Escape(hover) + "\">";
	return cell.append(v).append(" ").append(c.stopped ? "stopped" : Fixed(c.cpu, 3)).append("</td>");
}

// The table of the runs: a row a test, with its input's size, a column a
// submission that ran.
std::string Runs(const Trial &t)
{
	std::string s = "<table id=\"runs\"><thead><tr><th class=\"test\">test</th><th class=\"size\">input</th>";
	for (const Entry &e : t.entries)
		if (e.state == Entry::State::Tried)
			s += "<th>" + Escape(Shown(e)) + "</th>";
	s += "</tr></thead><tbody>\n";
	// The columns are the tried entries in their order, chosen by the same condition as in the
	// header; the two loops must stay alike or runs would appear under the wrong name.
	for (size_t i = 0; i < t.task.tests.size(); i++) {
		bool failing = std::any_of(t.entries.begin(), t.entries.end(),
					   [&](const Entry &e) { return Failing(t, e, i); });
		s += failing ? "<tr class=\"failing\">" : "<tr>";
		// An invalid input is recorded by its index in the task's tests, so it marks the test's
		// own heading, apart from the failing mark of the row.
		bool invalid = std::any_of(t.invalid.begin(), t.invalid.end(), [&](const Invalid &v) { return v.test == i; });
		s += (invalid ? "<th class=\"invalid\">" + Escape(Shown(t.task.tests[i])) +
					"<div class=\"why\">invalid input</div>"
			      : "<th>" + Escape(Shown(t.task.tests[i]))) +
		     "</th><td>" +
		     (i < t.input_bytes.size() ? Bytes(t.input_bytes[i]) : "") + "</td>";
		for (const Entry &e : t.entries)
			if (e.state == Entry::State::Tried)
				s += RunCell(t, e, i);
		s += "</tr>\n";
	}
	return s + "</tbody></table>\n";
}

// The chart, in a picture of its own units that scales to the page: a
// column a test, in it a mark a run at its CPU time, the submissions side
// by side; up to 1.5 times the time limit, and above it a band for the
// runs that a limit stopped or that went past it.
struct Frame {
	// In the picture's units: the margins, the band's height, the height of the plot and the room
	// under it for the names and the key.
	static constexpr double W = 1200, Left = 64, Right = 12, Band = 26, Top = 8, Plot = 260, Axis = 40;
	double seconds;    // the time limit
	size_t tests;
	double step() const;
	double most() const { return 1.5 * seconds; }
	std::string y(double s) const;
};

const double Width = Frame::W - Frame::Left - Frame::Right; // of the plot
const double Base = Frame::Top + Frame::Band + Frame::Plot; // the height of 0 s

// The width of one test's column: 10 tests give 112.4 units each. The lower bound of 1 keeps an
// empty task from dividing by zero. It stands outside the struct because Width is made from
// Frame's constants.
double Frame::step() const
{
	return Width / (double)std::max<size_t>(1, tests);
}

std::string Frame::y(double s) const
{
	// Heights in SVG grow downwards, so more time gives a smaller y. With a limit of 2 s, 0 s lies
	// at 294.0, 2 s at 120.7 and 3 s at 34.0, the bottom edge of the band's room. Longer times are
	// held at that edge. The limit must be above zero, as it divides.
	return Fixed(Base - std::min(s, most()) / most() * Plot, 1);
}

// A line across the chart at the height of s seconds, its label above it
// or below it (dy), inside the picture.
std::string Across(const Frame &f, double s, const std::string &dash, const std::string &dy, const std::string &label)
{
	std::string line = "<line x1=\"" + Fixed(Frame::Left, 0) + "\" y1=\"" + f.y(s) + "\" x2=\"" +
			   Fixed(Frame::Left + Width, 0) + "\" y2=\"" + f.y(s) + "\" stroke=\"#d00\"";
	if (!dash.empty())
		line += " stroke-dasharray=\"" + dash + "\"";
	line += "/><text x=\"" + Fixed(Frame::Left + 4, 0) + "\" y=\"" + f.y(s) + "\" dy=\"" + dy + "\" fill=\"#d00\">";
	return line + label + "</text>\n";
}

// The band, the axis of times with its lines, and the key under it.
std::string Axes(const Frame &f)
{
	std::string s = "<rect class=\"band\" x=\"" + Fixed(Frame::Left, 0) + "\" y=\"" + Fixed(Frame::Top, 0) +
			"\" width=\"" + Fixed(Width, 0) + "\" height=\"" + Fixed(Frame::Band - 4, 0) + "\" fill=\"#fee\"/>\n";
	s += "<text x=\"" + Fixed(Frame::Left - 4, 0) + "\" y=\"" + Fixed(Frame::Top + Frame::Band / 2 + 2, 0) +
	     "\" text-anchor=\"end\">stopped</text>\n";
	s += "<line x1=\"" + Fixed(Frame::Left, 0) + "\" y1=\"" + f.y(0) + "\" x2=\"" + Fixed(Frame::Left + Width, 0) +
	     "\" y2=\"" + f.y(0) + "\" stroke=\"#000\"/>\n";
	for (double k : {0.0, 0.5, 1.0, 1.5})
		s += "<text x=\"" + Fixed(Frame::Left - 4, 0) + "\" y=\"" + f.y(k * f.seconds) +
		     "\" dy=\"4\" text-anchor=\"end\">" + Limit(k * f.seconds) + "</text>\n";
	s += Across(f, f.seconds, "", "-3", "time limit " + Limit(f.seconds));
	// The label goes below this line, unlike the one for the limit, because above it the band
	// begins after a gap of 4 units.
	s += Across(f, f.most(), "4 3", "12", "1.5 x, " + Limit(f.most()));
	s += "<text x=\"" + Fixed(Frame::Left, 0) + "\" y=\"" + Fixed(Base + 34, 0) +
	     "\">a mark a run: filled accepted, hollow not, ringed red against its folder; in the band when stopped "
	     "or past 1.5 x</text>\n";
	return s;
}

// The tests' names under their columns, as many as leave 70 units to
// each, each cut to its room and kept inside the picture.
std::string TestNames(const Frame &f, const std::vector<Test> &tests)
{
	std::string s;
	// With 100 tests a column is 11.24 units wide, so every 7th name is shown, with 78.7 units of
	// room. At about 6.5 units a character, that fits 12 characters. The room is capped at 140
	// units, which is 21 characters, and at least 4 are allowed.
	size_t every = std::max<size_t>(1, (size_t)std::ceil(70.0 * (double)tests.size() / Width));
	size_t fits = std::max<size_t>(4, (size_t)(std::min(f.step() * (double)every, 140.0) / 6.5));
	for (size_t i = 0; i < tests.size(); i += every) {
		std::string name = Shown(tests[i]);
		// One character gives way to the "~", so that the shortened name is exactly as long as
		// what fits.
		if (name.size() > fits)
			name.replace(fits - 1, std::string::npos, "~");
		// Half the name's estimated width, as the text is centred on x. The centre is moved
		// inwards when needed: among 100 tests, a first name of 12 characters would be centred at
		// 69.6 and start left of the plot, so it is set at 103.6.
		double half = (double)name.size() * 3.3;
		double x = std::min(std::max(Frame::Left + f.step() * ((double)i + 0.5), Frame::Left + half),
				    Frame::W - Frame::Right - half);
		s += "<text class=\"test\" x=\"" + Fixed(x, 1) + "\" y=\"" + Fixed(Base + 16, 0) +
		     "\" text-anchor=\"middle\">" + Escape(name) + "</text>\n";
	}
	return s;
}

// The mark of entry's run on test i, the k-th of n side by side.
std::string Mark(const Trial &t, const Frame &f, size_t which, size_t k, size_t n, size_t i)
{
	const Entry &entry = t.entries[which];
	const Cell &c = entry.cells[i];
	std::string colour = Colour(which);
	std::string v = Name(Reading(c, t.seconds));
	// A run that ended by itself past 1.5 times the limit goes into the band too; otherwise y
	// would hold it at the top line, as though it had taken exactly that long.
	bool over = c.stopped || c.cpu > f.most();
	bool failing = Failing(t, entry, i);
	// Cuts the column into n + 1 parts, so that no mark sits on its edge. With 3 submissions and a
	// column of 112.4 units, the marks lie 28.1, 56.2 and 84.3 units in.
	double x = Frame::Left + f.step() * (double)i + f.step() * (double)(k + 1) / (double)(n + 1);
	// Half the gap between neighbours keeps marks from overlapping, within 1.5 to 4 units: 14.05
	// is brought down to 4, and 1.4, as with 100 tests and 3 submissions, is raised to 1.5 so that
	// it can still be seen.
	double r = std::max(1.5, std::min(4.0, f.step() / (double)(n + 1) / 2));
	std::string cy = over ? Fixed(Frame::Top + (Frame::Band - 4) / 2, 1) : f.y(c.cpu);
	std::string cls = std::string("mark ") + (v == "AC" ? "accepted" : "hollow");
	if (over)
		cls += " stopped";
	if (failing)
		cls += " failing";
	std::string s = "<circle class=\"" + cls + "\" cx=\"" + Fixed(x, 1) + "\" cy=\"" + cy + "\" r=\"" + Fixed(r, 1) + "\"";
	s.append(" fill=\"").append(v == "AC" ? colour : "none").append("\" stroke=\"").append(failing ? "#d00" : colour);
	s.append(failing ? "\" stroke-width=\"2.5\">" : "\">");
	s.append("<title>").append(Escape(Shown(entry))).append(" on ").append(Escape(Shown(t.task.tests[i])));
	s.append(": ").append(v).append(", ").append(c.stopped ? "stopped" : Time(c.cpu)).append("</title></circle>\n");
	return s;
}

std::string Chart(const Trial &t)
{
	// Holds indices into t.entries. Mark needs both numbers: the index for the name and colour,
	// and the place in this list for the position in the column.
	std::vector<size_t> tried;
	for (size_t e = 0; e < t.entries.size(); e++)
		if (t.entries[e].state == Entry::State::Tried)
			tried.push_back(e);
	Frame f{t.seconds, t.task.tests.size()};
	std::string s = "<svg id=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Fixed(Frame::W, 0) + " " +
			Fixed(Base + Frame::Axis, 0) + "\" preserveAspectRatio=\"xMinYMin meet\">\n";
	// SVG paints in the order written, so the axes come first and the marks lie on top of them.
	s += Axes(f) + TestNames(f, t.task.tests);
	for (size_t k = 0; k < tried.size(); k++)
		for (size_t i = 0; i < t.entries[tried[k]].cells.size(); i++)
			if (t.entries[tried[k]].cells[i].ran)
				s += Mark(t, f, tried[k], k, tried.size(), i);
	s += "</svg>\n<p>";
	for (size_t e : tried)
		s += "<span style=\"color:" + Colour(e) + "\">&#9679; " + Escape(Shown(t.entries[e])) + "</span> ";
	return s + "</p>\n";
}

std::string Head(const Trial &t)
{
	std::string load = Fixed(t.load, 2);
	// VERIF_VERSION is joined to the text around it by the preprocessor's rules for adjacent
	// literals, so it must be defined as a quoted string.
	return "<p id=\"about\">verif-try " VERIF_VERSION ", " + Escape(t.date) + ", " + std::to_string(t.cores) +
	       " cores, a load of " + load + " when the runs ended</p>\n<pre>" + Escape(Plain(t.task.dir.string())) +
	       "\n" + Escape(Settings(t) + WaysLine(t) + Kept(t) + Filtered(t)) + "</pre>\n";
}

} // namespace

// Builds the whole page in memory; the caller writes it out. Text from the task goes through
// Escape on its way in, while Banner, Summary, Chart and Runs return finished HTML that must not
// be escaped again.
std::string Report(const Trial &t)
{
	std::string s = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
			"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>verif-try: " +
			Escape(Plain(t.task.title)) + "</title><style>" + Style + "</style></head><body>\n";
	s += "<h1>verif-try: " + Escape(Plain(t.task.title)) + "</h1>\n" + Banner(t) + Head(t);
	if (!t.warnings.empty()) {
		s += "<div id=\"warnings\">";
		for (const std::string &w : t.warnings)
			s += "<p class=\"warning\"><b>warning:</b> " + Escape(w) + "</p>\n";
		s += "</div>\n";
	}
	s += "<h2>Submissions</h2>\n" + Summary(t);
	// The same notes as under the table. The id is what the banner's link for untried submissions
	// points to, and each of those has a line in Notes, so the element is there whenever the link
	// is.
	std::string notes = Notes(t) + WayNotes(t) + InvalidLines(t);
	if (!notes.empty())
		s += "<pre id=\"notes\">" + Escape(notes) + "</pre>\n";
	// The compiler's messages are given in full here, since the notes only say that they are on
	// standard error, which a reader of the page does not have.
	for (const Entry &e : t.entries)
		if (e.state != Entry::State::Tried)
			s += "<p>" + Escape(Shown(e)) + (e.state == Entry::State::NotTried ? ": not tried: " : ": does not compile:") +
			     "</p><pre>" + Escape(e.why) + "</pre>\n";
	s += "<h2>Time of each run</h2>\n" + Chart(t);
	s += "<h2>Runs</h2>\n" + Runs(t);
	return s + "</body></html>\n";
}
