// CMS's table of languages (cmscontrib/loaders/base_loader.py), which
// Polygon's names of languages follow too.
#include "languages.h"

#include <map>

namespace {

const std::map<std::string, std::string> &Names()
{
	// Built on the first call and kept until the program ends. Nothing changes it afterwards, so
	// the pointers that both lookups return into it stay valid and the caller must not free them.
	static const std::map<std::string, std::string> names = {
		{"af", "afrikaans"}, {"ar", "arabic"}, {"az", "azerbaijani"}, {"be", "belarusian"},
		{"bg", "bulgarian"}, {"bn", "bengali"}, {"bs", "bosnian"}, {"ca", "catalan"},
		{"cs", "czech"}, {"da", "danish"}, {"de", "german"}, {"el", "greek"}, {"en", "english"},
		{"es", "spanish"}, {"et", "estonian"}, {"fa", "persian"}, {"fi", "finnish"},
		{"fil", "filipino"}, {"fr", "french"}, {"ga", "irish"}, {"he", "hebrew"}, {"hi", "hindi"},
		{"hr", "croatian"}, {"hu", "hungarian"}, {"hy", "armenian"}, {"id", "indonesian"},
		{"is", "icelandic"}, {"it", "italian"}, {"ja", "japanese"}, {"ka", "georgian"},
		{"kk", "kazakh"}, {"ko", "korean"}, {"ky", "kyrgyz"}, {"lb", "luxembourgish"},
		{"lt", "lithuanian"}, {"lv", "latvian"}, {"mk", "macedonian"}, {"mn", "mongolian"},
		{"ms", "malay"}, {"nl", "dutch"}, {"no", "norwegian"}, {"pl", "polish"},
		{"pt", "portuguese"}, {"ro", "romanian"}, {"ru", "russian"}, {"si", "sinhala"},
		{"sk", "slovak"}, {"sl", "slovene"}, {"sr", "serbian"}, {"sv", "swedish"}, {"ta", "tamil"},
		{"tg", "tajik"}, {"th", "thai"}, {"tk", "turkmen"}, {"tr", "turkish"}, {"uk", "ukrainian"},
		{"ur", "urdu"}, {"uz", "uzbek"}, {"vi", "vietnamese"}, {"zh", "chinese"},
	};
	return names;
}

} // namespace

// The match is exact: en gives english, while EN or an empty code gives null.
const std::string *LanguageName(const std::string &code)
{
	auto name = Names().find(code);
	return name == Names().end() ? nullptr : &name->second;
}

const std::string *LanguageCode(const std::string &name)
{
	// The map is ordered by code, so a name needs a walk through the entries. No name stands twice
	// in the table, so the first match is the only one. The binding must stay a reference, since
	// the address returned is that of the map's own key.
	for (const auto &[code, n] : Names())
		if (n == name)
			return &code;
	return nullptr;
}
