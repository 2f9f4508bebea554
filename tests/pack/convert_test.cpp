// The conversions of the formats that organisers hold into an ICPC task
// folder: each source is a small folder made as its own tool makes it
// (sources.h), converted into a stage that the task folder's reader then
// reads. A row gives a change to the source and every fact that comes out
// of it, and which of the source's files each came from.
#include "sources.h"

#include <functional>
#include <map>

#include "formats.h"

namespace {

// Bytes as a test shows them: line ends and other controls visible.
std::string Shown(const std::string &bytes)
{
	// Only \r and \n are spelled out, and every other byte passes through as it is. An answer of
	// 3, a carriage return and a line feed reads 3\r\n, so a conversion that altered line ends
	// would show up in the compared text.
	std::string s;
	for (char ch : bytes)
		s += ch == '\r' ? std::string("\\r") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
	return s;
}

// Replaces every occurrence from left to right. The search resumes behind the inserted text, so a
// replacement that contains the searched text, such as "<- " becoming "<- nerix.", does not loop
// for ever. An empty search text leaves the string as it is.
std::string Replace(std::string s, const std::string &from, const std::string &to)
{
	for (size_t at = s.find(from); !from.empty() && at != std::string::npos; at = s.find(from, at + to.size()))
		s.replace(at, from.size(), to);
	return s;
}

// --time-limit and --memory; empty and 0 when not given.
struct Options {
	// Run reads the first character, so this must point at a string and not be null. The text is
	// handed on as written.
	const char *seconds;
	// As 0 stands for not given, a row cannot pass an explicit limit of 0.
	long memory_mib;
};

// Declared ahead because Rows takes an array of rows while a row's change takes a Convert. Row is
// therefore completed after the class, and the body of Rows comes after Row.
struct Row;

// Fixture that turns a whole conversion into one text. Rows rebuilds the source, applies the row's
// change and calls Run, which converts into the stage; Read then loads the stage as a task and
// lists what it finds. Because a row compares that text as a whole, an extra, missing or reordered
// line fails it.
class Convert : public Folder {
public:
	fs::path source, stage;

	void SetUp() override
	{
		// Goes first because the two paths below are built on the base's work folder.
		Folder::SetUp();
		source = work / "source";
		stage = work / "stage";
	}

	// Each row on a fresh source that make makes.
	template <size_t N> void Rows(const Row (&rows)[N], void (*make)(const fs::path &), void (*convert)(Conversion &));

	// The source converted and the stage read: every fact of the task, the
	// faults and the warnings, with the source's folder as SRC.
	std::string Run(void (*convert)(Conversion &), const Options &o = {"", 0})
	{
		// Rows calls Run many times within one test, so the stage is emptied first. Otherwise a
		// file converted for an earlier row would be read as part of this one's task.
		fs::remove_all(stage);
		fs::create_directories(stage);
		std::vector<Fault> faults;
		std::unique_ptr<Archive> archive = OpenFolder(source, work / "none", faults);
		// These stay without a value unless the row gives one, which lets a converter tell a
		// missing option from a given one and complain when the source has no limit either.
		std::optional<std::string> seconds;
		std::optional<long> mib;
		if (*o.seconds != 0)
			seconds = o.seconds;
		if (o.memory_mib != 0)
			mib = o.memory_mib;
		// The fields are filled by position, so a change to their order in Conversion must be
		// followed here. The last four start empty; faults, warnings and origins are read back
		// after the conversion.
		Conversion c{*archive, stage, seconds, mib, {}, {}, {}, {}};
		convert(c);
		std::string s;
		// Faults come first, then warnings, then the facts of the stage. The expected texts rely
		// on this order, whatever order the converter found things in.
		for (const Fault &f : c.faults)
			s += "fault " + f.path + ": " + f.reason + "\n";
		for (const std::string &w : c.warnings)
			s += "warning " + w + "\n";
		// After a fault the stage may be half made, so it is not read. The expected text of such a
		// row ends with the faults and warnings.
		if (c.faults.empty())
			s += Read(c);
		// The work folder's real path is swapped for fixed words, so that the expected texts do
		// not depend on where the test runs.
		return Replace(Replace(s, source.string(), "SRC"), stage.string(), "STAGE");
	}

