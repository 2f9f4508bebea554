// verif-pack on sources in each format it reads, as a folder and as a zip:
// every fact of the source in every package, the refusals naming the
// source's own file with nothing written, and the record of a source
// that is not a task folder.
#include "sources.h"

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <map>

namespace {

// What a task is, as every package must show it.
struct TestFacts {
	// Samples are numbered apart from the secret tests on DMOJ, listed as public on CMS and worth
	// 0 points on Kilonova.
	bool sample;
	std::string name, in, answer; // name: in the ICPC package
};
// The tables below fill this by position, so a new field belongs at the end or every table must
// change.
struct Expect {
	// The order matters: a test's index here is its number in the CMS, ejudge and Kilonova
	// packages. Inputs and answers are compared byte for byte, line endings included.
	std::vector<TestFacts> tests;
	std::string seconds; // as the ICPC package writes it: 2, 2.5
	long memory;
	std::string title;
	struct Shown {
		std::string language, bytes, format = "pdf";
	};
	std::vector<Shown> statements; // the first shown first; CMS and DOMjudge show only PDFs
	std::vector<std::pair<std::string, std::string>> submissions; // path, bytes
};

// CMS and Kilonova write whole seconds with a decimal: "2" becomes "2.0", while "2.5" stays as it
// is.
std::string CmsSeconds(const std::string &s)
{
	return s.find('.') == std::string::npos ? s + ".0" : s;
}

// Reads the six packages of the task nerix under out and compares each with the same facts. The
// names nerix, nerix-cms and so on are fixed, so a source must yield the short name nerix whatever
// its own file is called.
void ExpectEveryPackage(const fs::path &out, const Expect &e)
{
	const fs::path icpc = out / "nerix", cms = out / "nerix-cms", ej = out / "nerix-ejudge", dmoj = out / "nerix-dmoj";
	const fs::path zip = out / "nerix.zip", kn = out / "nerix-kilonova.zip";
	std::string pub, scores;
	size_t samples = 0, secrets = 0;
	for (size_t i = 0; i < e.tests.size(); i++) {
		const TestFacts &t = e.tests[i];
		// CMS and Kilonova count from 0, ejudge from 1 in three digits: index 0 is input0.txt and
		// 001.dat, index 9 is input9.txt and 010.dat. The padding holds for up to 99 tests.
		std::string n = std::to_string(i), three = std::string(i + 1 < 10 ? "00" : "0") + std::to_string(i + 1);
		std::string member = std::string("data/") + (t.sample ? "sample/" : "secret/") + t.name;
		// DMOJ counts samples and secret tests separately: one sample and then two secret tests
		// are s1, 1 and 2.
		std::string d = t.sample ? "s" + std::to_string(++samples) : std::to_string(++secrets);
		// One pair of input and answer for each package: the ICPC folder, its zip, CMS, ejudge,
		// DMOJ and Kilonova. A file that is absent fails the comparison like one with wrong bytes.
		for (const auto &[in, answer] : {std::pair(Read(icpc / (member + ".in")), Read(icpc / (member + ".ans"))),
						 std::pair(Member(zip, member + ".in"), Member(zip, member + ".ans")),
						 std::pair(Read(cms / "input" / ("input" + n + ".txt")),
							   Read(cms / "output" / ("output" + n + ".txt"))),
						 std::pair(Read(ej / "tests" / (three + ".dat")), Read(ej / "tests" / (three + ".ans"))),
						 std::pair(Read(dmoj / (d + ".in")), Read(dmoj / (d + ".out"))),
						 std::pair(Member(kn, n + "-nerix.in"), Member(kn, n + "-nerix.ok"))}) {
			EXPECT_EQ(in, t.in) << member;
			EXPECT_EQ(answer, t.answer) << member;
		}
		// Collects the sample indexes for CMS, joined by commas: samples at 0 and 1 give "0,1".
		if (t.sample)
			pub += (pub.empty() ? "" : ",") + n;
		if (t.sample)
			scores += n + " 0\n";
	}
	// The loop above would not notice a test too many, so the inputs in the zip are counted as
	// well.
	std::istringstream members(Members(zip));
	size_t inputs = 0;
	for (std::string m; std::getline(members, m);)
		inputs += m.rfind("data/", 0) == 0 && EndsWith(m, ".in");
	EXPECT_EQ(inputs, e.tests.size());
	EXPECT_EQ(Line(Read(cms / "task.yaml"), "n_input:"), "n_input: " + std::to_string(e.tests.size()));
	EXPECT_EQ(Line(Read(cms / "task.yaml"), "public_testcases:"), "public_testcases: \"" + pub + "\"");
	// The number after the last test must be free: with three tests, 004.dat must not exist.
	EXPECT_FALSE(fs::exists(ej / "tests" / (std::to_string(e.tests.size() + 1).insert(0, e.tests.size() + 1 < 10 ? "00" : "0") + ".dat")));
	// Only the start of tests.txt is compared, so the samples must come before the secret tests in
	// it, each with 0 points.
	EXPECT_EQ(Member(kn, "tests.txt").substr(0, scores.size()), scores);

	// The limits and the title.
	std::string yaml = Read(icpc / "problem.yaml");
	// The two versions of the ICPC format differ in two places: the draft keeps the time limit in
	// problem.yaml and its statements in statement/, the other uses .timelimit and
	// problem_statement/.
	bool draft = yaml.find("problem_format_version: 2023-07-draft") != std::string::npos;
	EXPECT_NE(yaml.find("memory: " + std::to_string(e.memory)), std::string::npos) << yaml;
	if (draft)
		EXPECT_NE(yaml.find("time_limit: " + e.seconds), std::string::npos) << yaml;
	else
		EXPECT_EQ(Read(icpc / ".timelimit"), e.seconds + "\n");
	// The title may stand as one string or as a map by language; both are accepted.
	EXPECT_TRUE(yaml.find("name: " + e.title) != std::string::npos ||
		    yaml.find("name:\n  en: " + e.title) != std::string::npos) << yaml;
	std::string task = Read(cms / "task.yaml");
	EXPECT_EQ(Line(task, "time_limit:"), "time_limit: " + CmsSeconds(e.seconds));
	EXPECT_EQ(Line(task, "memory_limit:"), "memory_limit: " + std::to_string(e.memory));
	EXPECT_EQ(Line(task, "title:"), "title: " + e.title);
	std::string cfg = Read(ej / "problem.cfg");
	// Rounded, not cut, since the product is a double: "2.5" gives 2500.
	EXPECT_EQ(Line(cfg, "time_limit_millis"), "time_limit_millis = " + std::to_string(std::lround(std::stod(e.seconds) * 1000)));
	EXPECT_EQ(Line(cfg, "max_vm_size"), "max_vm_size = " + std::to_string(e.memory) + "M");
	EXPECT_EQ(Line(cfg, "long_name"), "long_name = \"" + e.title + "\"");
	std::string properties = Member(kn, "grader.properties");
	EXPECT_EQ(Line(properties, "time="), "time=" + CmsSeconds(e.seconds));
	EXPECT_EQ(Line(properties, "memory="), "memory=" + std::to_string(e.memory));
	EXPECT_EQ(Line(properties, "problem_name="), "problem_name=" + e.title);

	// The statements, the first PDF where DOMjudge and CMS show it.
	const std::map<std::string, std::string> cmsNames = {{"en", "english"}, {"ro", "romanian"}, {"hu", "hungarian"}};
	const Expect::Shown *first = nullptr;
	for (const Expect::Shown &st : e.statements) {
		fs::path folder = icpc / (draft ? "statement" : "problem_statement");
		fs::path named = folder / ("problem." + st.language + "." + st.format);
		// A statement may be named with its language, as problem.ro.pdf, or be the plain
		// problem.pdf; the named one is preferred where it exists.
		EXPECT_EQ(Read(fs::exists(named) ? named : folder / ("problem." + st.format)), st.bytes) << st.language;
		EXPECT_EQ(Member(kn, "attachments/statement-" + st.language + "." + st.format), st.bytes) << st.language;
		// Other formats reach the ICPC folder and Kilonova, but CMS gets PDFs only.
		if (st.format != "pdf")
			continue;
		EXPECT_EQ(Read(cms / "statement" / (cmsNames.at(st.language) + ".pdf")), st.bytes) << st.language;
		// The first PDF need not be the first statement: when an English Markdown file comes
		// before a Romanian PDF, the Romanian one is primary.
		if (first == nullptr)
			first = &st;
	}
	if (first != nullptr) {
		EXPECT_EQ(Member(zip, "problem_statement/problem.pdf"), first->bytes);
		EXPECT_EQ(Line(task, "primary_language:"), "primary_language: " + first->language);
	}
	// Without any PDF the CMS package must have no statement folder at all, rather than an empty
	// one.
	EXPECT_EQ(fs::exists(cms / "statement"), first != nullptr);

	// The submissions in their folders.
	for (const auto &[path, bytes] : e.submissions) {
		EXPECT_EQ(Read(icpc / path), bytes) << path;
		EXPECT_EQ(Member(zip, path), bytes) << path;
		// DMOJ cannot ask a submission to be rejected in any way.
		if (fs::path(path).extension() == ".cpp" && path.find("/rejected/") == std::string::npos) {
			// Only C++ submissions are looked for in the DMOJ package; a .py or .c file is checked
			// in the ICPC folder and zip alone.
			EXPECT_EQ(Read(dmoj / path), bytes) << path;
		}
	}
	// With no submissions the folder itself must be absent.
	EXPECT_EQ(fs::exists(icpc / "submissions"), !e.submissions.empty());
}

// The order 0, 2, 10 is the natural one; plain text order would put 10 before 2. The CRLF endings
// and trailing blank lines must come through unchanged. No test is a sample, and Romanian comes
// before Hungarian, which makes it the primary language.
const Expect RomanianFacts = {
	{{false, "0-nerix", "zero\r\n\r\n", "answer 0\r\n"},
	 {false, "2-nerix", "two\n\n\n", "answer 2\n"},
	 {false, "10-nerix", "ten\n", "answer 10\n"}},
	"2", 256, "Nerix",
	{{"ro", "%PDF romanian\n"}, {"hu", "%PDF hungarian\n"}},
	{{"submissions/accepted/nerix.cpp", "// writes nerix.out\n"},
	 {"submissions/accepted/oficiala.c", "/* official */\n"},
	 {"submissions/accepted/sol_100p.cpp", "// full marks\n"},
	 {"submissions/wrong_answer/greedy.cpp", "// wrong\n"}},
};

// An archive without folders: its tests are recognised by the file names alone, which here do not
// start with a number, and it brings no submissions.
const Expect RomanianFlatFacts = {
	{{false, "grader_test1", "one\r\n", "answer 1\r\n"}, {false, "grader_test2", "two\n", "answer 2\n\n"}},
	"1.5", 64, "Nerix",
	{{"ro", "%PDF romanian\n"}, {"hu", "%PDF hungarian\n"}},
	{},
};

// The sources of sources.h, as every package shows them.
const std::vector<std::pair<std::string, std::string>> PolygonSolutions = {
	{"submissions/accepted/main.cpp", "// solution\r\n"},
	{"submissions/accepted/other.py", "// solution\r\n"},
	{"submissions/wrong_answer/wa.cpp", "// solution\r\n"},
	{"submissions/time_limit_exceeded/tl.cpp", "// solution\r\n"},
	{"submissions/rejected/ml.cpp", "// solution\r\n"},
	{"submissions/rejected/rj.cpp", "// solution\r\n"},
	{"submissions/rejected/pe.cpp", "// solution\r\n"},
	{"submissions/rejected/fl.cpp", "// solution\r\n"},
	{"submissions/rejected/tm.cpp", "// solution\r\n"},
};
// The title's ampersand is special in XML and must arrive as a plain character. The last test has
// no newline at its end, and none may be added.
const Expect PolygonFacts = {
	{{true, "01", "1 2\r\n", "3\r\n"}, {false, "02", "10\n\n\n", "55\n\n"}, {false, "03", "7", "28"}},
	"2.5", 256, "Nerix & Co",
	{{"en", "%PDF-1.5 en\n"}, {"ro", "%PDF-1.5 ro\n"}},
	PolygonSolutions,
};
const Expect CmsFacts = {
	{{true, "0", "1 2\r\n", "3\r\n"}, {false, "1", "10\n\n\n", "55\n\n"}, {false, "2", "7", "28"}},
	"1.5", 128, "Nerix CMS",
	{{"en", "%PDF-1.5 en\n"}, {"ro", "%PDF-1.5 ro\n"}},
	{},
};
// The test called 10 is the fourth, so in the numbered packages it has index 3, for example
// input3.txt on CMS. The points in a submission's name decide its folder: 100p is accepted, 33p
// and 0p are rejected.
const Expect KilonovaFacts = {
	{{true, "0", "1 2\r\n", "3\r\n"}, {false, "1", "10\n\n\n", "55\n\n"}, {false, "2", "7", "28"},
	 {false, "10", "8\n", "36\n"}},
	"0.5", 256, "Nerix Kilonova",
	{{"en", "# Nerix\n", "md"}, {"ro", "%PDF-1.5 ro\n"}},
	{{"submissions/accepted/12-100p.cpp", "int main() {}\n"},
	 {"submissions/rejected/13-33p.py", "print()\n"},
	 {"submissions/rejected/14-0p.cpp", "int main() { return 1; }\n"}},
};

// The fixture of fixture.h, as every package shows it; names is what
// each test is called in the ICPC package made from the source.
Expect FixtureFacts(std::vector<std::string> names, bool everything, const std::string &seconds = "2.5",
		    long memory = 512)
{
	// What the fixture wrote into each file, in the natural order of the packages. It stays the
	// same whatever a source calls its tests, so only the names are a parameter; four are needed.
	const char *stems[] = {"sample/1", "secret/2", "secret/3-nerix", "secret/10"};
	Expect e{{}, seconds, memory, everything ? "Nerix Fixture" : "Nerix", {}, {}};
	for (size_t i = 0; i < 4; i++)
		e.tests.push_back({i == 0, names[i], stems[i] + std::string("\n"), "answer " + std::string(stems[i]) + "\n"});
	// Sources that keep neither statements nor submissions are described by leaving both out here;
	// a caller adds back what its source does keep.
	if (everything)
		e.statements = {{"en", "%PDF-1.4 fixture\n"}};
	if (everything)
		e.submissions = {{"submissions/accepted/a.cpp", "int main() {}\n"}};
	return e;
}

class Formats : public Folder {
protected:
	// The second output folder, for runs whose source is itself a package under out.
	fs::path out2() const { return work / "out2"; }
};

} // namespace

