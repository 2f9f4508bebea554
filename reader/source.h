// A task as the organiser holds it, in any of the formats verif-pack reads:
// a folder or a zip, seen as a list of files whatever holds them, and the
// conversion of each format into an ICPC task folder, which the rest of
// the reader then reads as any task folder.
#ifndef SOURCE_H
#define SOURCE_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "task.h"

// The files of a source: a folder (walked as a task folder is, links
// followed, litter left out) or a zip (read where it lies, never
// unpacked). Names are relative to the source's top, '/'-separated, in
// byte order.
class Archive {
public:
	virtual ~Archive() = default;
	const std::string &origin() const { return origin_; }
	const std::vector<std::string> &names() const { return names_; }
	bool has(const std::string &name) const;
	// The bytes of one file; throws std::runtime_error with the reason.
	virtual std::string read(const std::string &name) const = 0;
	// Puts one file at path, a new file: a link to it for a folder (the
	// walk of a task folder follows it, and the packages copy the file
	// itself), its bytes for a zip. Never write to path afterwards: it
	// may be the organiser's file (PutBytes replaces it). Throws
	// std::runtime_error.
	virtual void copy(const std::string &name, const fs::path &path) const = 0;
	// How a fault names the file: SOURCE/name for a folder, SOURCE:name
	// for a zip.
	virtual std::string label(const std::string &name) const = 0;

	// The folder it is, or empty for a zip.
	virtual fs::path folder() const { return {}; }
	// What the packages are made from, for the record of the output
	// folder: every file of a folder, or the zip itself, as stat() sees
	// it.
	const std::vector<Source> &identity() const { return identity_; }

protected:
	std::string origin_;
	std::vector<std::string> names_;
	std::vector<Source> identity_;
};

// The folder dir as an archive, leaving out the folder skip; its faults
// (what the walk cannot read) into faults.
std::unique_ptr<Archive> OpenFolder(const fs::path &dir, const fs::path &skip,
				    std::vector<Fault> &faults);

// The zip file as an archive, read where it lies; a zip holding one top
// folder and nothing beside it is read from inside that folder. A member
// that would lie outside the archive's folder (a "..", an absolute name, a
// link), a name twice and what the zip cannot say are faults, each naming
// the member.
std::unique_ptr<Archive> OpenZip(const fs::path &zip, std::vector<Fault> &faults);

// What a conversion is given and gives back.
struct Conversion {
	const Archive &source;
	fs::path stage;                     // an empty folder: the ICPC task folder is written here
	std::optional<std::string> seconds; // --time-limit, as given: overrides the source's
	std::optional<long> memory_mib;     // --memory: overrides the source's
	std::vector<Fault> faults;          // named by source.label()
	std::vector<std::string> warnings;
	// The language of the statement the packages show first (DOMjudge's,
	// CMS's primary), when the source says; else English first.
	std::string first_language;
	// Each file written into stage (relative to it), and the source's
	// file it came from, so that a fault found later in the stage names
	// the organiser's own file.
	std::vector<std::pair<std::string, std::string>> origins;
};

#endif