	// Hides the global Read of a file's bytes inside this class, which is why the calls for bytes
	// are written ::Read.
	std::string Read(const Conversion &c)
	{
		// Maps a path relative to the stage to the name of the source's file it was made from. It
		// is a local copy, so the lookups with [] below, which add an empty entry for an unknown
		// path, leave the Conversion untouched.
		std::map<std::string, std::string> origin(c.origins.begin(), c.origins.end());
		Task task;
		std::vector<Fault> faults = ReadTask(stage, work / "none", task);
		std::string s;
		// A fault of the stage's file names the source's file it came from.
		for (const Fault &f : faults) {
			// The keys of origin are relative and use forward slashes, so the fault's path is
			// brought to that form before the lookup.
			std::string relative = fs::path(f.path).lexically_relative(stage).generic_string();
			// A path without an origin is shown in full, and Run then shortens its front to STAGE.
			// For the byte-order mark row the origin is known, so the fault reads tests/03.a, the
			// file an organiser would have to change.
			s += "stage fault " + (origin.count(relative) ? origin[relative] : f.path) + ": " + f.reason + "\n";
		}
		// A task with faults is not described any further: the byte-order mark row expects the
		// fault and no name, tests or statements.
		if (!faults.empty())
			return s;
		// The time is kept as text, so 2500 milliseconds must come out as exactly 2.5 and the
		// older CMS value 01.50 as 1.5.
		s += "name " + task.title + ", time " + task.seconds.value_or("none") + ", memory " +
		     std::to_string(task.memory_mib) + "\n";
		// The leading :: is needed because the fixture derives from GoogleTest's own Test class,
		// whose name would be found first in here.
		for (const ::Test &t : task.tests) {
			std::string in = t.in.lexically_relative(stage).generic_string();
			std::string ans = t.answer.lexically_relative(stage).generic_string();
			// Each test shows both origins and both contents, so an input paired with another
			// test's answer cannot go unnoticed. A file with no recorded origin shows as an empty
			// name.
			s += std::string(t.sample ? "sample " : "secret ") + t.name + " <- " + origin[in] + ", " +
			     origin[ans] + ": " + Shown(::Read(t.in)) + " | " + Shown(::Read(t.answer)) + "\n";
		}
		// Statements and submissions are listed in the order the reader returns them; the expected
		// texts must follow it.
		for (const Statement &st : task.statements)
			s += "statement " + st.language + " " + st.format + " <- " +
			     origin[st.relative.generic_string()] + "\n";
		for (const Submission &sub : task.submissions)
			s += "submission " + sub.relative.generic_string() + " <- " +
			     origin[sub.relative.generic_string()] + "\n";
		// A reader's warning with this text is dropped, so no row checks it. Any other warning
		// appears in the text and has to be expected.
		for (const std::string &w : task.warnings)
			if (w.find("not whole seconds") == std::string::npos)
				s += "stage warning " + w + "\n";
		// Every file but those that the options gave comes from the source.
		for (const Source &f : task.files)
			if (origin[f.relative.generic_string()].empty() && f.relative != ".timelimit")
				s += "no origin " + f.relative.generic_string() + "\n";
		// No row expects a "no origin" or a "stage warning" line, so either one makes its row
		// fail.
		return s;
	}

	// Rows use it to add a file and also to replace one whole, as with tests.txt.
	void Put(const std::string &name, const std::string &bytes) { Write(source / name, bytes); }
	// The Kilonova archive's tests ID-nerix.in and .ok renamed
	// BEFORE ID AFTER.in and BEFORE ID AFTER OK.
	void RenameTests(const std::string &before, const std::string &after, const std::string &ok)
	{
		// These ids have to match the tests that the archive's maker writes, as fs::rename throws
		// when a file is not there. Having 10 beside 1 and 2 is what tells number order from byte
		// order.
		for (const char *id : {"0", "1", "2", "10"}) {
			// With "t", "x" and ".out", 0-nerix.in becomes t0x.in and 0-nerix.ok becomes t0x.out.
			// The last argument is the answer's whole ending.
			fs::rename(source / (id + std::string("-nerix.in")), source / (before + id + after + ".in"));
			fs::rename(source / (id + std::string("-nerix.ok")), source / (before + id + after + ok));
		}
	}
	// Changes every occurrence of the text, not just the first, so a row that means one place must
	// give enough text around it.
	void Edit(const std::string &name, const std::string &from, const std::string &to)
	{
		std::string text = ::Read(source / name);
		// Catches a row whose text no longer occurs in the source, which would otherwise test an
		// unchanged folder. The assertion leaves only this function: the rest of the row's change
		// and its conversion still run.
		ASSERT_NE(text.find(from), std::string::npos) << from;
		Write(source / name, Replace(text, from, to));
	}
};

// A row: what is done to the source, the options, and what comes out.
struct Row {
	// Names the row in a failure's output.
	const char *what;
	// Runs on the freshly made source, before the conversion. It gets the fixture, so it can use
	// Put, Edit and RenameTests or work on source directly.
	std::function<void(Convert &)> change;
	Options options;
	// Compared in full with what Run returns, line ends included.
	std::string expected;
};

// N is deduced from the array, so adding a row needs no count to be changed.
template <size_t N>
void Convert::Rows(const Row (&rows)[N], void (*make)(const fs::path &), void (*convert)(Conversion &))
{
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// Removes what the previous row added, renamed or deleted, so that rows do not depend on
		// their order.
		fs::remove_all(source);
		make(source);
		row.change(*this);
		// EXPECT rather than ASSERT, so one differing row does not keep the later ones from
		// running.
		EXPECT_EQ(Run(convert, row.options), row.expected);
	}
}

// ---- Polygon: a full package as Polygon downloads it.

const std::string PolygonTests =
	"sample 01 <- tests/01, tests/01.a: 1 2\\r\\n | 3\\r\\n\n"
	"secret 02 <- tests/02, tests/02.a: 10\\n\\n\\n | 55\\n\\n\n"
	"secret 03 <- tests/03, tests/03.a: 7 | 28\n";
