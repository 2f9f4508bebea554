// A Romanian olympiad archive, as the archives of the olympiads keep a
// task: the tests N-nerix.in with their answers N-nerix.ok (or
// grader_testN.in and .ok), at the top or in teste/, with their points in
// teste.txt (or tests.txt) beside them, "N POINTS" a line; the statement as
// a PDF in enunt/ or at the top, its Hungarian version named ..._magh.pdf
// or ..._mgh.pdf (_LMA, _LM: limba maghiară); the sources in surse/; the
// editorial in editorial/. It says no limits, and every test is secret.
#include "formats.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace {

bool EndsWith(const std::string &s, const std::string &end)
{
	return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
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
	fs::path path(name);
	std::vector<fs::path> parts(path.begin(), path.end());
	if (parts.size() > 2)
		return std::find(std::begin(folders), std::end(folders), parts[1]) != std::end(folders) ? parts[1].string()
													: "";
	std::string stem = Lower(fs::path(name).stem().string());
	return stem.find("oficial") != std::string::npos || stem == "nerix" || stem.find("100p") != std::string::npos
		       ? "accepted"
		       : "";
}

struct Pair {
	std::string in, ok;
};

// The archive's files by what they are.
struct Parts {
	std::map<std::string, Pair> tests;
	std::string points; // teste.txt
	std::vector<std::string> romanian, hungarian; // the statements
	std::vector<std::string> unsaid; // sources whose result is not said
	std::vector<std::string> left;   // what no package has a place for
};

// The points that teste.txt gives, said when they are not the task's.
void Points(Conversion &c, const std::string &name, const std::map<std::string, Pair> &tests)
{
	std::istringstream text(c.source.read(name));
	std::vector<std::string> other;
	size_t lines = 0;
	for (std::string line; std::getline(text, line);) {
		std::istringstream words(line);
		std::string test;
		std::string points;
		if (!(words >> test))
			continue;
		lines++;
		words >> points;
		if (points != std::to_string(TestPoints))
			other.push_back(test + " " + (points.empty() ? "(none)" : points));
	}
	if (!other.empty() || lines != tests.size()) {
		std::string which = other.empty() ? "for " + std::to_string(lines) + " tests" : Few(other);
		c.warnings.push_back(c.source.label(name) + ": its points (" + which +
				     ") are not the task's: every test is worth " + std::to_string(TestPoints) +
				     " in every package");
	}
}

// A file of a test into its pair, or a fault when the test has it twice.
void TestFile(Conversion &c, Parts &parts, const std::string &name, const std::string &stem, const std::string &ending)
{
	Pair &pair = parts.tests[stem];
	std::string &file = ending == ".in" ? pair.in : pair.ok;
	if (!file.empty())
		Refuse(c, name, "is a second file of the test " + stem + " beside " + file + ": keep one");
	file = name;
}

// A source of surse/ into the folder of submissions/ its result names,
// or into the list of those whose result is not said.
void SourceFile(Conversion &c, Parts &parts, const std::string &name)
{
	std::string result = ResultOf(name);
	if (result.empty()) {
		parts.unsaid.push_back(name);
		return;
	}
	fs::path folder = fs::path(name).parent_path() == "surse" ? "surse" : "surse/" + result;
	Put(c, name, "submissions/" + result + "/" + fs::path(name).lexically_relative(folder).string());
}

void Sort(Conversion &c, Parts &parts, const std::string &name)
{
	fs::path p(name);
	std::string folder = p.parent_path().string();
	std::string top = p.begin()->string();
	std::string ending;
	std::string stem = TestStem(name, ending);
	if (!stem.empty()) {
		TestFile(c, parts, name, stem, ending);
	} else if (TestFolder(folder) && (p.filename() == "teste.txt" || p.filename() == "tests.txt")) {
		if (!parts.points.empty())
			Refuse(c, name, "gives the points beside " + parts.points + ": keep one");
		parts.points = name;
	} else if ((folder.empty() || folder == "enunt") && Lower(p.extension().string()) == ".pdf") {
		(Hungarian(name) ? parts.hungarian : parts.romanian).push_back(name);
	} else if (top == "surse" && p.has_parent_path()) {
		SourceFile(c, parts, name);
	} else if (top == "editorial" && p.has_parent_path()) {
		Put(c, name, name);
	} else {
		parts.left.push_back(name);
	}
}

void Tests(Conversion &c, const std::map<std::string, Pair> &tests)
{
	for (const auto &[stem, pair] : tests) {
		if (pair.in.empty())
			Refuse(c, pair.ok, "has no input: add " + stem + ".in beside it");
		else if (pair.ok.empty())
			Refuse(c, pair.in, "has no answer: add " + stem + ".ok beside it");
		if (pair.in.empty() || pair.ok.empty())
			continue;
		Put(c, pair.in, "data/secret/" + stem + ".in");
		Put(c, pair.ok, "data/secret/" + stem + ".ans");
	}
}

// The statement of one language: the first, and a fault for each other.
void PutStatement(Conversion &c, const std::vector<std::string> &files, const std::string &language,
	       const std::string &name)
{
	for (size_t i = 1; i < files.size(); i++)
		Refuse(c, files[i], "is a second statement in " + name + " beside " + files[0] + ": keep one");
	if (!files.empty())
		StageStatement(c, files[0], language, "pdf");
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
	Parts parts;
	for (const std::string &name : c.source.names())
		Sort(c, parts, name);
	Tests(c, parts.tests);
	PutStatement(c, parts.romanian, "ro", "Romanian");
	PutStatement(c, parts.hungarian, "hu", "Hungarian");
	if (!parts.romanian.empty())
		c.first_language = "ro";
	if (!parts.points.empty())
		Points(c, parts.points, parts.tests);
	LeftOut(c, parts.unsaid, "sources of which the archive does not say what they must get (put each into "
				 "surse/accepted/, surse/wrong_answer/, ... to pack it)");
	LeftOut(c, parts.left, "files that no package has a place for");
	WriteProblem(c, {});
}
