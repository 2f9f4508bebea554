// verif-cms: the checker of the task nerix for a CMS Batch task whose
// output evaluation is a checker, and for Kilonova, which speaks CMS's
// protocol:
//   verif-cms input correct_output contestant_output
// The score, 1.0 or 0.0, goes to standard output and the verdict message to
// standard error, with exit status 0 for every verdict. CMS shows the
// message to the contestant and a second line, "ADMIN_MESSAGE: " and the
// reason, to the admins only; Kilonova, whose compiler defines KNOVA, shows
// all of standard error to the contestant, so there it is left out.
// Status 1 is a fault of the judge (its own files, the arguments), with the
// reason on stderr.
#include <cstdio>

#include "files.h"
#include "judge.h"

enum { JudgeError = 1 };

static const Program Self = {"verif-cms", JudgeError, nullptr};

static bool WriteReason(const char *why)
{
#ifdef KNOVA
	(void)why;
	return true;
#else
	return WriteLine(stderr, "ADMIN_MESSAGE: %s\n", why);
#endif
}

int main(int argc, char **argv)
{
	int closed = Start(Self);
	argv = Arguments(&argc, argv);
	if (argc != 4) {
		(void)fprintf(stderr, "usage: %s input correct_output contestant_output\n", Self.name);
		return JudgeError;
	}
	if ((closed & StdoutClosed) != 0)
		JudgeFault("standard output", "closed: the score has nowhere to go");
	Judgement j = JudgeTest(argv[1], argv[2], argv[3]);

	if (!WriteLine(stdout, "%s\n", j.accepted ? "1.0" : "0.0"))
		JudgeFault("standard output", "cannot write the score");
	if (!WriteLine(stderr, "%s\n", j.verdict.message) || !WriteReason(j.why))
		return JudgeError;
	return 0;
}
