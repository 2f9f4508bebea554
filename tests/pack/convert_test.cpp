// The conversions of the formats that organisers hold into an ICPC task
// folder: each source is a small folder made as its own tool makes it,
// converted into a stage that the task folder's reader then reads. A row
// gives a change to the source and every fact that comes out of it.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "../io.h"
#include "convert.h"

namespace {

// Bytes as a test shows them: line ends and other controls visible.
std::string Shown(const std::string &bytes)
{
	std::string s;
	for (char ch : bytes)
		s += ch == '\r' ? std::string("\\r") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
	return s;
}

std::string Replace(std::string s, const std::string &from, const std::string &to)
{
	for (size_t at = s.find(from); !from.empty() && at != std::string::npos; at = s.find(from, at + to.size()))
		s.replace(at, from.size(), to);
	return s;
}

struct Options {
	std::optional<std::string> seconds;
	std::optional<long> memory_mib;
};

class Convert : public ::testing::Test {
public:
	fs::path work, source, stage;

	void SetUp() override
	{
		char name[] = "/tmp/convert_test_XXXXXX";
		work = mkdtemp(name);
		source = work / "source";
		stage = work / "stage";
	}
	void TearDown() override { fs::remove_all(work); }

	// The source converted and the stage read: every fact of the task, the
	// faults and the warnings, with the source's folder as SRC.
	std::string Run(void (*convert)(Conversion &), const Options &o = {})
	{
		fs::remove_all(stage);
		fs::create_directories(stage);
		std::vector<Fault> faults;
		std::unique_ptr<Archive> archive = OpenFolder(source, work / "none", faults);
		Conversion c{*archive, stage, o.seconds, o.memory_mib, {}, {}, {}};
		convert(c);
		std::string s;
		for (const Fault &f : c.faults)
			s += "fault " + f.path + ": " + f.reason + "\n";
		for (const std::string &w : c.warnings)
			s += "warning " + w + "\n";
		if (c.faults.empty())
			s += Read(c);
		return Replace(Replace(s, source.string(), "SRC"), stage.string(), "STAGE");
	}

	std::string Read(const Conversion &c)
	{
		std::map<std::string, std::string> origin(c.origins.begin(), c.origins.end());
		Task task;
		std::vector<Fault> faults = ReadTask(stage, work / "none", task);
		std::string s;
		// A fault of the stage's file names the source's file it came from.
		for (const Fault &f : faults) {
			std::string relative = fs::path(f.path).lexically_relative(stage).generic_string();
			s += "stage fault " + (origin.count(relative) ? origin[relative] : f.path) + ": " + f.reason + "\n";
		}
		if (!faults.empty())
			return s;
		s += "name " + task.title + ", time " + task.seconds.value_or("none") + ", memory " +
		     std::to_string(task.memory_mib) + "\n";
		for (const ::Test &t : task.tests) {
			std::string in = fs::relative(t.in, stage).generic_string();
			std::string ans = fs::relative(t.answer, stage).generic_string();
			s += std::string(t.sample ? "sample " : "secret ") + t.name + " <- " + origin[in] + ", " +
			     origin[ans] + ": " + Shown(::Read(t.in)) + " | " + Shown(::Read(t.answer)) + "\n";
		}
		for (const Statement &st : task.statements)
			s += "statement " + st.language + " " + st.format + " <- " +
			     origin[st.relative.generic_string()] + "\n";
		for (const Submission &sub : task.submissions)
			s += "submission " + sub.relative.generic_string() + " <- " +
			     origin[sub.relative.generic_string()] + "\n";
		for (const std::string &w : task.warnings)
			if (w.find("not whole seconds") == std::string::npos)
				s += "stage warning " + w + "\n";
		// Every file but those that the options gave comes from the source.
		for (const Source &f : task.files)
			if (origin[f.relative.generic_string()].empty() && f.relative != ".timelimit")
				s += "no origin " + f.relative.generic_string() + "\n";
		return s;
	}