// The folder under submissions follows the solution's tag. The source also holds
// solutions/slow.cpp, which is not listed here because its tag allows two outcomes; PolygonUnsaid
// covers it.
const std::string PolygonRest =
	"statement en pdf <- statements/.pdf/english/problem.pdf\n"
	"statement ro pdf <- statements/.pdf/romanian/problem.pdf\n"
	"submission submissions/accepted/main.cpp <- solutions/main.cpp\n"
	"submission submissions/accepted/other.py <- solutions/other.py\n"
	"submission submissions/rejected/fl.cpp <- solutions/fl.cpp\n"
	"submission submissions/rejected/ml.cpp <- solutions/ml.cpp\n"
	"submission submissions/rejected/pe.cpp <- solutions/pe.cpp\n"
	"submission submissions/rejected/rj.cpp <- solutions/rj.cpp\n"
	"submission submissions/rejected/tm.cpp <- solutions/tm.cpp\n"
	"submission submissions/time_limit_exceeded/tl.cpp <- solutions/tl.cpp\n"
	"submission submissions/wrong_answer/wa.cpp <- solutions/wa.cpp\n";
// Expected wherever the conversion gets as far as the solutions, even when it has faults. Rows
// with a broken problem.xml, another root element or no testset named tests stop earlier and lack
// it.
const std::string PolygonUnsaid =
	"warning SRC: 1 left out, solutions whose tag does not say what they must get: "
	"solutions/slow.cpp (tag time-limit-exceeded-or-accepted)\n";

