// verif-cms: the score on standard output, the message on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"

using namespace e2e;

namespace {

PROTOCOL_TEST(Cms, JudgeErrors)
{
	ExpectJudgeErrors({
		{{}, "usage"},
		{{"nerix.in"}, "usage"},
		{{"nerix.in", "nerix.ok"}, "usage"},
		{{"nerix.in", "nerix.ok", "nerix.out", "nerix.out"}, "usage"},
		{{"missing.in", "nerix.ok", "nerix.out"}, "missing.in"},
		{{"nerix.in", "missing.ok", "nerix.out"}, "missing.ok"},
		{{"nerix.in", ".", "nerix.out"}, ".: "},
		{{"nerix.in", "nerix.ok", LongPath}, TooLong},
		{{Raw, "nerix.ok", "nerix.out"}, "a\\x1b[2J\\x7f\\x01<&"},
	});
}

// The admins learn why; the contestant sees only the message.
PROTOCOL_TEST(Cms, AdminMessageSaysWhy)
{
	struct {
		std::string out;
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
		{"3.1\n", {"nerix.in", "nerix.ok", "nerix.out"},
		 Nl("Raspuns incorect sau precizie incorecta") +
			 Nl("ADMIN_MESSAGE: last digit at byte 3 of the output, byte 4 of the answer")},
		{"3.14\n", {"nerix.in", "nerix.ok", Raw},
		 Nl("Nu exista fisier de iesire!") +
			 Nl("ADMIN_MESSAGE: the output a\\x1b[2J\\x7f\\x01<&: " + RawMissing())},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.err);
		d.Write("nerix.out", c.out);
		Outcome r = Exec(c.args);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.err, c.err);
	}
}

PROTOCOL_TEST(Cms, UndeliverableScoreFails)
{
	for (Stdout out : {Stdout::Full, Stdout::Closed}) {
		for (Stdout err : {Stdout::File, Stdout::Full}) {
			if ((out == Stdout::Full || err == Stdout::Full) && Windows)
				continue; // Windows has no /dev/full
			if (out == Stdout::Closed && err == Stdout::Full)
				continue;
			SCOPED_TRACE(testing::Message() << static_cast<int>(out) << static_cast<int>(err));
			Launch how;
			how.out = out;
			how.err = err;
			Outcome r = d.Exec(how);
			ASSERT_TRUE(r.ended);
			EXPECT_EQ(r.status, 1);
		}
	}
	// The score went out, the message did not.
	if (!Windows) {
		Launch how;
		how.err = Stdout::Full;
		Outcome r = d.Exec(how);
		ASSERT_TRUE(r.ended);
		EXPECT_EQ(r.status, 1);
	}
}

} // namespace
