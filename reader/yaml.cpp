// problem.yaml, read by yaml-cpp. yaml-cpp takes a key twice without a
// word, so the keys of every mapping are checked on the parser's events, as
// the file writes them: an alias is one event, never the nodes it stands
// for, so that aliases of aliases cannot make the check run for ever. It
// takes bytes that are not UTF-8 as they are too, and the packages would
// carry them: every scalar and tag must be UTF-8 (comments are not kept).
#include <fstream>
#include <set>
#include <sstream>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include "task.h"

namespace {

std::string Where(const fs::path &file, const YAML::Mark &mark)
{
	return file.string() + ":" + std::to_string(mark.line + 1) + ":" +
	       std::to_string(mark.column + 1);
}

// The collections open around the current event; for a mapping, the keys
// seen in it and whether the next node is a key.
struct Open {
	bool map; // cppcheck-suppress unusedStructMember ; read through open_.back()
	bool key;
	std::set<std::string> keys;
};

class TwiceKeys : public YAML::EventHandler {
public:
	TwiceKeys(const fs::path &file, std::vector<Fault> &faults) : file_(file), faults_(faults) {}

	void OnDocumentStart(const YAML::Mark & /*mark*/) override {}
	void OnDocumentEnd() override {}
	void OnNull(const YAML::Mark &mark, YAML::anchor_t /*anchor*/) override { node(mark, "~", true); }
	void OnAlias(const YAML::Mark &mark, YAML::anchor_t /*anchor*/) override { node(mark, "", false); }
	void OnScalar(const YAML::Mark &mark, const std::string &tag,
		      YAML::anchor_t /*anchor*/, const std::string &value) override
	{
		text(mark, tag + value);
		node(mark, value, true);
	}
	void OnSequenceStart(const YAML::Mark &mark, const std::string &tag,
			     YAML::anchor_t /*anchor*/, YAML::EmitterStyle::value /*style*/) override
	{
		text(mark, tag);
		node(mark, "", false);
		open_.push_back({false, false, {}});
	}
	void OnSequenceEnd() override { open_.pop_back(); }
	void OnMapStart(const YAML::Mark &mark, const std::string &tag,
			YAML::anchor_t /*anchor*/, YAML::EmitterStyle::value /*style*/) override
	{
		text(mark, tag);
		node(mark, "", false);
		open_.push_back({true, true, {}});
	}
	void OnMapEnd() override { open_.pop_back(); }

private:
	// A node inside the innermost collection: in a mapping, keys and
	// values take turns; a scalar key must be new there.
	void node(const YAML::Mark &mark, const std::string &value, bool scalar)
	{
		if (open_.empty() || !open_.back().map)
			return;
		Open &m = open_.back();
		if (m.key && scalar && !m.keys.insert(value).second)
			faults_.push_back({Where(file_, mark), "the key '" + value + "' is given twice"});
		m.key = !m.key;
	}

	// The first node that is not UTF-8, said once.
	void text(const YAML::Mark &mark, const std::string &s)
	{
		if (!utf8_ || IsUtf8(s))
			return;
		utf8_ = false;
		faults_.push_back({Where(file_, mark), "is not UTF-8 text: save the file as UTF-8"});
	}

	const fs::path &file_;
	std::vector<Fault> &faults_;
	std::vector<Open> open_;
	bool utf8_ = true;
};

} // namespace

std::vector<Fault> LoadYaml(const fs::path &file, std::string &text, YAML::Node &node)
{
	std::ifstream bytes(file, std::ios::binary);
	std::ostringstream read;
	read << bytes.rdbuf();
	if (bytes.bad() || !bytes.is_open())
		return {{file.string(), "cannot be read"}};
	text = read.str();
	std::vector<Fault> faults;
	try {
		node = YAML::Load(text);
		std::istringstream in(text);
		YAML::Parser parser(in);
		TwiceKeys check(file, faults);
		while (parser.HandleNextDocument(check)) {
		}
	} catch (const YAML::Exception &e) {
		return {{Where(file, e.mark), e.msg + TabHint(file, e.mark.line)}};
	}
	return faults;
}
