// A Kilonova problem archive, read as Kilonova's import reads it
// (domain/archive/test/) and as its export writes it (generator.go): the
// tests by their file names (3-nerix.in with 3-nerix.ok, ...), tests.txt
// with each test's points (0 is a sample), grader.properties with the
// limits and the problem's name, the statements in attachments/ and the
// submissions in submissions/, each named by its id and its score.
#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>

#include "formats.h"

namespace {

const char *const Properties = "grader.properties";

const char *const Inputs[] = {".in", ".input"};
const char *const Outputs[] = {".out", ".output", ".ok", ".sol", ".a", ".ans"};

template <size_t N> bool In(const std::string &s, const char *const (&list)[N])
{
	return std::find(std::begin(list), std::end(list), s) != std::end(list);
}

bool InFolder(const std::string &name, const std::string &folder)
{
	fs::path dir = fs::path(name).parent_path();
	return std::find(dir.begin(), dir.end(), fs::path(folder)) != dir.end();
}

// The id that Kilonova reads from a test's name: 3 in 3-nerix, grader_test3
// or nerix.3; none for another name.
std::optional<long> TestId(const std::string &key)
{
	size_t digits = key.find_first_not_of("0123456789");
	if (digits > 0 && digits <= 9 && digits < key.size() && key[digits] == '-')
		return std::stol(key.substr(0, digits));
	const std::string grader = "grader_test";
	size_t end = key.find_first_not_of("0123456789", grader.size());
	if (key.rfind(grader, 0) == 0 && end != grader.size() && std::min(end, key.size()) - grader.size() <= 9)
		return std::stol(key.substr(grader.size()));
	std::string last;
	std::string part;
	for (char ch : key + "-") {
		if (ch == '-' || ch == '.' || ch == '_') {
			if (!part.empty())
				last = part;
			part.clear();
		} else {
			part += ch;
		}
	}
	if (last.empty() || last.size() > 9 || last.find_first_not_of("0123456789") != std::string::npos)
		return std::nullopt;
	return std::stol(last);
}

struct Files {
	std::string in, out;
};

struct Found {
	long id;
	std::string key;
	Files files;
	double points;
};

struct Reader {
	Conversion &c;
	Facts facts{Properties, {}, {}, {}, "kilonova"};
	std::map<std::string, Files> tests{}; // by the name without its ending
	std::string scores{}, properties{};   // the files, if there are
	std::vector<std::string> attachments{}, submissions{};
	bool groups = false;

