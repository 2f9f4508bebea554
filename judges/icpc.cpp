// verif-icpc: the checker of the task nerix as an output validator of the
// ICPC problem package format, as DOMjudge, Kattis and problemtools run it:
//   verif-icpc input answer feedback_dir [flags...] < team_output
// Exit 42 accepts the team's output and 43 rejects it, whatever it holds;
// 1 is a fault of the judge, with the reason on standard error.
#include <cstdio>
#include <cstring>

#include "files.h"
#include "judge.h"

static const char *const Program = "verif-icpc";

enum { JudgeError = 1, Accepted = 42, Rejected = 43 };

static char Ans1[LineLimit], Ans2[LineLimit];

static void WriteFeedback(const char *dir, const char *name, const char *text)
{
	char path[4096];
	int n = snprintf(path, sizeof path, "%s/%s", dir, name);

	if (n < 0 || static_cast<size_t>(n) >= sizeof path)
		Fail(Program, JudgeError, dir, "feedback directory name too long");
	if (!WriteFile(path, text))
		Fail(Program, JudgeError, path, "cannot write the feedback file");
}

int main(int argc, char **argv)
{
	char judge[256];
	char team[64];

	KeepWriteErrors();
	if (argc < 4 || argv[3][0] == '\0') {
		(void)fprintf(stderr, "usage: %s input answer feedback_dir [flags...] < team_output\n",
			      Program);
		return JudgeError;
	}
	if (OpenRegular(argv[1]) == nullptr)
		Fail(Program, JudgeError, argv[1], "the input is missing or not a regular file");
	if (ReadJudgeFile(argv[2], Ans2) == nullptr)
		Fail(Program, JudgeError, argv[2], "the answer is missing, unreadable or not a regular file");
	if (!ReadLine(stdin, Ans1))
		Fail(Program, JudgeError, "standard input", "cannot read the team output");

	Judgement j = JudgeLines(Ans1, Ans2);
	(void)snprintf(judge, sizeof judge, "%s\n%s\n", j.verdict.message, j.why);
	(void)snprintf(team, sizeof team, "%s\n", j.verdict.message);
	WriteFeedback(argv[3], "judgemessage.txt", judge);
	WriteFeedback(argv[3], "teammessage.txt", team);
	return j.accepted ? Accepted : Rejected;
}
