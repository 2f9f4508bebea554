// Sources in the formats that verif-pack reads, each small and made as its
// own tool makes it.
#include "sources.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>

// Packs the regular files under dir, each name led by prefix, then extra, then links. It has to
// return void because ASSERT_NE leaves through a bare return. Keep zip outside dir: the archive is
// created before the walk, so the walk would otherwise pick it up as an entry.
void ZipOf(const fs::path &dir, const fs::path &zip, const std::string &prefix,
	   const std::vector<std::pair<std::string, std::string>> &extra,
	   const std::vector<std::pair<std::string, std::string>> &links)
{
	zipFile z = zipOpen64(zip.c_str(), APPEND_STATUS_CREATE);
	ASSERT_NE(z, nullptr);
	// An ASSERT in this lambda returns from the lambda only, so ZipOf carries on with the next
	// entry after a failure. info starts zeroed, so the entry's date doesn't depend on the clock.
	auto add = [&](const std::string &name, const std::string &bytes, unsigned long mode) {
		zip_fileinfo info{};
		// The high 16 bits of the external attributes hold the Unix mode: 0100644 is 0x81A4 and
		// becomes 0x81A40000. mode is unsigned so that the shift can't overflow a signed int.
		info.external_fa = mode << 16;
		// The negative window size gives raw deflate, since zip keeps its own headers and
		// checksum. In 3 << 8 | 20 the high byte 3 names Unix as the host, which tells readers to
		// take the mode from the attributes, and 20 stands for zip version 2.0. The last 0 leaves
		// zip64 off, so an entry must stay below 4 GiB.
		ASSERT_EQ(zipOpenNewFileInZip4_64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
						  -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8 | 20, 0, 0),
			  ZIP_OK);
		zipWriteInFileInZip(z, bytes.data(), (unsigned)bytes.size());
		zipCloseFileInZip(z);
	};
	std::vector<std::string> names;
	// Directories get no entry of their own, so an empty one leaves no trace in the archive.
	for (fs::recursive_directory_iterator it(dir), end; it != end; ++it)
		if (it->is_regular_file())
			names.push_back(it->path().lexically_relative(dir).string());
	// Directory iteration has no fixed order, so sorting keeps the entry order the same on each
	// machine. It compares bytes, not numbers: teste/10-nerix.in comes before teste/2-nerix.in.
	std::sort(names.begin(), names.end());
	for (const std::string &n : names)
		add(prefix + n, Read(dir / n), 0100644);
	// These follow the sorted files in the caller's order and without prefix, so the caller gives
	// the full name. Nothing here checks for a name already added.
	for (const auto &[name, bytes] : extra)
		add(name, bytes, 0100644);
	// 0120777 is the mode of a symbolic link, whose stored bytes are its target path.
	for (const auto &[name, target] : links)
		add(name, target, 0120777);
	// Closing writes the central directory, without which readers can't list the entries.
	zipClose(z, nullptr);
}

void Romanian(const fs::path &r)
{
	// Tests 0, 2 and 10 leave gaps and sort differently as text and as numbers. Their endings
	// differ too: CRLF with a blank line, several blank lines, a single newline.
	Write(r / "teste/0-nerix.in", "zero\r\n\r\n");
	Write(r / "teste/0-nerix.ok", "answer 0\r\n");
	Write(r / "teste/2-nerix.in", "two\n\n\n");
	Write(r / "teste/2-nerix.ok", "answer 2\n");
	Write(r / "teste/10-nerix.in", "ten\n");
	Write(r / "teste/10-nerix.ok", "answer 10\n");
	// The first column repeats the test numbers above and the second adds up to 100, so change
	// both together.
	Write(r / "teste/teste.txt", "0 30\r\n2 30\r\n10 40\r\n");
	Write(r / "enunt/nerix.pdf", "%PDF romanian\n");
	Write(r / "enunt/nerix_magh.pdf", "%PDF hungarian\n");
	Write(r / "surse/nerix.cpp", "// writes nerix.out\n");
	Write(r / "surse/wrong_answer/greedy.cpp", "// wrong\n");
	Write(r / "surse/brut.cpp", "// brute force\n");
	Write(r / "surse/oficiala.c", "/* official */\n");
	Write(r / "surse/sol_100p.cpp", "// full marks\n");
	Write(r / "editorial/nerix.pdf", "%PDF editorial\n");
	Write(r / "mirrors.json", "{}\n");
}

// The same kind of source with no folders: tests count from 1, the number ends the name, and the
// Hungarian PDF is marked _mgh where Romanian has _magh.
void RomanianFlat(const fs::path &r)
{
	Write(r / "grader_test1.in", "one\r\n");
	Write(r / "grader_test1.ok", "answer 1\r\n");
	Write(r / "grader_test2.in", "two\n");
	Write(r / "grader_test2.ok", "answer 2\n\n");
	Write(r / "tests.txt", "1 5\n2 5\n");
	Write(r / "nerix.pdf", "%PDF romanian\n");
	Write(r / "nerix_mgh.pdf", "%PDF hungarian\n");
}

namespace {

// The paths must match what PolygonPackage writes; files/olymp.sty alone is listed without being
// written. The limits are in milliseconds and bytes, so 268435456 is 256 MiB. The %02d patterns
// count from 1, giving tests/01 and tests/01.a, and test-count must equal the number of test
// elements. &amp; makes a reader decode the English name to "Nerix & Co". The raw string ends at
// the first closing parenthesis followed by a quote, so the XML can't contain that pair.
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
            <solution tag="rejected">
                <source path="solutions/rj.cpp" type="cpp.g++17"/>
            </solution>
            <solution tag="presentation-error">
                <source path="solutions/pe.cpp" type="cpp.g++17"/>
            </solution>
            <solution tag="failed">
                <source path="solutions/fl.cpp" type="cpp.g++17"/>
            </solution>
            <solution tag="time-limit-exceeded-or-memory-limit-exceeded">
                <source path="solutions/tm.cpp" type="cpp.g++17"/>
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
} // namespace

