// nerix-cms/, the task folder that CMS's italy_yaml loader imports: the
// samples first, public and worth 0 points, then the secret tests at 5
// points each. task.yaml states the points as a score type of its own,
// GroupMin with one group a test, which the loader takes as it is when
// score_type, score_type_parameters and n_input are all given. Each group
// names its tests by a pattern on CMS's codenames (000, 001, ...), not by a
// count, since CMS orders codenames as text and 1000 comes before 101.

#include "convert.h"
#include "languages.h"
#include "packages.h"
#include "parts.h"
#include "text.h"

namespace {

// The groups of GroupMin: the samples together at 0 points, then each
// secret test alone at 5.
void ScoreGroups(YAML::Emitter &yaml, const Task &task)
{
	std::string samples;
	for (size_t i = 0; i < task.samples(); i++)
		samples += (i == 0 ? "" : "|") + CmsCodename(i);
	yaml << YAML::BeginSeq;
	if (!samples.empty())
		yaml << YAML::Flow << YAML::BeginSeq << 0 << "^(" + samples + ")$" << YAML::EndSeq;
	for (size_t i = task.samples(); i < task.tests.size(); i++)
		yaml << YAML::Flow << YAML::BeginSeq << TestPoints << "^" + CmsCodename(i) + "$"
		     << YAML::EndSeq;
	yaml << YAML::EndSeq;
}

} // namespace

void WriteCms(Out &out)
{
	const Task &task = out.task;
	fs::path dir = out.dir / "nerix-cms";
	std::string pub;
	size_t index = 0;
	for (const Test &test : task.tests) {
		std::string n = std::to_string(index++);
		out.placer.place(test.in, dir / "input" / ("input" + n + ".txt"));
		out.placer.place(test.answer, dir / "output" / ("output" + n + ".txt"));
		if (test.sample)
			pub += (pub.empty() ? "" : ",") + n;
	}
	std::string primary; // the first statement's language: English, if there is one
	for (const Statement &s : task.statements) {
		const std::string *name = LanguageName(s.language);
		if (s.format != "pdf" || name == nullptr)
			continue;
		out.placer.place(s.path, dir / "statement" / (*name + ".pdf"));
		if (primary.empty())
			primary = s.language;
	}
	WriteFile(dir / "check" / "checker", Part_cms_checker.bytes(), true);

	YAML::Emitter yaml;
	yaml << YAML::BeginMap;
	yaml << YAML::Key << "name" << YAML::Value << TaskName;
	yaml << YAML::Key << "title" << YAML::Value << Text{task.title};
	yaml << YAML::Key << "infile" << YAML::Value << "nerix.in";
	yaml << YAML::Key << "outfile" << YAML::Value << "nerix.out";
	yaml << YAML::Key << "time_limit" << YAML::Value << YAML::Load(Seconds(task.seconds_or_default()));
	yaml << YAML::Key << "memory_limit" << YAML::Value << task.memory_mib;
	yaml << YAML::Key << "n_input" << YAML::Value << index;
	yaml << YAML::Key << "score_type" << YAML::Value << "GroupMin";
	yaml << YAML::Key << "score_type_parameters" << YAML::Value;
	ScoreGroups(yaml, task);
	yaml << YAML::Key << "public_testcases" << YAML::Value << YAML::DoubleQuoted << pub;
	yaml << YAML::Key << "token_mode" << YAML::Value << "disabled";
	if (!primary.empty())
		yaml << YAML::Key << "primary_language" << YAML::Value << primary;
	yaml << YAML::EndMap;
	if (!yaml.good())
		throw WriteError(dir / "task.yaml", yaml.GetLastError());
	WriteFile(dir / "task.yaml", std::string(yaml.c_str()) + "\n");
}
