// nerix-dmoj/, a DMOJ problem folder: init.yml, the tests loose beside it,
// and the single source of verif-testlib, which DMOJ builds as a bridged
// testlib checker. DMOJ's programs read stdin and write stdout, and the
// site sets the limits.
#include "packages.h"
#include "parts.h"

namespace {

void Cases(YAML::Emitter &yaml, const char *key, const std::vector<std::string> &names, int points)
{
	yaml << YAML::Key << key << YAML::Value << YAML::BeginSeq;
	for (const std::string &name : names) {
		yaml << YAML::Flow << YAML::BeginMap;
		yaml << YAML::Key << "in" << YAML::Value << name + ".in";
		yaml << YAML::Key << "out" << YAML::Value << name + ".out";
		yaml << YAML::Key << "points" << YAML::Value << points;
		yaml << YAML::EndMap;
	}
	yaml << YAML::EndSeq;
}

} // namespace

void WriteDmoj(Out &out)
{
	const Task &task = out.task;
	fs::path dir = out.dir / "nerix-dmoj";
	std::vector<std::string> samples;
	std::vector<std::string> secrets;
	for (const Test &test : task.tests) {
		std::vector<std::string> &group = test.sample ? samples : secrets;
		std::string name = (test.sample ? "s" : "") + std::to_string(group.size() + 1);
		out.placer.place(test.in, dir / (name + ".in"));
		out.placer.place(test.answer, dir / (name + ".out"));
		group.push_back(name);
	}
	WriteFile(dir / "verif-testlib.cpp", Part_testlib_source.bytes());

	YAML::Emitter yaml;
	yaml << YAML::BeginMap;
	yaml << YAML::Key << "checker" << YAML::Value << YAML::BeginMap;
	yaml << YAML::Key << "name" << YAML::Value << "bridged";
	yaml << YAML::Key << "args" << YAML::Value << YAML::BeginMap;
	yaml << YAML::Key << "files" << YAML::Value << "verif-testlib.cpp";
	yaml << YAML::Key << "lang" << YAML::Value << "CPP17";
	yaml << YAML::Key << "type" << YAML::Value << "testlib";
	yaml << YAML::EndMap << YAML::EndMap;
	if (!samples.empty())
		Cases(yaml, "pretest_test_cases", samples, 0);
	Cases(yaml, "test_cases", secrets, TestPoints);
	yaml << YAML::EndMap;
	if (!yaml.good())
		throw WriteError(dir / "init.yml", yaml.GetLastError());
	WriteFile(dir / "init.yml", std::string(yaml.c_str()) + "\n");
}