void PolygonPackage(const fs::path &p)
{
	Write(p / "problem.xml", PolygonXml);
	// The three tests end in CRLF, in extra blank lines and with no newline at all, and the
	// answers follow suit.
	Write(p / "tests/01", "1 2\r\n");
	Write(p / "tests/01.a", "3\r\n");
	Write(p / "tests/02", "10\n\n\n");
	Write(p / "tests/02.a", "55\n\n");
	Write(p / "tests/03", "7");
	Write(p / "tests/03.a", "28");
	Write(p / "statements/english/problem.tex", "\\begin{problem}\r\n");
	Write(p / "statements/.pdf/english/problem.pdf", "%PDF-1.5 en\n");
	Write(p / "statements/.pdf/romanian/problem.pdf", "%PDF-1.5 ro\n");
	Write(p / "statements/.html/english/problem.html", "<html></html>\n");
	// The checker is written twice with the same bytes, as the XML names both its source and its
	// copy.
	Write(p / "files/check.cpp", "#include \"testlib.h\"\r\n");
	Write(p / "check.cpp", "#include \"testlib.h\"\r\n");
	Write(p / "files/testlib.h", "// testlib\r\n");
	Write(p / "files/gen.cpp", "int main() {}\r\n");
	// One file for each solution in the XML, all with the same bytes, so only the path and tag
	// tell them apart.
	for (const char *s : {"main.cpp", "other.py", "wa.cpp", "tl.cpp", "ml.cpp", "rj.cpp", "pe.cpp", "fl.cpp", "tm.cpp",
			      "slow.cpp"})
		Write(p / "solutions" / s, "// solution\r\n");
	Write(p / "solutions/main.cpp.desc", "File name: main.cpp\r\nTag: MAIN\r\n");
	Write(p / "doall.sh", "#!/bin/bash\n");
}

void CmsTask(const fs::path &p)
{
	// n_input is a count while the files are numbered from 0, so 3 means input0 to input2. The
	// quotes keep public_testcases a string instead of a number.
	Write(p / "task.yaml", "name: nerix\n"
			   "title: Nerix CMS\n"
			   "time_limit: 1.5\n"
			   "memory_limit: 128\n"
			   "n_input: 3\n"
			   "public_testcases: \"0\"\n"
			   "infile: nerix.in\n"
			   "outfile: nerix.out\n"
			   "primary_language: en\n"
			   "token_mode: infinite\n"
			   "score_mode: max_subtask\n");
	Write(p / "input/input0.txt", "1 2\r\n");
	Write(p / "output/output0.txt", "3\r\n");
	Write(p / "input/input1.txt", "10\n\n\n");
	Write(p / "output/output1.txt", "55\n\n");
	Write(p / "input/input2.txt", "7");
	Write(p / "output/output2.txt", "28");
	Write(p / "statement/english.pdf", "%PDF-1.5 en\n");
	Write(p / "statement/romanian.pdf", "%PDF-1.5 ro\n");
	// The literal is split because a hex escape takes every hex digit after it: unsplit, the E of
	// ELF would join \x7f.
	Write(p / "check/checker", "\x7f" "ELF checker\n");
	Write(p / "sol/nerix.cpp", "int main() {}\n");
	Write(p / "sol/nerix_slow.py", "print()\n");
	Write(p / "att/nerix.zip", "PK\n");
}

void KilonovaArchive(const fs::path &p)
{
	// The three arrays run in parallel and the loop bound is a literal 4, so a new test needs an
	// entry in each, a higher bound and a line in tests.txt.
	const char *ids[] = {"0", "1", "2", "10"};
	const char *ins[] = {"1 2\r\n", "10\n\n\n", "7", "8\n"};
	const char *oks[] = {"3\r\n", "55\n\n", "28", "36\n"};
	for (size_t i = 0; i < 4; i++) {
		Write(p / (std::string(ids[i]) + "-nerix.in"), ins[i]);
		Write(p / (std::string(ids[i]) + "-nerix.ok"), oks[i]);
	}
	// The ids match the array above, and the second column gives 0 + 33 + 33 + 34 = 100.
	Write(p / "tests.txt", "0 0\n1 33\n2 33\n10 34\n");
	Write(p / "attachments/statement-ro.pdf", "%PDF-1.5 ro\n");
	Write(p / "attachments/statement-en.md", "# Nerix\n");
	// The properties sit beside the attachment under its full name plus .att_props.
	Write(p / "attachments/checker.cpp.att_props", "{\"visible\":false,\"private\":true,\"exec\":true}\n");
	Write(p / "attachments/checker.cpp", "int main() {}\n");
	Write(p / "grader.properties", "time=0.500000\n"
				   "memory=256.000000\n"
				   "score_precision=0\n"
				   "console_input=false\n"
				   "test_name=nerix\n"
				   "scoring_strategy=sum_subtasks\n"
				   "task_type=batch\n"
				   "problem_name=Nerix Kilonova\n");
	Write(p / "submissions/12-100p.cpp", "int main() {}\n");
	Write(p / "submissions/13-33p.py", "print()\n");
	Write(p / "submissions/14-0p.cpp", "int main() { return 1; }\n");
}
