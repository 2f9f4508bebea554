// verif-icpc: the checker of the task nerix as an output validator of the
// ICPC problem package format, as DOMjudge, Kattis and problemtools run it:
//   verif-icpc input answer feedback_dir [flags...] < team_output
// Exit 42 accepts the team's output and 43 rejects it, whatever it holds;
// 1 is a fault of the judge, with the reason on standard error.
#include <cstdio>

#include "files.h"
#include "judge.h"

enum { JudgeError = 1, Accepted = 42, Rejected = 43 };

static const Program Self = {"verif-icpc", JudgeError, nullptr};

static void WriteFeedback(const char *dir, const char *name, const char *text)
{
	char path[4096];
	int n = snprintf(path, sizeof path, "%s/%s", dir, name);

	if (n < 0 || static_cast<size_t>(n) >= sizeof path)
		JudgeFault(dir, "feedback directory name too long");
	if (!WriteFile(path, text))
		JudgeFault(path, "cannot write the feedback file");
}

int main(int argc, char **argv)
{
	char judge[512];
	char team[64];

	int closed = Start(Self);
	argv = Arguments(&argc, argv);
	if (argc < 4 || argv[3][0] == '\0') {
		(void)fprintf(stderr, "usage: %s input answer feedback_dir [flags...] < team_output\n",
			      Self.name);
		return JudgeError;
	}
	if ((closed & StdinClosed) != 0)
		JudgeFault("standard input", "closed: there is no team output");
	Judgement j = JudgeTest(argv[1], argv[2], nullptr);

	(void)snprintf(judge, sizeof judge, "%s\n%s\n", j.verdict.message, j.why);
	(void)snprintf(team, sizeof team, "%s\n", j.verdict.message);
	WriteFeedback(argv[3], "judgemessage.txt", judge);
	WriteFeedback(argv[3], "teammessage.txt", team);
	return j.accepted ? Accepted : Rejected;
}
