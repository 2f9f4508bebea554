// The ICPC problem package: nerix/ for problemtools and Kattis, the same as
// nerix.zip for DOMjudge, and verif-icpc.zip, the validator alone as a
// DOMjudge compare executable.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include <yaml-cpp/eventhandler.h>

#include "packages.h"
#include "parts.h"
#include "text.h"
#include "zip.h"

const char *const PackageNames[7] = {"nerix", "nerix.zip", "verif-icpc.zip", "nerix-cms",
				     "nerix-ejudge", "nerix-dmoj", "nerix-kilonova.zip"};

std::string IcpcMember(const Test &test, bool answer)
{
	return std::string("data/") + (test.sample ? "sample/" : "secret/") + test.name +
	       (answer ? ".ans" : ".in");
}

std::string Seconds(double seconds)
{
	char text[64];
	(void)std::snprintf(text, sizeof text, "%.15g", seconds);
	std::string s = text;
	if (s.find_first_of(".e") == std::string::npos)
		s += ".0";
	return s;
}

namespace {

// problem.yaml as the organiser wrote it, read again from its bytes and
// written by yaml-cpp, anchors and aliases as they are, with what the
// judges need: the memory limit (and the draft's time limit) as a number
// every reader takes, 256 for 0256; the fields that are text as text,
// quoted where a bare form would be read as another type, and every value
// quoted in the file that way; and the fields the organiser left out
// added at its end.
class Rewrite : public YAML::EventHandler {
public:
	Rewrite(YAML::Emitter &out, const Task &task) : out_(out), task_(task) {}
	// Writes the added fields in a map of their own when the file had no
	// map to add them to.
	void finish()
	{
		if (written_)
			return;
		out_ << YAML::BeginMap;
		add();
		out_ << YAML::EndMap;
	}

	void OnDocumentStart(const YAML::Mark & /*mark*/) override {}
	void OnDocumentEnd() override {}
	void OnNull(const YAML::Mark & /*mark*/, YAML::anchor_t anchor) override
	{
		if (open_.empty())
			return;
		if (!replace(anchor)) {
			props("", anchor);
			out_ << YAML::Null;
		}
		step(std::nullopt);
	}
	void OnAlias(const YAML::Mark & /*mark*/, YAML::anchor_t anchor) override
	{
		if (!replace(YAML::NullAnchor))
			out_ << YAML::Alias(std::to_string(anchor));
		step(std::nullopt);
	}
	void OnScalar(const YAML::Mark & /*mark*/, const std::string &tag, YAML::anchor_t anchor,
		      const std::string &value) override
	{
		if (!replace(anchor)) {
			bool text = IsText(path());
			props(text ? "" : tag, anchor);
			if ((text || tag == "!") && ReadAsOther(value))
				out_ << YAML::DoubleQuoted;
			out_ << value;
		}
		step(value);
	}
	void OnSequenceStart(const YAML::Mark & /*mark*/, const std::string &tag, YAML::anchor_t anchor,
			     YAML::EmitterStyle::value style) override
	{
		props(tag, anchor);
		layout(style);
		out_ << YAML::BeginSeq;
		open_.push_back({false, path(), true, std::nullopt});
	}
	void OnSequenceEnd() override { end(); }
	void OnMapStart(const YAML::Mark & /*mark*/, const std::string &tag, YAML::anchor_t anchor,
			YAML::EmitterStyle::value style) override
	{
		if (open_.empty())
			written_ = true;
		props(tag, anchor);
		layout(style);
		out_ << YAML::BeginMap;
		open_.push_back({true, path(), true, std::nullopt});
	}
	void OnMapEnd() override
	{
		if (open_.size() == 1)
			add();
		end();
	}

private:
	// The keys from the top to a node, such as limits, memory; a key, and
	// what is inside a sequence or under a key that is no text, has none.
	using Path = std::optional<std::vector<std::string>>;

