// verif: the files by their names in the current directory; the command
// line is ignored.
#include <gtest/gtest.h>

#include "run.h"

using namespace e2e;

namespace {

PROTOCOL_TEST(Verif, ArgumentsAreIgnored)
{
	d.Write("nerix.out", "3.16\n");
	ExpectVerdict(Exec({"nerix.ok", "nerix.ok"}), Wrong);
}

} // namespace
