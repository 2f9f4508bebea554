#include "judge.h"

#include <cstdarg>
#include <cstdlib>

#include "files.h"

static const Program *Running;
static char Ans1[LineLimit], Ans2[LineLimit];

int Start(const Program &p)
{
	Running = &p;
	KeepWriteErrors();
	return OpenStandardStreams();
}

void JudgeFault(const char *path, const char *reason)
{
	static bool telling;

	if (telling)
		exit(Running->judgeError);
	telling = true;
	if (Running->tell != nullptr) {
		Running->tell(path, reason);
	} else {
		char shown[256];
		ShowText(path, shown, sizeof shown);
		(void)fprintf(stderr, "%s: %s: %s\n", Running->name, shown, reason);
	}
	exit(Running->judgeError);
}

const char *OutputMissing(FILE *out, const char *why, FILE *answer)
{
	if (out == nullptr)
		return why;
	if (SameFile(out, answer))
		return "the answer file itself";
	return nullptr;
}

static void RequireInput(const char *path)
{
	const char *why = nullptr;

	if (!IsRegular(path, &why))
		JudgeFault(path, why);
}

static FILE *ReadAnswer(const char *path)
{
	const char *why = nullptr;
	FILE *f = OpenRegular(path, &why);

	if (f == nullptr)
		JudgeFault(path, why);
	ReadLine(f, path, Ans2);
	return f;
}

static Judgement JudgeLines()
{
	Comparison c = Compare(Ans1, Ans2);
	Judgement j = {c.verdict, c.verdict.score == 5, false, ""};

	Explain(c, Ans1, Ans2, j.why, sizeof j.why);
	return j;
}

static Judgement Missing(const char *path, const char *why)
{
	Judgement j = {{0, MissingOutput}, false, true, ""};
	char shown[128];

	ShowText(path, shown, sizeof shown);
	(void)snprintf(j.why, sizeof j.why, "the output %s: %s", shown, why);
	return j;
}

static Judgement JudgeOutput(const char *path, FILE *answer)
{
	const char *why = nullptr;
	FILE *f = OpenOwn(path, &why);

	why = OutputMissing(f, why, answer);
	if (why != nullptr) {
		if (f != nullptr)
			(void)fclose(f);
		return Missing(path, why);
	}
	ReadLine(f, path, Ans1);
	(void)fclose(f); // only read from: nothing is lost
	return JudgeLines();
}

Judgement JudgeTest(const char *input, const char *answer, const char *output)
{
	RequireInput(input);
	FILE *ok = ReadAnswer(answer);

	if (output == nullptr) {
		// The answer stays open to the end of the run, as it always has
		// for verif-icpc: its feedback is written with one descriptor
		// beside it.
		ReadLine(stdin, "standard input", Ans1);
		return JudgeLines();
	}
	Judgement j = JudgeOutput(output, ok);
	(void)fclose(ok); // only read from: nothing is lost
	return j;
}

bool WriteFile(const char *path, const char *text)
{
	FILE *f = OpenForWriting(path);

	if (f == nullptr)
		return false;
	bool written = fputs(text, f) >= 0 && fflush(f) == 0 && ferror(f) == 0;
	return fclose(f) == 0 && written;
}

// NOLINTNEXTLINE(cert-dcl50-cpp): the verdict lines are printf's formats
bool WriteLine(FILE *stream, const char *format, ...)
{
	va_list args;

	va_start(args, format);
	// clang-tidy 14, given several files, takes args for uninitialised
	int n = vfprintf(stream, format, args); // NOLINT(clang-analyzer-valist.Uninitialized)
	va_end(args);
	return n >= 0 && fflush(stream) == 0 && ferror(stream) == 0;
}
