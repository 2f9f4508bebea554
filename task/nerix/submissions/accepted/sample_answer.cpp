// A placeholder: prints the sample's answer, so verif-try shows it AC on
// every test. Replace it by the task's solutions, each in the folder of
// the result it must get: verif-try checks that each gets it.
// It writes its answer both ways, on standard output and into nerix.out
// when it can, so that it holds on every judge.
#include <cstdio>

int main()
{
	const char *answer = "3.1415";
	std::puts(answer);
	if (std::FILE *f = std::fopen("nerix.out", "w")) {
		std::fprintf(f, "%s\n", answer);
		std::fclose(f);
	}
}
