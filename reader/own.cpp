// The packages that verif-pack makes for CMS, Kilonova, ejudge and DMOJ,
// read back as the writers in pack/ lay them out: each is told by the
// checker verif-pack put into it, and says what its judge takes.
#include "formats.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "languages.h"

namespace {

std::string Scalar(const YAML::Node &node)
{
	return node && node.IsScalar() ? node.Scalar() : std::string();
}

std::optional<long> Mib(const std::string &s, long per_mib = 1)
{
	if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 12)
		return std::nullopt;
	long n = std::stol(s) / per_mib;
	return n > 0 ? std::optional<long>(n) : std::nullopt;
}

// A test of the stage, with the source's files.
void PutTest(Conversion &c, bool sample, const std::string &name, const std::string &in, const std::string &answer)
{
	std::string dir = sample ? "data/sample/" : "data/secret/";
	for (const std::string *file : {&in, &answer})
		if (!c.source.has(*file))
			c.faults.push_back({c.source.label(*file), "is missing: the package is not whole"});
	if (!c.source.has(in) || !c.source.has(answer))
		return;
	Put(c, in, dir + name + ".in");
	Put(c, answer, dir + name + ".ans");
}

// The lines KEY=VALUE of a properties file.
std::map<std::string, std::string> Properties(const std::string &text)
{
	std::map<std::string, std::string> p;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		size_t eq = line.find('=');
		if (eq != std::string::npos && line[0] != '#')
			p[line.substr(0, eq)] = line.substr(eq + 1);
	}
	return p;
}

} // namespace

// nerix-cms/: task.yaml, input/inputN.txt, output/outputN.txt, the
// public tests the samples, statement/LANGUAGE.pdf.

bool IsOwnCms(const Archive &source)
{
	return source.has("task.yaml") && source.has("check/checker") && source.has("input/input0.txt");
}

void ConvertOwnCms(Conversion &c)
{
	YAML::Node yaml;
	if (!LoadSourceYaml(c, "task.yaml", yaml))
		return;
	long n = std::strtol(Scalar(yaml["n_input"]).c_str(), nullptr, 10);
	std::vector<bool> pub((size_t)std::max(n, 0L), false);
	std::istringstream list(Scalar(yaml["public_testcases"]));
	for (std::string i; std::getline(list, i, ',');)
		if (long k = std::strtol(i.c_str(), nullptr, 10); k >= 0 && k < n)
			pub[(size_t)k] = true;
	for (long i = 0; i < n; i++) {
		std::string k = std::to_string(i);
		PutTest(c, pub[(size_t)i], k, "input/input" + k + ".txt", "output/output" + k + ".txt");
	}
	for (const std::string &name : c.source.names()) {
		fs::path p(name);
		std::string code = CmsLanguageCode(p.stem().string());
		if (p.parent_path() == "statement" && p.extension() == ".pdf" && !code.empty())
			Put(c, name, "problem_statement/problem." + code + ".pdf");
	}
	c.first_language = Scalar(yaml["primary_language"]);
	Facts f{std::nullopt, std::nullopt, Mib(Scalar(yaml["memory_limit"])), "task.yaml"};
	if (yaml["title"])
		f.title = Scalar(yaml["title"]);
	if (yaml["time_limit"])
		f.seconds = Scalar(yaml["time_limit"]);
	WriteProblem(c, f);
}

// nerix-kilonova.zip: ID-nerix.in and .ok, tests.txt (a sample is worth
// 0), grader.properties, attachments/statement-LANG.pdf|md, submissions/.

bool IsOwnKilonova(const Archive &source)
{
	return source.has("grader.properties") && source.has("attachments/checker.cpp") &&
	       Properties(source.read("grader.properties"))["test_name"] == "nerix";
}