	// A collection open around the current node: its path, and, for a
	// map, whether the next node is a key and the key before it.
	struct Open {
		bool map;
		Path path;
		bool key;
		std::optional<std::string> last;
	};

	// The fields that are text, and each language's name.
	static bool IsText(const Path &path)
	{
		static const char *const fields[] = {"name", "uuid", "author", "source", "rights_owner", "license"};
		return path && ((path->size() == 1 && std::find(std::begin(fields), std::end(fields), (*path)[0]) !=
								 std::end(fields)) ||
				(path->size() == 2 && (*path)[0] == "name"));
	}

	Path path() const
	{
		if (open_.empty())
			return std::vector<std::string>();
		const Open &o = open_.back();
		if (!o.map || o.key || !o.path || !o.last)
			return std::nullopt;
		std::vector<std::string> keys = *o.path;
		keys.push_back(*o.last);
		return keys;
	}

	// A node ends: in a map, keys and values take turns.
	void step(const std::optional<std::string> &value)
	{
		if (open_.empty() || !open_.back().map)
			return;
		Open &o = open_.back();
		if (o.key)
			o.last = value;
		o.key = !o.key;
	}

	void end()
	{
		out_ << (open_.back().map ? YAML::EndMap : YAML::EndSeq);
		open_.pop_back();
		step(std::nullopt);
	}

	// A node's tag, unless it is the plain or quoted form's own, as the
	// file wrote it or in its short form: !!str, !local, and only a tag of
	// another handle in full, which the parser gives resolved; and its
	// anchor, numbered as the parser numbers them.
	void props(const std::string &tag, YAML::anchor_t anchor)
	{
		const std::string yaml_org = "tag:yaml.org,2002:";
		if (tag.rfind(yaml_org, 0) == 0)
			out_ << YAML::SecondaryTag(tag.substr(yaml_org.size()));
		else if (tag.size() > 1 && tag[0] == '!')
			out_ << YAML::LocalTag(tag.substr(1));
		else if (!tag.empty() && tag != "?" && tag != "!")
			out_ << YAML::VerbatimTag(tag);
		if (anchor != YAML::NullAnchor)
			out_ << YAML::Anchor(std::to_string(anchor));
	}

	void layout(YAML::EmitterStyle::value style)
	{
		if (style == YAML::EmitterStyle::Flow)
			out_ << YAML::Flow;
		else if (style == YAML::EmitterStyle::Block)
			out_ << YAML::Block;
	}

	// Writes the limit in the place of the current node when it is one.
	bool replace(YAML::anchor_t anchor)
	{
		Path p = path();
		std::string number;
		if (p == Path({"limits", "memory"}) && !task_.memory_default)
			number = std::to_string(task_.memory_mib);
		else if (p == Path({"limits", "time_limit"}) && task_.draft && task_.seconds)
			number = *task_.seconds;
		else
			return false;
		props("", anchor);
		out_ << number;
		return true;
	}

	// The title, when it is added, is Nerix; the uuid is hex digits in
	// groups that no reader takes for a number: none needs quotes.
	void field(const char *key, const std::string &value)
	{
		out_ << key << value;
	}

	void add()
	{
		const YAML::Node &yaml = task_.yaml;
		if (!yaml["name"])
			field("name", task_.title);
		if (!yaml["uuid"])
			field("uuid", task_.uuid);
		if (!yaml["license"]) {
			field("license", "permission");
			if (!yaml["rights_owner"] && !yaml["author"] && !yaml["source"])
				field("rights_owner", "the organiser of the contest");
		}
		if (!task_.draft && !yaml["validation"])
			field("validation", "custom");
	}