// Builds every source first, then packs each into out2 and checks all packages against the facts
// of its row. Many sources are packages from the earlier runs, so the test also covers going from
// one format through another.
TEST_F(Formats, EverySourceReachesEveryPackage)
{
	const std::vector<std::string> icpc = {"1", "2", "3-nerix", "10"};
	ASSERT_EQ(Pack().status, 0); // out: the packages of the fixture, sources below
	Romanian(work / "ro/nerix");
	// The same archive zipped under a top folder, plus the litter macOS adds to zips. The row
	// expects the facts of the plain folder, so the litter must be ignored.
	ZipOf(work / "ro/nerix", work / "nerix-ro.zip", "nerix/", {{"__MACOSX/nerix/._nerix.pdf", "litter"}});
	ASSERT_EQ(RunPack({"--time-limit", "2", "--memory", "256", (work / "ro/nerix").string(), (work / "ro-out").string()}).status, 0);
	CopyTree(task, work / "draft");
	// Turns a copy of the fixture into the draft format: the time limit moves into problem.yaml
	// and the statement folder takes its new name.
	fs::remove(work / "draft/.timelimit");
	fs::rename(work / "draft/problem_statement", work / "draft/statement");
	Write(work / "draft/problem.yaml", "problem_format_version: 2023-07-draft\nname: Nerix Fixture\n"
					   "limits: {time_limit: 2.5, memory: 512}\n");
	ASSERT_EQ(PackInto(work / "draft", work / "draft-out").status, 0);
	fs::path tmp = work / "tmp";
	fs::create_directory(tmp);
	// From here on, temporary files go to a folder of the test's own, which can be checked for
	// leftovers at the end.
	Env tmpdir("TMPDIR", tmp.c_str());
	RomanianFlat(work / "flat");
	ZipOf(work / "flat", work / "flat.zip", "");
	ZipOf(task, work / "task.zip", "nerix/");
	CopyTree(out / "nerix-ejudge", work / "ejudge");
	std::string cfg = Read(work / "ejudge/problem.cfg");
	size_t long_name = cfg.find("long_name");
	// Removes the whole long_name line: the length runs from the key up to and including its
	// newline.
	Write(work / "ejudge/problem.cfg", cfg.erase(long_name, cfg.find('\n', long_name) + 1 - long_name));
	PolygonPackage(work / "polygon");
	ZipOf(work / "polygon", work / "nerix-7$linux.zip", ""); // as Polygon names it
	CmsTask(work / "cms");
	KilonovaArchive(work / "kilonova");
	ZipOf(work / "kilonova", work / "nerix-kn.zip", "");
	// These strings are named because the table keeps only pointers into them; a temporary would
	// be gone before the loop reads it.
	const std::string romanian = ": a Romanian archive\n";
	const std::string own = ": a task folder that verif-pack made (nerix/, nerix.zip)\n";
	const std::string cms = ": a CMS task (italy_yaml)\n", kilonova = ": a Kilonova archive\n";
	struct {
		fs::path source;
		std::vector<std::string> options;
		const char *line; // the format, said first
		Expect facts;
		// Most rows leave this out, and the check for it then holds for any output.
		std::string warning = ""; // a warning of the task, told of the source's file
	} cases[] = {
		{work / "ro/nerix", {"--time-limit", "2", "--memory", "256"}, romanian.c_str(), RomanianFacts},
		{work / "nerix-ro.zip", {"--time-limit=2", "--memory=256"}, romanian.c_str(), RomanianFacts},
		{work / "flat.zip", {"--time-limit", "1.5", "--memory", "64"}, romanian.c_str(), RomanianFlatFacts},
		{work / "polygon", {}, ": a Polygon package\n", PolygonFacts},
		{work / "nerix-7$linux.zip", {}, ": a Polygon package\n", PolygonFacts},
		{work / "cms", {}, cms.c_str(), CmsFacts},
		{work / "nerix-kn.zip", {}, kilonova.c_str(), KilonovaFacts},
		// An ICPC task folder: as it is, zipped, and its limits given.
		{task, {}, "", FixtureFacts(icpc, true)},
		{work / "task.zip", {}, ": an ICPC task folder\n", FixtureFacts(icpc, true)},
		{task, {"--time-limit", "3", "--memory", "128"}, ": an ICPC task folder\n", FixtureFacts(icpc, true, "3", 128)},
		{work / "draft", {"--time-limit", "3"}, ": an ICPC task folder\n", FixtureFacts(icpc, true, "3", 512)},
		// verif-pack's own packages.
		{out / "nerix", {}, own.c_str(), FixtureFacts(icpc, true),
		 "verif-pack: " + (out / "nerix/.timelimit").string() + ": the time limit 2.5 s is not whole seconds"},
		{out / "nerix.zip", {}, own.c_str(), FixtureFacts(icpc, true),
		 "verif-pack: " + (out / "nerix.zip").string() + ":.timelimit: the time limit 2.5 s is not whole seconds"},
		{work / "ro-out/nerix.zip", {}, own.c_str(), RomanianFacts},
		{work / "ro-out/nerix-kilonova.zip", {}, kilonova.c_str(),
		 [] {
			 Expect e = RomanianFacts;
			 // Kilonova numbers the tests by position, so 0-nerix, 2-nerix and 10-nerix come back
			 // as 0, 1 and 2.
			 e.tests[0].name = "0";
			 e.tests[1].name = "1";
			 e.tests[2].name = "2";
			 e.submissions = {e.submissions[0]}; // the one that writes nerix.out
			 // With Hungarian first, the CMS package made from this archive must name hu as its
			 // primary language.
			 std::swap(e.statements[0], e.statements[1]); // the archive says none is first
			 return e;
		 }()},
		{work / "draft-out/nerix", {"--time-limit", "4"}, own.c_str(), FixtureFacts(icpc, true, "4", 512)},
		{out / "nerix.zip", {"--memory", "100"}, own.c_str(), FixtureFacts(icpc, true, "2.5", 100)},
		{out / "nerix-cms", {}, cms.c_str(),
		 [] { Expect e = FixtureFacts({"0", "1", "2", "3"}, true); e.submissions.clear(); return e; }()},
		{out / "nerix-kilonova.zip", {}, kilonova.c_str(),
		 [] { Expect e = FixtureFacts({"0", "1", "2", "3"}, true); e.submissions.clear(); return e; }()},
		{out / "nerix-ejudge", {}, ": an ejudge problem that verif-pack made (nerix-ejudge/)\n",
		 [] { Expect e = FixtureFacts({"001", "002", "003", "004"}, false); e.title = "Nerix Fixture"; return e; }()},
		// Without long_name it names no title: the task's own, Nerix.
		{work / "ejudge", {}, ": an ejudge problem that verif-pack made (nerix-ejudge/)\n",
		 FixtureFacts({"001", "002", "003", "004"}, false)},
		{out / "nerix-dmoj", {}, ": a DMOJ problem that verif-pack made (nerix-dmoj/)\n",
		 [] { Expect e = FixtureFacts({"s1", "1", "2", "3"}, false); e.submissions = {{"submissions/accepted/a.cpp", "int main() {}\n"}}; return e; }()},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.source.string() + " " + (c.options.empty() ? "" : c.options[0]));
		// A folder is fingerprinted with its files' permissions and bytes, a zip by its bytes, to
		// compare after the run.
		std::string before = fs::is_directory(c.source) ? Snapshot(c.source) : Read(c.source);
		std::vector<std::string> args = c.options;
		args.insert(args.end(), {"--", c.source.string(), out2().string()});
		Result r = RunPack(args);
		ASSERT_EQ(r.status, 0) << r.err;
		// The format line must be the very first thing said. A row without one expects the source
		// to be packed with no such line anywhere.
		if (*c.line)
			EXPECT_EQ(r.err.rfind("verif-pack: " + c.source.string() + c.line, 0), 0U) << r.err;
		else
			EXPECT_EQ(r.err.find("verif-pack: " + c.source.string() + ": "), std::string::npos) << r.err;
		ExpectEveryPackage(out2(), c.facts);
		EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
		// A source is only read, and a zip never unpacked beside it.
		EXPECT_EQ(fs::is_directory(c.source) ? Snapshot(c.source) : Read(c.source), before);
		// The next source must start without packages or a record from this one.
		fs::remove_all(out2());
	}
	// Nothing beside the sources (nerix out ro ro-out flat draft draft-out
	// tmp ejudge polygon cms kilonova and five zips), and no stage left.
	EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 17);
	// Even the runs from a zip must have cleared their temporary folder.
	EXPECT_TRUE(fs::is_empty(tmp));
}

