// The files that verif-pack puts into the packages, built into the program.
#ifndef PARTS_H
#define PARTS_H

#include <string_view>

struct Part {
	const char *begin, *end;
	std::string_view bytes() const { return {begin, size_t(end - begin)}; }
};

extern const Part Part_icpc_source;     // verif-icpc.cpp, one source
extern const Part Part_cms_source;      // verif-cms.cpp, one source
extern const Part Part_testlib_source;  // verif-testlib.cpp, one source
extern const Part Part_cms_checker;     // the program verif-cms
extern const Part Part_ejudge_checker;  // the program verif-ejudge
extern const Part Part_input_validator; // validators/text_input.cpp

#endif