// The rows are built at start-up from the strings above, in the order of definition within this
// file. Moving the array above those strings would read them before they are constructed. The same
// holds for the CMS and Kilonova rows.
const Row PolygonRows[] = {
	{"as downloaded", [](Convert &) {}, {"", 0},
	 PolygonUnsaid + "name Nerix & Co, time 2.5, memory 256\n" + PolygonTests + PolygonRest},
	{"the options override the limits", [](Convert &) {}, {"4", 512},
	 PolygonUnsaid + "name Nerix & Co, time 4, memory 512\n" + PolygonTests + PolygonRest},
	{"no limits, none given",
	 [](Convert &t) {
		 // With both limits gone, both faults are expected at once: the first does not end the
		 // conversion.
		 t.Edit("problem.xml", "<time-limit>2500</time-limit>", "");
		 t.Edit("problem.xml", "<memory-limit>268435456</memory-limit>", "");
	 },
	 {"", 0},
	 "fault SRC/problem.xml: gives no time limit: give it with --time-limit SECONDS\n"
	 "fault SRC/problem.xml: gives no memory limit: give it with --memory MIB\n" +
		 PolygonUnsaid},
	{"no limits, the options give them",
	 [](Convert &t) {
		 // The same edits as in the row before, but with both options given the faults must vanish
		 // and the options' values be taken.
		 t.Edit("problem.xml", "<time-limit>2500</time-limit>", "");
		 t.Edit("problem.xml", "<memory-limit>268435456</memory-limit>", "");
	 },
	 {"1", 64}, PolygonUnsaid + "name Nerix & Co, time 1, memory 64\n" + PolygonTests + PolygonRest},
	{"a test without its answer", [](Convert &t) { fs::remove(t.source / "tests/02.a"); }, {"", 0},
	 "fault SRC/tests/02: has no answer: add tests/02.a beside it\n" + PolygonUnsaid},
	{"a generated test not in the package", [](Convert &t) { fs::remove(t.source / "tests/02"); }, {"", 0},
	 "fault SRC/tests/02: is missing: problem.xml lists test 02 (the full package holds every test, "
	 "generated ones too)\n" +
		 PolygonUnsaid},
	{"a broken problem.xml", [](Convert &t) { t.Edit("problem.xml", "</names>", "</name>"); }, {"", 0},
	 "fault SRC/problem.xml:6: is not well-formed XML: Start-end tags mismatch\n"},
	{"a root other than <problem>", [](Convert &t) { t.Put("problem.xml", "<contest/>\n"); }, {"", 0},
	 "fault SRC/problem.xml: is no Polygon problem: its root element is not <problem>\n"},
	{"no testset named tests", [](Convert &t) { t.Edit("problem.xml", "name=\"tests\"", "name=\"pretests\""); },
	 {"", 0}, "fault SRC/problem.xml: has no <testset name=\"tests\"> in <judging>\n"},
	{"a test count that is not the tests'",
	 [](Convert &t) { t.Edit("problem.xml", "<test-count>3</test-count>", "<test-count>4</test-count>"); }, {"", 0},
	 "fault SRC/problem.xml: test-count 4 is not the 3 tests that <tests> lists\n" + PolygonUnsaid},
	{"a time limit that is no number",
	 [](Convert &t) { t.Edit("problem.xml", "<time-limit>2500", "<time-limit>2.5s"); }, {"", 0},
	 "fault SRC/problem.xml: time-limit '2.5s' is no time in milliseconds\n" + PolygonUnsaid},
	{"a memory limit that is not whole MiB",
	 [](Convert &t) { t.Edit("problem.xml", "268435456", "268435457"); }, {"", 0},
	 "warning SRC/problem.xml: memory-limit 268435457 is not whole MiB: 256 MiB taken\n" + PolygonUnsaid +
		 "name Nerix & Co, time 2.5, memory 256\n" + PolygonTests + PolygonRest},
	{"points other than the task's",
	 [](Convert &t) {
		 // The 50.0 differs from the 5 points of a secret test and brings the warning, which is
		 // given once for the whole file.
		 t.Edit("problem.xml", "<test method=\"manual\"/>", "<test method=\"manual\" points=\"50.0\"/>");
		 // 5.0 is what a secret test is worth anyway, so this edit alone would be no reason to
		 // warn.
		 t.Edit("problem.xml", "method=\"generated\"", "method=\"generated\" points=\"5.0\"");
	 },
	 {"", 0},
	 "warning SRC/problem.xml: the points of the tests and groups are not taken: a secret test is "
	 "worth 5 points, a sample 0\n" +
		 PolygonUnsaid + "name Nerix & Co, time 2.5, memory 256\n" + PolygonTests + PolygonRest},
	{"points that are the task's",
	 [](Convert &t) {
		 // 5 for a secret test and 0.0 for the sample are the task's own points, so no warning is
		 // expected. Writing 0.0 checks that points are compared as numbers and not as text.
		 t.Edit("problem.xml", "<test method=\"manual\"/>", "<test method=\"manual\" points=\"5\"/>");
		 t.Edit("problem.xml", "sample=\"true\"", "sample=\"true\" points=\"0.0\"");
	 },
	 {"", 0}, PolygonUnsaid + "name Nerix & Co, time 2.5, memory 256\n" + PolygonTests + PolygonRest},
	{"a group's points",
	 [](Convert &t) {
		 // No test is given points here, so the group's 40 alone must bring the warning.
		 t.Edit("problem.xml", "</tests>",
			"</tests>\n<groups><group name=\"1\" points=\"40\" points-policy=\"complete-group\"/></groups>");
	 },
	 {"", 0},
	 "warning SRC/problem.xml: the points of the tests and groups are not taken: a secret test is "
	 "worth 5 points, a sample 0\n" +
		 PolygonUnsaid + "name Nerix & Co, time 2.5, memory 256\n" + PolygonTests + PolygonRest},
	{"a path pattern not taken",
	 [](Convert &t) { t.Edit("problem.xml", "tests/%02d.a", "tests/%s.a"); }, {"", 0},
	 "fault SRC/problem.xml: the path pattern 'tests/%s.a' is not taken: write it as tests/%02d\n" + PolygonUnsaid},
	{"a name of a language that CMS does not know",
	 [](Convert &t) { t.Edit("problem.xml", "language=\"romanian\" value", "language=\"klingon\" value"); }, {"", 0},
	 "warning SRC: 1 left out, names in problem.xml of a language that CMS's table does not know: klingon\n" +
		 PolygonUnsaid + "name Nerix & Co, time 2.5, memory 256\n" + PolygonTests + PolygonRest},
	{"a tag that says nothing known", [](Convert &t) { t.Edit("problem.xml", "tag=\"wrong-answer\"", "tag=\"shaky\""); },
	 {"", 0},
	 "warning SRC: 2 left out, solutions whose tag does not say what they must get: solutions/wa.cpp "
	 "(tag shaky), solutions/slow.cpp (tag time-limit-exceeded-or-accepted)\n"
	 "name Nerix & Co, time 2.5, memory 256\n" +
		 PolygonTests + Replace(PolygonRest, "submission submissions/wrong_answer/wa.cpp <- solutions/wa.cpp\n", "")},
	{"a solution that the package lacks", [](Convert &t) { fs::remove(t.source / "solutions/tl.cpp"); }, {"", 0},
	 "fault SRC/solutions/tl.cpp: is missing: problem.xml lists it as a solution\n" + PolygonUnsaid},
	{"a language that CMS does not know, no names",
	 [](Convert &t) {
		 // The folder's name gives the statement's language, so renaming it makes the language
		 // unknown: the PDF is left out with a warning and the rest is converted.
		 fs::rename(t.source / "statements/.pdf/romanian", t.source / "statements/.pdf/klingon");
		 t.Edit("problem.xml", "<name language=\"romanian\" value=\"Nerix RO\"/>", "");
		 // The text must match the file's raw form, with &amp; where the title shows &. With both
		 // names removed the title falls back to Nerix.
		 t.Edit("problem.xml", "<name language=\"english\" value=\"Nerix &amp; Co\"/>", "");
	 },
	 {"", 0},
	 "warning SRC: 1 left out, statements of a language that CMS's table does not know: "
	 "statements/.pdf/klingon/problem.pdf\n" +
		 PolygonUnsaid + "name Nerix, time 2.5, memory 256\n" + PolygonTests +
		 Replace(PolygonRest, "statement ro pdf <- statements/.pdf/romanian/problem.pdf\n", "")},
	{"an answer with a byte-order mark", [](Convert &t) { t.Put("tests/03.a", "\xEF\xBB\xBF" "28"); }, {"", 0},
	 PolygonUnsaid + "stage fault tests/03.a: starts with a UTF-8 byte-order mark, which no output matches: "
			 "save it without one\n"},
};