// What a Romanian archive says of itself beside its facts: the points it
// gives when they are not the task's, the sources whose result it does
// not say, the files no package has a place for.
TEST_F(Formats, RomanianWarnings)
{
	// Each row rebuilds the archive, changes only teste.txt and compares the whole error output,
	// so the order of the warnings is checked too: format, points, files left out, Kilonova.
	fs::path r = work / "ro/nerix";
	// Expected in every row, because these files do not depend on the points: a source in neither
	// an accepted nor a wrong-answer folder, and a file with no place in a package.
	const std::string sources = "verif-pack: " + r.string() + ": 1 left out, sources of which the archive does not "
				    "say what they must get (put each into surse/accepted/, surse/wrong_answer/, ... "
				    "to pack it): surse/brut.cpp\n"
				    "verif-pack: " + r.string() + ": 1 left out, files that no package has a place "
				    "for: mirrors.json\n";
	const std::string points = "verif-pack: " + r.string() + "/teste/teste.txt: its points (";
	const std::string not_ours = ") are not the task's: every test is worth 5 in every package\n";
	// Warned of: points other than 5, a number of lines that does not fit the three tests, and a
	// line without points, told as "2 (none)". Accepted silently: 5 for each test, blank lines or
	// blanks at the end, and no file at all.
	struct {
		const char *teste; // teste.txt, or null for none
		std::string warning;
	} cases[] = {
		{"0 30\r\n2 30\r\n10 40\r\n", points + "0 30, 2 30, 10 40" + not_ours},
		{"0 5\n2 5\n10 5\n\n", ""},
		{"0 5\n2 5\n", points + "for 2 tests" + not_ours},
		{"0 5\n2\n10 5 \n", points + "2 (none)" + not_ours},
		{nullptr, ""},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.teste ? c.teste : "none");
		fs::remove_all(work / "ro");
		fs::remove_all(out);
		Romanian(r);
		if (c.teste)
			Write(r / "teste/teste.txt", c.teste);
		else
			fs::remove(r / "teste/teste.txt");
		Result run = RunPack({"--time-limit", "2", "--memory", "256", r.string(), out.string()});
		ASSERT_EQ(run.status, 0) << run.err;
		// Three secret tests share 100 points, hence 33, 33 and 34.
		EXPECT_EQ(run.err, "verif-pack: " + r.string() + ": a Romanian archive\n" + c.warning + sources +
					   "verif-pack: nerix-kilonova.zip: Kilonova counts a problem solved at 100 points in "
					   "all: a secret test is worth 33 or 34 there, not 5\n");
	}
	// Uses what the last row left in out: the editorial is packed too, but in a folder apart from
	// the statements.
	EXPECT_EQ(Read(out / "nerix/editorial/nerix.pdf"), "%PDF editorial\n");
}