	YAML::Emitter &out_;
	const Task &task_;
	std::vector<Open> open_;
	bool written_ = false;
};

std::string ProblemYaml(const Task &task)
{
	YAML::Emitter out;
	Rewrite rewrite(out, task);
	try {
		std::istringstream in(task.yaml_text);
		YAML::Parser parser(in);
		(void)parser.HandleNextDocument(rewrite);
	} catch (const YAML::Exception &e) {
		throw WriteError(task.dir / "problem.yaml", "cannot be read again: " + e.msg);
	}
	rewrite.finish();
	if (!out.good())
		throw WriteError(task.dir / "problem.yaml", "cannot be written again: " + out.GetLastError());
	return std::string(out.c_str()) + "\n";
}

// Where file goes in nerix/: what the task keeps in problem_statement/ or
// statement/ goes into the folder of the package's format, the rest where
// it is.
fs::path Place(const Task &task, const Source &file)
{
	std::string top = file.relative.begin()->string();
	if (!file.relative.has_parent_path() || (top != "problem_statement" && top != "statement"))
		return file.relative;
	return (task.draft ? "statement" : "problem_statement") / file.relative.lexically_relative(top);
}

// The statement nerix.zip adds for DOMjudge, which reads only
// problem_statement/problem.pdf (.html, .txt) or the same at the root:
// null when nerix/ has one there.
const Statement *DomjudgeStatement(const Task &task)
{
	for (const Statement &s : task.statements) {
		bool named = s.relative.filename() == "problem." + s.format;
		bool root = !s.relative.has_parent_path();
		if (named && s.format != "md" && s.format != "tex" && (root || !task.draft))
			return nullptr;
	}
	const Statement *s = StatementIn(task, "pdf");
	if (s == nullptr)
		s = StatementIn(task, "html");
	return s != nullptr ? s : StatementIn(task, "txt");
}

// The folders of the submissions of several files
// (submissions/accepted/multi/), each once, with a trailing slash: DOMjudge
// takes a folder's files for one submission only when the zip has the
// folder's own entry.
std::vector<std::string> SubmissionFolders(const std::vector<std::string> &members)
{
	std::set<std::string> folders;
	for (const std::string &member : members) {
		fs::path p = member;
		auto part = p.begin();
		if (*part != "submissions" || std::distance(p.begin(), p.end()) < 4)
			continue;
		std::string folder = part->string() + "/";
		folder += (++part)->string() + "/";
		folders.insert(folder + (++part)->string() + "/");
	}
	return {folders.begin(), folders.end()};
}

} // namespace

void WriteIcpc(Out &out)
{
	const Task &task = out.task;
	fs::path dir = out.dir / "nerix";
	for (const Source &file : task.extra)
		out.placer.place(file.path, dir / Place(task, file));
	WriteFile(dir / "problem.yaml", ProblemYaml(task));
	if (task.seconds && !task.draft)
		WriteFile(dir / ".timelimit", *task.seconds + "\n");
	MakeFolder(dir / "data" / "sample");
	MakeFolder(dir / "data" / "secret");
	for (const Test &test : task.tests) {
		out.placer.place(test.in, dir / IcpcMember(test, false));
		out.placer.place(test.answer, dir / IcpcMember(test, true));
	}
	if (!task.own_input_validator)
		WriteFile(dir / "input_validators" / "text_input.cpp", Part_input_validator.bytes());
	WriteFile(dir / (task.draft ? "output_validator" : "output_validators/verif") / "verif-icpc.cpp",
		  Part_icpc_source.bytes());

	std::vector<std::string> members;
	for (fs::recursive_directory_iterator it(dir), end; it != end; ++it)
		if (it->is_regular_file())
			members.push_back(it->path().lexically_relative(dir).string());
	std::vector<std::string> folders = SubmissionFolders(members);
	members.insert(members.end(), folders.begin(), folders.end());
	std::sort(members.begin(), members.end());
	Zip zip(out.dir / "nerix.zip");
	for (const std::string &member : members)
		if (member.back() == '/')
			zip.add_folder(member);
		else
			zip.add_file(member, dir / member);
	if (const Statement *s = DomjudgeStatement(task))
		zip.add_file("problem_statement/problem." + s->format, s->path);
	zip.close();

	Zip validator(out.dir / "verif-icpc.zip");
	validator.add_bytes("verif-icpc.cpp", Part_icpc_source.bytes());
	validator.close();
}
