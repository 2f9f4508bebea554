// Sources in the formats that verif-pack reads, each small and made as its
// own tool makes it, with CRLF and trailing lines in their tests: the tests
// of the conversions change them row by row, and the tests of verif-pack
// pack them into every package.
#ifndef PACK_SOURCES_H
#define PACK_SOURCES_H

#include "fixture.h"

// A zip of every file under dir, each named prefix + its path, as zip -r
// makes it on Unix; then the members of extra, name and bytes, and links,
// name and target.
void ZipOf(const fs::path &dir, const fs::path &zip, const std::string &prefix,
	   const std::vector<std::pair<std::string, std::string>> &extra = {},
	   const std::vector<std::pair<std::string, std::string>> &links = {});

// A Romanian archive as the olympiads keep one: the tests in teste/ with
// their points, CRLF and a trailing blank line in an input, the statement
// and its Hungarian version in enunt/, sources in surse/.
void Romanian(const fs::path &r);
// The same flat, the tests named grader_testN, their points in tests.txt,
// the statement at the top.
void RomanianFlat(const fs::path &r);
// A Polygon full package as Polygon downloads it: problem.xml, three tests
// (the first a sample, the second generated), statements in English and
// Romanian, a solution of each tag.
void PolygonPackage(const fs::path &p);
// A CMS task folder in italy_yaml, as cmsImportTask loads it: three tests,
// the first public, statements in English and Romanian, sol/.
void CmsTask(const fs::path &p);
// A Kilonova archive as Kilonova exports a problem: four tests, the first
// worth 0, a PDF and a Markdown statement, submissions named by score.
void KilonovaArchive(const fs::path &p);

#endif