TEST_F(Formats, RefusalsNameTheSourcesOwnFileAndWriteNothing)
{
	fs::path r = work / "ro/nerix";
	using Change = std::function<void(const fs::path &)>;
	// A Romanian archive holds no limits, so rows about other faults must give both, or the run
	// would be refused for the limits instead.
	const std::vector<std::string> limits = {"--time-limit", "1", "--memory", "64"};
	// Each row breaks one thing in a fresh archive. The file is appended to the source's path, so
	// it starts with "/" in a folder and with ":" for a member of a zip; rows with no file blame
	// the source as a whole.
	struct {
		Change change;
		bool zip;
		std::vector<std::string> options;
		std::string file, message;
	} cases[] = {
		{[](const fs::path &t) { fs::remove(t / "teste/2-nerix.ok"); }, false, limits, "/teste/2-nerix.in",
		 "has no answer: add 2-nerix.ok beside it"},
		{[](const fs::path &t) { fs::remove(t / "teste/2-nerix.ok"); }, true, limits, ":nerix/teste/2-nerix.in",
		 "has no answer: add 2-nerix.ok beside it"},
		{[](const fs::path &t) { fs::remove(t / "teste/10-nerix.in"); }, false, limits, "/teste/10-nerix.ok",
		 "has no input: add 10-nerix.in beside it"},
		{[](const fs::path &t) { Write(t / "teste/0-nerix.ok", "\xEF\xBB\xBF" "answer\n"); }, false, limits,
		 "/teste/0-nerix.ok", "starts with a UTF-8 byte-order mark"},
		{[](const fs::path &t) { Write(t / "teste/0-nerix.ok", "\xEF\xBB\xBF" "answer\n"); }, true, limits,
		 ":nerix/teste/0-nerix.ok", "starts with a UTF-8 byte-order mark"},
		{[](const fs::path &t) { Write(t / "enunt/nerix2.pdf", "%PDF\n"); }, false, limits, "/enunt/nerix2.pdf",
		 "is a second statement in Romanian beside enunt/nerix.pdf: keep one"},
		{[](const fs::path &t) { Write(t / "2-nerix.in", "flat\n"); }, false, limits, "/teste/2-nerix.in",
		 "is a second file of the test 2-nerix beside 2-nerix.in: keep one"},
		{[](const fs::path &t) { Write(t / "teste/tests.txt", "0 5\n"); }, false, limits, "/teste/tests.txt",
		 "gives the points beside teste/teste.txt: keep one"},
		{[](const fs::path &) {}, false, {"--memory", "64"}, "", "gives no time limit: give it with --time-limit SECONDS"},
		{[](const fs::path &) {}, true, {"--time-limit", "1"}, "", "gives no memory limit: give it with --memory MIB"},
		{[](const fs::path &) {}, false, {"--time-limit", "0.0001", "--memory", "64"}, "--time-limit",
		 "'0.0001' is no time limit in seconds"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.file + (c.zip ? " zip" : ""));
		fs::remove_all(work / "ro");
		Romanian(r);
		c.change(r);
		fs::path source = r;
		if (c.zip) {
			source = work / "nerix.zip";
			// Zipped only after the change, so the fault is inside the archive.
			ZipOf(r, source, "nerix/");
		}
		std::vector<std::string> args = c.options;
		args.insert(args.end(), {source.string(), out.string()});
		Result run = RunPack(args);
		EXPECT_EQ(run.status, 1);
		// A bad option value is blamed on the option, not on the source.
		std::string file = c.file == "--time-limit" ? c.file : source.string() + c.file;
		EXPECT_NE(run.err.find("verif-pack: " + file + ": " + c.message), std::string::npos) << run.err;
		// Nothing removes out between the rows, so it must never have been made, not even by an
		// earlier refusal.
		EXPECT_FALSE(fs::exists(out));
		fs::remove(work / "nerix.zip");
	}
}

