// The languages by the names that CMS's loader and Polygon give them
// (statement/english.pdf, statements/.pdf/english/problem.pdf) and by their
// codes (en), from CMS's own table of the languages it knows.
#ifndef LANGUAGES_H
#define LANGUAGES_H

#include <string>

// The name of the language with the code (english for en), or null.
const std::string *LanguageName(const std::string &code);
// The code of the language with the name (en for english), or null.
const std::string *LanguageCode(const std::string &name);

#endif