	void Put(const std::string &name, const std::string &bytes) { Write(source / name, bytes); }
	void Edit(const std::string &name, const std::string &from, const std::string &to)
	{
		std::string text = ::Read(source / name);
		ASSERT_NE(text.find(from), std::string::npos) << from;
		Write(source / name, Replace(text, from, to));
	}
};

// A row: what is done to the source, the options, and what comes out.
struct Row {
	const char *what;
	std::function<void(Convert &)> change;
	Options options;
	std::string expected;
};

void PrintTo(const Row &row, std::ostream *os)
{
	*os << row.what;
}

// ---- Polygon: a full package as Polygon downloads it.

const char *const PolygonXml = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<problem revision="7" short-name="nerix" url="https://polygon.codeforces.com/p/org/nerix">
    <names>
        <name language="romanian" value="Nerix RO"/>
        <name language="english" value="Nerix &amp; Co"/>
    </names>
    <statements>
        <statement charset="UTF-8" language="english" mathjax="true" path="statements/english/problem.tex" type="application/x-tex"/>
        <statement language="english" path="statements/.pdf/english/problem.pdf" type="application/pdf"/>
        <statement language="romanian" path="statements/.pdf/romanian/problem.pdf" type="application/pdf"/>
    </statements>
    <judging cpu-name="Intel(R) Core(TM) i3-8100 CPU @ 3.60GHz" cpu-speed="3600" input-file="" output-file="" run-count="1">
        <testset name="tests">
            <time-limit>2500</time-limit>
            <memory-limit>268435456</memory-limit>
            <test-count>3</test-count>
            <input-path-pattern>tests/%02d</input-path-pattern>
            <answer-path-pattern>tests/%02d.a</answer-path-pattern>
            <tests>
                <test method="manual" sample="true"/>
                <test cmd="gen 10" method="generated"/>
                <test method="manual"/>
            </tests>
        </testset>
    </judging>
    <files>
        <resources>
            <file path="files/olymp.sty"/>
            <file path="files/testlib.h" type="h.g++"/>
        </resources>
        <executables>
            <executable>
                <source path="files/gen.cpp" type="cpp.g++17"/>
            </executable>
        </executables>
    </files>
    <assets>
        <checker name="std::lcmp.cpp" type="testlib">
            <source path="files/check.cpp" type="cpp.g++17"/>
            <copy path="check.cpp"/>
        </checker>
        <solutions>
            <solution tag="main">
                <source path="solutions/main.cpp" type="cpp.g++17"/>
            </solution>
            <solution tag="accepted">
                <source path="solutions/other.py" type="python.3"/>
            </solution>
            <solution tag="wrong-answer">
                <source path="solutions/wa.cpp" type="cpp.g++17"/>
            </solution>
            <solution tag="time-limit-exceeded">
                <source path="solutions/tl.cpp" type="cpp.g++17"/>
            </solution>
            <solution tag="memory-limit-exceeded">
                <source path="solutions/ml.cpp" type="cpp.g++17"/>
            </solution>
            <solution tag="time-limit-exceeded-or-accepted">
                <source path="solutions/slow.cpp" type="cpp.g++17"/>
            </solution>
        </solutions>
    </assets>
    <properties>
        <property name="tests-wellformed" value="true"/>
    </properties>
    <stresses>
        <stress-count>0</stress-count>
        <stress-path-pattern>stresses/%03d</stress-path-pattern>
        <list/>
    </stresses>
    <tags>
        <tag value="math"/>
    </tags>
</problem>
)";

void PolygonPackage(Convert &t)
{
	t.Put("problem.xml", PolygonXml);
	t.Put("tests/01", "1 2\r\n");
	t.Put("tests/01.a", "3\r\n");
	t.Put("tests/02", "10\n\n\n");
	t.Put("tests/02.a", "55\n\n");
	t.Put("tests/03", "7");
	t.Put("tests/03.a", "28");
	t.Put("statements/english/problem.tex", "\\begin{problem}\r\n");
	t.Put("statements/.pdf/english/problem.pdf", "%PDF-1.5 en\n");
	t.Put("statements/.pdf/romanian/problem.pdf", "%PDF-1.5 ro\n");
	t.Put("statements/.html/english/problem.html", "<html></html>\n");
	t.Put("files/check.cpp", "#include \"testlib.h\"\r\n");
	t.Put("check.cpp", "#include \"testlib.h\"\r\n");
	t.Put("files/testlib.h", "// testlib\r\n");
	t.Put("files/gen.cpp", "int main() {}\r\n");
	for (const char *s : {"main.cpp", "other.py", "wa.cpp", "tl.cpp", "ml.cpp", "slow.cpp"})
		t.Put(std::string("solutions/") + s, "// solution\r\n");
	t.Put("solutions/main.cpp.desc", "File name: main.cpp\r\nTag: MAIN\r\n");
	t.Put("doall.sh", "#!/bin/bash\n");
}

