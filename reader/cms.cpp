// A CMS task folder in the italy_yaml format, read as CMS's loader reads
// it: task.yaml (name, title, time_limit, memory_limit, n_input,
// public_testcases, the points), input/inputN.txt and output/outputN.txt
// from 0, the statements in statement/ (or testo/) by language, and sol/.
#include <algorithm>
#include <cmath>
#include <regex>

#include "formats.h"
#include "languages.h"

namespace {

const char *const TaskYaml = "task.yaml";

// The first of the keys that the map has, as the loader tries them.
YAML::Node Field(const YAML::Node &map, std::initializer_list<const char *> keys)
{
	const char *const *key =
		std::find_if(keys.begin(), keys.end(), [&](const char *k) { return map[k].IsDefined(); });
	return key == keys.end() ? YAML::Node(YAML::NodeType::Undefined) : map[*key];
}

struct Reader {
	Conversion &c;
	YAML::Node yaml{};
	Facts facts{TaskYaml, {}, {}, {}, {}};
	size_t count = 0;
	std::vector<bool> public_tests{};

	void fault(const std::string &reason) { Refuse(c, TaskYaml, reason); }
	void names();
	void limits();
	void read_tests();
	void read_samples();
	bool shared_differ(double each) const;
	std::vector<size_t> group_tests(const YAML::Node &selector, size_t &next) const;
	bool groups_differ(const YAML::Node &parameters) const;
	bool points_differ() const;
	void statements();
	void solutions();
};

void Reader::names()
{
	std::string name = Scalar(Field(yaml, {"name", "nome_breve"}));
	std::string title = Scalar(Field(yaml, {"title", "nome"}));
	if (!title.empty())
		facts.names.emplace_back("en", title);
	facts.uuid_key = "cms\n" + name + "\n" + title;
}

void Reader::limits()
{
	if (YAML::Node time = Field(yaml, {"time_limit", "timeout"})) {
		facts.seconds = Seconds(Scalar(time));
		if (!facts.seconds)
			fault("time_limit '" + Scalar(time) + "' is no time in seconds, such as 1 or 2.5");
	}
	if (YAML::Node memory = Field(yaml, {"memory_limit", "memlimit"})) {
		std::optional<unsigned long long> mib = Whole(Scalar(memory));
		if (!mib || *mib == 0 || *mib > 1000000000)
			fault("memory_limit '" + Scalar(memory) + "' is no memory limit in MiB, such as 256");
		else
			facts.memory_mib = (long)*mib;
	}
}

std::string Input(size_t i)
{
	return "input/input" + std::to_string(i) + ".txt";
}

std::string Output(size_t i)
{
	return "output/output" + std::to_string(i) + ".txt";
}

// n_input tests, or without it (CMS counts them in gen/GEN) the inputs
// there are from input0.txt on.
void Reader::read_tests()
{
	if (YAML::Node n = Field(yaml, {"n_input"})) {
		std::optional<unsigned long long> v = Whole(Scalar(n));
		if (!v || *v > 1000000) {
			fault("n_input '" + Scalar(n) + "' is no number of tests");
			return;
		}
		count = (size_t)*v;
	} else {
		while (c.source.has(Input(count)))
			count++;
	}
	size_t faults = c.faults.size();
	for (size_t i = 0; i < count; i++) {
		if (!c.source.has(Input(i)))
			Refuse(c, Input(i), "is missing: task.yaml's n_input is " + std::to_string(count));
		else if (!c.source.has(Output(i)))
			Refuse(c, Input(i), "has no answer: add " + Output(i) + " beside it");
	}
	if (c.faults.size() != faults)
		return;
	read_samples();
	if (c.faults.size() != faults)
		return;
	std::vector<StageTest> staged;
	for (size_t i = 0; i < count; i++)
		staged.push_back({std::to_string(i), public_tests[i], Input(i), Output(i)});
	StageTests(c, staged, TaskYaml);
}

// public_testcases: all, or the tests' numbers, 0, 2.
void Reader::read_samples()
{
	public_tests.assign(count, false);
	YAML::Node v = Field(yaml, {"public_testcases", "risultati"});
	if (!v || v.IsNull())
		return;
	std::string list = Scalar(v);
	if (list == "all") {
		public_tests.assign(count, true);
		return;
	}
	size_t start = 0;
	while (!list.empty() && start <= list.size()) {
		size_t comma = std::min(list.find(',', start), list.size());
		std::string item = Trim(list.substr(start, comma - start));
		std::optional<unsigned long long> i = Whole(item);
		if (!i || *i >= count) {
			fault("public_testcases: '" + item + "' is no test from 0 to n_input - 1");
			return;
		}
		public_tests[*i] = true;
		start = comma + 1;
	}
	if (list.empty() && !v.IsScalar())
		fault("public_testcases must be all or the tests' numbers, such as 0, 1");
}

// Whether every test worth each keeps the task's rule: a secret test 5, a
// sample 0.
bool Reader::shared_differ(double each) const
{
	for (size_t i = 0; i < count; i++)
		if (std::fabs(each - (public_tests[i] ? 0.0 : 5.0)) > 1e-9)
			return true;
	return false;
}

// The tests of a group: a count of the next ones, or a pattern that CMS
// matches at the start of their codenames (000, 001, ...).
std::vector<size_t> Reader::group_tests(const YAML::Node &selector, size_t &next) const
{
	std::vector<size_t> tests;
	if (std::optional<unsigned long long> n = Whole(Scalar(selector))) {
		for (size_t i = 0; i < *n; i++)
			tests.push_back(next++);
		return tests;
	}
	std::regex re(Scalar(selector));
	for (size_t i = 0; i < count; i++)
		if (std::regex_search(CmsCodename(i), re, std::regex_constants::match_continuous))
			tests.push_back(i);
	return tests;
}

// Whether the groups of GroupMin, GroupMul or GroupThreshold break the
// rule: the task's groups are the samples together at 0 points and each
// secret test alone at 5, as verif-pack's own nerix-cms/ writes them.
bool Reader::groups_differ(const YAML::Node &parameters) const
{
	if (!parameters.IsSequence())
		return true;
	try {
		size_t next = 0;
		for (const YAML::Node &group : parameters) {
			if (!group.IsSequence() || group.size() < 2)
				return true;
			double points = group[0].as<double>();
			std::vector<size_t> tests = group_tests(group[1], next);
			auto sample = [&](size_t i) { return i < count && public_tests[i]; };
			bool samples = std::all_of(tests.begin(), tests.end(), sample);
			bool one = tests.size() == 1 && tests[0] < count && !sample(tests[0]);
			if (!tests.empty() && !(samples && points == 0) && !(one && points == 5))
				return true;
		}
	} catch (const std::exception &) {
		return true;
	}
	return false;
}

// Whether the points that CMS gives differ from the task's rule, read as
// its loader reads them: score_type with its parameters when n_input is
// given too, else the groups of gen/GEN, else total_value (100) shared.
bool Reader::points_differ() const
{
	YAML::Node type = Field(yaml, {"score_type"});
	YAML::Node parameters = Field(yaml, {"score_type_parameters"});
	double tests = (double)std::max<size_t>(count, 1);
	if (!type || !parameters || !Field(yaml, {"n_input"})) {
		if (c.source.has("gen/GEN"))
			return true; // its #ST: lines make groups; without them, 100 in all
		YAML::Node total = Field(yaml, {"total_value"});
		return shared_differ((total ? std::strtod(Scalar(total).c_str(), nullptr) : 100.0) / tests);
	}
	if (Scalar(type) == "Sum")
		return shared_differ(std::strtod(Scalar(parameters).c_str(), nullptr));
	if (Scalar(type) == "GroupMin" || Scalar(type) == "GroupMul" || Scalar(type) == "GroupThreshold")
		return groups_differ(parameters);
	return true;
}

// statement/LANGUAGE.pdf by CMS's names of the languages, else
// statement/statement.pdf in primary_language (it, when none is given).
void Reader::statements()
{
	std::string folder;
	for (const char *f : {"statement", "testo"}) {
		bool there = std::any_of(c.source.names().begin(), c.source.names().end(),
					 [&](const std::string &n) { return n.rfind(std::string(f) + "/", 0) == 0; });
		if (there && !folder.empty())
			fault("both statement/ and testo/ are there: CMS's loader refuses the task; keep one");
		if (there)
			folder = f;
	}
	if (folder.empty())
		return;
	std::vector<std::pair<std::string, std::string>> found; // language, file
	for (const std::string &name : c.source.names()) {
		fs::path p(name);
		const std::string *code = LanguageCode(p.stem().string());
		if (p.parent_path() == folder && p.extension() == ".pdf" && code != nullptr)
			found.emplace_back(*code, name);
	}
	std::string single = folder + "/" + folder + ".pdf";
	if (found.empty() && c.source.has(single)) {
		std::string primary = Scalar(Field(yaml, {"primary_language"}));
		found.emplace_back(primary.empty() ? "it" : primary, single);
	} else if (c.source.has(single)) {
		LeftOut(c, {single}, "as CMS's loader leaves it beside the statements by language");
	}
	for (const auto &[language, name] : found)
		StageStatement(c, name, language, "pdf");
}

// sol/ holds solutions and graders, but says nothing of what a solution
// must get.
void Reader::solutions()
{
	std::vector<std::string> sol;
	for (const std::string &name : c.source.names())
		if (fs::path(name).parent_path() == "sol")
			sol.push_back(name);
	LeftOut(c, sol, "as CMS's task folder does not say what each of its solutions must get");
}

} // namespace

bool IsCms(const Archive &source)
{
	return source.has(TaskYaml);
}

void ConvertCms(Conversion &c)
{
	Reader r{c};
	if (!LoadSourceYaml(c, TaskYaml, r.yaml))
		return;
	if (!r.yaml.IsMap()) {
		r.fault("is not a map of fields, such as name: nerix");
		return;
	}
	r.names();
	r.limits();
	r.read_tests();
	if (!c.faults.empty())
		return;
	if (r.points_differ())
		c.warnings.push_back(c.source.label(TaskYaml) +
				     ": the points of the tests are not taken: a secret test is worth 5 "
				     "points, a sample 0");
	r.statements();
	r.solutions();
	c.first_language = Scalar(Field(r.yaml, {"primary_language"}));
	WriteProblem(c, r.facts);
}
