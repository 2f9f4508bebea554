// End-to-end tests: each case lays out the files of one test in a fresh
// directory, runs the checker there in its judge system's protocol and
// looks at everything it did: output, exit status, standard error and the
// files it writes for the judge.
//
// usage: verif_e2e [gtest flags] [--windows] [--protocol NAME] COMMAND [ARG...]
// COMMAND runs the checker, for example build/verif or wine build/verif.exe.
// --windows: the checker is a Windows build, whose streams are in text mode.
// --protocol: how the checker is run and tells its verdict, a name from the
// table in protocols.cpp; verif when not given. Every protocol runs the
// shared tables, and its own cases besides.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "run.h"

using namespace e2e;

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	signal(SIGPIPE, SIG_IGN); // a checker may stop reading its input early
	std::string usage = "usage: verif_e2e [gtest flags] [--windows] [--protocol " +
			    ProtocolNames() + "] COMMAND [ARG...]\n";
	Judge = ProtocolNamed("verif");
	int i = 1;
	for (; i < argc && argv[i][0] == '-'; i++) {
		std::string flag = argv[i];
		if (flag == "--windows") {
			Windows = true;
		} else if (flag == "--protocol" && i + 1 < argc) {
			Judge = ProtocolNamed(argv[++i]);
			if (Judge == nullptr)
				return fputs(usage.c_str(), stderr), 2;
		} else {
			return fputs(usage.c_str(), stderr), 2;
		}
	}
	if (i >= argc)
		return fputs(usage.c_str(), stderr), 2;
	// The checker runs in another directory: paths must not be relative.
	for (; i < argc; i++) {
		std::string w = argv[i];
		if (w.find('/') != std::string::npos)
			w = std::filesystem::absolute(w).string();
		Checker.push_back(w);
	}
	RegisterTests();
	return RUN_ALL_TESTS();
}