// The same of a Polygon package, a CMS task and a Kilonova archive, a
// folder or a zip: the fault names the file of the source.
TEST_F(Formats, RefusalsOfEachFormatNameItsFile)
{
	using Change = std::function<void(const fs::path &)>;
	// Makes a change that replaces the first occurrence of a text in one file. The strings are
	// captured by copy because the function outlives the call. If the text is not there, replace
	// throws, so a row cannot silently test an unchanged file.
	auto edit = [](const std::string &name, const std::string &from, const std::string &to) {
		return [=](const fs::path &t) {
			std::string text = Read(t / name);
			text.replace(text.find(from), from.size(), to);
			Write(t / name, text);
		};
	};
	// Each row names the function that makes the source, so three formats share one loop. The zips
	// have no top folder, and a member is therefore named directly after the colon, as in
	// ":problem.xml:6", where 6 is the line of the fault.
	struct {
		void (*make)(const fs::path &);
		Change change;
		bool zip;
		std::string file, message;
	} cases[] = {
		{PolygonPackage, edit("problem.xml", "</names>", "</name>"), true, ":problem.xml:6",
		 "is not well-formed XML: Start-end tags mismatch"},
		{PolygonPackage, [](const fs::path &t) { fs::remove(t / "tests/02"); }, false, "/tests/02",
		 "is missing: problem.xml lists test 02"},
		{CmsTask, [](const fs::path &t) { fs::remove(t / "output/output1.txt"); }, true, ":input/input1.txt",
		 "has no answer: add output/output1.txt beside it"},
		{CmsTask, edit("task.yaml", "memory_limit: 128\n", ""), false, "/task.yaml",
		 "gives no memory limit: give it with --memory MIB"},
		{KilonovaArchive, edit("grader.properties", "time=0.500000\n", ""), true, ":grader.properties",
		 "gives no time limit: give it with --time-limit SECONDS"},
		{KilonovaArchive, [](const fs::path &t) { Write(t / "2-nerix.ok", "\xEF\xBB\xBF" "28"); }, false,
		 "/2-nerix.ok", "starts with a UTF-8 byte-order mark"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.file + (c.zip ? " zip" : ""));
		fs::path folder = work / "source", source = folder;
		fs::remove_all(folder);
		c.make(folder);
		c.change(folder);
		if (c.zip) {
			source = work / "source.zip";
			ZipOf(folder, source, "");
		}
		// No limits are given as options, so a missing limit in the source has nothing to replace
		// it.
		Result run = PackInto(source, out);
		EXPECT_EQ(run.status, 1);
		EXPECT_NE(run.err.find("verif-pack: " + source.string() + c.file + ": " + c.message), std::string::npos)
			<< run.err;
		EXPECT_FALSE(fs::exists(out));
		fs::remove(work / "source.zip");
	}
}

