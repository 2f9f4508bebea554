// The table of formats, and the ICPC task folder itself, which needs a
// stage only when it is zipped or an option changes its limits.
#include "formats.h"

#include <algorithm>
#include <functional>

const Format Formats[] = {
	{"a task folder that verif-pack made (nerix/, nerix.zip)", IsOwnIcpc, ConvertOwnIcpc},
	{"an ICPC task folder", IsIcpc, ConvertIcpc},
	{"an ejudge problem that verif-pack made (nerix-ejudge/)", IsOwnEjudge, ConvertOwnEjudge},
	{"a DMOJ problem that verif-pack made (nerix-dmoj/)", IsOwnDmoj, ConvertOwnDmoj},
	{"a Polygon package", IsPolygon, ConvertPolygon},
	{"a CMS task (italy_yaml)", IsCms, ConvertCms},
	// After Polygon: a Polygon package may hold files named like
	// Kilonova's.
	{"a Kilonova archive", IsKilonova, ConvertKilonova},
	// Last: any N-nerix.in makes a Romanian archive, and a Kilonova
	// archive holds such tests too.
	{"a Romanian archive", IsRomanian, ConvertRomanian},
};
const size_t FormatCount = sizeof Formats / sizeof Formats[0];

const Format *FormatOf(const Archive &source)
{
	const auto *f = std::find_if(Formats, Formats + FormatCount, [&](const Format &x) { return x.is(source); });
	return f == Formats + FormatCount ? nullptr : f;
}

// The ICPC task folder.

bool IsIcpc(const Archive &source)
{
	return source.has("problem.yaml");
}

namespace {

// problem.yaml with the options' limits in it: the memory limit, and the
// time limit of the 2023-07-draft format, whose .timelimit is refused.
void Limits(Conversion &c, bool &draft)
{
	YAML::Node yaml;
	draft = false;
	try {
		yaml = YAML::Load(c.source.read("problem.yaml"));
	} catch (const YAML::Exception &) {
		yaml = YAML::Node(YAML::NodeType::Undefined);
	}
	// What the reader refuses it tells of the file as it is.
	YAML::Node limits = yaml.IsMap() ? yaml["limits"] : YAML::Node();
	if (!(yaml.IsMap() || yaml.IsNull()) || !(!limits || limits.IsMap())) {
		Put(c, "problem.yaml", "problem.yaml");
		return;
	}
	std::string version = yaml["problem_format_version"] ? yaml["problem_format_version"].as<std::string>("") : "";
	draft = version == "2023-07-draft" || version == "2023-07";
	if (c.memory_mib)
		yaml["limits"]["memory"] = *c.memory_mib;
	if (c.seconds && draft)
		yaml["limits"]["time_limit"] = *c.seconds;
	YAML::Emitter out;
	out << yaml;
	PutBytes(c, "problem.yaml", std::string(out.c_str()) + "\n", "problem.yaml");
}

} // namespace

namespace {

// The task folder's files into the stage but those that left says to
// leave out, with the options' limits.
void CopyTask(Conversion &c, const std::function<bool(const std::string &)> &left)
{
	bool draft = false;
	bool options = c.seconds || c.memory_mib;
	if (options)
		Limits(c, draft);
	for (const std::string &name : c.source.names())
		if (!left(name) && (!options || (name != "problem.yaml" && (name != ".timelimit" || draft || !c.seconds))))
			Put(c, name, name);
	if (c.seconds && !draft)
		PutBytes(c, ".timelimit", *c.seconds + "\n", "--time-limit");
}

} // namespace

void ConvertIcpc(Conversion &c)
{
	CopyTask(c, [](const std::string &) { return false; });
}

// verif-pack's own ICPC package: the task folder, with the output
// validator that verif-pack put into it (and its input validator, when it
// is the only one) left out, as verif-pack adds them again, and the
// statement that nerix.zip adds for DOMjudge, a copy of another.

bool IsOwnIcpc(const Archive &source)
{
	return source.has("problem.yaml") &&
	       (source.has("output_validators/verif/verif-icpc.cpp") || source.has("output_validator/verif-icpc.cpp"));
}

namespace {

bool Under(const std::string &name, const std::string &folder)
{
	return name.rfind(folder + "/", 0) == 0;
}

// The language of the statement that name copies, or empty: only a zip
// holds such a copy.
std::string CopiedStatement(const Archive &source, const std::string &name)
{
	const std::string folder = "problem_statement/problem.";
	if (!source.folder().empty() || name.rfind(folder, 0) != 0 ||
	    std::count(name.begin() + (long)folder.size(), name.end(), '.') != 0)
		return "";
	std::string format = name.substr(folder.size());
	std::string bytes;
	for (const std::string &other : source.names()) {
		size_t dot = other.rfind('.');
		if (other == name || other.rfind(folder, 0) != 0 || dot <= folder.size() ||
		    other.substr(dot + 1) != format || other.find('/', folder.size()) != std::string::npos)
			continue;
		if (bytes.empty())
			bytes = source.read(name);
		if (source.read(other) == bytes)
			return other.substr(folder.size(), dot - folder.size());
	}
	return "";
}

} // namespace

void ConvertOwnIcpc(Conversion &c)
{
	const Archive &s = c.source;
	size_t inputs = (size_t)std::count_if(s.names().begin(), s.names().end(),
					      [](const std::string &n) { return Under(n, "input_validators"); });
	CopyTask(c, [&](const std::string &name) {
		if (Under(name, "output_validators") || Under(name, "output_validator") ||
		    (name == "input_validators/text_input.cpp" && inputs == 1))
			return true;
		std::string copied = CopiedStatement(s, name);
		if (!copied.empty())
			c.first_language = copied;
		return !copied.empty();
	});
}
