// nerix-cms/, the task folder that CMS's italy_yaml loader imports. That
// loader weighs tests only equally (total_value over the tests), or by the
// subtasks of gen/GEN, whose points must add up to 100: neither gives a
// sample 0 and every other test 5. So the folder holds the secret tests
// alone, each worth 5, and the samples stay in the statement.
#include <algorithm>

#include "packages.h"
#include "parts.h"

namespace {

const Source *Statement(const Task &task)
{
	// The 2023-07-draft format keeps the statement in statement/.
	for (const char *name : {"problem_statement/problem.pdf", "problem_statement/problem.en.pdf",
				 "statement/problem.pdf", "statement/problem.en.pdf"}) {
		auto file = std::find_if(task.extra.begin(), task.extra.end(),
					 [name](const Source &s) { return s.relative == name; });
		if (file != task.extra.end())
			return &*file;
	}
	return nullptr;
}

} // namespace

void WriteCms(Out &out)
{
	const Task &task = out.task;
	fs::path dir = out.dir / "nerix-cms";
	size_t index = 0;
	for (const Test &test : task.tests) {
		if (test.sample)
			continue;
		std::string n = std::to_string(index++);
		out.placer.place(test.in, dir / "input" / ("input" + n + ".txt"));
		out.placer.place(test.answer, dir / "output" / ("output" + n + ".txt"));
	}
	const Source *statement = Statement(task);
	if (statement != nullptr)
		out.placer.place(statement->path, dir / "statement" / "english.pdf");
	WriteFile(dir / "check" / "checker", Part_cms_checker.bytes(), true);

	YAML::Emitter yaml;
	yaml << YAML::BeginMap;
	yaml << YAML::Key << "name" << YAML::Value << TaskName;
	yaml << YAML::Key << "title" << YAML::Value << task.title;
	yaml << YAML::Key << "infile" << YAML::Value << "nerix.in";
	yaml << YAML::Key << "outfile" << YAML::Value << "nerix.out";
	yaml << YAML::Key << "time_limit" << YAML::Value << YAML::Load(Seconds(task.seconds_or_default()));
	yaml << YAML::Key << "memory_limit" << YAML::Value << task.memory_mib;
	yaml << YAML::Key << "n_input" << YAML::Value << index;
	yaml << YAML::Key << "total_value" << YAML::Value << TestPoints * index;
	yaml << YAML::Key << "public_testcases" << YAML::Value << YAML::DoubleQuoted << "";
	yaml << YAML::Key << "token_mode" << YAML::Value << "disabled";
	if (statement != nullptr)
		yaml << YAML::Key << "primary_language" << YAML::Value << "en";
	yaml << YAML::EndMap;
	if (!yaml.good())
		throw WriteError(dir / "task.yaml", yaml.GetLastError());
	WriteFile(dir / "task.yaml", std::string(yaml.c_str()) + "\n");
}