// A member that would lie outside the archive's folder is refused, named,
// and nothing is unpacked anywhere.
TEST_F(Formats, ZipMembersOutsideTheArchiveAreRefused)
{
	// Made once: the rows differ only in what is added to the zip.
	Romanian(work / "ro/nerix");
	struct {
		// Members added to the good archive, as name and bytes, and links, as name and target. The
		// archive is otherwise complete, so only the added member can be the reason for the
		// refusal.
		std::vector<std::pair<std::string, std::string>> extra, links;
		std::string member, message;
	} cases[] = {
		{{{"nerix/../evil.in", "x\n"}}, {}, "nerix/../evil.in", "lies outside the archive's folder"},
		{{{"/tmp/evil.in", "x\n"}}, {}, "/tmp/evil.in", "lies outside the archive's folder"},
		{{{"nerix\\..\\evil.in", "x\n"}}, {}, "nerix\\..\\evil.in", "lies outside the archive's folder"},
		{{}, {{"nerix/teste/5-nerix.in", "/etc/passwd"}}, "nerix/teste/5-nerix.in", "a link"},
		{{{"C:/evil.in", "x\n"}}, {}, "C:/evil.in", "lies outside the archive's folder"},
		{{{"nerix/./evil.in", "x\n"}}, {}, "nerix/./evil.in", "lies outside the archive's folder"},
		{{{"nerix//evil.in", "x\n"}}, {}, "nerix//evil.in", "lies outside the archive's folder"},
		{{}, {{"nerix/teste/5-nerix.in", "/etc/passwd"}}, "nerix/teste/5-nerix.in", "a link"},
		{{{"nerix/teste/0-nerix.in", "again\n"}}, {}, "nerix/teste/0-nerix.in", "is in the zip twice: keep one"},
		{{{"nerix/" + std::string(5000, 'a'), "x\n"}}, {}, "", " a member's name is longer than 4095 bytes"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.member);
		fs::path zip = work / "nerix.zip";
		ZipOf(work / "ro/nerix", zip, "nerix/", c.extra, c.links);
		Result r = RunPack({"--time-limit", "1", "--memory", "64", zip.string(), out.string()});
		EXPECT_EQ(r.status, 1);
		// With no member to name, the message follows the zip's colon and brings its own space.
		// Otherwise the member's name comes between them.
		std::string where = c.member.empty() ? zip.string() + ":" : zip.string() + ":" + c.member + ": ";
		// The refusal must come first, before any line about the format: names are checked before
		// the archive is recognised.
		EXPECT_EQ(r.err.rfind("verif-pack: " + where + c.message, 0), 0U) << r.err;
		EXPECT_FALSE(fs::exists(out));
		// Where "nerix/../evil.in" would land if the zip were unpacked beside itself.
		EXPECT_FALSE(fs::exists(work / "evil.in"));
		fs::remove(zip);
	}
}

