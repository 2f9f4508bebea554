// The inputs, checked before any run: each by every input validator of
// the task, run as problemtools runs them, or by the text validator that
// the packages carry when the task has none.
#ifndef VALIDATE_H
#define VALIDATE_H

#include <string>
#include <string_view>
#include <vector>

#include "trial.h"

class Cache;

// The source of the text validator, carried by the program.
std::string_view TextValidator();

// The task's input validators compiled into the runs' programs, as
// trial.validators: each file or folder straight inside input_validators/,
// in the order of their names; without that folder, the text validator.
void CompileValidators(Trial &trial, Runner &runner, Cache &cache);

// The words of input_validator_flags in the testdata.yaml nearest to the
// test (its group's, else data/'s). Throws std::runtime_error for a
// testdata.yaml that cannot be read or whose flags are not text.
std::vector<std::string> Flags(const Task &task, const Test &t);

// What the validators say of input, given flags: an Invalid (its test
// left at 0) for each that does not take it.
std::vector<Invalid> Check(const Trial &trial, Runner &runner, const fs::path &input,
			   const std::vector<std::string> &flags);

// Every test's input by every validator, jobs at once, into trial.invalid;
// what a validator said of an input before, under the same flags and
// limits, is taken from the cache.
void ValidateAll(Trial &trial, Runner &runner, Cache &cache);

// A validator as the lines name it.
std::string ShownValidator(const Entry &v);

// The lines under the table: each validator that does not compile or is
// not tried, then each input that a validator did not take or failed on.
std::string InvalidLines(const Trial &trial);

#endif