TEST_F(Convert, Polygon)
{
	// A further format needs the same three parts: its rows, a function that makes the source and
	// its converter.
	Rows(PolygonRows, PolygonPackage, ConvertPolygon);
}

// ---- CMS: a task folder in italy_yaml, as cmsImportTask loads it.

const std::string CmsPoints = "warning SRC/task.yaml: the points of the tests are not taken: a secret "
			      "test is worth 5 points, a sample 0\n";
// Kept apart from CmsPoints because a warning about a statement can come between the two, as in
// the row with one statement beside those by language.
const std::string CmsSol = "warning SRC: 2 left out, as CMS's task folder does not say what each of "
			   "its solutions must get: sol/nerix.cpp, sol/nerix_slow.py\n";
// Test 0 is a sample because task.yaml lists it in public_testcases. Rows that drop that key turn
// "sample 0" into "secret 0".
const std::string CmsTests = "sample 0 <- input/input0.txt, output/output0.txt: 1 2\\r\\n | 3\\r\\n\n"
			     "secret 1 <- input/input1.txt, output/output1.txt: 10\\n\\n\\n | 55\\n\\n\n"
			     "secret 2 <- input/input2.txt, output/output2.txt: 7 | 28\n";
const std::string CmsStatements = "statement en pdf <- statement/english.pdf\n"
				  "statement ro pdf <- statement/romanian.pdf\n";