// The record of a converted source: a rerun with nothing changed does
// nothing; a changed file, zip or option makes the packages again.
TEST_F(Formats, RerunDoesNothingUntilSomethingChanges)
{
	fs::path r = work / "ro/nerix", zip = work / "nerix.zip";
	Romanian(r);
	ZipOf(r, zip, "nerix/");
	const std::vector<std::string> limits = {"--time-limit", "1", "--memory", "64"};
	// Each row packs once with the usual limits, applies its change, and packs again with its own
	// options. Going from 64 to 65 MiB is enough to count as a change.
	struct {
		fs::path source;
		std::function<void()> change;
		std::vector<std::string> options;
		bool again;
	} cases[] = {
		{r, [] {}, limits, false},
		{r, [&] { Write(r / "teste/2-nerix.in", "changed\n"); }, limits, true},
		{r, [] {}, {"--time-limit", "1", "--memory", "65"}, true},
		{zip, [] {}, limits, false},
		{zip, [&] { ZipOf(r, zip, "nerix/", {{"nerix/teste/20-nerix.in", "x\n"}, {"nerix/teste/20-nerix.ok", "y\n"}}); },
		 limits, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.source.string() + (c.again ? " changed" : ""));
		fs::remove_all(out);
		std::vector<std::string> args = limits;
		args.insert(args.end(), {c.source.string(), out.string()});
		ASSERT_EQ(RunPack(args).status, 0);
		// A folder that was made again has another inode, while one left alone keeps it, which
		// tells the two apart even when the contents are equal.
		ino_t before = Inode(out / "nerix");
		c.change();
		args = c.options;
		args.insert(args.end(), {c.source.string(), out.string()});
		Result run = RunPack(args);
		ASSERT_EQ(run.status, 0) << run.err;
		EXPECT_EQ(Inode(out / "nerix") != before, c.again);
		// The change may have added members to the zip, so it is built again for the next row.
		if (c.source == zip)
			fs::remove(zip), ZipOf(r, zip, "nerix/");
	}
}

// A file that is no zip, and a zip of no format that verif-pack reads.
TEST_F(Formats, ZipsOfNoTaskAreRefused)
{
	Write(work / "junk/readme.txt", "hello\n");
	ZipOf(work / "junk", work / "junk.zip", "");
	// Starts with the two letters of a zip signature but has no directory, so it cannot be opened
	// as a zip.
	Write(work / "not.zip", "PK not really\n");
	struct {
		fs::path source;
		std::string message;
	} cases[] = {
		{work / "not.zip", "is not a zip file, or a damaged one"},
		{work / "junk.zip", "is no task that verif-pack reads: an ICPC task folder (problem.yaml), a Polygon "
				    "package (problem.xml), a CMS task (task.yaml), a Kilonova archive (grader.properties), "
				    "a Romanian archive (N-nerix.in, N-nerix.ok), or a package that verif-pack made"},
	};
	for (const auto &c : cases) {
		Result r = RunPack({c.source.string(), out.string()});
		EXPECT_EQ(r.status, 1);
		// The whole error output is compared: one line and nothing else, such as a guess at the
		// format.
		EXPECT_EQ(r.err, "verif-pack: " + c.source.string() + ": " + c.message + "\n");
		EXPECT_FALSE(fs::exists(out));
	}
}

// A package that verif-pack made and that lost a part, or gives no
// limits, is refused naming its own file.
TEST_F(Formats, OwnPackagesRefusedNameTheirFile)
{
	fs::remove_all(task / "submissions"); // nerix-dmoj/ then says no limits
	ASSERT_EQ(Pack().status, 0);
	// Each row damages its own copy of one package. The two nerix-dmoj rows run the same command
	// and look for different lines, so both missing limits must be told in one run.
	struct {
		const char *package;
		std::function<void(const fs::path &)> change;
		std::string file, message;
	} cases[] = {
		{"nerix-cms", [](const fs::path &p) { fs::remove(p / "output/output2.txt"); }, "/input/input2.txt",
		 "has no answer: add output/output2.txt beside it"},
		{"nerix-cms", [](const fs::path &p) { Write(p / "task.yaml", "title: [\n"); }, "/task.yaml:2:1", ""},
		{"nerix-ejudge", [](const fs::path &p) { fs::remove(p / "tests/002.ans"); }, "/tests/002.ans",
		 "is missing: the package is not whole"},
		{"nerix-dmoj", [](const fs::path &) {}, "/init.yml", "gives no time limit: give it with --time-limit SECONDS"},
		{"nerix-dmoj", [](const fs::path &) {}, "/init.yml", "gives no memory limit: give it with --memory MIB"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.file);
		fs::path source = work / c.package;
		fs::remove_all(source);
		// Copied anew for each row, so that out stays whole and no damage carries over.
		CopyTree(out / c.package, source);
		c.change(source);
		Result r = PackInto(source, work / "out2");
		EXPECT_EQ(r.status, 1);
		EXPECT_NE(r.err.find("verif-pack: " + source.string() + c.file + ": " + c.message), std::string::npos) << r.err;
		EXPECT_FALSE(fs::exists(work / "out2"));
	}
}

