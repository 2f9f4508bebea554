// The mistakes of a task folder that every judge would take without a
// word: answers that no output can match, keys that the format does not
// have, names that are not UTF-8 or that differ only in case, a time limit
// that Kattis does not take, and the shipped placeholder packed as if it
// were the task.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "task.h"

const char *const PlaceholderMark = "PLACEHOLDER";

namespace {

// The keys of each map of problem.yaml, by where the map stands, as
// problemtools knows them (metadata.py: extra keys are refused there).
using Keys = std::map<std::string, std::vector<std::string>>;

std::vector<std::string> With(std::vector<std::string> keys, const std::vector<std::string> &more)
{
	keys.insert(keys.end(), more.begin(), more.end());
	return keys;
}

const Keys &Known(bool draft)
{
	static const std::vector<std::string> limits = {
		"memory", "output", "code", "compilation_time", "compilation_memory",
		"validation_time", "validation_memory", "validation_output",
	};
	static const Keys legacy = {
		{"", {"problem_format_version", "type", "name", "uuid", "author", "source", "source_url",
		      "license", "rights_owner", "limits", "validation", "validator_flags", "grading",
		      "keywords"}},
		{"limits", With(limits, {"time_multiplier", "time_safety_margin"})},
		{"grading", {"objective", "show_test_data_groups", "accept_score", "reject_score", "range",
			     "on_reject"}},
	};
	static const Keys draft_2023_07 = {
		{"", {"problem_format_version", "name", "uuid", "type", "version", "credits", "source",
		      "license", "rights_owner", "embargo_until", "limits", "keywords", "languages",
		      "allow_file_writing", "constants"}},
		{"limits", With(limits, {"time_multipliers", "time_limit", "time_resolution",
					 "validation_passes"})},
		{"limits.time_multipliers", {"ac_to_time_limit", "time_limit_to_tle"}},
		{"credits", {"authors", "contributors", "testers", "translators", "packagers",
			     "acknowledgements"}},
	};
	return draft ? draft_2023_07 : legacy;
}

size_t Distance(const std::string &a, const std::string &b)
{
	std::vector<size_t> row(b.size() + 1);
	for (size_t j = 0; j <= b.size(); j++)
		row[j] = j;
	for (size_t i = 1; i <= a.size(); i++) {
		size_t diagonal = row[0];
		row[0] = i;
		for (size_t j = 1; j <= b.size(); j++) {
			size_t above = row[j];
			row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
			diagonal = above;
		}
	}
	return row[b.size()];
}

// The known key that key is most likely a slip of, or nothing.
std::string Resembles(const std::string &key, const std::vector<std::string> &known)
{
	std::string best;
	size_t least = 3; // two slips at most
	for (const std::string &k : known) {
		size_t d = Distance(key, k);
		if (d < least) {
			least = d;
			best = k;
		}
	}
	return best;
}

struct Checker {
	Task &task;
	std::vector<Fault> &faults;