	void sort(const std::string &name);
	void test_file(const std::string &name, bool input);
	void read_properties();
	void property(const std::string &key, const std::string &value);
	void memory(const std::string &value);
	std::map<long, double> read_scores();
	std::vector<Found> ordered();
	void share_points(std::vector<Found> &found);
	void stage_tests();
	void stage_statements();
	void stage_submissions();
	double full = 100; // the points of all tests
};

void Reader::sort(const std::string &name)
{
	std::string ending = Lower(fs::path(name).extension().string());
	if (InFolder(name, "attachments"))
		attachments.push_back(name);
	else if (InFolder(name, "submissions"))
		submissions.push_back(name);
	else if (ending == ".txt" || ending == ".properties") {
		std::string &file = ending == ".txt" ? scores : properties;
		if (!file.empty())
			Refuse(c, name, "is a second " + ending + " file beside " + file +
						": Kilonova would read both, the last over the first; keep one");
		file = name;
	} else if (In(ending, Inputs) || name.rfind("input", 0) == 0)
		test_file(name, true);
	else if (In(ending, Outputs) || name.rfind("output", 0) == 0)
		test_file(name, false);
}

void Reader::test_file(const std::string &name, bool input)
{
	std::string base = fs::path(name).filename().string();
	std::string ending = fs::path(base).extension().string();
	std::string prefix = input ? "input" : "output";
	std::string key = (input ? In(ending, Inputs) : In(ending, Outputs)) ? fs::path(base).stem().string()
			  : base.rfind(prefix, 0) == 0 ? base.substr(prefix.size())
						       : base;
	std::string &file = input ? tests[key].in : tests[key].out;
	if (!file.empty())
		Refuse(c, name, std::string("is a second ") + (input ? "input" : "answer") + " of test " + key +
					" beside " + file + ": Kilonova refuses the archive");
	file = name;
}

// memory: MiB, written as Kilonova writes a number (256.000000).
void Reader::memory(const std::string &value)
{
	std::optional<std::string> mib = Seconds(value);
	size_t dot = mib ? mib->find('.') : std::string::npos;
	std::optional<unsigned long long> whole = mib ? Whole(mib->substr(0, dot)) : std::nullopt;
	if (!whole || *whole == 0 || *whole > 1000000000)
		Refuse(c, properties, "memory '" + value + "' is no memory limit in MiB, such as 256");
	else
		facts.memory_mib = (long)*whole;
	if (whole && dot != std::string::npos)
		c.warnings.push_back(c.source.label(properties) + ": memory " + value + " is not whole MiB: " +
				     std::to_string(*whole) + " MiB taken");
}

void Reader::property(const std::string &key, const std::string &value)
{
	if (key == "time") {
		facts.seconds = Seconds(value);
		if (!facts.seconds)
			Refuse(c, properties, "time '" + value + "' is no time in seconds, such as 1 or 2.5");
	} else if (key == "memory") {
		memory(value);
	} else if (key == "problem_name" && !value.empty()) {
		facts.names = {{"en", value}};
	} else if (key == "test_name") {
		facts.uuid_key.append("\ntest_name=").append(value);
	} else if (key == "groups" && !value.empty()) {
		groups = true;
	}
}

void Reader::read_properties()
{
	std::istringstream in(c.source.read(properties));
	std::string line;
	for (size_t n = 1; std::getline(in, line); n++) {
		line = Trim(line);
		if (line.empty() || line[0] == '#')
			continue;
		size_t eq = line.find('=');
		if (eq == std::string::npos) {
			Refuse(c, properties, "line " + std::to_string(n) + " is not key=value: Kilonova refuses the file");
			continue;
		}
		property(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
	}
}

// tests.txt: "ID POINTS" lines, as Kilonova reads them; other lines are
// passed over.
std::map<long, double> Reader::read_scores()
{
	std::map<long, double> points;
	std::istringstream in(c.source.read(scores));
	std::string line;
	while (std::getline(in, line)) {
		if (line.empty() || line[0] == '#')
			continue;
		std::istringstream fields(line);
		long id = 0;
		std::string value;
		if (!(fields >> id >> value))
			continue;
		char *end = nullptr;
		double v = std::strtod(value.c_str(), &end);
		if (end == value.c_str() || *end != '\0')
			continue;
		if (!points.emplace(id, v).second)
			Refuse(c, scores, "gives test " + std::to_string(id) + " twice: Kilonova refuses the file");
	}
	return points;
}

// The tests in Kilonova's order: by their names' ids, else by the names in
// byte order.
std::vector<Found> Reader::ordered()
{
	std::vector<Found> found;
	bool parse = true;
	for (const auto &[key, files] : tests) {
		if (files.in.empty())
			Refuse(c, files.out, "has no input: add " + key + ".in beside it");
		else if (files.out.empty())
			Refuse(c, files.in, "has no answer: add " + key + ".ok beside it");
		parse = parse && TestId(key).has_value();
		found.push_back({0, key, files, -1});
	}
	if (!c.faults.empty())
		return {};
	for (size_t i = 0; i < found.size(); i++)
		found[i].id = parse ? *TestId(found[i].key) : (long)i;
	std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.id < b.id; });
	for (size_t i = 1; i < found.size(); i++)
		if (found[i].id == found[i - 1].id)
			Refuse(c, found[i].files.in, "has the id " + std::to_string(found[i].id) + " of " +
							     found[i - 1].files.in + " too: Kilonova would keep both as one");
	return found;
}

