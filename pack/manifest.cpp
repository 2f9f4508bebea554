#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_set>

#include <nettle/sha1.h>
#include <sys/stat.h>

#include "manifest.h"
#include "output.h"
#include "packages.h"
#include "parts.h"

const char *const ManifestName = ".verif-pack-manifest";

namespace {

std::string PartsDigest()
{
	sha1_ctx ctx;
	sha1_init(&ctx);
	for (const Part *part : {&Part_icpc_source, &Part_cms_source, &Part_testlib_source,
				 &Part_cms_checker, &Part_ejudge_checker, &Part_input_validator}) {
		std::string_view bytes = part->bytes();
		std::string size = std::to_string(bytes.size()) + "\n";
		sha1_update(&ctx, size.size(), reinterpret_cast<const uint8_t *>(size.data()));
		sha1_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t *>(bytes.data()));
	}
	unsigned char digest[SHA1_DIGEST_SIZE];
	sha1_digest(&ctx, sizeof digest, digest);
	std::ostringstream hex;
	hex << std::hex;
	for (unsigned char c : digest)
		hex << (int)(c >> 4) << (int)(c & 15);
	return hex.str();
}

// A name in the record: quoted, with \, " and line breaks escaped, so that
// any name stays on its own line and reads back as it was.
std::string Quote(const std::string &s)
{
	std::string q = "\"";
	for (char c : s) {
		if (c == '\\' || c == '"')
			q += '\\';
		q += c == '\n' ? std::string("\\n") : std::string(1, c);
	}
	return q + "\"";
}

// Reads a name that Quote wrote; false when there is none.
bool Unquote(std::istream &in, std::string &s)
{
	char c = 0;
	if (!(in >> c) || c != '"')
		return false;
	s.clear();
	while (in.get(c) && c != '"') {
		if (c == '\\') {
			if (!in.get(c))
				return false;
			if (c == 'n')
				c = '\n';
		}
		s += c;
	}
	return in && c == '"';
}

// The stamp of path inside out, links not followed; false when it is gone.
bool StampOf(const fs::path &out, const std::string &path, Stamp &s)
{
	struct stat st {};
	if (lstat((out / path).c_str(), &st) != 0)
		return false;
	s = {path, st.st_ino, (unsigned long long)st.st_size, TimeStamp(st.st_mtim), TimeStamp(st.st_ctim)};
	return true;
}

bool operator==(const Stamp &a, const Stamp &b)
{
	return a.ino == b.ino && a.size == b.size && a.mtime_ns == b.mtime_ns && a.ctime_ns == b.ctime_ns;
}

} // namespace

std::string Manifest(const Task &task, const fs::path &out)
{
	std::ostringstream m;
	struct stat self {};
	(void)stat("/proc/self/exe", &self);
	m << "verif-pack " VERIF_VERSION " " << self.st_dev << " " << self.st_ino << " " << self.st_size
	  << " " << self.st_mtim.tv_sec << "." << self.st_mtim.tv_nsec << " parts " << PartsDigest() << "\n";
	// The folder's real path: with its files and problem.yaml it decides
	// the uuid, which comes from the folder's name.
	m << "task " << Quote(RealPath(task.dir).string()) << "\n";
	m << "out " << Quote(fs::absolute(out).string()) << "\n";
	for (const Source &file : task.files)
		m << Quote(file.relative.string()) << " " << file.st.dev << " " << file.st.ino << " "
		  << file.st.size << " " << file.st.mtime_ns << " " << file.st.ctime_ns << "\n";
	return m.str();
}

// The record's lines: the manifest, "run TOKEN", then one line a path of
// the packages: "= PATH INODE SIZE MTIME CTIME" for a folder and for the
// first link of a file, "+ PATH INODE" for its other links.
bool ReadRecord(const fs::path &out, Record &record)
{
	std::ifstream in(out / ManifestName, std::ios::binary);
	if (!in)
		return false;
	Record r;
	std::string line;
	while (std::getline(in, line) && line.rfind("run ", 0) != 0)
		r.manifest += line + "\n";
	r.run = line.size() > 4 ? line.substr(4) : "";
	while (std::getline(in, line)) {
		std::istringstream words(line);
		std::string kind;
		Stamp s;
		words >> kind;
		if (!Unquote(words, s.path))
			return false;
		words >> s.ino;
		if (kind == "=")
			words >> s.size >> s.mtime_ns >> s.ctime_ns;
		if (!words)
			return false;
		r.entries.emplace_back(s.path, s.ino);
		if (kind == "=")
			r.stamps.push_back(s);
	}
	if (!in.eof())
		return false;
	// The record of an earlier verif-pack lists what it was made from
	// alone, and it made every package: each name is its own, whatever
	// it holds.
	if (r.run.empty() && r.manifest.rfind("verif-pack ", 0) == 0 && r.entries.empty())
		for (const char *name : PackageNames)
			r.entries.emplace_back(name, 0);
	if (r.entries.empty())
		return false;
	record = std::move(r);
	return true;
}

std::string RecordText(const fs::path &out, const std::string &manifest, const std::string &run)
{
	std::vector<std::string> paths;
	for (const char *name : PackageNames) {
		paths.emplace_back(name);
		if (!fs::is_directory(fs::symlink_status(out / name)))
			continue;
		std::transform(fs::recursive_directory_iterator(out / name), fs::recursive_directory_iterator(),
			       std::back_inserter(paths),
			       [&](const fs::directory_entry &e) { return e.path().lexically_relative(out).string(); });
	}
	std::sort(paths.begin(), paths.end());
	std::ostringstream text;
	text << manifest << "run " << run << "\n";
	std::unordered_set<unsigned long long> seen;
	for (const std::string &path : paths) {
		Stamp s;
		if (!StampOf(out, path, s))
			throw WriteError(out / path, std::string("cannot be read: ") + std::strerror(errno));
		if (seen.insert(s.ino).second)
			text << "= " << Quote(path) << " " << s.ino << " " << s.size << " " << s.mtime_ns << " "
			     << s.ctime_ns << "\n";
		else
			text << "+ " << Quote(path) << " " << s.ino << "\n";
	}
	return text.str();
}

// A file's content or modes change its inode's ctime, seen through any of
// its links; a link added, removed or replaced changes its folder's mtime.
bool UpToDate(const fs::path &out, const Record &record, const std::string &manifest)
{
	if (record.manifest != manifest)
		return false;
	return std::all_of(record.stamps.begin(), record.stamps.end(), [&](const Stamp &was) {
		Stamp now;
		return StampOf(out, was.path, now) && now == was;
	});
}
