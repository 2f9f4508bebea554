// verif-testlib: the checker of the task nerix in the checker protocol of
// testlib, as Polygon, Codeforces and ejudge run it:
//   verif-testlib input output answer [report_file [-appes]]
// Exit 0 accepts the output, 1 is a wrong answer, 2 an output that is not
// there ("wrong output format"), 3 a fault of the judge. The text goes to
// standard error, or to report_file, as XML with -appes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files.h"
#include "judge.h"

static const char *const Program = "verif-testlib";

enum Outcome { Ok, WrongAnswer, PresentationError, Failure };

static const struct {
	const char *word, *xml;
} Outcomes[] = {
	{"ok", "accepted"},
	{"wrong answer", "wrong-answer"},
	{"wrong output format", "presentation-error"},
	{"FAIL", "fail"},
};

static const char *ReportFile;
static bool Appes;
static char Ans1[LineLimit], Ans2[LineLimit];

// Copies text into buf with the characters that XML gives a meaning
// replaced by their entities.
static void EscapeXml(const char *text, char *buf, size_t size)
{
	size_t n = 0;

	for (; *text != '\0'; text++) {
		char one[2] = {*text, '\0'};
		const char *s = *text == '&'   ? "&amp;"
				: *text == '<' ? "&lt;"
				: *text == '>' ? "&gt;"
				: *text == '"' ? "&quot;"
					       : one;
		size_t len = strlen(s);
		if (n + len >= size)
			break;
		memcpy(buf + n, s, len);
		n += len;
	}
	buf[n] = '\0';
}

static bool WriteReport(Outcome o, const char *text)
{
	char report[5000];

	if (!Appes) {
		(void)snprintf(report, sizeof report, "%s %s\n", Outcomes[o].word, text);
	} else {
		char escaped[4800];
		EscapeXml(text, escaped, sizeof escaped);
		(void)snprintf(report, sizeof report,
			       "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
			       "<result outcome = \"%s\">%s</result>\n",
			       Outcomes[o].xml, escaped);
	}
	return WriteFile(ReportFile, report);
}

static bool WriteStderr(Outcome o, const char *text)
{
	return fprintf(stderr, "%s %s\n", Outcomes[o].word, text) >= 0 &&
	       fflush(stderr) == 0 && ferror(stderr) == 0;
}

// A fault of the judge is told on standard error even when a report file
// takes the text, so that whoever runs the checker sees the reason.
[[noreturn]] static void Quit(Outcome o, const char *text)
{
	bool told = true;

	if (ReportFile == nullptr || o == Failure)
		told = WriteStderr(o, text);
	if (ReportFile != nullptr && !WriteReport(o, text)) {
		char reason[800];
		(void)snprintf(reason, sizeof reason, "%s: cannot write the report file", ReportFile);
		(void)WriteStderr(Failure, reason);
		exit(Failure);
	}
	exit(told ? o : Failure);
}

[[noreturn]] static void QuitFailure(const char *path, const char *reason)
{
	char text[800];

	(void)snprintf(text, sizeof text, "%s: %s", path, reason);
	Quit(Failure, text);
}

[[noreturn]] static void QuitJudged(const Judgement &j)
{
	char text[256];

	(void)snprintf(text, sizeof text, "%s (%s)", j.verdict.message, j.why);
	Quit(j.accepted ? Ok : j.noOutput ? PresentationError : WrongAnswer, text);
}

int main(int argc, char **argv)
{
	KeepWriteErrors();
	if (argc < 4 || argc > 6 ||
	    (argc == 6 && strcmp(argv[5], "-appes") != 0 && strcmp(argv[5], "-APPES") != 0)) {
		(void)fprintf(stderr, "FAIL usage: %s input output answer [report_file [-appes]]\n",
			      Program);
		return Failure;
	}
	if (argc >= 5) {
		ReportFile = argv[4];
		Appes = argc == 6;
	}
	if (OpenRegular(argv[1]) == nullptr)
		QuitFailure(argv[1], "the input is missing or not a regular file");
	FILE *ok = ReadJudgeFile(argv[3], Ans2);
	if (ok == nullptr)
		QuitFailure(argv[3], "the answer is missing, unreadable or not a regular file");

	QuitJudged(ReadOutput(argv[2], ok, Ans1) ? JudgeLines(Ans1, Ans2)
						  : JudgeMissingOutput());
}
