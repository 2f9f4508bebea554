// What the conversions of the formats share: the ICPC task folder that
// each writes into its stage, its problem.yaml and limits, its tests,
// statements and submissions, each file recorded with the source's file it
// came from.
#ifndef CONVERT_H
#define CONVERT_H

#include <optional>
#include <string>
#include <vector>

#include "source.h"

// The formats read here: whether the archive is one, and its conversion.
bool IsPolygon(const Archive &a);
void ConvertPolygon(Conversion &c);
bool IsCms(const Archive &a);
void ConvertCms(Conversion &c);
bool IsKilonova(const Archive &a);
void ConvertKilonova(Conversion &c);

// What the source says of the task, before the options.
struct Facts {
	std::string from;                   // the source's file that gives these: problem.xml
	std::vector<std::pair<std::string, std::string>> names; // by language code, the main one first
	std::string uuid_key;               // what names the task in its source, for its uuid
	std::optional<std::string> seconds; // the time limit, as Seconds() writes it
	std::optional<long> memory_mib;
};

struct StageTest {
	std::string name; // in the stage: 3 is data/secret/3.in and 3.ans
	bool sample;
	std::string in, answer; // the source's files
};

// Seconds written plainly, digits with maybe a fraction, without the
// zeros that say nothing: 1.000000 is 1, 02.50 is 2.5; null for any other
// text.
std::optional<std::string> Seconds(const std::string &text);
// A time in whole milliseconds as seconds: 2500 is 2.5.
std::string Milliseconds(unsigned long long ms);
// The text without the blanks around it.
std::string Trim(const std::string &s);
// CMS's codename of test i: 000, 001, ..., 1000.
std::string CmsCodename(size_t i);
// A whole number, digits only, that fits; null for any other text.
std::optional<unsigned long long> Whole(const std::string &text);

// The fault of the source's file name.
void Refuse(Conversion &c, const std::string &name, const std::string &reason);

// problem.yaml and .timelimit, the options overriding the source's limits:
// a limit that neither gives is a fault naming the option.
void StageProblem(Conversion &c, const Facts &facts);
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

#endif
