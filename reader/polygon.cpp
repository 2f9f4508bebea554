// A Polygon full package, as Polygon downloads it: problem.xml with the
// testset "tests" (its limits, its tests in order, which are samples, the
// files they are in), the tests in tests/ (generated ones too), the PDF
// statements in statements/.pdf/LANGUAGE/problem.pdf and the solutions that
// problem.xml tags.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <pugixml.hpp>

#include "formats.h"
#include "languages.h"

using pugi::xml_node;

namespace {

const char *const Xml = "problem.xml";

// The folder of a solution's tag, or empty when the tag does not say
// what it must get (time-limit-exceeded-or-accepted, or a tag unknown).
std::string FolderOf(const std::string &tag)
{
	// Tags are compared whole and case matters. These folder names go to StageSubmission as they
	// are.
	if (tag == "main" || tag == "accepted")
		return "accepted";
	if (tag == "wrong-answer")
		return "wrong_answer";
	if (tag == "time-limit-exceeded")
		return "time_limit_exceeded";
	if (tag == "rejected" || tag == "memory-limit-exceeded" || tag == "presentation-error" ||
	    tag == "failed" || tag == "time-limit-exceeded-or-memory-limit-exceeded")
		return "rejected";
	// solutions() takes the empty folder as a sign to list the solution as left out, not as a
	// fault.
	return "";
}

// pugixml gives an empty string, not null, for an attribute or element that is missing, so callers
// test for emptiness and can chain lookups without checking each step.
std::string Attribute(const xml_node &e, const char *name)
{
	return e.attribute(name).value();
}

std::string Text(const xml_node &e)
{
	return e.child_value();
}

// A path pattern of a testset, tests/%02d: one %d, maybe with a width.
struct Pattern {
	std::string before, after;
	// The least number of digits. 0 means no padding, and a longer number is never cut: with width
	// 2, test 7 is 07 and test 100 is 100.
	size_t width = 0;

	std::string number(size_t n) const
	{
		std::string digits = std::to_string(n);
		if (digits.size() < width)
			digits.insert(0, width - digits.size(), '0');
		return digits;
	}
	std::string path(size_t n) const { return before + number(n) + after; }
};

// For tests/%02d.a, before is tests/, width is 2 and after is .a. There is no result without a %d,
// with a second % after it, or with more than three digits of width.
std::optional<Pattern> ParsePattern(const std::string &text)
{
	size_t percent = text.find('%');
	if (percent == std::string::npos)
		return std::nullopt;
	size_t i = percent + 1;
	size_t digits = text.find_first_not_of("0123456789", i);
	if (digits == std::string::npos || text[digits] != 'd' ||
	    text.find('%', digits) != std::string::npos || digits - i > 3)
		return std::nullopt;
	// strtoul stops at the d, so it reads just the width, and the leading 0 of 02 does no harm in
	// base 10.
	Pattern p{text.substr(0, percent), text.substr(digits + 1),
		  digits == i ? 0 : std::strtoul(text.c_str() + i, nullptr, 10)};
	return p;
}

// One conversion's state: the steps stage files and report faults through c, and gather in facts
// what WriteProblem gets at the end.
struct Reader {
	Conversion &c;
	Facts facts{Xml, {}, {}, {}, {}};

