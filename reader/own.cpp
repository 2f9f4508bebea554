// The packages that verif-pack makes for ejudge and DMOJ, read back as the
// writers in pack/ lay them out: each is told by the checker verif-pack
// put into it, and says what its judge takes.
#include "formats.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace {

// A positive number of MiB, from per_mib units.
std::optional<long> Mib(const std::string &s, long per_mib = 1)
{
	std::optional<unsigned long long> n = s.size() > 12 ? std::nullopt : Whole(s);
	if (!n || *n / (unsigned long long)per_mib == 0)
		return std::nullopt;
	return (long)(*n / (unsigned long long)per_mib);
}

// A test of the stage, with the source's files.
void PutTest(Conversion &c, bool sample, const std::string &name, const std::string &in, const std::string &answer)
{
	std::string dir = sample ? "data/sample/" : "data/secret/";
	for (const std::string *file : {&in, &answer})
		if (!c.source.has(*file))
			Refuse(c, *file, "is missing: the package is not whole");
	if (!c.source.has(in) || !c.source.has(answer))
		return;
	Put(c, in, dir + name + ".in");
	Put(c, answer, dir + name + ".ans");
}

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

// nerix-ejudge/: problem.cfg, tests/001.dat with 001.ans, the samples the
// first tests, worth 0 in test_score_list.

bool IsOwnEjudge(const Archive &source)
{
	return source.has("problem.cfg") && source.has("verif-ejudge");
}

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
	Facts f{"problem.cfg", {}, std::nullopt, std::nullopt, ""};
	if (!cfg["long_name"].empty())
		f.names = {{"", cfg["long_name"]}};
	std::string vm = cfg["max_vm_size"];
	if (!vm.empty() && vm.back() == 'M')
		f.memory_mib = Mib(vm.substr(0, vm.size() - 1));
	if (std::optional<unsigned long long> ms = Whole(cfg["time_limit_millis"]); ms && *ms > 0)
		f.seconds = Milliseconds(*ms);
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
	Facts f{"init.yml", {}, std::nullopt, std::nullopt, ""};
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
