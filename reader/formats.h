// The formats a source may be in, one row each: how it is told from its
// files, and its conversion into an ICPC task folder (source.h).
#ifndef FORMATS_H
#define FORMATS_H

#include "convert.h"

struct Format {
	const char *name; // as the one line says it: "a Romanian archive"
	bool (*is)(const Archive &);
	void (*convert)(Conversion &);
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
// The packages that verif-pack makes, but nerix-cms/ and
// nerix-kilonova.zip, which are read as any CMS task and Kilonova archive.
bool IsOwnIcpc(const Archive &source);     // nerix/, nerix.zip
void ConvertOwnIcpc(Conversion &c);
bool IsOwnEjudge(const Archive &source);   // nerix-ejudge/
void ConvertOwnEjudge(Conversion &c);
bool IsOwnDmoj(const Archive &source);     // nerix-dmoj/
void ConvertOwnDmoj(Conversion &c);
// A Polygon full package (problem.xml), a CMS italy_yaml task folder
// (task.yaml), a Kilonova archive (grader.properties or attachments/).
bool IsPolygon(const Archive &source);
void ConvertPolygon(Conversion &c);
bool IsCms(const Archive &source);
void ConvertCms(Conversion &c);
bool IsKilonova(const Archive &source);
void ConvertKilonova(Conversion &c);

#endif
