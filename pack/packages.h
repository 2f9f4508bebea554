// The writers of the judges' packages. Each writes into the fresh folder
// dir, with the task's files placed through placer.
#ifndef PACKAGES_H
#define PACKAGES_H

#include "output.h"
#include "task.h"

struct Out {
	const Task &task;
	fs::path dir;
	Placer placer;
};

// The packages' names inside the output folder, in the order they are made.
extern const char *const PackageNames[7];

void WriteIcpc(Out &out);     // nerix/, nerix.zip, verif-icpc.zip
void WriteCms(Out &out);      // nerix-cms/
void WriteEjudge(Out &out);   // nerix-ejudge/
void WriteDmoj(Out &out);     // nerix-dmoj/
void WriteKilonova(const Out &out); // nerix-kilonova.zip, from nerix.zip

// What the task becomes on ejudge and on Kilonova that differs from the
// other judges: a line each, said on every run.
std::vector<std::string> EjudgeWarnings(const Task &task);
std::vector<std::string> KilonovaWarnings(const Task &task);

// The member of nerix.zip that holds test's input (or its answer).
std::string IcpcMember(const Test &test, bool answer);

// The time limit in seconds as a number: 2.5, or 1.0.
std::string Seconds(double seconds);

#endif