const Row CmsRows[] = {
	{"as CMS imports it", [](Convert &) {}, {"", 0},
	 CmsPoints + CmsSol + "name Nerix CMS, time 1.5, memory 128\n" + CmsTests + CmsStatements},
	{"the points of the task, as verif-pack writes them",
	 [](Convert &t) {
		 // Each pattern picks tests by a three-digit name: 000 gets 0 points, 001 and 002 get 5
		 // each. That is exactly what the task folder gives, so CmsPoints is not expected.
		 t.Edit("task.yaml", "n_input: 3\n",
			"n_input: 3\nscore_type: GroupMin\n"
			"score_type_parameters: [[0, \"^(000)$\"], [5, \"^001$\"], [5, \"^002$\"]]\n");
	 },
	 {"", 0}, CmsSol + "name Nerix CMS, time 1.5, memory 128\n" + CmsTests + CmsStatements},
	{"groups by count, one of two tests",
	 [](Convert &t) {
		 // Here the second entry is a count: the first test is worth 0 and the next two share one
		 // group of 10. Although 10 is twice 5, neither test earns 5 by itself, so the warning
		 // stays.
		 t.Edit("task.yaml", "n_input: 3\n",
			"n_input: 3\nscore_type: GroupMin\nscore_type_parameters: [[0, 1], [10, 2]]\n");
	 },
	 {"", 0}, CmsPoints + CmsSol + "name Nerix CMS, time 1.5, memory 128\n" + CmsTests + CmsStatements},
	{"5 points each, no public test",
	 [](Convert &t) {
		 // Without public_testcases test 0 becomes secret, so 5 points for each of the three tests
		 // agree with the task and nothing is warned about. The next row reaches the same 5 from a
		 // total_value of 15 over three tests.
		 t.Edit("task.yaml", "public_testcases: \"0\"\n", "score_type: Sum\nscore_type_parameters: 5\n");
	 },
	 {"", 0},
	 CmsSol + "name Nerix CMS, time 1.5, memory 128\n" + Replace(CmsTests, "sample 0", "secret 0") + CmsStatements},
	{"total_value shared, 5 each, no public test",
	 [](Convert &t) { t.Edit("task.yaml", "public_testcases: \"0\"\n", "total_value: 15\n"); }, {"", 0},
	 CmsSol + "name Nerix CMS, time 1.5, memory 128\n" + Replace(CmsTests, "sample 0", "secret 0") + CmsStatements},
	{"a score type of another kind",
	 [](Convert &t) { t.Edit("task.yaml", "n_input: 3\n", "n_input: 3\nscore_type: Other\nscore_type_parameters: 5\n"); },
	 {"", 0}, CmsPoints + CmsSol + "name Nerix CMS, time 1.5, memory 128\n" + CmsTests + CmsStatements},
	{"subtasks in gen/GEN", [](Convert &t) { t.Put("gen/GEN", "#ST: 0\n1\n#ST: 100\n2\n3\n"); }, {"", 0},
	 CmsPoints + CmsSol + "name Nerix CMS, time 1.5, memory 128\n" + CmsTests + CmsStatements},
	{"the options override the limits", [](Convert &) {}, {"3", 1024},
	 CmsPoints + CmsSol + "name Nerix CMS, time 3, memory 1024\n" + CmsTests + CmsStatements},
	{"the older keys",
	 [](Convert &t) {
		 t.Edit("task.yaml", "name: nerix\ntitle:", "nome_breve: nerix\nnome:");
		 // The leading and trailing zeros must go: 01.50 is expected as 1.5.
		 t.Edit("task.yaml", "time_limit: 1.5\nmemory_limit:", "timeout: 01.50\nmemlimit:");
		 // Makes tests 0 and 2 samples. Samples are listed before secret tests, so 2 comes ahead
		 // of 1 and the row spells out its tests instead of using CmsTests.
		 t.Edit("task.yaml", "public_testcases: \"0\"", "risultati: 0, 2");
	 },
	 {"", 0},
	 CmsPoints + CmsSol + "name Nerix CMS, time 1.5, memory 128\n" +
		 "sample 0 <- input/input0.txt, output/output0.txt: 1 2\\r\\n | 3\\r\\n\n"
		 "sample 2 <- input/input2.txt, output/output2.txt: 7 | 28\n"
		 "secret 1 <- input/input1.txt, output/output1.txt: 10\\n\\n\\n | 55\\n\\n\n" +
		 CmsStatements},
	{"no n_input: the inputs there are", [](Convert &t) { t.Edit("task.yaml", "n_input: 3\n", ""); }, {"", 0},
	 CmsPoints + CmsSol + "name Nerix CMS, time 1.5, memory 128\n" + CmsTests + CmsStatements},
	{"one statement, in the primary language",
	 [](Convert &t) {
		 // Has to go before testo/ is added, since having both folders is a fault, as a later row
		 // shows.
		 fs::remove_all(t.source / "statement");
		 t.Put("testo/testo.pdf", "%PDF-1.5 it\n");
		 // With no primary_language the lone statement is taken as Italian, hence "statement it"
		 // in the expected text.
		 t.Edit("task.yaml", "primary_language: en\n", "");
	 },
	 {"", 0}, CmsPoints + CmsSol + "name Nerix CMS, time 1.5, memory 128\n" + CmsTests + "statement it pdf <- testo/testo.pdf\n"},
	{"one statement beside those by language", [](Convert &t) { t.Put("statement/statement.pdf", "%PDF\n"); }, {"", 0},
	 CmsPoints + "warning SRC: 1 left out, as CMS's loader leaves it beside the statements by language: "
		     "statement/statement.pdf\n" +
		 CmsSol + "name Nerix CMS, time 1.5, memory 128\n" + CmsTests + CmsStatements},
	{"both statement/ and testo/", [](Convert &t) { t.Put("testo/testo.pdf", "%PDF\n"); }, {"", 0},
	 "fault SRC/task.yaml: both statement/ and testo/ are there: CMS's loader refuses the task; "
	 "keep one\n" +
		 CmsPoints + CmsSol},
	{"a test without its answer", [](Convert &t) { fs::remove(t.source / "output/output1.txt"); }, {"", 0},
	 "fault SRC/input/input1.txt: has no answer: add output/output1.txt beside it\n"},
	{"fewer inputs than n_input", [](Convert &t) { t.Edit("task.yaml", "n_input: 3", "n_input: 4"); }, {"", 0},
	 "fault SRC/input/input3.txt: is missing: task.yaml's n_input is 4\n"},
	{"a broken task.yaml", [](Convert &t) { t.Edit("task.yaml", "title: Nerix CMS", "title: [Nerix CMS"); }, {"", 0},
	 "fault SRC/task.yaml:3:11: end of sequence flow not found\n"},
	{"no limits, none given",
	 [](Convert &t) {
		 // A missing limit does not stop the conversion, so the warnings still follow the two
		 // faults. A malformed limit, in the rows after this one, gives its fault alone.
		 t.Edit("task.yaml", "time_limit: 1.5\n", "");
		 t.Edit("task.yaml", "memory_limit: 128\n", "");
	 },
	 {"", 0},
	 "fault SRC/task.yaml: gives no time limit: give it with --time-limit SECONDS\n"
	 "fault SRC/task.yaml: gives no memory limit: give it with --memory MIB\n" +
		 CmsPoints + CmsSol},
	{"a time limit that is no number", [](Convert &t) { t.Edit("task.yaml", "time_limit: 1.5", "time_limit: 1.5s"); },
	 {"", 0}, "fault SRC/task.yaml: time_limit '1.5s' is no time in seconds, such as 1 or 2.5\n"},
	{"a memory limit that is no number", [](Convert &t) { t.Edit("task.yaml", "memory_limit: 128", "memory_limit: 0"); },
	 {"", 0}, "fault SRC/task.yaml: memory_limit '0' is no memory limit in MiB, such as 256\n"},
	{"a public test that is not there", [](Convert &t) { t.Edit("task.yaml", "public_testcases: \"0\"", "public_testcases: 0, 3"); },
	 {"", 0}, "fault SRC/task.yaml: public_testcases: '3' is no test from 0 to n_input - 1\n"},
	{"public tests as a list", [](Convert &t) { t.Edit("task.yaml", "public_testcases: \"0\"", "public_testcases: [0]"); },
	 {"", 0}, "fault SRC/task.yaml: public_testcases must be all or the tests' numbers, such as 0, 1\n"},
	{"every test public", [](Convert &t) { t.Edit("task.yaml", "public_testcases: \"0\"", "public_testcases: all"); },
	 {"", 0}, "fault SRC/task.yaml: gives no secret test: every test is a sample, or there is none\n"},
};