void ConvertOwnKilonova(Conversion &c)
{
	std::map<std::string, std::string> p = Properties(c.source.read("grader.properties"));
	std::istringstream scores(c.source.has("tests.txt") ? c.source.read("tests.txt") : "");
	for (std::string line; std::getline(scores, line);) {
		std::istringstream words(line);
		std::string id;
		std::string points;
		if (words >> id >> points)
			PutTest(c, std::strtod(points.c_str(), nullptr) == 0, id + "-nerix", id + "-nerix.in",
				id + "-nerix.ok");
	}
	const std::string statement = "attachments/statement-";
	for (const std::string &name : c.source.names()) {
		fs::path path(name);
		if (name.rfind(statement, 0) == 0 && (path.extension() == ".pdf" || path.extension() == ".md"))
			Put(c, name, "problem_statement/problem." + name.substr(statement.size()));
		else if (name.rfind("submissions/", 0) == 0)
			Put(c, name, name);
	}
	Facts f{p["problem_name"], std::nullopt, Mib(p["memory"]), "grader.properties"};
	if (p.count("time") != 0)
		f.seconds = p["time"];
	WriteProblem(c, f);
}

// nerix-ejudge/: problem.cfg, tests/001.dat with 001.ans, the samples the
// first tests, worth 0 in test_score_list.

bool IsOwnEjudge(const Archive &source)
{
	return source.has("problem.cfg") && source.has("verif-ejudge");
}

namespace {

// A value of problem.cfg, its quotes and escapes undone.
std::string Unquoted(const std::string &v)
{
	if (v.size() < 2 || v.front() != '"')
		return v;
	std::string s;
	for (size_t i = 1; i + 1 < v.size(); i++)
		s += v[i] == '\\' && i + 2 < v.size() ? v[++i] : v[i];
	return s;
}

} // namespace

void ConvertOwnEjudge(Conversion &c)
{
	std::map<std::string, std::string> cfg;
	std::istringstream text(c.source.read("problem.cfg"));
	for (std::string line; std::getline(text, line);) {
		size_t eq = line.find(" = ");
		if (eq != std::string::npos && line[0] != '#')
			cfg[line.substr(0, eq)] = Unquoted(line.substr(eq + 3));
	}
	size_t samples = 0;
	std::istringstream zeros(cfg["test_score_list"]);
	for (std::string z; zeros >> z && z == "0";)
		samples++;
	for (size_t i = 1;; i++) {
		std::string n = std::to_string(i);
		n.insert(0, 3 - std::min<size_t>(3, n.size()), '0');
		if (!c.source.has("tests/" + n + ".dat"))
			break;
		PutTest(c, i <= samples, n, "tests/" + n + ".dat", "tests/" + n + ".ans");
	}
	Facts f{cfg["long_name"], std::nullopt, std::nullopt, "problem.cfg"};
	std::string vm = cfg["max_vm_size"];
	if (!vm.empty() && vm.back() == 'M')
		f.memory_mib = Mib(vm.substr(0, vm.size() - 1));
	if (std::optional<long> ms = Mib(cfg["time_limit_millis"])) {
		std::string s = std::to_string(*ms / 1000) + "." + std::to_string(1000 + *ms % 1000).substr(1);
		f.seconds = s;
	}
	WriteProblem(c, f);
}

// nerix-dmoj/: init.yml, its pretest_test_cases the samples, test_cases
// the tests, tests: the submissions with their limits.

bool IsOwnDmoj(const Archive &source)
{
	return source.has("init.yml") && source.has("verif-testlib.cpp");
}

void ConvertOwnDmoj(Conversion &c)
{
	YAML::Node yaml;
	if (!LoadSourceYaml(c, "init.yml", yaml))
		return;
	for (const char *key : {"pretest_test_cases", "test_cases"})
		for (const YAML::Node &test : yaml[key]) {
			std::string in = Scalar(test["in"]);
			PutTest(c, key[0] == 'p', fs::path(in).stem().string(), in, Scalar(test["out"]));
		}
	Facts f{std::nullopt, std::nullopt, std::nullopt, "init.yml"};
	for (const YAML::Node &sub : yaml["tests"]) {
		std::string source = Scalar(sub["source"]);
		if (c.source.has(source))
			Put(c, source, source);
		if (!f.seconds && sub["time"])
			f.seconds = Scalar(sub["time"]);
		if (!f.memory_mib && sub["memory"])
			f.memory_mib = Mib(Scalar(sub["memory"]), 1024);
	}
	WriteProblem(c, f);
}
