// The trial as JSON, for scripts and CI: the settings, every run, every
// submission's result and agreement, in the form docs/try.md tells field
// by field. Its "format" changes whenever a field changes meaning or goes.
#ifndef JSON_H
#define JSON_H

#include <string>

#include "trial.h"

// The version of the form, the value of "format".
extern const int JsonFormat;

std::string Json(const Trial &trial);

// s as a JSON string, quoted: each byte that is not part of valid UTF-8
// as the text \xNN, as verif-try shows names elsewhere.
std::string Quote(const std::string &s);

#endif