TEST_F(Convert, Cms)
{
	Rows(CmsRows, CmsTask, ConvertCms);
}

// ---- Kilonova: an archive as Kilonova exports a problem.

const std::string KilonovaTests = "sample 0 <- 0-nerix.in, 0-nerix.ok: 1 2\\r\\n | 3\\r\\n\n"
				  "secret 1 <- 1-nerix.in, 1-nerix.ok: 10\\n\\n\\n | 55\\n\\n\n"
				  "secret 2 <- 2-nerix.in, 2-nerix.ok: 7 | 28\n"
				  "secret 10 <- 10-nerix.in, 10-nerix.ok: 8\\n | 36\\n\n";
// A submission's score is read from its name and compared with the full score: 12-100p is
// accepted, 13-33p and 14-0p are rejected. Where tests.txt adds up to 0 + 50 + 50 + 50 = 150, 100
// is no longer full and 12-100p moves to rejected.
const std::string KilonovaRest = "statement en md <- attachments/statement-en.md\n"
				 "statement ro pdf <- attachments/statement-ro.pdf\n"
				 "submission submissions/accepted/12-100p.cpp <- submissions/12-100p.cpp\n"
				 "submission submissions/rejected/13-33p.py <- submissions/13-33p.py\n"
				 "submission submissions/rejected/14-0p.cpp <- submissions/14-0p.cpp\n";
// Starts without the file, which the rows put in front. That file is tests.txt even in the
// subtasks row, whose groups are written in grader.properties.
const std::string KilonovaPoints = "the points of the tests are not taken: a secret test is worth 5 points, "
				   "a sample (0 points in Kilonova) 0\n";

