// The record of the packages in an output folder: what they were made from
// (the task folder's real path, every file's identity as stat() sees it,
// ctime too, which a copy that keeps the mtime still changes, and the
// identity of verif-pack and of its parts), then every entry of every
// package as it was
// left. The packages are this program's only when the record lists them,
// and up to date only when they still are as it says.
#ifndef MANIFEST_H
#define MANIFEST_H

#include <string>
#include <utility>
#include <vector>

#include "task.h"

extern const char *const ManifestName;

// What the packages of task are made from: the first part of the record.
std::string Manifest(const Task &task, const fs::path &out);

// A path inside the output folder as stat() saw it.
struct Stamp {
	std::string path;
	unsigned long long ino = 0, size = 0;
	unsigned long long mtime_ns = 0, ctime_ns = 0;
};

struct Record {
	std::string manifest; // what the packages were made from
	std::string run;      // the token of the run that made them
	// Every path and its inode; 0 in the record of an earlier verif-pack,
	// which lists the packages' names alone.
	std::vector<std::pair<std::string, unsigned long long>> entries;
	std::vector<Stamp> stamps; // every folder and one path of each file
};

// Reads out's record; false when there is none or it is not one.
bool ReadRecord(const fs::path &out, Record &record);

// The record of the packages now in out, made from manifest by run.
std::string RecordText(const fs::path &out, const std::string &manifest, const std::string &run);

// Whether out's packages were made from manifest and are still as they
// were left: a stat() of every folder and of one link of every file.
bool UpToDate(const fs::path &out, const Record &record, const std::string &manifest);

#endif