	void warn(const fs::path &p, const std::string &text)
	{
		task.warnings.push_back(p.string() + ": " + text);
	}
	void keys(const YAML::Node &map, const std::string &where, const Keys &known);
	void packed_names();
	void answer(const fs::path &path);
	void time_limit();
	void placeholder();
};

void Checker::keys(const YAML::Node &map, const std::string &where, const Keys &known)
{
	const std::vector<std::string> &names = known.at(where);
	for (const auto &pair : map) {
		if (!pair.first.IsScalar())
			continue;
		std::string key = pair.first.Scalar();
		std::string inner = where.empty() ? key : (where + ".").append(key);
		if (std::find(names.begin(), names.end(), key) == names.end()) {
			std::string like = Resembles(key, names);
			faults.push_back({(task.dir / ("problem.yaml:" + std::to_string(pair.first.Mark().line + 1))).string(),
					  "the key '" + inner + "' is not of the " +
						  (task.draft ? "2023-07-draft" : "legacy") +
						  " format, and problemtools refuses it: " +
						  (like.empty() ? std::string("remove it")
								: "did you mean '" + like + "'?")});
		} else if (known.count(inner) != 0 && pair.second.IsMap()) {
			keys(pair.second, inner, known);
		}
	}
}

std::string FoldCase(std::string s)
{
	std::transform(s.begin(), s.end(), s.begin(),
		       [](char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; });
	return s;
}

// The names that the packages hold as the folder has them: every file
// copied as it is and every test's input (its answer has the same name).
// Each name, and each of its folders, must be UTF-8, which is what the
// zips and the judges' files hold names in; and no two of them may differ
// only in case, or on a Windows or macOS disk one would replace the other.
void Checker::packed_names()
{
	std::vector<fs::path> packed;
	std::transform(task.extra.begin(), task.extra.end(), std::back_inserter(packed),
		       [](const Source &file) { return file.relative; });
	std::transform(task.tests.begin(), task.tests.end(), std::back_inserter(packed),
		       [&](const Test &test) { return test.in.lexically_relative(task.dir); });
	std::sort(packed.begin(), packed.end());
	std::map<std::string, fs::path> seen; // each name folded, as first seen
	for (const fs::path &name : packed) {
		fs::path prefix;
		for (const fs::path &part : name) {
			prefix /= part;
			auto [first, added] = seen.emplace(FoldCase(prefix.string()), prefix);
			if (!added && first->second != prefix)
				faults.push_back({(task.dir / prefix).string(),
						  "differs only in case from " + first->second.string() +
							  ", which one would replace on a Windows or macOS disk: "
							  "rename one of them"});
			else if (added && !IsUtf8(part.string()))
				faults.push_back({(task.dir / prefix).string(),
						  "its name is not UTF-8, which the packages hold names in: "
						  "rename it"});
			if (!added)
				first->second = prefix;
		}
	}
}

// An answer that starts with a byte-order mark matches no output: the
// three bytes count like any others. An empty one matches only an empty
// or blank first line. One that cannot be read is told when it is copied.
void Checker::answer(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	char head[3] = {};
	in.read(head, sizeof head);
	if (in.gcount() == 3 && std::string(head, 3) == "\xef\xbb\xbf")
		faults.push_back({path.string(), "starts with a UTF-8 byte-order mark, which no output "
						 "matches: save it without one"});
	else if (in.gcount() == 0 && in.eof())
		warn(path, "is empty: only an output whose first line is empty or blank is judged right");
}

void Checker::time_limit()
{
	if (!task.seconds)
		return;
	const std::string &s = *task.seconds;
	size_t dot = s.find('.');
	if (dot != std::string::npos && s.find_first_not_of('0', dot + 1) != std::string::npos)
		warn(task.dir / (task.draft ? "problem.yaml" : ".timelimit"),
		     "the time limit " + s + " s is not whole seconds: problemtools warns, "
					      "and Kattis does not take it");
}

void Checker::placeholder()
{
	if (fs::exists(fs::symlink_status(task.dir / PlaceholderMark)))
		warn(task.dir, "is the shipped placeholder task (its secret test is the sample): "
			       "build with -DNERIX_TASK=/path/to/your/task, or delete its " +
				       std::string(PlaceholderMark) + " once the folder is your own");
}

} // namespace

void CheckFolder(Task &task, std::vector<Fault> &faults)
{
	Checker c{task, faults};
	c.placeholder();
	c.keys(task.yaml, "", Known(task.draft));
	c.packed_names();
	c.time_limit();
	for (const Test &test : task.tests)
		c.answer(test.answer);
}

bool IsUtf8(std::string_view s)
{
	for (size_t i = 0; i < s.size();) {
		auto c = (unsigned char)s[i];
		// The bytes after the first, and the least character of that
		// length: each in its shortest form.
		size_t n = 0;
		unsigned long least = 0;
		if (c < 0x80)
			n = 0;
		else if (c >= 0xc2 && c < 0xe0)
			n = 1, least = 0x80;
		else if (c >= 0xe0 && c < 0xf0)
			n = 2, least = 0x800;
		else if (c >= 0xf0 && c < 0xf5)
			n = 3, least = 0x10000;
		else
			return false;
		if (s.size() - i - 1 < n)
			return false;
		unsigned long code = c & (0x7f >> (n == 0 ? 0 : n + 1));
		for (size_t k = 1; k <= n; k++) {
			auto next = (unsigned char)s[i + k];
			if ((next & 0xc0) != 0x80)
				return false;
			code = code << 6 | (next & 0x3f);
		}
		if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
			return false;
		i += n + 1;
	}
	return true;
}

std::string TabHint(const fs::path &file, int line)
{
	std::ifstream in(file, std::ios::binary);
	std::string text;
	for (int n = 0; n <= line && std::getline(in, text); n++) {
		size_t indent = text.find_first_not_of(" \t");
		if (text.substr(0, indent).find('\t') != std::string::npos)
			return "; line " + std::to_string(n + 1) +
			       " is indented with a tab, which YAML forbids there: indent with spaces";
	}
	return "";
}
