// The ICPC task folder that a conversion writes into its stage, in the
// legacy format: problem.yaml, .timelimit, data/, problem_statement/ and
// submissions/.
#include "convert.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <yaml-cpp/yaml.h>

namespace {

// Why a file could not be made or copied.
std::string Reason(const std::exception &e)
{
	if (const auto *fe = dynamic_cast<const fs::filesystem_error *>(&e))
		return fe->code().message();
	return e.what();
}

void Record(Conversion &c, const std::string &to, const std::string &from)
{
	if (!from.empty())
		c.origins.emplace_back(to, from);
}

// Writes bytes as the stage's file to; from is the source's file they
// come from, if any.
void Put(Conversion &c, const std::string &to, const std::string &bytes, const std::string &from)
{
	fs::path path = c.stage / to;
	std::error_code ec;
	fs::create_directories(path.parent_path(), ec);
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << bytes;
	out.close();
	if (ec || !out)
		c.faults.push_back({path.string(), "cannot be written" + (ec ? ": " + ec.message() : "")});
	else
		Record(c, to, from);
}

void Copy(Conversion &c, const std::string &from, const std::string &to)
{
	try {
		fs::path path = c.stage / to;
		fs::create_directories(path.parent_path());
		c.source.copy(from, path);
		Record(c, to, from);
	} catch (const std::exception &e) {
		Refuse(c, from, "cannot be copied: " + Reason(e));
	}
}

bool Digits(const std::string &s)
{
	return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

std::optional<std::string> Seconds(const std::string &text)
{
	size_t dot = text.find('.');
	std::string whole = text.substr(0, dot);
	std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
	if (!Digits(whole) || (dot != std::string::npos && !Digits(fraction)))
		return std::nullopt;
	while (whole.size() > 1 && whole[0] == '0')
		whole.erase(0, 1);
	while (!fraction.empty() && fraction.back() == '0')
		fraction.pop_back();
	return fraction.empty() ? whole : whole + "." + fraction;
}

std::string Milliseconds(unsigned long long ms)
{
	std::string fraction = std::to_string(ms % 1000);
	fraction.insert(0, 3 - fraction.size(), '0');
	return *Seconds(std::to_string(ms / 1000) + "." + fraction);
}

std::optional<unsigned long long> Whole(const std::string &text)
{
	if (!Digits(text) || text.size() > 18)
		return std::nullopt;
	return std::stoull(text);
}

std::string Trim(const std::string &s)
{
	size_t first = s.find_first_not_of(" \t\r\n");
	size_t last = s.find_last_not_of(" \t\r\n");
	return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

std::string CmsCodename(size_t i)
{
	std::string n = std::to_string(i);
	return n.size() < 3 ? std::string(3 - n.size(), '0') + n : n;
}

void Refuse(Conversion &c, const std::string &name, const std::string &reason)
{
	c.faults.push_back({c.source.label(name), reason});
}

void StageProblem(Conversion &c, const Facts &facts)
{
	std::optional<std::string> seconds = c.seconds ? c.seconds : facts.seconds;
	std::optional<long> mib = c.memory_mib ? c.memory_mib : facts.memory_mib;
	if (!c.faults.empty())
		return; // a limit the source gives wrong is said already
	if (!seconds)
		Refuse(c, facts.from, "gives no time limit: give it with --time-limit SECONDS");
	if (!mib)
		Refuse(c, facts.from, "gives no memory limit: give it with --memory MIB");
	if (!c.faults.empty())
		return;
	YAML::Emitter yaml;
	yaml << YAML::BeginMap;
	if (facts.names.size() == 1) {
		yaml << YAML::Key << "name" << YAML::Value << YAML::DoubleQuoted << facts.names[0].second;
	} else if (!facts.names.empty()) {
		yaml << YAML::Key << "name" << YAML::Value << YAML::BeginMap;
		for (const auto &[language, name] : facts.names)
			yaml << YAML::Key << language << YAML::Value << YAML::DoubleQuoted << name;
		yaml << YAML::EndMap;
	}
	yaml << YAML::Key << "uuid" << YAML::Value << NameUuid("verif-pack source\n" + facts.uuid_key);
	yaml << YAML::Key << "limits" << YAML::Value << YAML::BeginMap << YAML::Key << "memory"
	     << YAML::Value << *mib << YAML::EndMap;
	yaml << YAML::EndMap;
	Put(c, "problem.yaml", std::string(yaml.c_str()) + "\n", facts.from);
	Put(c, ".timelimit", *seconds + "\n", c.seconds ? std::string() : facts.from);
}

void StageTests(Conversion &c, const std::vector<StageTest> &tests, const std::string &from)
{
	if (std::all_of(tests.begin(), tests.end(), [](const StageTest &t) { return t.sample; })) {
		Refuse(c, from, "gives no secret test: every test is a sample, or there is none");
		return;
	}
	for (const StageTest &t : tests) {
		std::string to = std::string("data/") + (t.sample ? "sample/" : "secret/") + t.name;
		Copy(c, t.in, to + ".in");
		Copy(c, t.answer, to + ".ans");
	}
}

void StageStatement(Conversion &c, const std::string &from, const std::string &language,
		    const std::string &format)
{
	Copy(c, from, "problem_statement/problem." + language + "." + format);
}

void StageSubmission(Conversion &c, const std::string &from, const std::string &folder)
{
	Copy(c, from, "submissions/" + folder + "/" + fs::path(from).filename().string());
}

void LeftOut(Conversion &c, const std::vector<std::string> &names, const std::string &why)
{
	if (names.empty())
		return;
	std::string list;
	for (size_t i = 0; i < names.size() && i < 3; i++)
		list += (i == 0 ? "" : ", ") + names[i];
	if (names.size() > 3)
		list += ", ...";
	c.warnings.push_back(c.source.origin() + ": " + std::to_string(names.size()) + " left out, " +
			     why + ": " + list);
}
