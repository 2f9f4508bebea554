/*
 * Turns a trial into one line of JSON text. Json asks one function for each larger section; these
 * read the Trial without changing it and return finished JSON, which Builder joins with commas
 * inside its brackets. Nothing checks the text afterwards, so what is handed to add must already
 * be JSON: text goes through Quote, fractions through Number, flags through Bool, and a bare null
 * stands where there is nothing to tell. Runs and validators are flat lists that point to tests
 * and submissions by the same shown names those sections give.
 */
#include "json.h"

#include <algorithm>
#include <cstdio>

#include "output.h"
#include "validate.h"

const int JsonFormat = 1;

namespace {

// The length of the valid UTF-8 sequence of more than one byte at s[i], or 0.
size_t Sequence(const std::string &s, size_t i)
{
	auto u = static_cast<unsigned char>(s[i]);
	// The lead byte's high bits give the length: 110 means 2 bytes, 1110 means 3, 11110 means 4. A
	// stray continuation byte gives 0, as does a sequence cut off by the end of s.
	size_t len = (u >> 5) == 6 ? 2 : (u >> 4) == 14 ? 3 : (u >> 3) == 30 ? 4 : 0;
	if (len == 0 || i + len > s.size())
		return 0;
	// Keeps the payload bits of the lead byte, then each further byte adds six. For C3 A9, 0xC3 &
	// 0x1f is 3, and 3 << 6 | 0x29 is 0xE9.
	unsigned long cp = u & (0x7f >> len);
	for (size_t k = 1; k < len; k++) {
		auto b = static_cast<unsigned char>(s[i + k]);
		if ((b & 0xc0) != 0x80)
			return 0;
		cp = cp << 6 | (b & 0x3f);
	}
	// The smallest code point that needs each length, indexed by len. C0 80 decodes to 0, below
	// 0x80, so this overlong form is refused; so are surrogates and anything past 0x10ffff.
	const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
	if (cp < least[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
		return 0;
	return len;
}

// Fixed notation with six decimals, never an exponent: 0.25 becomes 0.250000.
std::string Number(double v)
{
	char text[40];
	(void)std::snprintf(text, sizeof text, "%.6f", v);
	return text;
}

std::string Bool(bool b)
{
	return b ? "true" : "false";
}

// An object or an array, its members added as JSON text.
struct Builder {
	char open, close;
	std::string text;
	Builder &add(const std::string &json)
	{
		// The comma depends on text being empty, so the first member gets none and an untouched
		// builder ends as {} or [].
		text += (text.empty() ? "" : ",") + json;
		return *this;
	}
	// Only the key is quoted here; json goes in as it stands, so a string value must come already
	// quoted.
	Builder &add(const char *key, const std::string &json) { return add(Quote(key) + ":" + json); }
	std::string str() const { return open + text + close; }
};

Builder Object()
{
	return {'{', '}', ""};
}

Builder Array()
{
	return {'[', ']', ""};
}

std::string State(const Entry &e)
{
	switch (e.state) {
	case Entry::State::Tried: return "tried";
	case Entry::State::NotTried: return "not tried";
	case Entry::State::CompileError: return "compile error";
	}
	return "?";
}

std::string Settings(const Trial &t)
{
	// Nested objects are built first, since add takes finished text. slowest is used only when
	// slowest_accepted is not negative; a negative one is reported as null.
	Builder filters = Object();
	filters.add("tests_left_out", std::to_string(t.tests_left_out));
	filters.add("submissions_left_out", std::to_string(t.submissions_left_out));
	Builder slowest = Object();
	slowest.add("cpu_seconds", Number(t.slowest_accepted)).add("where", Quote(t.slowest_where));
	return Object()
		.add("time_limit", Number(t.seconds))
		.add("time_limit_from", Quote(t.proposed ? "proposed" : "task"))
		.add("slowest_accepted", t.slowest_accepted >= 0 ? slowest.str() : "null")
		.add("cpu_seconds", Number(1.5 * t.seconds))
		.add("wall_seconds", Number(t.wall_seconds))
		.add("memory_mib", std::to_string(t.task.memory_mib))
		.add("output_bytes", std::to_string(t.output_bytes))
		.add("processes", std::to_string(t.processes))
		.add("jobs", std::to_string(t.jobs))
		.add("cores", std::to_string(t.cores))
		.add("load", Number(t.load))
		.add("cache", t.cache.empty() ? "null" : Quote(t.cache.string()))
		.add("fresh", Bool(t.fresh))
		.add("filters", filters.str())
		.str();
}

std::string Counts(const Trial &t)
{
	return Object()
		.add("compiled", std::to_string(t.compiled))
		.add("programs_kept", std::to_string(t.programs_kept))
		.add("runs_made", std::to_string(t.runs_made))
		.add("runs_kept", std::to_string(t.runs_kept))
		.add("validations_made", std::to_string(t.validations_made))
		.add("validations_kept", std::to_string(t.validations_kept))
		.str();
}

std::string Tests(const Trial &t)
{
	Builder a = Array();
	// input_bytes may be shorter than the list of tests; a test beyond its end is reported with 0
	// bytes.
	for (size_t i = 0; i < t.task.tests.size(); i++)
		a.add(Object()
			      .add("name", Quote(Shown(t.task.tests[i])))
			      .add("sample", Bool(t.task.tests[i].sample))
			      .add("input_bytes", std::to_string(i < t.input_bytes.size() ? t.input_bytes[i] : 0))
			      .str());
	return a.str();
}

std::string Submissions(const Trial &t)
{
	Builder a = Array();
	for (const Entry &e : t.entries) {
		// Two different conditions: an entry that failed to compile still has a result, but no
		// time, memory or way of answering, so those are null. One not tried has neither.
		bool tried = e.state == Entry::State::Tried;
		bool judged = e.state != Entry::State::NotTried;
		a.add(Object()
			      .add("name", Quote(Shown(e)))
			      .add("path", Quote(Plain(e.sub.relative.string())))
			      .add("language", Quote(e.language))
			      .add("state", Quote(State(e)))
			      .add("why", e.state == Entry::State::Tried ? "null" : Quote(e.why))
			      .add("result", judged ? Quote(e.Result(t.seconds)) : "null")
			      .add("result_at_1_5", judged ? Quote(e.Result(1.5 * t.seconds)) : "null")
			      .add("expected", Quote(Expected(e.sub.expected)))
			      .add("agrees", Quote(Agreement(t, e)))
			      .add("slowest_cpu_seconds", tried ? Number(e.Slowest()) : "null")
			      .add("memory_bytes", tried ? std::to_string(e.Peak()) : "null")
			      .add("answer_in", tried ? Quote(Written(e)) : "null")
			      .add("holds_on", Quote(Holds(t, e)))
			      .str());
	}
	return a.str();
}

// Each answer of e's run on test i that the checker judged: its standard
// output and its nerix.out, or the one way that counts.
std::string Answers(const Trial &t, const Entry &e, size_t i)
{
	Builder answers = Array();
	for (Way w : t.ways) {
		// The same test's cell as read through way w; an empty line means there is no judgement to
		// list, so the array may be empty.
		const Cell &judged = e.On(w)[i];
		if (!judged.line.empty())
			answers.add(Object()
					    .add("from", Quote(w == Way::Stdio ? "stdout" : "nerix.out"))
					    .add("verdict", Quote(Name(judged.verdict)))
					    .add("line", Quote(judged.line))
					    .add("reason", Quote(judged.reason))
					    .add("first_line", Quote(judged.output_line))
					    .str());
	}
	return answers.str();
}

std::string Runs(const Trial &t)
{
	Builder a = Array();
	for (const Entry &e : t.entries) {
		if (e.state != Entry::State::Tried)
			continue;
		// Cells run parallel to the task's tests, so i indexes both. Both verdicts are read from
		// this one cell, at the limit and at 1.5 times it, without a second run.
		for (size_t i = 0; i < e.cells.size(); i++) {
			const Cell &c = e.cells[i];
			if (!c.ran)
				continue;
			a.add(Object()
				      .add("submission", Quote(Shown(e)))
				      .add("test", Quote(Shown(t.task.tests[i])))
				      .add("verdict", Quote(Name(Reading(c, t.seconds))))
				      .add("verdict_at_1_5", Quote(Name(Reading(c, 1.5 * t.seconds))))
				      .add("stopped", Bool(c.stopped))
				      .add("cpu_seconds", Number(c.cpu))
				      .add("wall_seconds", Number(c.wall))
				      .add("memory_bytes", std::to_string(c.peak))
				      .add("answer_from", Quote(e.way == Way::Stdio ? "stdout" : "nerix.out"))
				      .add("answers", Answers(t, e, i))
				      .add("answer_first_line", c.line.empty() ? "null" : Quote(c.answer_line))
				      .add("line", c.line.empty() ? "null" : Quote(c.line))
				      .add("reason", Quote(c.reason))
				      .add("failing", Bool(Failing(t, e, i)))
				      .add("kept", Bool(c.kept))
				      .str());
		}
	}
	return a.str();
}

// Each validator's verdict on each test.
std::string Validators(const Trial &t)
{
	Builder a = Array();
	for (const Entry &v : t.validators) {
		if (v.state != Entry::State::Tried)
			continue;
		std::string name = ShownValidator(v);
		for (size_t i = 0; i < t.task.tests.size(); i++) {
			// t.invalid holds refusals only, so a test with no entry under this validator's name
			// counts as accepted.
			auto bad = std::find_if(t.invalid.begin(), t.invalid.end(),
						[&](const Invalid &x) { return x.test == i && x.validator == name; });
			a.add(Object()
				      .add("validator", Quote(name))
				      .add("test", Quote(Shown(t.task.tests[i])))
				      .add("accepted", Bool(bad == t.invalid.end()))
				      .add("message", bad == t.invalid.end() ? "null" : Quote(bad->said))
				      .str());
		}
	}
	return a.str();
}

} // namespace

// Works byte by byte, yet copies a valid UTF-8 sequence whole. A byte that belongs to none becomes
// visible text: FF is written as \\xff, which a JSON reader sees as the four characters \xff. The
// output thus stays valid UTF-8 whatever a program printed.
std::string Quote(const std::string &s)
{
	std::string out = "\"";
	for (size_t i = 0; i < s.size();) {
		auto u = static_cast<unsigned char>(s[i]);
		char hex[8];
		if (u >= 0x80) {
			size_t len = Sequence(s, i);
			if (len > 0) {
				out.append(s, i, len);
				// Steps over the whole sequence; continue skips the single step at the loop's end.
				i += len;
				continue;
			}
			(void)std::snprintf(hex, sizeof hex, "\\\\x%02x", u);
			out += hex;
		} else if (u == '"' || u == '\\') {
			out += '\\';
			out += (char)u;
		} else if (u < 0x20 || u == 0x7f) {
			(void)std::snprintf(hex, sizeof hex, "\\u%04x", u);
			out += hex;
		} else {
			out += (char)u;
		}
		i++;
	}
	return out + "\"";
}

std::string Json(const Trial &t)
{
	Builder warnings = Array();
	for (const std::string &w : t.warnings)
		warnings.add(Quote(w));
	// Members appear in the order they are added. The outer format is the number of this layout,
	// while the task's own format is a string. Control characters are escaped in Quote, so the
	// only line break is the final one.
	return Object()
		       .add("format", std::to_string(JsonFormat))
		       .add("verif_try", Quote(VERIF_VERSION))
		       .add("date", Quote(t.date))
		       .add("task", Object()
					    .add("folder", Quote(Plain(t.task.dir.string())))
					    .add("title", Quote(t.task.title))
					    .add("format", Quote(t.task.draft ? "2023-07-draft" : "legacy"))
					    .str())
		       .add("settings", Settings(t))
		       .add("counts", Counts(t))
		       .add("tests", Tests(t))
		       .add("submissions", Submissions(t))
		       .add("runs", Runs(t))
		       .add("validators", Validators(t))
		       .add("warnings", warnings.str())
		       .add("agrees", Bool(t.Agrees()))
		       .str() +
	       "\n";
}
