// The ejudge package's limits: ejudge's milliseconds, its wall-clock limit
// in whole seconds, and the stack as large as the memory.
#include "fixture.h"

namespace {

TEST_F(Folder, EjudgeGetsEveryLimitOfTheTask)
{
	struct {
		const char *timelimit; // none: no .timelimit
		const char *memory;    // none: no memory limit
		const char *millis, *real, *size;
	} cases[] = {
		// 2.01 s is 2009.99... ms as a double: rounded, not cut; twice
		// it is 4.02 s, rounded up.
		{"2.01", "512", "2010", "5", "512M"},
		{"3", "64", "3000", "6", "64M"},
		{"0.001", "1", "1", "1", "1M"},
		{nullptr, nullptr, "1000", "2", "1024M"},
		// Twice the longest limit is more than ejudge holds in an int of
		// milliseconds.
		{"2147483.647", "256", "2147483647", "2147483", "256M"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.timelimit ? c.timelimit : "no time limit");
		fs::remove(task / ".timelimit");
		if (c.timelimit)
			Write(task / ".timelimit", std::string(c.timelimit) + "\n");
		Write(task / "problem.yaml",
		      c.memory ? "name: N\nlimits:\n  memory: " + std::string(c.memory) + "\n" : "name: N\n");
		Result r = Pack();
		ASSERT_EQ(r.status, 0) << r.err;
		std::string cfg = Read(out / "nerix-ejudge/problem.cfg");
		EXPECT_EQ(Line(cfg, "time_limit_millis"), "time_limit_millis = " + std::string(c.millis));
		EXPECT_EQ(Line(cfg, "real_time_limit"), "real_time_limit = " + std::string(c.real));
		EXPECT_EQ(Line(cfg, "max_vm_size"), "max_vm_size = " + std::string(c.size));
		EXPECT_EQ(Line(cfg, "max_stack_size"), "max_stack_size = " + std::string(c.size));
	}
}

// ejudge's parser refuses a value over 1023 bytes, and with it the whole
// contest: a longer title is cut at the end of a character, and said.
TEST_F(Folder, EjudgeTakesATitleCutWithinItsLimit)
{
	const std::string a = "a", t = "\xc8\x9b", smile = "\xf0\x9f\x98\x80";
	auto times = [](size_t n, const std::string &s) {
		std::string r;
		for (size_t i = 0; i < n; i++)
			r += s;
		return r;
	};
	struct {
		std::string title, long_name; // as written in problem.cfg, between its quotes
		size_t cut;                   // 0: not cut
	} cases[] = {
		{times(1023, a), times(1023, a), 0},
		{times(1024, a), times(1023, a), 1023},
		{times(1021, a) + t, times(1021, a) + t, 0},
		{times(1022, a) + t, times(1022, a), 1022},
		{times(1020, a) + smile, times(1020, a), 1020},
		{times(1019, a) + smile + a, times(1019, a) + smile, 1023},
		// An escape is one byte to the parser.
		{times(1023, "\""), times(1023, "\\\""), 0},
		{times(1024, "\\"), times(1023, "\\\\"), 1023},
	};
	for (const auto &c : cases) {
		Write(task / "problem.yaml", "name: '" + c.title + "'\nlimits:\n  memory: 64\n");
		Result r = Pack();
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(Line(Read(out / "nerix-ejudge/problem.cfg"), "long_name"), "long_name = \"" + c.long_name + "\"");
		std::string said = "verif-pack: nerix-ejudge/problem.cfg: long_name: the title is " +
				   std::to_string(c.title.size()) + " bytes, and ejudge's parser takes at most 1023: cut to " +
				   std::to_string(c.cut) + "\n";
		EXPECT_EQ(r.err.find(said) != std::string::npos, c.cut != 0) << c.title.size() << "\n" << r.err;
		EXPECT_EQ(r.err.find("ejudge's parser") != std::string::npos, c.cut != 0) << r.err;
	}
}

} // namespace
