// A validator runs in the sandbox as a submission does, with the input on
// its standard input (and as nerix.in), the flags of its group as its
// arguments: exit status 42 is valid, 43 invalid, anything else its own
// fault. For the message of one that does not take the input, it runs
// again with its standard error on its standard output.
#include "validate.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "cache.h"
#include "compile.h"
#include "jobs.h"
#include "verdict.h"

namespace {

// The text validator as the lines name it.
const char *const TextName = "text_input.cpp (the packages' text validator)";

// The first line of a file, up to a length that a line of the table takes.
std::string FirstLine(const fs::path &file)
{
	std::ifstream in(file, std::ios::binary);
	std::string line(240, '\0');
	in.getline(line.data(), (std::streamsize)line.size());
	line.resize(std::char_traits<char>::length(line.c_str()));
	if (!line.empty() && line.back() == '\r')
		line.pop_back();
	return Plain(line);
}

// A validator is given more than a submission: it is the organiser's.
Limits ValidatorLimits(const Task &task, const Entry &v)
{
	unsigned long long memory = (unsigned long long)std::max(task.memory_mib, 1024L) << 20;
	return {60, 121, memory, 8ULL << 20, 64, v.extra_memory};
}

// The flags of one testdata.yaml, or none when it sets none.
bool FlagsOf(const fs::path &file, std::string &flags)
{
	std::string text;
	YAML::Node node;
	std::vector<Fault> faults = LoadYaml(file, text, node);
	if (!faults.empty())
		throw std::runtime_error(faults[0].path + ": " + faults[0].reason);
	if (node.IsNull())
		return false;
	if (!node.IsMap())
		throw std::runtime_error(file.string() + ": is not a map of keys, such as input_validator_flags: --small");
	YAML::Node value = node["input_validator_flags"];
	if (!value.IsDefined())
		return false;
	if (!value.IsNull() && !value.IsScalar())
		throw std::runtime_error(file.string() + ": input_validator_flags is not a line of flags");
	flags = value.IsNull() ? "" : value.Scalar();
	return true;
}

const Source *Find(const Task &task, const fs::path &relative)
{
	auto it = std::find_if(task.files.begin(), task.files.end(),
			       [&](const Source &f) { return f.relative == relative; });
	return it == task.files.end() ? nullptr : &*it;
}

std::string Shown(const Task &task, const Test &t)
{
	return Plain(t.in.lexically_relative(task.dir).string());
}

} // namespace

std::string ShownValidator(const Entry &v)
{
	return v.sub.folder.empty() ? TextName : Plain(v.sub.relative.string());
}

void CompileValidators(Trial &trial, Runner &runner, Cache &cache)
{
	std::vector<std::string> names; // straight inside input_validators/
	for (const Source &f : trial.task.files) {
		std::vector<fs::path> parts(f.relative.begin(), f.relative.end());
		if (parts.size() >= 2 && parts[0] == "input_validators" &&
		    std::find(names.begin(), names.end(), parts[1].string()) == names.end())
			names.push_back(parts[1].string());
	}
	std::sort(names.begin(), names.end());
	for (const std::string &name : names) {
		Entry v;
		fs::path relative = fs::path("input_validators") / name;
		v.sub = {"input_validators", trial.task.dir / relative, relative, "", {}};
		trial.validators.push_back(v);
	}
	if (names.empty()) {
		Entry v;
		v.sub.path = runner.box() / "text_input.cpp";
		v.sub.relative = "text_input.cpp";
		std::ofstream out(v.sub.path, std::ios::binary);
		out << TextValidator();
		out.close();
		if (!out)
			throw std::runtime_error(v.sub.path.string() + ": cannot be written");
		trial.validators.push_back(v);
	}
	CompileKeptValidators(trial, runner, cache);
}

std::vector<std::string> Flags(const Task &task, const Test &t)
{
	std::string flags;
	fs::path group = fs::path("data") / (t.sample ? "sample" : "secret");
	for (const fs::path &yaml : {group / "testdata.yaml", fs::path("data") / "testdata.yaml"}) {
		const Source *file = Find(task, yaml);
		if (file != nullptr && FlagsOf(file->path, flags))
			break;
	}
	std::istringstream words(flags);
	std::vector<std::string> split;
	for (std::string w; words >> w;)
		split.push_back(w);
	return split;
}