// The validators that verif-pack put into nerix/ are its own: a run from
// nerix/ puts the current ones there, but an input validator beside which
// the organiser put another file is theirs.
TEST_F(Formats, OwnTaskFolderTakesTheCurrentValidators)
{
	// Both validators in a copy of nerix/ are made old, and the copy is packed again. The rows
	// differ only in whether a build file lies beside the input validator.
	ASSERT_EQ(Pack().status, 0);
	fs::path kept = work / "kept";
	struct {
		bool own_validator;
		std::string input;
	} cases[] = {{false, Read(TextInput)}, {true, "// old\n"}};
	// With the build file the old input validator must survive; without it the current
	// text_input.cpp must replace it.
	for (const auto &c : cases) {
		fs::remove_all(kept);
		CopyTree(out / "nerix", kept);
		Write(kept / "input_validators/text_input.cpp", "// old\n");
		Write(kept / "output_validators/verif/verif-icpc.cpp", "// old\n");
		if (c.own_validator)
			Write(kept / "input_validators/build", "#!/bin/sh\n");
		fs::remove_all(work / "out2");
		ASSERT_EQ(PackInto(kept, work / "out2").status, 0);
		EXPECT_EQ(Read(work / "out2/nerix/input_validators/text_input.cpp"), c.input);
		// Checked in both rows: the file beside the input validator has no bearing on the output
		// validator, which is replaced either way.
		EXPECT_EQ(Read(work / "out2/nerix/output_validators/verif/verif-icpc.cpp"), Read(Single + "/verif-icpc.cpp"));
	}
}

// A member whose bytes are damaged is refused, naming it: a byte of its
// deflated data, or its CRC where both the member and the directory
// keep it.
TEST_F(Formats, DamagedMemberIsRefused)
{
	Romanian(work / "ro/nerix");
	// A long run of one letter, so that deflate has something to compress and the member is not
	// simply stored.
	Write(work / "ro/nerix/teste/0-nerix.in", std::string(4000, 'z') + "\n");
	const std::string name = "nerix/teste/0-nerix.in";
	fs::path zip = work / "nerix.zip";
	// Each function changes the zip's bytes in place. The name occurs first in the member's own
	// header and last in the zip's directory, so find and rfind reach the two places.
	struct {
		std::function<void(std::string &)> damage;
		std::string message;
	} cases[] = {
		{[&](std::string &b) { b[b.find(name) + name.size() + 4] ^= 0x55; }, "is damaged: its bytes cannot be inflated"},
		{[&](std::string &b) {
			 // The name follows a fixed header of 30 bytes in which the CRC is at 14; in the
			 // directory the header is 46 bytes and the CRC is at 16. The same bit is flipped in
			 // both, so the two copies still agree with each other and only the inflated bytes
			 // contradict them.
			 b[b.find(name) - 30 + 14] ^= 1;  // the member's own header
			 b[b.rfind(name) - 46 + 16] ^= 1; // the directory's
		 },
		 "is damaged: its CRC is wrong"},
	};
	for (const auto &c : cases) {
		ZipOf(work / "ro/nerix", zip, "nerix/");
		std::string bytes = Read(zip);
		// Makes sure that the name really occurs twice; otherwise both changes would hit the same
		// place.
		ASSERT_NE(bytes.find(name), bytes.rfind(name));
		c.damage(bytes);
		Write(zip, bytes);
		Result r = RunPack({"--time-limit", "1", "--memory", "64", zip.string(), out.string()});
		EXPECT_EQ(r.status, 1);
		// The member is named by its full path in the zip, top folder included.
		EXPECT_NE(r.err.find("verif-pack: " + zip.string() + ":" + name + ": " + c.message), std::string::npos) << r.err;
		EXPECT_FALSE(fs::exists(out));
		fs::remove(zip);
	}
}

// The Hungarian statement by the endings the archives give its name.
TEST_F(Formats, HungarianStatementByItsName)
{
	fs::path r = work / "ro/nerix";
	// The first name is the one the archive is made with, so its rename changes nothing. The
	// others vary the ending, its case and what stands before it.
	for (const char *name : {"nerix_magh.pdf", "nerix_enunt_mgh.pdf", "10_nerix_LMA.pdf", "nerix_enunt_LM.pdf"}) {
		SCOPED_TRACE(name);
		fs::remove_all(work / "ro");
		fs::remove_all(out);
		Romanian(r);
		fs::rename(r / "enunt/nerix_magh.pdf", r / "enunt" / name);
		ASSERT_EQ(RunPack({"--time-limit", "1", "--memory", "64", r.string(), out.string()}).status, 0);
		EXPECT_EQ(Read(out / "nerix/problem_statement/problem.hu.pdf"), "%PDF hungarian\n");
		// The Romanian statement must stay Romanian: no ending may make the two trade places or
		// count as a second one in the same language.
		EXPECT_EQ(Read(out / "nerix/problem_statement/problem.ro.pdf"), "%PDF romanian\n");
	}
}
