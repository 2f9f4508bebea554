// A placeholder: one digit too few is a wrong precision, so verif-try
// shows it WA on the first test, the sample, with the checker's line
// "0 Raspuns incorect sau precizie incorecta".
// It writes its answer both ways, on standard output and into nerix.out
// when it can, so that it holds on every judge.
#include <cstdio>

int main()
{
	const char *answer = "3.141";
	std::puts(answer);
	if (std::FILE *f = std::fopen("nerix.out", "w")) {
		std::fprintf(f, "%s\n", answer);
		std::fclose(f);
	}
}