	void fault(const std::string &reason) { Refuse(c, Xml, reason); }
	void names(const xml_node &problem);
	xml_node testset(const xml_node &problem);
	void limits(const xml_node &testset);
	void tests(const xml_node &testset);
	void statements();
	void solutions(const xml_node &problem);
};

void Reader::names(const xml_node &problem)
{
	std::vector<std::string> unknown;
	for (const xml_node &n : problem.child("names").children("name")) {
		const std::string *code = LanguageCode(Attribute(n, "language"));
		if (code == nullptr) {
			unknown.push_back(Attribute(n, "language"));
			continue;
		}
		auto entry = std::make_pair(*code, Attribute(n, "value"));
		// English goes to the front and the others keep the order of problem.xml: ru, en, kk
		// becomes en, ru, kk.
		if (*code == "en")
			facts.names.insert(facts.names.begin(), entry);
		else
			facts.names.push_back(entry);
	}
	LeftOut(c, unknown, "names in problem.xml of a language that CMS's table does not know");
	// Built from the short name and then the names in their final order, one to a line, so it must
	// come after the loop. Changing this layout changes the key of every package.
	facts.uuid_key = "polygon\n" + Attribute(problem, "short-name");
	for (const auto &[language, name] : facts.names)
		facts.uuid_key.append("\n").append(language).append("=").append(name);
}

// The testset that Polygon judges with, and that CMS and Kilonova take.
xml_node Reader::testset(const xml_node &problem)
{
	// Without a match this is a null node, which the caller must test before it goes on.
	xml_node t = problem.child("judging").find_child_by_attribute("testset", "name", "tests");
	if (t.empty())
		fault("has no <testset name=\"tests\"> in <judging>");
	return t;
}

void Reader::limits(const xml_node &testset)
{
	if (xml_node time = testset.child("time-limit"); !time.empty()) {
		std::optional<unsigned long long> ms = Whole(Text(time));
		if (ms)
			facts.seconds = Milliseconds(*ms);
		else
			fault("time-limit '" + Text(time) + "' is no time in milliseconds");
	}
	if (xml_node memory = testset.child("memory-limit"); !memory.empty()) {
		const unsigned long long MiB = 1024ULL * 1024;
		std::optional<unsigned long long> bytes = Whole(Text(memory));
		// Less than 1 MiB would divide down to 0, so it is refused. 268435456 bytes gives 256.
		if (!bytes || *bytes < MiB)
			fault("memory-limit '" + Text(memory) + "' is no memory limit in bytes of at least 1 MiB");
		else
			facts.memory_mib = (long)(*bytes / MiB);
		// The division drops the remainder: 1500000 bytes is taken as 1 MiB, with this warning.
		if (bytes && *bytes >= MiB && *bytes % MiB != 0)
			c.warnings.push_back(c.source.label(Xml) + ": memory-limit " + Text(memory) +
					     " is not whole MiB: " + std::to_string(*bytes / MiB) + " MiB taken");
	}
}

// Whether points, written as Polygon writes them (5, 5.0), are p.
bool PointsAre(const std::string &points, double p)
{
	char *end = nullptr;
	double v = std::strtod(points.c_str(), &end);
	// The whole string must be a number: an empty one, or one with anything after the number, is
	// not equal to any p.
	return end != points.c_str() && *end == '\0' && std::fabs(v - p) < 1e-9;
}

void Reader::tests(const xml_node &testset)
{
	std::string in_text = Text(testset.child("input-path-pattern"));
	std::string answer_text = Text(testset.child("answer-path-pattern"));
	// A pattern that is absent or empty falls back to a default, which always parses, so a failure
	// below is always about text from problem.xml.
	std::optional<Pattern> in = ParsePattern(in_text.empty() ? "tests/%02d" : in_text);
	std::optional<Pattern> answer = ParsePattern(answer_text.empty() ? "tests/%02d.a" : answer_text);
	if (!in || !answer) {
		fault("the path pattern '" + (in ? answer_text : in_text) + "' is not taken: write it as tests/%02d");
		return;
	}
	std::vector<StageTest> tests;
	bool points_differ = false;
	for (const xml_node &t : testset.child("tests").children("test")) {
		// Tests are numbered from 1 by their place in the list, and the number fills both
		// patterns: the first is tests/01 with tests/01.a by default.
		size_t n = tests.size() + 1;
		bool sample = Attribute(t, "sample") == "true";
		// A test without a points attribute makes no difference. One with it must say 0 for a
		// sample and 5 for a secret test to avoid the warning.
		if (!t.attribute("points").empty() && !PointsAre(Attribute(t, "points"), sample ? 0 : 5))
			points_differ = true;
		tests.push_back({in->number(n), sample, in->path(n), answer->path(n)});
	}
	xml_node count = testset.child("test-count");
	// Compared as text, so the count must be written plainly, as 12 and not 012. An absent element
	// is accepted.
	if (!count.empty() && Text(count) != std::to_string(tests.size())) {
		fault("test-count " + Text(count) + " is not the " + std::to_string(tests.size()) +
		      " tests that <tests> lists");
		return;
	}
	for (const xml_node &g : testset.child("groups").children("group"))
		if (!g.attribute("points").empty() && !PointsAre(Attribute(g, "points"), 0))
			points_differ = true;
	if (points_differ)
		c.warnings.push_back(c.source.label(Xml) +
				     ": the points of the tests and groups are not taken: a secret test is "
				     "worth 5 points, a sample 0");
	// Remembered so that only faults found in this loop hold back the staging. The loop does not
	// stop at the first one, so each missing file is named in one run.
	size_t faults = c.faults.size();
	for (const StageTest &t : tests) {
		if (!c.source.has(t.in))
			Refuse(c, t.in, "is missing: problem.xml lists test " + t.name +
						" (the full package holds every test, generated ones too)");
		else if (!c.source.has(t.answer))
			Refuse(c, t.in, "has no answer: add " + t.answer + " beside it");
	}
	if (c.faults.size() == faults)
		StageTests(c, tests, Xml);
}

void Reader::statements()
{
	std::vector<std::string> unknown;
	const std::string top = "statements/.pdf/";
	for (const std::string &name : c.source.names()) {
		if (name.compare(0, top.size(), top) != 0)
			continue;
		std::string rest = name.substr(top.size());
		size_t slash = rest.find('/');
		// Only problem.pdf directly in the language's folder counts: english/problem.pdf passes
		// and gives en, while english/images/a.pdf is skipped without a word.
		if (slash == std::string::npos || rest.substr(slash) != "/problem.pdf")
			continue;
		if (const std::string *code = LanguageCode(rest.substr(0, slash)))
			StageStatement(c, name, *code, "pdf");
		else
			unknown.push_back(name);
	}
	LeftOut(c, unknown, "statements of a language that CMS's table does not know");
}

void Reader::solutions(const xml_node &problem)
{
	std::vector<std::string> unsaid;
	for (const xml_node &s : problem.child("assets").child("solutions").children("solution")) {
		std::string path = Attribute(s.child("source"), "path");
		std::string folder = FolderOf(Attribute(s, "tag"));
		if (path.empty())
			fault("a <solution> has no <source path=...>");
		else if (folder.empty())
			unsaid.push_back(path + " (tag " + Attribute(s, "tag") + ")");
		else if (!c.source.has(path))
			Refuse(c, path, "is missing: problem.xml lists it as a solution");
		else
			StageSubmission(c, path, folder);
	}
	LeftOut(c, unsaid, "solutions whose tag does not say what they must get");
}

// The line of a byte offset in text, from 1.
size_t Line(const std::string &text, ptrdiff_t offset)
{
	size_t end = std::min(text.size(), (size_t)std::max<ptrdiff_t>(offset, 0));
	return 1 + (size_t)std::count(text.begin(), text.begin() + (ptrdiff_t)end, '\n');
}

} // namespace

bool IsPolygon(const Archive &source)
{
	return source.has(Xml);
}

void ConvertPolygon(Conversion &c)
{
	std::string text = c.source.read(Xml);
	pugi::xml_document doc;
	// load_buffer parses a copy, so text stays unchanged and the error offset can still be turned
	// into a line of it.
	pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
	if (parsed.status != pugi::status_ok) {
		c.faults.push_back({c.source.label(Xml) + ":" + std::to_string(Line(text, parsed.offset)),
				    std::string("is not well-formed XML: ") + parsed.description()});
		return;
	}
	xml_node problem = doc.document_element();
	Reader r{c};
	if (std::string(problem.name()) != "problem") {
		r.fault("is no Polygon problem: its root element is not <problem>");
		return;
	}
	// Fetched first because limits and tests both come from it; without it nothing is staged or
	// written.
	xml_node testset = r.testset(problem);
	if (testset.empty())
		return;
	r.names(problem);
	r.limits(testset);
	// A fault in the limits or tests does not stop the steps after it, so one run also reports on
	// statements and solutions.
	r.tests(testset);
	r.statements();
	r.solutions(problem);
	// Comes last, since names() and limits() must have filled facts by then.
	WriteProblem(c, r.facts);
}
