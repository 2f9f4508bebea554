// A Romanian olympiad archive, as the archives of the olympiads keep a
// task: the tests N-nerix.in with their answers N-nerix.ok (or
// grader_testN.in and .ok), at the top or in teste/, with their points in
// teste.txt (or tests.txt) beside them, "N POINTS" a line; the statement as
// a PDF in enunt/ or at the top, its Hungarian version named ..._magh.pdf
// or ..._mgh.pdf (_LMA, _LM: limba maghiară); the sources in surse/; the
// editorial in editorial/. It says no limits, and every test is secret.
#include "formats.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace {

std::string Lower(std::string s)
{
	for (char &c : s)
		c = (char)std::tolower((unsigned char)c);
	return s;
}

bool EndsWith(const std::string &s, const std::string &end)
{
	return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool Digits(const std::string &s)
{
	return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The folder of a test's files: the top or teste/.
bool TestFolder(const std::string &folder)
{
	return folder.empty() || folder == "teste";
}

// The test that name is a file of, "3-nerix" or "grader_test3", with its
// ending (.in, .ok), or empty.
std::string TestStem(const std::string &name, std::string &ending)
{
	fs::path p(name);
	if (!TestFolder(p.parent_path().string()))
		return "";
	ending = p.extension().string();
	std::string stem = p.stem().string();
	if (ending != ".in" && ending != ".ok")
		return "";
	std::string n = EndsWith(stem, "-nerix") ? stem.substr(0, stem.size() - 6)
			: stem.rfind("grader_test", 0) == 0 ? stem.substr(11) : "";
	return Digits(n) ? stem : "";
}

bool Hungarian(const std::string &name)
{
	std::string stem = Lower(fs::path(name).stem().string());
	return EndsWith(stem, "magh") || EndsWith(stem, "mgh") || EndsWith(stem, "_lma") || EndsWith(stem, "_lm");
}

// The folder of submissions/ that a source goes into, or empty when the
// archive does not say what it must get: a folder of that name in surse/,
// or the official source (its name says oficial, is the task's, or says
// 100p), accepted.
std::string ResultOf(const std::string &name)
{
	static const char *const folders[] = {"accepted", "wrong_answer", "time_limit_exceeded",
					      "run_time_error", "rejected", "brute_force"};
	std::vector<std::string> parts;
	for (const fs::path &part : fs::path(name))
		parts.push_back(part.string());
	if (parts.size() > 2)
		return std::find(std::begin(folders), std::end(folders), parts[1]) != std::end(folders) ? parts[1] : "";
	std::string stem = Lower(fs::path(name).stem().string());
	return stem.find("oficial") != std::string::npos || stem == "nerix" || stem.find("100p") != std::string::npos
		       ? "accepted"
		       : "";
}

// A few names of a list, for a warning of one line.
std::string Few(const std::vector<std::string> &names)
{
	std::string s;
	for (size_t i = 0; i < names.size() && i < 3; i++)
		s += (i == 0 ? "" : ", ") + names[i];
	return names.size() > 3 ? s + ", ..." : s;
}

struct Pair {
	std::string in, ok;
};

// The points that teste.txt gives, said when they are not the task's.
void Points(Conversion &c, const std::string &name, const std::map<std::string, Pair> &tests)
{
	std::istringstream text(c.source.read(name));
	std::vector<std::string> other;
	size_t lines = 0;
	for (std::string line; std::getline(text, line);) {
		std::istringstream words(line);
		std::string test, points;
		if (!(words >> test))
			continue;
		lines++;
		words >> points;
		if (points != std::to_string(TestPoints))
			other.push_back(test + " " + (points.empty() ? "(none)" : points));
	}
	if (!other.empty() || lines != tests.size())
		c.warnings.push_back(c.source.label(name) + ": its points (" + (other.empty() ? "for " + std::to_string(lines) + " tests" : Few(other)) +
				     ") are not the task's: every test is worth " + std::to_string(TestPoints) +
				     " in every package");
}

} // namespace

bool IsRomanian(const Archive &source)
{
	std::string ending;
	return std::any_of(source.names().begin(), source.names().end(),
			   [&](const std::string &n) { return !TestStem(n, ending).empty(); });
}

void ConvertRomanian(Conversion &c)
{
	const Archive &s = c.source;
	std::map<std::string, Pair> tests;
	std::vector<std::string> used, romanian, hungarian, unsaid, left;
	std::string points, ending;
	for (const std::string &name : s.names()) {
		fs::path p(name);
		std::string folder = p.parent_path().string();
		std::string top = p.begin()->string();
		std::string stem = TestStem(name, ending);
		if (!stem.empty()) {
			Pair &pair = tests[stem];
			std::string &file = ending == ".in" ? pair.in : pair.ok;
			if (!file.empty())
				c.faults.push_back({s.label(name), "is a second file of the test " + stem + " beside " +
									   file + ": keep one"});
			file = name;
		} else if (TestFolder(folder) && (p.filename() == "teste.txt" || p.filename() == "tests.txt")) {
			if (!points.empty())
				c.faults.push_back({s.label(name), "gives the points beside " + points + ": keep one"});
			points = name;
		} else if ((folder.empty() || folder == "enunt") && Lower(p.extension().string()) == ".pdf") {
			(Hungarian(name) ? hungarian : romanian).push_back(name);
		} else if (top == "surse" && p.has_parent_path()) {
			std::string result = ResultOf(name);
			if (result.empty()) {
				unsaid.push_back(name);
				continue;
			}
			std::string rest = fs::path(name).lexically_relative(folder == "surse" ? "surse" : "surse/" + result).string();
			Put(c, name, "submissions/" + result + "/" + rest);
		} else if (top == "editorial" && p.has_parent_path()) {
			Put(c, name, name);
		} else {
			left.push_back(name);
		}
	}
	for (const auto &[stem, pair] : tests) {
		if (pair.in.empty())
			c.faults.push_back({s.label(pair.ok), "has no input: add " + stem + ".in beside it"});
		else if (pair.ok.empty())
			c.faults.push_back({s.label(pair.in), "has no answer: add " + stem + ".ok beside it"});
		if (pair.in.empty() || pair.ok.empty())
			continue;
		Put(c, pair.in, "data/secret/" + stem + ".in");
		Put(c, pair.ok, "data/secret/" + stem + ".ans");
	}
	for (const auto *statements : {&romanian, &hungarian}) {
		const char *language = statements == &romanian ? "ro" : "hu";
		for (size_t i = 1; i < statements->size(); i++)
			c.faults.push_back({s.label((*statements)[i]), std::string("is a second statement in ") +
									 (statements == &romanian ? "Romanian" : "Hungarian") +
									 " beside " + (*statements)[0] + ": keep one"});
		if (!statements->empty())
			Put(c, (*statements)[0], std::string("problem_statement/problem.") + language + ".pdf");
	}
	if (!romanian.empty())
		c.first_language = "ro";
	if (!points.empty())
		Points(c, points, tests);
	if (!unsaid.empty())
		c.warnings.push_back(s.origin() + ": " + std::to_string(unsaid.size()) +
				     " sources left out, as the archive does not say what they must get: " + Few(unsaid) +
				     " (put each into surse/accepted/, surse/wrong_answer/, ... to pack it)");
	if (!left.empty())
		c.warnings.push_back(s.origin() + ": " + std::to_string(left.size()) +
				     " files left out, which no package has a place for: " + Few(left));
	WriteProblem(c, {std::nullopt, std::nullopt, std::nullopt, ""});
}