// Ids taken from the names keep number order, so test 10 follows 2. The row with names without ids
// shows the other case, where byte order decides.
const Row KilonovaRows[] = {
	{"as exported", [](Convert &) {}, {"", 0},
	 "name Nerix Kilonova, time 0.5, memory 256\n" + KilonovaTests + KilonovaRest},
	{"the options override the limits", [](Convert &) {}, {"2", 64},
	 "name Nerix Kilonova, time 2, memory 64\n" + KilonovaTests + KilonovaRest},
	{"points other than 100 in all", [](Convert &t) { t.Put("tests.txt", "0 0\n1 50\n2 50\n10 50\n"); }, {"", 0},
	 "warning SRC/tests.txt: " + KilonovaPoints + "name Nerix Kilonova, time 0.5, memory 256\n" + KilonovaTests +
		 Replace(KilonovaRest, "accepted/12-100p", "rejected/12-100p")},
	{"points unevenly shared", [](Convert &t) { t.Put("tests.txt", "0 0\n1 10\n2 10\n10 80\n"); }, {"", 0},
	 "warning SRC/tests.txt: " + KilonovaPoints + "name Nerix Kilonova, time 0.5, memory 256\n" + KilonovaTests +
		 KilonovaRest},
	{"subtasks", [](Convert &t) { t.Edit("grader.properties", "time=", "groups=1-2;10\nweights=100\ntime="); }, {"", 0},
	 "warning SRC/tests.txt: " + KilonovaPoints + "name Nerix Kilonova, time 0.5, memory 256\n" + KilonovaTests +
		 KilonovaRest},
	{"no tests.txt: 100 shared among all, no sample", [](Convert &t) { fs::remove(t.source / "tests.txt"); }, {"", 0},
	 "name Nerix Kilonova, time 0.5, memory 256\n" + Replace(KilonovaTests, "sample 0", "secret 0") +
		 Replace(KilonovaRest, "accepted/12-100p", "accepted/12-100p")},
	{"names without ids, in byte order",
	 [](Convert &t) {
		 // The digits now stand neither first nor last, so they are not taken as ids and the tests
		 // are numbered by sorted name. As '0' sorts before 'x', t10x comes before t1x: t0x, t10x,
		 // t1x and t2x become 0, 1, 2 and 3.
		 t.RenameTests("t", "x", ".out");
		 // Uses the new numbers 0 to 3. 33 + 34 + 33 is 100, so 12-100p stays accepted, and shares
		 // that differ by one point bring no warning, unlike the 10, 10 and 80 of an earlier row.
		 t.Put("tests.txt", "0 0\n1 33\n2 34\n3 33\n");
	 },
	 {"", 0},
	 "name Nerix Kilonova, time 0.5, memory 256\n"
	 "sample 0 <- t0x.in, t0x.out: 1 2\\r\\n | 3\\r\\n\n"
	 "secret 1 <- t10x.in, t10x.out: 8\\n | 36\\n\n"
	 "secret 2 <- t1x.in, t1x.out: 10\\n\\n\\n | 55\\n\\n\n"
	 "secret 3 <- t2x.in, t2x.out: 7 | 28\n" +
		 KilonovaRest},
	{"ids at the end of the names",
	 [](Convert &t) { t.RenameTests("nerix.", "", ".ok"); },
	 {"", 0},
	 "name Nerix Kilonova, time 0.5, memory 256\n" +
		 Replace(Replace(Replace(KilonovaTests, "<- ", "<- nerix."), ", ", ", nerix."), "-nerix", "") + KilonovaRest},
	{"grader_test names",
	 [](Convert &t) { t.RenameTests("grader_test", "", ".ok"); },
	 {"", 0},
	 "name Nerix Kilonova, time 0.5, memory 256\n" +
		 Replace(Replace(Replace(KilonovaTests, "<- ", "<- grader_test"), ", ", ", grader_test"), "-nerix", "") +
		 KilonovaRest},
	{"a test without its answer", [](Convert &t) { fs::remove(t.source / "2-nerix.ok"); }, {"", 0},
	 "fault SRC/2-nerix.in: has no answer: add 2-nerix.ok beside it\n"},
	{"an answer without its test", [](Convert &t) { fs::remove(t.source / "2-nerix.in"); }, {"", 0},
	 "fault SRC/2-nerix.ok: has no input: add 2-nerix.in beside it\n"},
	{"two answers of a test", [](Convert &t) { t.Put("2-nerix.sol", "28"); }, {"", 0},
	 "fault SRC/2-nerix.sol: is a second answer of test 2-nerix beside 2-nerix.ok: Kilonova refuses the archive\n"},
	{"two tests of one id", [](Convert &t) { t.Put("2-other.in", "7"); t.Put("2-other.ok", "28"); }, {"", 0},
	 "fault SRC/2-other.in: has the id 2 of 2-nerix.in too: Kilonova would keep both as one\n"},
	{"two score files", [](Convert &t) { t.Put("notes.txt", "0 0\n"); }, {"", 0},
	 "fault SRC/tests.txt: is a second .txt file beside notes.txt: Kilonova would read both, the last over "
	 "the first; keep one\n"},
	{"a test twice in tests.txt", [](Convert &t) { t.Put("tests.txt", "0 0\n1 33\n1 33\n2 33\n10 34\n"); }, {"", 0},
	 "fault SRC/tests.txt: gives test 1 twice: Kilonova refuses the file\n"},
	{"a line that is not key=value", [](Convert &t) { t.Edit("grader.properties", "console_input=false", "console_input"); },
	 {"", 0}, "fault SRC/grader.properties: line 4 is not key=value: Kilonova refuses the file\n"},
	{"no limits, none given",
	 [](Convert &t) {
		 // Removes the whole line with its line end, as a blank or partial line would test
		 // something else.
		 t.Edit("grader.properties", "time=0.500000\n", "");
		 t.Edit("grader.properties", "memory=256.000000\n", "");
	 },
	 {"", 0},
	 "fault SRC/grader.properties: gives no time limit: give it with --time-limit SECONDS\n"
	 "fault SRC/grader.properties: gives no memory limit: give it with --memory MIB\n"},
	{"no grader.properties, the options give the limits", [](Convert &t) { fs::remove(t.source / "grader.properties"); },
	 {"1", 256}, "name Nerix, time 1, memory 256\n" + KilonovaTests + KilonovaRest},
	{"a memory limit that is not whole MiB", [](Convert &t) { t.Edit("grader.properties", "256.000000", "256.5"); },
	 {"", 0},
	 "warning SRC/grader.properties: memory 256.5 is not whole MiB: 256 MiB taken\n"
	 "name Nerix Kilonova, time 0.5, memory 256\n" +
		 KilonovaTests + KilonovaRest},
	{"a time limit that is no number", [](Convert &t) { t.Edit("grader.properties", "time=0.500000", "time=fast"); },
	 {"", 0}, "fault SRC/grader.properties: time 'fast' is no time in seconds, such as 1 or 2.5\n"},
	{"submissions that say no score, and verif-pack's own folders",
	 [](Convert &t) {
		 // Has no score in its name and lies in no verdict folder, so it is left out with a
		 // warning and not guessed at.
		 t.Put("submissions/mine.cpp", "int main() {}\n");
		 // The folder's name already says the outcome, so the file needs no score in its name and
		 // keeps its path.
		 t.Put("submissions/wrong_answer/wa.cpp", "int main() {}\n");
	 },
	 {"", 0},
	 "warning SRC: 1 left out, submissions whose names do not say their score (ID-SCOREp.cpp, as Kilonova "
	 "exports them): submissions/mine.cpp\n"
	 "name Nerix Kilonova, time 0.5, memory 256\n" +
		 KilonovaTests + KilonovaRest +
		 "submission submissions/wrong_answer/wa.cpp <- submissions/wrong_answer/wa.cpp\n"},
};

TEST_F(Convert, Kilonova)
{
	Rows(KilonovaRows, KilonovaArchive, ConvertKilonova);
}

} // namespace
