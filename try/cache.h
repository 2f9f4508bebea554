// What verif-try keeps from one trial to the next, by content: each
// program made from a source, and each run's result, under a key of what
// decides it. A rerun with nothing changed then compiles and runs nothing.
#ifndef CACHE_H
#define CACHE_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "trial.h"

// The folder of what is kept: $XDG_CACHE_HOME/verif-try, else
// $HOME/.cache/verif-try; empty when neither is an absolute path.
fs::path CacheFolder();

// The kept programs and results in folder (none when folder is empty).
// Fresh, nothing kept is read, and what is made is kept anew. An entry
// that cannot be read whole, or whose checksum does not match, is
// ignored. A cache that cannot be written costs the speed only: the
// first such fault is kept in fault().
class Cache {
public:
	Cache(const fs::path &folder, bool fresh);

	// The key of e's program: its source, the commands that compile and
	// run it, the compiler's version, the memory limit; empty when its
	// compiler is not there (it is then not kept).
	std::string ProgramKey(const Entry &e, const Runner &runs, long memory_mib);
	// The key of a test: its input and its answer.
	static std::string TestKey(const Test &t);
	// The key of a run of the program on the test within limits, by
	// this very verif-try.
	std::string RunKey(const std::string &program, const std::string &test, const Limits &limits) const;

	// Sets e up from its kept program, copied into dir; false when none
	// is kept whole.
	bool Restore(Entry &e, const std::string &key, const fs::path &dir);
	void Keep(const Entry &e, const std::string &key);

	bool Restore(const std::string &key, Cell &c);
	void Keep(const std::string &key, const Cell &c);

	// The key of a validator's run on an input file with flags, within
	// limits; empty when the program is not kept or the input cannot be
	// read.
	std::string ValidationKey(const std::string &program, const fs::path &input,
				  const std::vector<std::string> &flags, const Limits &limits) const;
	// What the validator said: nothing of a valid input, else bad (its
	// test left at 0).
	bool Restore(const std::string &key, bool &valid, Invalid &bad);
	void Keep(const std::string &key, bool valid, const Invalid &bad);

	// Removes the entries used longest ago until the cache is within its
	// bound: VERIF_TRY_CACHE_MIB MiB, by default 1024.
	void Trim();

	const fs::path &folder() const { return folder_; }
	std::string fault() const;

private:
	void Failed(const std::string &what);
	std::string Version(const std::string &compiler);

	fs::path folder_;
	bool fresh_;
	std::string self_; // the key of this verif-try: its version and its program's bytes
	std::mutex lock_;
	std::map<std::string, std::string> versions_;
	std::string fault_;
};

// Compiles the entries as CompileAll does, each whose program is kept
// restored instead of compiled; counts both into trial.
void CompileKept(Trial &trial, Runner &runs, Cache &cache);

// Compiles the task's input validators as CompileOne does, each whose
// program is kept restored instead; counts both into trial.
void CompileKeptValidators(Trial &trial, Runner &runs, Cache &cache);

#endif
