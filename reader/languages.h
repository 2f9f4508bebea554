// The names that CMS's loader gives the statements of the languages it
// knows (statement/english.pdf), from its own table.
#ifndef LANGUAGES_H
#define LANGUAGES_H

#include <string>

// The name of the language code (en: english), or null.
const std::string *CmsLanguage(const std::string &code);
// The code of the language name (english: en), or empty.
std::string CmsLanguageCode(const std::string &name);

#endif