// Each test's points: from tests.txt, else its share of what is left of
// 100, as Kilonova gives it.
void Reader::share_points(std::vector<Found> &found)
{
	std::map<long, double> given = scores.empty() ? std::map<long, double>() : read_scores();
	double left = 100;
	size_t unscored = 0;
	for (Found &f : found) {
		auto g = given.find(f.id);
		if (g != given.end())
			f.points = g->second;
		else
			unscored++;
		if (g != given.end() && g->second > 0)
			left -= g->second;
	}
	for (Found &f : found)
		if (f.points < 0)
			f.points = left / (double)unscored;
}

void Reader::stage_tests()
{
	std::vector<Found> found = ordered();
	if (!c.faults.empty())
		return;
	share_points(found);
	if (!c.faults.empty())
		return;
	double low = 1e300;
	double high = -1e300;
	full = 0;
	std::vector<StageTest> staged;
	for (const Found &f : found) {
		full += f.points;
		if (f.points != 0) {
			low = std::min(low, f.points);
			high = std::max(high, f.points);
		}
		staged.push_back({std::to_string(f.id), f.points == 0, f.files.in, f.files.out});
	}
	// Kilonova's package of the task shares 100 points as evenly as it
	// can: that is the task's rule, 5 a secret test, there.
	if (groups || std::fabs(full - 100) > 1e-6 || high - low > 1 + 1e-9)
		c.warnings.push_back(c.source.label(scores.empty() ? Properties : scores) +
				     ": the points of the tests are not taken: a secret test is worth 5 "
				     "points, a sample (0 points in Kilonova) 0");
	StageTests(c, staged, scores.empty() ? Properties : scores);
}

void Reader::stage_statements()
{
	for (const std::string &name : attachments) {
		fs::path p(name);
		std::string stem = p.stem().string();
		std::string format = p.extension().string();
		if (stem.rfind("statement-", 0) == 0 && (format == ".pdf" || format == ".md"))
			StageStatement(c, name, stem.substr(10), format.substr(1));
	}
}

// A submission as Kilonova exports it, ID-SCOREp.EXT: one of full points is
// accepted, one of fewer rejected. One that verif-pack put into a folder of
// the result it must get stays there.
void Reader::stage_submissions()
{
	static const std::regex exported("[0-9]+-([0-9]+(\\.[0-9]+)?)p(\\.[^.]*)?");
	static const char *const folders[] = {"accepted", "wrong_answer", "time_limit_exceeded",
					      "run_time_error", "rejected", "brute_force"};
	std::vector<std::string> unsaid;
	for (const std::string &name : submissions) {
		fs::path p(name);
		std::string folder = p.parent_path().filename().string();
		std::smatch m;
		std::string base = p.filename().string();
		if (p.parent_path().parent_path().filename() == "submissions" && In(folder, folders))
			StageSubmission(c, name, folder);
		else if (folder == "submissions" && std::regex_match(base, m, exported))
			StageSubmission(c, name, std::stod(m[1]) >= full - 1e-9 ? "accepted" : "rejected");
		else
			unsaid.push_back(name);
	}
	LeftOut(c, unsaid, "submissions whose names do not say their score (ID-SCOREp.cpp, as Kilonova exports them)");
}

} // namespace

bool IsKilonova(const Archive &source)
{
	return source.has(Properties) ||
	       std::any_of(source.names().begin(), source.names().end(),
			   [](const std::string &n) { return n.rfind("attachments/", 0) == 0; });
}

void ConvertKilonova(Conversion &c)
{
	Reader r{c};
	for (const std::string &name : c.source.names())
		r.sort(name);
	if (!r.properties.empty())
		r.read_properties();
	r.facts.origin = r.properties.empty() ? Properties : r.properties;
	if (!c.faults.empty())
		return;
	r.stage_tests();
	if (!c.faults.empty())
		return;
	for (const auto &[language, name] : r.facts.names)
		r.facts.uuid_key.append("\n").append(language).append("=").append(name);
	r.stage_statements();
	r.stage_submissions();
	WriteProblem(c, r.facts);
}
