// verif: judges the answer of the task nerix in the current directory.
// It holds the first line of nerix.out against that of nerix.ok and prints
// one verdict line, "5 Corect" or 0 points with the reason. A fault of the
// judge's side or of the machine is no verdict: the reason goes to standard
// error and the status is 1.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compare.h"
#include "files.h"
#include "judge.h"

static bool in; // only its presence counts: it is closed at once
static FILE *out, *ok;
static char Ans1[LineLimit], Ans2[LineLimit];
static int32_t L1, L2;

static const Program Verif = {"verif", 1, nullptr};

// Whoever runs the checker reads the verdict from this line alone, so a
// line that could not be delivered must not end as a success.
[[noreturn]] static void Report(int score, const char *message)
{
	if (!WriteLine(stdout, "%d %s\n", score, message))
		JudgeFault("standard output", strerror(errno));
	exit(0);
}

// A judge that links outputs in must learn why they all count as missing.
[[noreturn]] static void ReportMissingOutput(const char *why)
{
	if (why == LinkedOutput)
		(void)WriteLine(stderr, "%s: nerix.out: %s\n", Verif.name, why);
	Report(0, MissingOutput);
}

// Only a regular file can be an answer, and the contestant's output may
// not be the reference itself. The streams, only read from, are left to
// the end of the process.
int main()
{
	const char *outWhy = nullptr;
	const char *okWhy = nullptr;

	if ((Start(Verif) & StdoutClosed) != 0)
		JudgeFault("standard output", "closed: the verdict has nowhere to go");
	in = IsPresent("nerix.in");
	out = OpenOwn("nerix.out", &outWhy);
	ok = OpenRegular("nerix.ok", &okWhy);

	if (!in)
		Report(0, MissingInput);
	outWhy = OutputMissing(out, outWhy, ok);
	if (outWhy != nullptr)
		ReportMissingOutput(outWhy);
	if (ok == nullptr)
		Report(0, MissingReference);

	ReadLine(out, "nerix.out", Ans1);
	ReadLine(ok, "nerix.ok", Ans2);
	Verdict v = CompareAnswers(Ans1, Ans2, &L1, &L2);
	Report(v.score, v.message);
}
