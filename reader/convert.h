// What the conversions of the formats share: the ICPC task folder that
// each writes into its stage (problem.yaml and .timelimit, the tests, the
// statements, the submissions), each file recorded with the source's file
// it came from, and the readings of numbers and names that the formats
// write alike.
#ifndef CONVERT_H
#define CONVERT_H

#include <optional>
#include <string>
#include <vector>

#include "source.h"

// The source's file name put into the stage as to (relative to it), and
// its origin recorded. Throws std::runtime_error naming the file.
void Put(Conversion &c, const std::string &name, const std::string &to);
// Bytes that the conversion makes, written into the stage as to, their
// origin the source's file origin.
void PutBytes(Conversion &c, const std::string &to, const std::string &bytes, const std::string &origin);

// The fault of the source's file name.
void Refuse(Conversion &c, const std::string &name, const std::string &reason);

// What a source says of the task beyond its files; unset is not said.
struct Facts {
	std::string origin; // the source's file that says them: problem.xml
	// The title by language, the one shown first first; a title alone
	// needs no language.
	std::vector<std::pair<std::string, std::string>> names;
	std::optional<std::string> seconds; // as the source writes it: 1, 0.5, 1.000000
	std::optional<long> memory_mib;
	// What names the task in its source, from which its uuid is made;
	// empty: the uuid is made as a task folder's, from the source's name.
	std::string uuid_key;
};
// Writes problem.yaml and .timelimit (legacy format) into the stage, the
// options (--time-limit, --memory) overriding the source. A limit that
// neither gives is a fault naming the option, of facts.origin (of the
// source when that is empty).
void WriteProblem(Conversion &c, const Facts &facts);

// A test of the stage: 3 is data/secret/3.in and 3.ans.
struct StageTest {
	std::string name;
	bool sample;
	std::string in, answer; // the source's files
};
// Each test's input and answer, bytes as they are; no secret test is a
// fault of from, the file that says which tests are samples.
void StageTests(Conversion &c, const std::vector<StageTest> &tests, const std::string &from);
// The statement as problem_statement/problem.LANG.FORMAT.
void StageStatement(Conversion &c, const std::string &from, const std::string &language,
		    const std::string &format);
// The submission as submissions/FOLDER/ and its file name.
void StageSubmission(Conversion &c, const std::string &from, const std::string &folder);
// One warning for the source's files left out, naming a few, and why.
void LeftOut(Conversion &c, const std::vector<std::string> &names, const std::string &why);
// A few names of a list, for a warning of one line: a, b, c, ...
std::string Few(const std::vector<std::string> &names);

// The text as YAML would read it, or a fault naming the source's file name.
bool LoadSourceYaml(Conversion &c, const std::string &name, YAML::Node &node);

// Whether the text is digits, one at least.
bool Digits(const std::string &s);
// Seconds written plainly, digits with maybe a fraction, without the
// zeros that say nothing: 1.000000 is 1, 02.50 is 2.5; null for any other
// text.
std::optional<std::string> Seconds(const std::string &text);
// A time in whole milliseconds as seconds: 2500 is 2.5.
std::string Milliseconds(unsigned long long ms);
// A whole number, digits only, that fits; null for any other text.
std::optional<unsigned long long> Whole(const std::string &text);
// The text without the blanks around it.
std::string Trim(const std::string &s);
// CMS's codename of test i: 000, 001, ..., 1000.
std::string CmsCodename(size_t i);

// The source's file name in the stage's terms for a fault found there:
// the stage path as its origin's label, any other path of the stage as
// the source itself.
std::string Origin(const Conversion &c, const std::string &path);

#endif
