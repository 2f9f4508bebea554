// nerix-kilonova.zip, the archive that Kilonova's problem import takes
// whole: the tests as ID-nerix.in and ID-nerix.ok (the samples first, from
// 0), their points in tests.txt, the limits in grader.properties, and the
// single source of verif-cms as the checker attachment. The tests are
// taken from nerix.zip as they are compressed there.
#include <algorithm>

#include "packages.h"
#include "parts.h"
#include "zip.h"

namespace {

// A value of grader.properties: one line.
std::string Line(std::string s)
{
	std::replace_if(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; }, ' ');
	return s;
}

} // namespace

void WriteKilonova(const Out &out)
{
	const Task &task = out.task;
	fs::path icpc = out.dir / "nerix.zip";
	Zip zip(out.dir / "nerix-kilonova.zip");
	std::string points;
	size_t id = 0;
	for (const Test &test : task.tests) {
		std::string stem = std::to_string(id) + "-nerix";
		zip.add_member(stem + ".in", icpc, IcpcMember(test, false));
		zip.add_member(stem + ".ok", icpc, IcpcMember(test, true));
		points += std::to_string(id++) + " " + std::to_string(test.sample ? 0 : TestPoints) + "\n";
	}
	zip.add_bytes("tests.txt", points);
	zip.add_bytes("grader.properties",
		      "time=" + Seconds(task.seconds_or_default()) + "\n" +
			      "memory=" + std::to_string(task.memory_mib) + "\n" +
			      "test_name=nerix\n"
			      "console_input=false\n"
			      "problem_name=" + Line(task.title) + "\n");
	zip.add_bytes("attachments/checker.cpp", Part_cms_source.bytes());
	zip.add_bytes("attachments/checker.cpp.att_props",
		      "{\"visible\":false,\"private\":true,\"exec\":true}\n");
	zip.close();
}
