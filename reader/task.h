// The task folder, read and checked in whole before anything is written.
#ifndef TASK_H
#define TASK_H

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

namespace fs = std::filesystem;

// The one name of the task in every package: nerix.in, nerix.out, ...
extern const char *const TaskName;

// The points of a secret test in every package that gives points; a
// sample gives none.
const int TestPoints = 5;

// A fault of the task folder: the file, and why it cannot be packed.
struct Fault {
	std::string path, reason;
};

// A file that is packed, found through any links, as stat() sees it.
struct Source {
	fs::path path;      // as the walk found it, inside the task folder
	fs::path relative;  // from the task folder
	struct stat_data {
		unsigned long long dev, ino, size;
		unsigned long long mtime_ns, ctime_ns; // see TimeStamp
	} st;
};

struct Test {
	std::string name; // the name without its ending: 3-nerix
	bool sample;
	fs::path in, answer;
};

// What a folder of submissions/ asks of the verdicts of its programs on the
// tests (AC, WA, TLE, RTE), as problemtools and the 2023-07-draft format
// define the folder.
struct Expectation {
	bool known = false;                 // a folder of another name asks nothing
	std::string result;                 // the result to get: the verdict of the first test
					    // not accepted, else AC; empty when the sets decide
	std::vector<std::string> permitted; // every test's verdict is one of these; empty: any
	std::vector<std::string> required;  // some test's verdict is one of these; empty: none asked
	bool lower_bound = false;           // its slowest run bounds the time limit from below
};

// A program of the task's submissions/ folder: the folder names the result
// it must get (accepted, wrong_answer, ...).
struct Submission {
	std::string folder;
	fs::path path;        // as the walk found it, inside the task folder
	fs::path relative;    // from the task folder: submissions/accepted/a.cpp
	std::string language; // from the file's ending: c, cpp, python3, java, kotlin, rust; else empty
	Expectation expected; // what its folder asks, in the task's format
};

// A statement of the task, wherever the task keeps it: problem.pdf or
// problem.LANG.pdf (or .html, .txt, .md, .tex) in problem_statement/ or
// statement/, or problem.pdf, .html or .txt at the folder's root, where
// DOMjudge also reads it.
struct Statement {
	std::string language; // from the name: problem.ro.pdf is ro, problem.pdf en
	std::string format;   // the ending without its dot: pdf
	fs::path path;        // as the walk found it, inside the task folder
	fs::path relative;    // from the task folder
};

struct Task {
	fs::path dir;
	YAML::Node yaml;          // problem.yaml as written
	std::string yaml_text;    // its bytes, as read
	bool draft = false;       // problem_format_version: 2023-07-draft
	std::string title;
	std::optional<std::string> seconds; // the time limit: 2.5, 10 (never 010)
	long memory_mib = 1024;
	bool memory_default = false;
	std::vector<Test> tests;  // the samples first, each group in natural order
	std::vector<Source> extra; // files copied into the ICPC package as they are,
				   // data/**/testdata.yaml too
	bool own_input_validator = false;
	std::string uuid;
	std::vector<Submission> submissions; // in the order of their paths
	std::vector<Statement> statements; // English first, then by language
	std::vector<Source> files; // everything read, for the manifest
	std::vector<std::string> warnings;

	size_t samples() const;
	size_t secrets() const { return tests.size() - samples(); }
	double seconds_or_default() const;
};

// Reads the task folder DIR, leaving out the folder SKIP (the output)
// wherever it is. Returns the faults found; the task is usable only when
// there are none.
std::vector<Fault> ReadTask(const fs::path &dir, const fs::path &skip, Task &task);

// The mark of the shipped placeholder task: a file of that name at the top
// of the folder, which is never packed.
extern const char *const PlaceholderMark;

// The folder's mistakes that judges would take without a word: faults
// (an answer no output matches) and warnings, added to task.
void CheckFolder(Task &task, std::vector<Fault> &faults);

// Whether s is UTF-8 text: every character in its shortest form, none a
// surrogate or past U+10FFFF.
bool IsUtf8(std::string_view s);

// A hint for a YAML error at line (from 0) of file: a tab in the
// indentation of that line or one above it; else empty.
std::string TabHint(const fs::path &file, int line);

// The language of a program from its file's ending: c, cpp, python3,
// java, kotlin, rust; else empty.
std::string LanguageOf(const fs::path &file);

// The submissions among the task's files, into task.submissions.
void ReadSubmissions(Task &task);

// The statements among the task's files, into task.statements, with the
// faults of statements that the packages cannot tell apart.
void ReadStatements(Task &task, std::vector<Fault> &faults);

// The first statement in format (English first), or null.
const Statement *StatementIn(const Task &task, const std::string &format);

// Reads problem.yaml into text, its bytes, and node; returns the faults of
// the file.
std::vector<Fault> LoadYaml(const fs::path &file, std::string &text, YAML::Node &node);

// The directory walk: every regular file under dir, links followed, with
// the faults of what cannot be packed. What it leaves out (hidden files,
// litter, folders reached again through links) goes into left, relative
// to dir, a folder with a trailing slash.
void Walk(const fs::path &dir, const fs::path &skip, std::vector<Source> &files,
	  std::vector<Fault> &faults, std::vector<std::string> *left = nullptr);

// Whether the walk leaves out the file or folder rel (relative to the task
// folder) by its name: a version-control folder, a hidden file, litter.
bool IsLitter(const fs::path &rel);

// A file time as one number that tells times apart, for the record of what
// was packed: nanoseconds since 1970, kept modulo 2^64 so that no time,
// however far, overflows.
unsigned long long TimeStamp(const struct timespec &t);

// The path with links followed, without a trailing slash.
fs::path RealPath(const fs::path &path);

// Whether path is folder or lies inside it, links followed.
bool Inside(const fs::path &path, const fs::path &folder);

// A name-based (SHA-1, version 5) UUID of text.
std::string NameUuid(const std::string &text);
// The text of a YAML scalar; empty for anything else.
std::string Scalar(const YAML::Node &node);
// The text in lower case (ASCII).
std::string Lower(std::string s);

#endif
