// verif: judges the answer of the task nerix in the current directory.
// It holds the first line of nerix.out against that of nerix.ok and prints
// one verdict line, "5 Corect" or 0 points with the reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "compare.h"

enum { LineLimit = 1000 };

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

// Reads the first line of f into line; false on a read error, as from a
// directory. An empty file gives an empty line, which is no error.
static bool ReadLine(FILE *f, char *line)
{
	if (fgets(line, LineLimit, f) == nullptr)
		line[0] = '\0';
	return ferror(f) == 0;
}

int main()
{
	in = fopen("nerix.in", "r");
	out = fopen("nerix.out", "r");
	ok = fopen("nerix.ok", "r");

	if (in == nullptr)
		Report(0, "Nu exista fisier de intrare!");
	if (out == nullptr || !ReadLine(out, Ans1))
		Report(0, "Nu exista fisier de iesire!");
	if (ok == nullptr || !ReadLine(ok, Ans2))
		Report(0, "Nu exista fisier .ok !");

	Verdict v = CompareAnswers(Ans1, Ans2, &L1, &L2);
	Report(v.score, v.message);
}
