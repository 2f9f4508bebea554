// The task folder's mistakes that every judge would take without a word:
// what verif-pack refuses and what it warns of, a line each.
#include "fixture.h"

#include <functional>

namespace {

using Change = std::function<void(const fs::path &)>;

Change ProblemYaml(const std::string &text)
{
	return [text](const fs::path &t) { Write(t / "problem.yaml", text); };
}

Change Draft(const std::string &text)
{
	return [text](const fs::path &t) {
		fs::remove(t / ".timelimit");
		Write(t / "problem.yaml", "problem_format_version: 2023-07-draft\n" + text);
	};
}

// A file of that name, with something in it.
Change Name(const std::string &name)
{
	return [name](const fs::path &t) { Write(t / name, "x\n"); };
}

// text in UTF-16, little-endian, with its byte-order mark.
std::string Utf16(const std::u16string &text)
{
	std::string s = "\xff\xfe";
	for (char16_t c : text)
		s += {(char)(c & 0xff), (char)(c >> 8)};
	return s;
}

// The fixture's .timelimit is 2.5, which is warned of in every row that
// keeps it: the rows set a whole time limit unless they are about it.
TEST_F(Folder, MistakesOfTheFolderAreSaidOnALineEach)
{
	const std::string bom = "\xef\xbb\xbf";
	struct {
		Change change;
		int status;
		const char *file, *message; // the line after "verif-pack: TASK/file: ", or none
	} cases[] = {
		{[&](const fs::path &t) { Write(t / "data/secret/10.ans", bom + "answer 10\n"); }, 1,
		 "data/secret/10.ans", "starts with a UTF-8 byte-order mark, which no output matches: "
				       "save it without one"},
		{[&](const fs::path &t) { Write(t / "data/sample/1.ans", bom + "answer 1\n"); }, 1,
		 "data/sample/1.ans", "starts with a UTF-8 byte-order mark"},
		{[&](const fs::path &t) { Write(t / "data/secret/2.ok", bom); }, 1, "data/secret/2.ok",
		 "starts with a UTF-8 byte-order mark"},
		// An input is no answer, and the mark elsewhere in an answer is text.
		{[&](const fs::path &t) { Write(t / "data/secret/10.in", bom + "10\n"); }, 0, "", ""},
		{[&](const fs::path &t) { Write(t / "data/secret/10.ans", "a" + bom + "\n"); }, 0, "", ""},
		{[&](const fs::path &t) { Write(t / "data/secret/10.ans", "\xef\xbb"); }, 0, "", ""},
		{[](const fs::path &t) { Write(t / "data/secret/10.ans", ""); }, 0, "data/secret/10.ans",
		 "is empty: only an output whose first line is empty or blank is judged right"},
		// A key that the format does not have, which problemtools refuses
		// and the other judges never read: the organiser's limit is lost.
		{ProblemYaml("name: N\nlimit:\n  memory: 64\n"), 1, "problem.yaml:2",
		 "the key 'limit' is not of the legacy format, and problemtools refuses it: did you mean 'limits'?\n"},
		{ProblemYaml("name: N\nlimits: {memmory: 128}\n"), 1, "problem.yaml:2",
		 "the key 'limits.memmory' is not of the legacy format, and problemtools refuses it: "
		 "did you mean 'memory'?\n"},
		{ProblemYaml("name: N\ncolour: red\n"), 1, "problem.yaml:2",
		 "the key 'colour' is not of the legacy format, and problemtools refuses it: remove it\n"},
		// The nearest known key, and none when each is three slips away.
		{ProblemYaml("name: N\ntyme: pass-fail\n"), 1, "problem.yaml:2",
		 "the key 'tyme' is not of the legacy format, and problemtools refuses it: did you mean 'type'?"},
		{ProblemYaml("name: N\nurl: u\n"), 1, "problem.yaml:2",
		 "the key 'url' is not of the legacy format, and problemtools refuses it: remove it\n"},
		{ProblemYaml("name: N\nmy_name: n\n"), 1, "problem.yaml:2",
		 "the key 'my_name' is not of the legacy format, and problemtools refuses it: remove it\n"},
		{ProblemYaml("name: N\nos: linux\n"), 1, "problem.yaml:2",
		 "the key 'os' is not of the legacy format, and problemtools refuses it: remove it\n"},
		{ProblemYaml("name: N\ngrading:\n  objective: max\n  show_test_data_group: true\n"), 1, "problem.yaml:4",
		 "the key 'grading.show_test_data_group' is not of the legacy format, and problemtools "
		 "refuses it: did you mean 'show_test_data_groups'?"},
		{ProblemYaml("name: N\nauthor: A\nsource: S\nsource_url: U\nrights_owner: R\nlicense: cc0\n"
		      "keywords: k\nvalidator_flags: f\nlimits:\n  memory: 64\n  time_multiplier: 2\n"
		      "  time_safety_margin: 2\n  output: 8\n"),
		 0, "", ""},
		{Draft("name: N\nlimits:\n  time_limit: 1\n  time_multiplier: 2\n"), 1, "problem.yaml:5",
		 "the key 'limits.time_multiplier' is not of the 2023-07-draft format, and problemtools "
		 "refuses it: did you mean 'time_multipliers'?"},
		{Draft("name: N\nlimits:\n  time_limit: 1\n  time_multipliers:\n    ac_to_time_limt: 2\n"), 1,
		 "problem.yaml:6", "the key 'limits.time_multipliers.ac_to_time_limt' is not of the "
				   "2023-07-draft format"},
		{Draft("name: N\ncredits:\n  authors: A\n  author: B\nlimits:\n  time_limit: 1\n"), 1,
		 "problem.yaml:5", "the key 'credits.author' is not of the 2023-07-draft format"},
		{Draft("name: {en: N, ro: M}\ncredits: A\nsource: {name: S, url: U}\nlimits:\n  time_limit: 1\n"
		       "  memory: 64\n  time_multipliers:\n    ac_to_time_limit: 2\n"),
		 0, "", ""},
		// Names go into the zips and the judges' files as UTF-8: a name
		// in any other encoding, or bytes that are no character, are refused.
		{Name("submissions/accepted/solu\xc8\x9bie.cpp"), 0, "", ""},
		{Name("submissions/\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"), 0, "", ""},
		{Name("submissions/accepted/solu\xfeie.cpp"), 1, "submissions/accepted/solu\xfeie.cpp",
		 "its name is not UTF-8, which the packages hold names in: rename it\n"},
		{Name("submissions/caf\xe9/a.cpp"), 1, "submissions/caf\xe9", "its name is not UTF-8"},
		{Name("statement/problem.\xc0\xaf.pdf"), 1, "statement/problem.\xc0\xaf.pdf", "its name is not UTF-8"},
		{Name("submissions/\xe0\x80\xaf"), 1, "submissions/\xe0\x80\xaf", "its name is not UTF-8"},
		{Name("submissions/\xed\xa0\x80"), 1, "submissions/\xed\xa0\x80", "its name is not UTF-8"},
		{Name("submissions/\xf4\x90\x80\x80"), 1, "submissions/\xf4\x90\x80\x80", "its name is not UTF-8"},
		{Name("submissions/a\xe2\x82"), 1, "submissions/a\xe2\x82", "its name is not UTF-8"},
		{ProblemYaml("name: Solu\xfeie\nlimits:\n  memory: 64\n"), 1, "problem.yaml:1:7",
		 "is not UTF-8 text: save the file as UTF-8\n"},
		{ProblemYaml("name: N\nkeywords: !caf\xe9 x\n"), 1, "problem.yaml:2:11", "is not UTF-8 text"},
		{ProblemYaml("# caf\xe9\nname: N\nlimits:\n  memory: 64\n"), 0, "", ""}, // comments are not packed
		{ProblemYaml(Utf16(u"name: Solu\u021bie\nlimits:\n  memory: 64\n")), 0, "", ""},
		// Names that differ only in case, which a Windows or macOS disk
		// takes for one.
		{[](const fs::path &t) {
			 Write(t / "data/secret/A.in", "A\n");
			 Write(t / "data/secret/A.ans", "A\n");
			 Write(t / "data/secret/a.in", "a\n");
			 Write(t / "data/secret/a.ok", "a\n");
		 },
		 1, "data/secret/a.in", "differs only in case from data/secret/A.in, which one would replace on a "
					"Windows or macOS disk: rename one of them\n"},
		{[](const fs::path &t) {
			 Write(t / "submissions/Accepted/b.cpp", "int main() {}\n");
			 Write(t / "submissions/accepted/c.cpp", "int main() {}\n");
		 },
		 1, "submissions/accepted", "differs only in case from submissions/Accepted, which one would"},
		{[](const fs::path &t) {
			 Write(t / "data/sample/a.in", "a\n");
			 Write(t / "data/sample/a.ans", "a\n");
			 fs::rename(t / "data/secret/2.in", t / "data/secret/A.in");
			 fs::rename(t / "data/secret/2.ok", t / "data/secret/A.ok");
		 },
		 0, "", ""},
		// The time limit in whole seconds, or not.
		{[](const fs::path &t) { Write(t / ".timelimit", "2.50\n"); }, 0, ".timelimit",
		 "the time limit 2.50 s is not whole seconds: problemtools warns, and Kattis does not take it"},
		{[](const fs::path &t) { Write(t / ".timelimit", "2.0\n"); }, 0, "", ""},
		{Draft("name: N\nlimits:\n  time_limit: 0.5\n"), 0, "problem.yaml",
		 "the time limit 0.5 s is not whole seconds"},
		// problemtools reads 2023-07 as 2023-07-draft.
		{[](const fs::path &t) {
			 fs::remove(t / ".timelimit");
			 Write(t / "problem.yaml", "problem_format_version: 2023-07\nname: N\nlimits:\n  time_limit: 1\n  memory: 64\n");
		 },
		 0, "", ""},
		{[](const fs::path &t) { Write(t / "problem.yaml", "problem_format_version: 2023-07\nname: N\n"); },
		 1, ".timelimit", "is not taken with problem_format_version 2023-07-draft"},
		// A tab in the indentation, which yaml-cpp tells in its own words.
		{ProblemYaml("name: N\nlimits:\n\tmemory: 64\n"), 1, "problem.yaml:3:8",
		 "illegal map value; line 3 is indented with a tab, which YAML forbids there: indent with spaces"},
		{ProblemYaml("name: N\nlimits:\n  memory: 64\n\ttime_multiplier: 2\n"), 1, "problem.yaml:4:1",
		 "illegal tab when looking for indentation; line 4 is indented with a tab"},
		{ProblemYaml("name: \"a\tb\"\nlimits: [\n"), 1, "problem.yaml:3:1", "end of sequence flow not found\n"},
	};
	for (const auto &c : cases) {
		fs::remove_all(task);
		fs::remove_all(out);
		Fixture(task);
		Write(task / ".timelimit", "2\n");
		c.change(task);
		Result r = Pack();
		EXPECT_EQ(r.status, c.status) << c.file << ": " << c.message << "\n" << r.err;
		if (*c.file == '\0') {
			EXPECT_EQ(r.err, c.status != 0 ? "" : Warnings().substr(TimeWarning().size())) << r.err;
			continue;
		}
		std::string expected = "verif-pack: " + (task / c.file).string() + ": " + c.message;
		EXPECT_NE(r.err.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << r.err;
		EXPECT_EQ(r.err.find(expected, r.err.find(expected) + 1), std::string::npos) << "said twice:\n" << r.err;
		if (c.status != 0) {
			EXPECT_FALSE(fs::exists(out)) << c.file;
		}
	}
}

// The shipped task is a placeholder, and says so on every build; its mark
// is never packed.
TEST_F(Folder, ThePlaceholderIsSaidAndItsMarkIsNotPacked)
{
	Write(task / "PLACEHOLDER", "Replace this folder by the task's own.\n");
	Result r = Pack();
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.err.find("verif-pack: " + task.string() + ": is the shipped placeholder task (its secret test is "
							      "the sample): build with -DNERIX_TASK=/path/to/your/task, "
							      "or delete its PLACEHOLDER once the folder is your own\n"),
		  std::string::npos)
		<< r.err;
	EXPECT_FALSE(fs::exists(out / "nerix/PLACEHOLDER"));
	EXPECT_EQ(Member(out / "nerix.zip", "PLACEHOLDER"), "(missing)");
}

} // namespace
