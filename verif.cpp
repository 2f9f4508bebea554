// verif: judges the answer of the task nerix in the current directory.
// It holds the first line of nerix.out against that of nerix.ok and prints
// one verdict line, "5 Corect" or 0 points with the reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "compare.h"
#include "files.h"

static FILE *in, *out, *ok;
static char Ans1[LineLimit], Ans2[LineLimit];
static int32_t L1, L2;

// Whoever runs the checker reads the verdict from this line alone, so a
// line that could not be delivered must not end as a success. Some C
// libraries count a failed write as printed and only set the error flag.
[[noreturn]] static void Report(int score, const char *message)
{
	if (printf("%d %s\n", score, message) < 0 || fflush(stdout) != 0 ||
	    ferror(stdout) != 0)
		exit(1);
	exit(0);
}

// Only a regular file can be an answer, and the contestant's output may
// not be the reference itself: a link to it would copy the right answer.
int main()
{
	KeepWriteErrors();
	in = OpenPresent("nerix.in");
	out = OpenRegular("nerix.out");
	ok = OpenRegular("nerix.ok");

	if (in == nullptr)
		Report(0, MissingInput);
	if (out == nullptr || SameFile(out, ok) || !ReadLine(out, Ans1))
		Report(0, MissingOutput);
	if (ok == nullptr || !ReadLine(ok, Ans2))
		Report(0, MissingReference);

	Verdict v = CompareAnswers(Ans1, Ans2, &L1, &L2);
	Report(v.score, v.message);
}
