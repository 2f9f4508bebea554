// The ICPC task folder that a conversion writes into its stage, in the
// legacy format: problem.yaml, .timelimit, data/, problem_statement/ and
// submissions/, each file with the source's file it came from.
#include "convert.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

// The origin is recorded only once the copy is made. A later entry for the same path does not
// replace this one, but Origin takes the last.
void Put(Conversion &c, const std::string &name, const std::string &to)
{
	c.source.copy(name, c.stage / to);
	c.origins.emplace_back(to, name);
}

// The origin may also be an option such as --memory, which Origin gives back without a label, or
// empty, which stands for the source as a whole.
void PutBytes(Conversion &c, const std::string &to, const std::string &bytes, const std::string &origin)
{
	fs::path path = c.stage / to;
	fs::create_directories(path.parent_path());
	// What Put placed there may be a link to the source's own file,
	// which is never written.
	fs::remove(path);
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), (std::streamsize)bytes.size());
	// Closing flushes what is still buffered, so the check below also sees a write that fails only
	// then, as on a full disk.
	out.close();
	if (!out)
		throw std::runtime_error(path.string() + ": cannot be written");
	c.origins.emplace_back(to, origin);
}

// Only records the fault and returns, so one run can tell several; callers look at c.faults to
// know when to stop.
void Refuse(Conversion &c, const std::string &name, const std::string &reason)
{
	c.faults.push_back({c.source.label(name), reason});
}

// Writes nothing while there is a fault, even one from an earlier step. Both limits are looked at
// before it returns, so a source that lacks both is told so at once.
void WriteProblem(Conversion &c, const Facts &facts)
{
	std::optional<std::string> seconds = c.seconds;
	if (!seconds && facts.seconds)
		seconds = Seconds(*facts.seconds).value_or(*facts.seconds); // what is no number the reader refuses
	std::optional<long> mib = c.memory_mib ? c.memory_mib : facts.memory_mib;
	if (!c.faults.empty())
		return; // a limit the source gives wrong is said already
	std::string of = facts.origin.empty() ? c.source.origin() : c.source.label(facts.origin);
	if (!seconds)
		c.faults.push_back({of, "gives no time limit: give it with --time-limit SECONDS"});
	if (!mib)
		c.faults.push_back({of, "gives no memory limit: give it with --memory MIB"});
	if (!c.faults.empty())
		return;
	YAML::Emitter yaml;
	yaml << YAML::BeginMap;
	// A single title is written as a plain string and its language dropped; several become a map
	// from language to title.
	if (facts.names.size() == 1) {
		yaml << YAML::Key << "name" << YAML::Value << YAML::DoubleQuoted << facts.names[0].second;
	} else if (!facts.names.empty()) {
		yaml << YAML::Key << "name" << YAML::Value << YAML::BeginMap;
		for (const auto &[language, name] : facts.names)
			yaml << YAML::Key << language << YAML::Value << YAML::DoubleQuoted << name;
		yaml << YAML::EndMap;
	}
	if (!facts.uuid_key.empty())
		yaml << YAML::Key << "uuid" << YAML::Value << NameUuid("verif-pack source\n" + facts.uuid_key);
	yaml << YAML::Key << "limits" << YAML::Value << YAML::BeginMap << YAML::Key << "memory" << YAML::Value
	     << *mib << YAML::EndMap;
	yaml << YAML::EndMap;
	// The origin follows whoever gave the limit, so a fault found later in this file points to the
	// option or to the source's file.
	PutBytes(c, "problem.yaml", std::string(yaml.c_str()) + "\n", c.memory_mib ? "--memory" : facts.origin);
	PutBytes(c, ".timelimit", *seconds + "\n", c.seconds ? "--time-limit" : facts.origin);
}

void StageTests(Conversion &c, const std::vector<StageTest> &tests, const std::string &from)
{
	// all_of is true of an empty list, so having no tests at all ends here too.
	if (std::all_of(tests.begin(), tests.end(), [](const StageTest &t) { return t.sample; })) {
		Refuse(c, from, "gives no secret test: every test is a sample, or there is none");
		return;
	}
	for (const StageTest &t : tests) {
		std::string to = std::string("data/") + (t.sample ? "sample/" : "secret/") + t.name;
		Put(c, t.in, to + ".in");
		Put(c, t.answer, to + ".ans");
	}
}

