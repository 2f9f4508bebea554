// The record of what the packages in an output folder were made from: every
// file's identity as stat() sees it (ctime too, which a copy that keeps
// the mtime still changes) and the identity of verif-pack and of its parts.
// The same record means the packages are up to date.
#ifndef MANIFEST_H
#define MANIFEST_H

#include <string>

#include "task.h"

extern const char *const ManifestName;

std::string Manifest(const Task &task, const fs::path &out);

// Whether out holds every package and a record equal to manifest.
bool UpToDate(const fs::path &out, const std::string &manifest);

#endif
