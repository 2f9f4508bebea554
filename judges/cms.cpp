// verif-cms: the checker of the task nerix for a CMS Batch task whose
// output evaluation is a checker:
//   verif-cms input correct_output contestant_output
// The score, 1.0 or 0.0, goes to standard output and the verdict message to
// standard error, with exit status 0 for every verdict. Status 1 is a fault
// of the judge (its own files, the arguments), with the reason on stderr.
#include <cstdio>

#include "files.h"
#include "judge.h"

static const char *const Program = "verif-cms";

enum { JudgeError = 1 };

static char Ans1[LineLimit], Ans2[LineLimit];

int main(int argc, char **argv)
{
	KeepWriteErrors();
	if (argc != 4) {
		(void)fprintf(stderr, "usage: %s input correct_output contestant_output\n", Program);
		return JudgeError;
	}
	if (OpenRegular(argv[1]) == nullptr)
		Fail(Program, JudgeError, argv[1], "the input is missing or not a regular file");
	FILE *ok = ReadJudgeFile(argv[2], Ans2);
	if (ok == nullptr)
		Fail(Program, JudgeError, argv[2],
		     "the correct output is missing, unreadable or not a regular file");

	Judgement j = ReadOutput(argv[3], ok, Ans1) ? JudgeLines(Ans1, Ans2)
						     : JudgeMissingOutput();
	if (printf("%s\n", j.accepted ? "1.0" : "0.0") < 0 || fflush(stdout) != 0 ||
	    ferror(stdout) != 0)
		return JudgeError;
	if (fprintf(stderr, "%s\n", j.verdict.message) < 0 || fflush(stderr) != 0 ||
	    ferror(stderr) != 0)
		return JudgeError;
	return 0;
}
