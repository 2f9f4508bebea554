// What the task folder holds: problem.yaml's fields, the limits, the tests
// and the files that go into the ICPC package as they are.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "task.h"

const char *const TaskName = "nerix";

size_t Task::samples() const
{
	return (size_t)std::count_if(tests.begin(), tests.end(), [](const Test &t) { return t.sample; });
}

double Task::seconds_or_default() const
{
	return seconds ? std::stod(*seconds) : 1.0;
}

namespace {

// A test's files: its input and its answers.
struct Pair {
	const Source *in = nullptr;
	const Source *ans = nullptr;
	const Source *ok = nullptr;
};

struct Reader {
	Task &task;
	std::vector<Fault> faults;

	void fault(const fs::path &p, const std::string &reason)
	{
		faults.push_back({p.string(), reason});
	}
	fs::path yaml_path() const { return task.dir / "problem.yaml"; }
	void yaml_fault(const std::string &reason) { fault(yaml_path(), reason); }

	void format();
	void type();
	void validation();
	void title();
	void limits();
	void time_file(const Source &file);
	void uuid();
	void tests(const std::vector<const Source *> &data);
	void test_file(const Source &file, std::map<std::string, Pair> (&groups)[2]);
	void pairs(const std::map<std::string, Pair> &group, bool sample);
};

// A time limit in seconds, such as 1 or 2.5: digits, maybe with a
// fraction, of at least one millisecond and at most what ejudge holds in
// its time_limit_millis, an int. Less than a millisecond would round to 0,
// which ejudge takes for no limit at all.
bool IsTimeLimit(const std::string &s)
{
	size_t digits = s.find_first_not_of("0123456789");
	if (digits == std::string::npos)
		digits = s.size();
	if (digits == 0)
		return false;
	if (digits < s.size()) {
		std::string fraction = s.substr(digits + 1);
		if (s[digits] != '.' || fraction.empty() ||
		    fraction.find_first_not_of("0123456789") != std::string::npos)
			return false;
	}
	double millis = std::strtod(s.c_str(), nullptr) * 1000;
	return millis <= INT_MAX && std::lround(millis) >= 1;
}

// The time limit without leading zeros, which YAML 1.1 takes for octal.
std::string Canonical(std::string s)
{
	while (s.size() > 1 && s[0] == '0' && s[1] != '.')
		s.erase(0, 1);
	return s;
}

// The field key of the map node, or an undefined node: a lookup through a
// const node, which never adds the key.
YAML::Node Field(const YAML::Node &map, const char *key)
{
	return map[key];
}

void Reader::format()
{
	YAML::Node v = Field(task.yaml, "problem_format_version");
	if (!v)
		return;
	std::string s = Scalar(v);
	// problemtools reads 2023-07 as 2023-07-draft.
	if (s == "2023-07-draft" || s == "2023-07")
		task.draft = true;
	else if (s != "legacy")
		yaml_fault("problem_format_version '" + s + "' is not taken: write legacy or 2023-07-draft");
}

void Reader::type()
{
	YAML::Node v = Field(task.yaml, "type");
	if (!v)
		return;
	std::string type = v.IsSequence() && v.size() == 1 ? Scalar(v[0]) : Scalar(v);
	if (type != "pass-fail")
		yaml_fault("type '" + (type.empty() ? std::string("...") : type) +
			   "' is not taken: the checker judges pass-fail only");
}

void Reader::validation()
{
	YAML::Node v = Field(task.yaml, "validation");
	if (v && Scalar(v) != "custom")
		yaml_fault("validation '" + Scalar(v) +
			   "' is not taken: the package's output validator is verif-icpc; "
			   "write validation: custom or leave it out");
}

void Reader::title()
{
	YAML::Node v = Field(task.yaml, "name");
	if (!v) {
		task.title = "Nerix";
		return;
	}
	if (v.IsScalar()) {
		task.title = v.Scalar();
		return;
	}
	if (v.IsMap() && v.size() > 0) {
		if (!std::all_of(v.begin(), v.end(), [](const auto &pair) { return pair.second.IsScalar(); })) {
			yaml_fault("name: each language's name must be text");
			return;
		}
		task.title = Field(v, "en") ? Scalar(Field(v, "en")) : Scalar(v.begin()->second);
		return;
	}
	yaml_fault("name must be text, or a map of languages to text");
}

void Reader::limits()
{
	// yaml-cpp's nodes are references: assigning one writes into the
	// document, so each node here is made once.
	const YAML::Node found = Field(task.yaml, "limits");
	const YAML::Node limits = found ? found : YAML::Node(YAML::NodeType::Map);
	if (!limits.IsMap()) {
		yaml_fault("limits must be a map, such as limits: {memory: 256}");
		return;
	}
	YAML::Node memory = Field(limits, "memory");
	YAML::Node time = Field(limits, "time_limit");
	std::string mib = Scalar(memory);
	if (!memory)
		task.memory_default = true;
	else if (mib.empty() || mib.size() > 9 || !std::all_of(mib.begin(), mib.end(), ::isdigit) ||
		 std::stol(mib) == 0)
		yaml_fault("limits: memory '" + mib + "' is no memory limit: write it in MiB, such as 256");
	else
		task.memory_mib = std::stol(mib);
	if (time && !task.draft)
		yaml_fault("limits: time_limit is not taken in this format (problemtools rejects it): "
			   "write the time limit in .timelimit, or write problem_format_version: 2023-07-draft");
	else if (time && !IsTimeLimit(Scalar(time)))
		yaml_fault("limits: time_limit '" + Scalar(time) + "' is no time limit in seconds, such as 1 or 2.5");
	else if (time)
		task.seconds = Canonical(Scalar(time));
}

void Reader::time_file(const Source &file)
{
	if (task.draft) {
		fault(file.path, "is not taken with problem_format_version 2023-07-draft: "
				 "write limits: time_limit in problem.yaml");
		return;
	}
	std::ifstream in(file.path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	std::string s = text.str();
	size_t first = s.find_first_not_of(" \t\r\n");
	size_t last = s.find_last_not_of(" \t\r\n");
	s = first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
	if (!in || !IsTimeLimit(s))
		fault(file.path, "'" + s + "' is no time limit in seconds, such as 1 or 2.5");
	else
		task.seconds = Canonical(s);
}

void Reader::uuid()
{
	if (YAML::Node v = Field(task.yaml, "uuid")) {
		if (Scalar(v).empty())
			yaml_fault("uuid must be text");
		task.uuid = Scalar(v);
		return;
	}
	// What names the task, and nothing that is edited: the folder's own
	// name, however the path to it is written, and the names in
	// problem.yaml, of the task and of whose it is.
	std::error_code ec;
	fs::path real = fs::canonical(task.dir, ec);
	std::string what = "verif-pack task\n" + real.filename().string();
	YAML::Node name = Field(task.yaml, "name");
	if (name && name.IsScalar())
		what += "\n" + name.Scalar();
	else if (name && name.IsMap())
		for (const auto &pair : name)
			what += "\n" + Scalar(pair.first) + "=" + Scalar(pair.second);
	for (const char *key : {"source", "author", "rights_owner"})
		if (YAML::Node v = Field(task.yaml, key))
			what += std::string("\n") + key + "=" + YAML::Dump(v);
	task.uuid = NameUuid(what);
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// The run of digits at s[i], without its leading zeros; i moves past it.
std::string Digits(const std::string &s, size_t &i)
{
	while (i < s.size() && s[i] == '0')
		i++;
	size_t start = i;
	while (i < s.size() && IsDigit(s[i]))
		i++;
	return s.substr(start, i - start);
}

// Natural order: runs of digits compare as numbers, so 2 comes before 10.
bool NaturalLess(const std::string &a, const std::string &b)
{
	size_t i = 0;
	size_t j = 0;
	while (i < a.size() && j < b.size()) {
		if (IsDigit(a[i]) && IsDigit(b[j])) {
			std::string x = Digits(a, i);
			std::string y = Digits(b, j);
			if (x.size() != y.size())
				return x.size() < y.size();
			if (x != y)
				return x < y;
		} else if (a[i] != b[j]) {
			return a[i] < b[j];
		} else {
			i++;
			j++;
		}
	}
	if ((i < a.size()) != (j < b.size()))
		return j < b.size();
	return a < b;
}

bool IsTestEnding(const std::string &ending)
{
	return ending == ".in" || ending == ".ans" || ending == ".ok";
}

// problemtools' rule for a test's name, [a-zA-Z0-9][a-zA-Z0-9_.-]*, and
// room for its .ans in a file name of 255 bytes.
bool IsTestName(const std::string &name)
{
	auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c); };
	return !name.empty() && name.size() <= 251 && alnum(name[0]) &&
	       std::all_of(name.begin(), name.end(),
			   [&](char c) { return alnum(c) || c == '_' || c == '.' || c == '-'; });
}

// A file of data/ that the ICPC package keeps beside the tests: the flags
// of a group (testdata.yaml, at any level), a test's hint, description or
// illustration.
bool IsDataFile(const fs::path &relative)
{
	static const char *const endings[] = {".hint", ".desc", ".png", ".jpg", ".jpeg", ".svg"};
	std::string ending = relative.extension().string();
	size_t depth = (size_t)std::distance(relative.begin(), relative.end());
	return relative.filename() == "testdata.yaml" ||
	       (depth == 3 && std::find(std::begin(endings), std::end(endings), ending) != std::end(endings));
}

// The test file under data/ into its group's pairs, or a fault.
void Reader::test_file(const Source &file, std::map<std::string, Pair> (&groups)[2])
{
	std::string ending = file.relative.extension().string();
	if (!IsTestEnding(ending)) {
		std::string lower = Lower(ending);
		if (IsTestEnding(lower))
			fault(file.path, ("the ending " + ending + " is not taken: write it in lower case, ") += lower);
		return;
	}
	auto part = ++file.relative.begin();
	std::string group = part->string();
	bool deeper = ++part != file.relative.end() && ++part != file.relative.end();
	if (group != "sample" && group != "secret")
		fault(file.path, "a test outside data/sample and data/secret: move it into one of them");
	else if (deeper)
		fault(file.path, std::string("tests in subfolders are not taken: put them straight into data/") += group);
	else if (!IsTestName(file.relative.stem().string()))
		fault(file.path, "the test's name '" + file.relative.stem().string() +
				 "' is not taken: write letters, digits, '_', '.' and '-', beginning with a "
				 "letter or a digit, at most 251 of them (problemtools' rule)");
	else {
		Pair &p = groups[group == "sample" ? 0 : 1][file.relative.stem().string()];
		(ending == ".in" ? p.in : ending == ".ans" ? p.ans : p.ok) = &file;
	}
}

// The tests of one group, each with its one answer, in natural order.
void Reader::pairs(const std::map<std::string, Pair> &group, bool sample)
{
	std::vector<Test> found;
	for (const auto &[name, p] : group) {
		const Source *answer = p.ans != nullptr ? p.ans : p.ok;
		if (p.in == nullptr)
			fault(answer->path, "has no input: add " + name + ".in beside it");
		else if (answer == nullptr)
			fault(p.in->path, "has no answer: add " + name + ".ans or " + (name + ".ok beside it"));
		else if (p.ans != nullptr && p.ok != nullptr)
			fault(p.in->path, "has two answers, " + name + ".ans and " + (name + ".ok: keep one"));
		else
			found.push_back({name, sample, p.in->path, answer->path});
	}
	std::sort(found.begin(), found.end(),
		  [](const Test &a, const Test &b) { return NaturalLess(a.name, b.name); });
	task.tests.insert(task.tests.end(), found.begin(), found.end());
}

void Reader::tests(const std::vector<const Source *> &data)
{
	std::map<std::string, Pair> groups[2]; // sample, secret
	for (const Source *file : data)
		test_file(*file, groups);
	pairs(groups[0], true);
	pairs(groups[1], false);
	if (task.secrets() == 0)
		fault(task.dir / "data" / "secret", "holds no test: put NAME.in and NAME.ans there");
}

// One warning for all that the walk left out, naming a few.
void LeftOut(Task &task, const std::vector<std::string> &left)
{
	if (left.empty())
		return;
	std::string names;
	for (size_t i = 0; i < left.size() && i < 3; i++)
		names += (i == 0 ? "" : ", ") + left[i];
	if (left.size() > 3)
		names += ", ...";
	task.warnings.push_back(task.dir.string() + ": " + std::to_string(left.size()) +
				" left out, as hidden files, other systems' litter or folders reached "
				"again through a link: " + names);
}

// The limits the folder leaves out, and what each package takes instead,
// in one line; empty when it sets both. The time limit is missing from
// .timelimit in the legacy format, from problem.yaml in the draft.
std::string Defaults(const Task &task)
{
	std::string defaults;
	if (task.memory_default)
		defaults = "no memory limit: 1024 MiB taken (problemtools' default), none for Kilonova "
			   "(it keeps its own)";
	if (task.seconds)
		return defaults;
	std::string where = task.draft ? "no limits: time_limit" : "no .timelimit beside it";
	return defaults + (defaults.empty() ? "" : "; ") + "no time limit (" + where +
	       "): none in the ICPC and Kilonova packages (the judge sets it), 1 second for CMS and ejudge";
}

} // namespace

