// The task's submissions: every file straight inside a folder of
// submissions/, the folder naming the result it must get, in the task's
// format: the legacy format names the result (the verdict of the first test
// not accepted), the 2023-07-draft format the verdicts each test may get
// and those one test must get.
#include <map>

#include "task.h"

std::string LanguageOf(const fs::path &file)
{
	static const std::map<std::string, std::string> endings = {
		{".c", "c"},         {".cc", "cpp"},       {".cpp", "cpp"},   {".cxx", "cpp"},
		{".c++", "cpp"},     {".C", "cpp"},        {".py", "python3"}, {".py3", "python3"},
		{".java", "java"},   {".kt", "kotlin"},    {".rs", "rust"},
	};
	auto it = endings.find(file.extension().string());
	return it == endings.end() ? std::string() : it->second;
}

namespace {

Expectation Expected(const std::string &folder, bool draft)
{
	using Sets = std::vector<std::string>;
	Expectation e;
	e.known = true;
	if (folder == "rejected")
		e.required = {"RTE", "TLE", "WA"};
	else if (folder == "brute_force")
		e = {true, "", {"AC", "RTE", "TLE"}, {"RTE", "TLE"}, false};
	else if (folder == "accepted" && draft)
		e = {true, "", {"AC"}, {}, true};
	else if (folder == "accepted")
		e = {true, "AC", {}, {}, true};
	else if (draft && (folder == "wrong_answer" || folder == "time_limit_exceeded" ||
			   folder == "run_time_error")) {
		std::string v = folder == "wrong_answer" ? "WA" : folder == "run_time_error" ? "RTE" : "TLE";
		e = {true, "", Sets{"AC", v}, Sets{v}, false};
	} else if (folder == "wrong_answer")
		e.result = "WA";
	else if (folder == "time_limit_exceeded")
		e.result = "TLE";
	else if (folder == "run_time_error")
		e.result = "RTE";
	else
		e.known = false;
	return e;
}

} // namespace

void ReadSubmissions(Task &task)
{
	for (const Source &file : task.files) {
		std::vector<fs::path> parts(file.relative.begin(), file.relative.end());
		if (parts.size() != 3 || parts[0] != "submissions")
			continue;
		task.submissions.push_back({parts[1].string(), file.path, file.relative,
					    LanguageOf(file.relative), Expected(parts[1].string(), task.draft)});
	}
}