void StageStatement(Conversion &c, const std::string &from, const std::string &language,
		    const std::string &format)
{
	Put(c, from, "problem_statement/problem." + language + "." + format);
}

void StageSubmission(Conversion &c, const std::string &from, const std::string &folder)
{
	Put(c, from, "submissions/" + folder + "/" + fs::path(from).filename().string());
}

// Four names a, b, c, d give "a, b, c, ..."; three are listed whole, without the dots.
std::string Few(const std::vector<std::string> &names)
{
	std::string list;
	for (size_t i = 0; i < names.size() && i < 3; i++)
		list += (i == 0 ? "" : ", ") + names[i];
	return names.size() > 3 ? list + ", ..." : list;
}

void LeftOut(Conversion &c, const std::vector<std::string> &names, const std::string &why)
{
	if (!names.empty())
		c.warnings.push_back(c.source.origin() + ": " + std::to_string(names.size()) + " left out, " + why +
				     ": " + Few(names));
}

// On false the fault is recorded and node is left as it was. Only YAML's own exceptions are caught
// here.
bool LoadSourceYaml(Conversion &c, const std::string &name, YAML::Node &node)
{
	try {
		node = YAML::Load(c.source.read(name));
	} catch (const YAML::Exception &e) {
		// yaml-cpp counts lines and columns from 0, people from 1.
		c.faults.push_back({c.source.label(name) + ":" + std::to_string(e.mark.line + 1) + ":" +
					    std::to_string(e.mark.column + 1),
				    e.msg});
		return false;
	}
	return true;
}

bool Digits(const std::string &s)
{
	return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Digits are needed on both sides of a dot, so ".5" and "1." give null, as do signs, exponents and
// blanks.
std::optional<std::string> Seconds(const std::string &text)
{
	size_t dot = text.find('.');
	std::string whole = text.substr(0, dot);
	std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
	if (!Digits(whole) || (dot != std::string::npos && !Digits(fraction)))
		return std::nullopt;
	// The last digit stays even when it is 0, so "00.50" becomes "0.5".
	while (whole.size() > 1 && whole[0] == '0')
		whole.erase(0, 1);
	while (!fraction.empty() && fraction.back() == '0')
		fraction.pop_back();
	return fraction.empty() ? whole : whole + "." + fraction;
}

std::string Milliseconds(unsigned long long ms)
{
	std::string fraction = std::to_string(ms % 1000);
	// The padding keeps the place of the digits: 2050 leaves 50, which becomes "050" and so 2.05,
	// not 2.5. The text is then digits around a dot, so Seconds cannot give null.
	fraction.insert(0, 3 - fraction.size(), '0');
	return *Seconds(std::to_string(ms / 1000) + "." + fraction);
}

std::optional<unsigned long long> Whole(const std::string &text)
{
	// Any 18 digits fit in 64 bits, so stoull cannot throw; leading zeros count towards the 18.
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
	// The size is tested first because 3 - n.size() is unsigned and would wrap for a longer
	// number.
	return n.size() < 3 ? std::string(3 - n.size(), '0') + n : n;
}

std::string Origin(const Conversion &c, const std::string &path)
{
	// The slash at the end keeps a sibling folder whose name merely begins like the stage's from
	// matching.
	std::string stage = c.stage.string() + "/";
	if (path.rfind(stage, 0) != 0)
		return path == c.stage.string() ? c.source.origin() : path;
	std::string rel = path.substr(stage.size());
	// The last that was written there.
	auto o = std::find_if(c.origins.rbegin(), c.origins.rend(), [&](const auto &p) { return p.first == rel; });
	if (o == c.origins.rend() || o->second.empty())
		return c.source.origin();
	return o->second.rfind("--", 0) == 0 ? o->second : c.source.label(o->second);
}
