#include "judge.h"

#include <cstdlib>

#include "files.h"

bool ReadOutput(const char *path, FILE *answer, char *Ans1)
{
	FILE *f = OpenRegular(path);
	bool read = f != nullptr && !SameFile(f, answer) && ReadLine(f, Ans1);

	if (f != nullptr)
		(void)fclose(f); // only read from: nothing is lost
	return read;
}

Judgement JudgeLines(const char *Ans1, const char *Ans2)
{
	Judgement j{};
	int32_t L1;
	int32_t L2;

	j.verdict = CompareAnswers(Ans1, Ans2, &L1, &L2);
	j.accepted = j.verdict.score == 5;
	Explain(Ans1, Ans2, j.why, sizeof j.why);
	return j;
}

Judgement JudgeMissingOutput()
{
	return Judgement{{0, MissingOutput}, false, true,
			 "the output is missing, not a regular file, unreadable or the answer file itself"};
}

FILE *ReadJudgeFile(const char *path, char *line)
{
	FILE *f = OpenRegular(path);

	if (f != nullptr && !ReadLine(f, line)) {
		(void)fclose(f);
		return nullptr;
	}
	return f;
}

bool WriteFile(const char *path, const char *text)
{
	FILE *f = fopen(path, "w");

	if (f == nullptr)
		return false;
	bool written = fputs(text, f) >= 0 && fflush(f) == 0 && ferror(f) == 0;
	return fclose(f) == 0 && written;
}

[[noreturn]] void Fail(const char *program, int status, const char *path,
		       const char *reason)
{
	(void)fprintf(stderr, "%s: %s: %s\n", program, path, reason);
	exit(status);
}
