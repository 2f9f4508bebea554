// The formats a source may be in, one row each: how it is told from its
// files, and its conversion into an ICPC task folder (source.h).
#ifndef FORMATS_H
#define FORMATS_H

#include "source.h"

struct Format {
	const char *name; // as the one line says it: "a Romanian archive"
	bool (*is)(const Archive &);
	void (*convert)(Conversion &);
	// Whether a source of the format without a limit is refused, naming
	// the option that gives it; an ICPC task folder takes the defaults.
	bool limits_required;
};

// The rows, the first that a source is taken for first: verif-pack's own
// packages before the formats they are written in.
extern const Format Formats[];
extern const size_t FormatCount;

// The format of source, or null when it is none of them.
const Format *FormatOf(const Archive &source);

// An ICPC task folder (problem.yaml at the top), legacy or 2023-07-draft.
bool IsIcpc(const Archive &source);
void ConvertIcpc(Conversion &c);
// A Romanian olympiad archive: N-nerix.in and N-nerix.ok (or grader_testN),
// flat or in teste/, with teste.txt, enunt/, surse/, editorial/.
bool IsRomanian(const Archive &source);
void ConvertRomanian(Conversion &c);
// The packages that verif-pack makes.
bool IsOwnIcpc(const Archive &source);     // nerix/, nerix.zip
void ConvertOwnIcpc(Conversion &c);
bool IsOwnCms(const Archive &source);      // nerix-cms/
void ConvertOwnCms(Conversion &c);
bool IsOwnKilonova(const Archive &source); // nerix-kilonova.zip
void ConvertOwnKilonova(Conversion &c);
bool IsOwnEjudge(const Archive &source);   // nerix-ejudge/
void ConvertOwnEjudge(Conversion &c);
bool IsOwnDmoj(const Archive &source);     // nerix-dmoj/
void ConvertOwnDmoj(Conversion &c);
// A Polygon full package, a CMS italy_yaml task folder, a Kilonova archive.
bool IsPolygon(const Archive &source);
void ConvertPolygon(Conversion &c);
bool IsCms(const Archive &source);
void ConvertCms(Conversion &c);
bool IsKilonova(const Archive &source);
void ConvertKilonova(Conversion &c);

// What the converters share.

// The source's file name put into the stage as to (relative to it), and
// its origin recorded.
void Put(Conversion &c, const std::string &name, const std::string &to);
// Bytes that the conversion makes, written into the stage as to, their
// origin the source's file origin.
void PutBytes(Conversion &c, const std::string &to, const std::string &bytes, const std::string &origin);

// What a source says of the task beyond its files; unset is not said.
struct Facts {
	std::optional<std::string> title;
	std::optional<std::string> seconds; // as the source writes it: 1, 0.5
	std::optional<long> memory_mib;
	std::string origin; // the source's file that says them
};
// Writes problem.yaml and .timelimit (legacy format) into the stage, the
// options (--time-limit, --memory) overriding the source.
void WriteProblem(Conversion &c, const Facts &facts);

// The text as YAML would read it, or a fault naming the source's file name.
bool LoadSourceYaml(Conversion &c, const std::string &name, YAML::Node &node);

// The source's file name in the stage's terms for a fault found there:
// the stage path as its origin's label, any other path of the stage as
// the source itself.
std::string Origin(const Conversion &c, const std::string &path);

#endif