namespace {

// What the validator v says of input, given flags: true when it takes it,
// else false with bad (its test left at 0).
bool CheckOne(const Trial &trial, Runner &runner, const Entry &v, const fs::path &input,
	      const std::vector<std::string> &flags, Invalid &bad)
{
	std::vector<std::string> argv = v.argv;
	argv.insert(argv.end(), flags.begin(), flags.end());
	Limits limits = ValidatorLimits(trial.task, v);
	Run r = runner.run(v.box, argv, input, limits);
	if (r.end == Run::End::Exited && r.code == 42)
		return true;
	// Its message, from the same run again with its standard error
	// on its standard output, where a run's standard error is not
	// kept: the program and the flags are the shell's arguments,
	// never its words. Only a rejected input pays for the shell.
	argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"});
	Run told = runner.run(v.box, argv, input, limits);
	bad.validator = ShownValidator(v);
	bad.said = FirstLine(told.standard_output);
	if (r.end != Run::End::Exited || r.code != 43) {
		Cell c;
		Ended(r, limits, c);
		bad.fault = true;
		bad.said = (c.reason.empty() ? "exit status 0" : c.reason) + ", neither 42 (valid) nor 43 (invalid)" +
			   (bad.said.empty() ? "" : ": " + bad.said);
	} else if (bad.said.empty()) {
		bad.said = "exit status 43, without a word";
	}
	return false;
}

} // namespace

std::vector<Invalid> Check(const Trial &trial, Runner &runner, const fs::path &input,
			   const std::vector<std::string> &flags)
{
	std::vector<Invalid> said;
	for (const Entry &v : trial.validators) {
		Invalid bad;
		if (v.state == Entry::State::Tried && !CheckOne(trial, runner, v, input, flags, bad))
			said.push_back(bad);
	}
	return said;
}

void ValidateAll(Trial &trial, Runner &runner, Cache &cache)
{
	const std::vector<Test> &tests = trial.task.tests;
	// A group's flags are read once: they are the same for its every test.
	std::map<bool, std::vector<std::string>> groups;
	std::vector<std::vector<std::string>> flags(tests.size());
	for (size_t i = 0; i < tests.size(); i++) {
		auto found = groups.find(tests[i].sample);
		if (found == groups.end())
			found = groups.emplace(tests[i].sample, Flags(trial.task, tests[i])).first;
		flags[i] = found->second;
	}
	std::vector<std::vector<Invalid>> found(tests.size());
	std::atomic<int> kept{0};
	std::atomic<int> made{0};
	Parallel(tests.size(), trial.jobs, [&](size_t i) {
		for (const Entry &v : trial.validators) {
			if (v.state != Entry::State::Tried)
				continue;
			std::string key = cache.ValidationKey(v.key, tests[i].in, flags[i], ValidatorLimits(trial.task, v));
			bool valid = false;
			Invalid bad;
			if (cache.Restore(key, valid, bad)) {
				kept++;
			} else {
				valid = CheckOne(trial, runner, v, tests[i].in, flags[i], bad);
				cache.Keep(key, valid, bad);
				made++;
			}
			if (!valid) {
				bad.test = i;
				found[i].push_back(bad);
			}
		}
	});
	trial.validations_kept += kept;
	trial.validations_made += made;
	for (const std::vector<Invalid> &each : found)
		trial.invalid.insert(trial.invalid.end(), each.begin(), each.end());
}

std::string InvalidLines(const Trial &trial)
{
	std::string lines;
	for (const Entry &v : trial.validators) {
		if (v.state == Entry::State::CompileError)
			lines += "input validator " + ShownValidator(v) + " does not compile (its messages are on standard error)\n";
		if (v.state == Entry::State::NotTried)
			lines += "input validator " + ShownValidator(v) + " not run: " + v.why + "\n";
	}
	// A validator's fault is told once, on its first input: it is
	// likely the same on every one.
	std::map<std::string, size_t> faults;
	for (const Invalid &bad : trial.invalid)
		faults[bad.validator] += bad.fault ? 1 : 0;
	for (const Invalid &bad : trial.invalid) {
		if (!bad.fault) {
			lines += "invalid input: " + Shown(trial.task, trial.task.tests[bad.test]) + ": " + bad.validator +
				 ": " + bad.said + "\n";
			continue;
		}
		size_t &count = faults[bad.validator];
		if (count == 0)
			continue;
		lines += "input validator fault: " + Shown(trial.task, trial.task.tests[bad.test]) + ": " + bad.validator +
			 ": " + bad.said + (count > 1 ? " (and on " + std::to_string(count - 1) + " more inputs)" : "") +
			 "\n";
		count = 0;
	}
	return lines;
}