const std::string PolygonTests =
	"sample 01 <- tests/01, tests/01.a: 1 2\\r\\n | 3\\r\\n\n"
	"secret 02 <- tests/02, tests/02.a: 10\\n\\n\\n | 55\\n\\n\n"
	"secret 03 <- tests/03, tests/03.a: 7 | 28\n";
const std::string PolygonRest =
	"statement en pdf <- statements/.pdf/english/problem.pdf\n"
	"statement ro pdf <- statements/.pdf/romanian/problem.pdf\n"
	"submission submissions/accepted/main.cpp <- solutions/main.cpp\n"
	"submission submissions/accepted/other.py <- solutions/other.py\n"
	"submission submissions/rejected/ml.cpp <- solutions/ml.cpp\n"
	"submission submissions/time_limit_exceeded/tl.cpp <- solutions/tl.cpp\n"
	"submission submissions/wrong_answer/wa.cpp <- solutions/wa.cpp\n";
const std::string PolygonUnsaid =
	"warning SRC: 1 left out, solutions whose tag does not say what they must get: "
	"solutions/slow.cpp (tag time-limit-exceeded-or-accepted)\n";

class Polygon : public Convert, public ::testing::WithParamInterface<Row> {};

TEST_P(Polygon, Package)
{
	PolygonPackage(*this);
	GetParam().change(*this);
	EXPECT_EQ(Run(ConvertPolygon, GetParam().options), GetParam().expected) << GetParam().what;
}