std::vector<Fault> ReadTask(const fs::path &dir, const fs::path &skip, Task &task)
{
	Reader r{task, {}};
	task.dir = dir;
	std::vector<std::string> left;
	Walk(dir, skip, task.files, r.faults, &left);
	if (!r.faults.empty())
		return r.faults;
	LeftOut(task, left);
	const Source *yaml = nullptr;
	const Source *timelimit = nullptr;
	std::vector<const Source *> data;
	for (const Source &file : task.files) {
		std::string top = file.relative.begin()->string();
		if (file.relative == "problem.yaml")
			yaml = &file;
		else if (file.relative == ".timelimit")
			timelimit = &file;
		else if (top == "data" && !IsDataFile(file.relative))
			data.push_back(&file);
		else if (top != "output_validators" && top != "output_validator" &&
			 file.relative != PlaceholderMark)
			task.extra.push_back(file);
		if (top == "input_validators")
			task.own_input_validator = true;
	}
	for (const char *own : {"output_validators", "output_validator"})
		if (fs::exists(dir / own))
			r.fault(dir / own, "an output validator of the folder's own is not taken: "
					   "the package's output validator is verif-icpc; remove the folder");
	if (yaml == nullptr) {
		r.fault(dir / "problem.yaml", "is missing: is " + dir.string() + " the task folder?");
		return r.faults;
	}
	std::vector<Fault> yaml_faults = LoadYaml(yaml->path, task.yaml_text, task.yaml);
	r.faults.insert(r.faults.end(), yaml_faults.begin(), yaml_faults.end());
	if (!yaml_faults.empty())
		return r.faults;
	if (task.yaml.IsNull())
		task.yaml = YAML::Node(YAML::NodeType::Map);
	if (!task.yaml.IsMap()) {
		r.yaml_fault("is not a map of fields, such as name: Nerix");
		return r.faults;
	}
	r.format();
	r.type();
	r.validation();
	r.title();
	r.limits();
	if (timelimit != nullptr)
		r.time_file(*timelimit);
	r.uuid();
	r.tests(data);
	ReadStatements(task, r.faults);
	ReadSubmissions(task);
	CheckFolder(task, r.faults);
	std::string defaults = Defaults(task);
	if (!defaults.empty())
		task.warnings.push_back(yaml->path.string() + ": " + defaults);
	return r.faults;
}

std::string Scalar(const YAML::Node &node)
{
	return node.IsDefined() && node.IsScalar() ? node.Scalar() : std::string();
}

std::string Lower(std::string s)
{
	for (char &c : s)
		c = (char)std::tolower((unsigned char)c);
	return s;
}