const Row PolygonRows[] = {
	{"as downloaded", [](Convert &) {}, {},
	 PolygonUnsaid + "name Nerix & Co, time 2.5, memory 256\n" + PolygonTests + PolygonRest},
	{"the options override the limits", [](Convert &) {}, {"4", 512},
	 PolygonUnsaid + "name Nerix & Co, time 4, memory 512\n" + PolygonTests + PolygonRest},
	{"no limits, none given",
	 [](Convert &t) {
		 t.Edit("problem.xml", "<time-limit>2500</time-limit>", "");
		 t.Edit("problem.xml", "<memory-limit>268435456</memory-limit>", "");
	 },
	 {},
	 "fault SRC/problem.xml: gives no time limit: give it with --time-limit SECONDS\n"
	 "fault SRC/problem.xml: gives no memory limit: give it with --memory MIB\n" +
		 PolygonUnsaid},
	{"no limits, the options give them",
	 [](Convert &t) {
		 t.Edit("problem.xml", "<time-limit>2500</time-limit>", "");
		 t.Edit("problem.xml", "<memory-limit>268435456</memory-limit>", "");
	 },
	 {"1", 64}, PolygonUnsaid + "name Nerix & Co, time 1, memory 64\n" + PolygonTests + PolygonRest},
	{"a test without its answer", [](Convert &t) { fs::remove(t.source / "tests/02.a"); }, {},
	 "fault SRC/tests/02: has no answer: add tests/02.a beside it\n" + PolygonUnsaid},
	{"a generated test not in the package", [](Convert &t) { fs::remove(t.source / "tests/02"); }, {},
	 "fault SRC/tests/02: is missing: problem.xml lists test 02 (the full package holds every test, "
	 "generated ones too)\n" +
		 PolygonUnsaid},
	{"a broken problem.xml", [](Convert &t) { t.Edit("problem.xml", "</names>", "</name>"); }, {},
	 "fault SRC/problem.xml:6: is not well-formed XML: Start-end tags mismatch\n"},
	{"a root other than <problem>", [](Convert &t) { t.Put("problem.xml", "<contest/>\n"); }, {},
	 "fault SRC/problem.xml: is no Polygon problem: its root element is not <problem>\n"},
	{"no testset named tests", [](Convert &t) { t.Edit("problem.xml", "name=\"tests\"", "name=\"pretests\""); },
	 {}, "fault SRC/problem.xml: has no <testset name=\"tests\"> in <judging>\n"},
	{"a test count that is not the tests'",
	 [](Convert &t) { t.Edit("problem.xml", "<test-count>3</test-count>", "<test-count>4</test-count>"); }, {},
	 "fault SRC/problem.xml: test-count 4 is not the 3 tests that <tests> lists\n" + PolygonUnsaid},
	{"a time limit that is no number",
	 [](Convert &t) { t.Edit("problem.xml", "<time-limit>2500", "<time-limit>2.5s"); }, {},
	 "fault SRC/problem.xml: time-limit '2.5s' is no time in milliseconds\n" + PolygonUnsaid},
	{"a memory limit that is not whole MiB",
	 [](Convert &t) { t.Edit("problem.xml", "268435456", "268435457"); }, {},
	 "warning SRC/problem.xml: memory-limit 268435457 is not whole MiB: 256 MiB taken\n" + PolygonUnsaid +
		 "name Nerix & Co, time 2.5, memory 256\n" + PolygonTests + PolygonRest},
	{"points other than the task's",
	 [](Convert &t) {
		 t.Edit("problem.xml", "<test method=\"manual\"/>", "<test method=\"manual\" points=\"50.0\"/>");
		 t.Edit("problem.xml", "method=\"generated\"", "method=\"generated\" points=\"5.0\"");
	 },
	 {},
	 "warning SRC/problem.xml: the points of the tests and groups are not taken: a secret test is "
	 "worth 5 points, a sample 0\n" +
		 PolygonUnsaid + "name Nerix & Co, time 2.5, memory 256\n" + PolygonTests + PolygonRest},
	{"points that are the task's",
	 [](Convert &t) {
		 t.Edit("problem.xml", "<test method=\"manual\"/>", "<test method=\"manual\" points=\"5\"/>");
		 t.Edit("problem.xml", "sample=\"true\"", "sample=\"true\" points=\"0.0\"");
	 },
	 {}, PolygonUnsaid + "name Nerix & Co, time 2.5, memory 256\n" + PolygonTests + PolygonRest},
	{"a tag that says nothing known", [](Convert &t) { t.Edit("problem.xml", "tag=\"wrong-answer\"", "tag=\"shaky\""); },
	 {},
	 "warning SRC: 2 left out, solutions whose tag does not say what they must get: solutions/wa.cpp "
	 "(tag shaky), solutions/slow.cpp (tag time-limit-exceeded-or-accepted)\n"
	 "name Nerix & Co, time 2.5, memory 256\n" +
		 PolygonTests + Replace(PolygonRest, "submission submissions/wrong_answer/wa.cpp <- solutions/wa.cpp\n", "")},
	{"a solution that the package lacks", [](Convert &t) { fs::remove(t.source / "solutions/tl.cpp"); }, {},
	 "fault SRC/solutions/tl.cpp: is missing: problem.xml lists it as a solution\n" + PolygonUnsaid},
	{"a language that CMS does not know, no names",
	 [](Convert &t) {
		 fs::rename(t.source / "statements/.pdf/romanian", t.source / "statements/.pdf/klingon");
		 t.Edit("problem.xml", "<name language=\"romanian\" value=\"Nerix RO\"/>", "");
		 t.Edit("problem.xml", "<name language=\"english\" value=\"Nerix &amp; Co\"/>", "");
	 },
	 {},
	 "warning SRC: 1 left out, statements of a language that CMS's table does not know: "
	 "statements/.pdf/klingon/problem.pdf\n" +
		 PolygonUnsaid + "name Nerix, time 2.5, memory 256\n" + PolygonTests +
		 Replace(PolygonRest, "statement ro pdf <- statements/.pdf/romanian/problem.pdf\n", "")},
	{"an answer with a byte-order mark", [](Convert &t) { t.Put("tests/03.a", "\xEF\xBB\xBF" "28"); }, {},
	 PolygonUnsaid + "stage fault tests/03.a: starts with a UTF-8 byte-order mark, which no output matches: "
			 "save it without one\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, Polygon, ::testing::ValuesIn(PolygonRows));

} // namespace
