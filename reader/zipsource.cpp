// A zip as an archive, read with minizip where it lies: each member is
// found again through its place in the zip, never unpacked beside it.
#include "source.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

#include <minizip/unzip.h>

namespace {

// Where a member is, and how it was stored.
struct Member {
	std::string name; // as the zip writes it
	unz64_file_pos pos;
	unsigned long mode;   // its permissions, 0644 unless a Unix zip says
	struct timespec time; // its time, taken as UTC
};

class ZipFile : public Archive {
public:
	ZipFile(const Source &self, unzFile zip) : zip_(zip)
	{
		origin_ = self.path.string();
		identity_ = {self};
	}
	~ZipFile() override { unzClose(zip_); }
	ZipFile(const ZipFile &) = delete;
	ZipFile &operator=(const ZipFile &) = delete;

	void list(std::vector<Fault> &faults);
	std::string read(const std::string &name) const override
	{
		std::string bytes;
		stream(name, [&](const char *data, size_t size) { bytes.append(data, size); });
		return bytes;
	}
	void copy(const std::string &name, const fs::path &to) const override
	{
		fs::create_directories(to.parent_path());
		std::ofstream out(to, std::ios::binary | std::ios::trunc);
		stream(name, [&](const char *data, size_t size) { out.write(data, (std::streamsize)size); });
		out.close();
		if (!out)
			throw std::runtime_error(to.string() + ": cannot be written");
		const Member &m = members_.at(name);
		struct timespec times[2] = {m.time, m.time};
		if (chmod(to.c_str(), (mode_t)m.mode) != 0 || utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
			throw std::runtime_error(to.string() + ": cannot be set: " + std::strerror(errno));
	}
	std::string label(const std::string &name) const override
	{
		auto m = members_.find(name);
		return origin_ + ":" + (m == members_.end() ? name : m->second.name);
	}

private:
	template <class Sink> void stream(const std::string &name, Sink sink) const;
	bool member(std::vector<Member> &found, std::vector<Fault> &faults);

	unzFile zip_;
	std::map<std::string, Member> members_;
};

template <class Sink> void ZipFile::stream(const std::string &name, Sink sink) const
{
	auto m = members_.find(name);
	if (m == members_.end())
		throw std::runtime_error(label(name) + ": no such member");
	unz64_file_pos pos = m->second.pos;
	if (unzGoToFilePos64(zip_, &pos) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK)
		throw std::runtime_error(label(name) + ": cannot be read (encrypted, or a method zip does not have)");
	char buffer[1 << 16];
	int n;
	while ((n = unzReadCurrentFile(zip_, buffer, sizeof buffer)) > 0)
		sink(buffer, (size_t)n);
	int closed = unzCloseCurrentFile(zip_);
	if (n < 0 || closed != UNZ_OK)
		throw std::runtime_error(label(name) + (n < 0 ? ": is damaged: its bytes cannot be inflated"
							     : ": is damaged: its CRC is wrong"));
}

// Why the member's name would lie outside the archive's folder, or empty.
std::string Outside(const std::string &name)
{
	if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
	    (name.size() > 1 && name[1] == ':'))
		return "an absolute name, or one with '\\'";
	for (size_t at = 0; at < name.size();) {
		size_t end = std::min(name.find('/', at), name.size());
		std::string part = name.substr(at, end - at);
		if (part == ".." || part == "." || (part.empty() && end < name.size()))
			return "a name with \"" + part + "\" in it";
		at = end + 1;
	}
	return "";
}

struct timespec MemberTime(const tm_unz &t)
{
	struct tm tm {};
	tm.tm_year = (int)t.tm_year - 1900;
	tm.tm_mon = (int)t.tm_mon;
	tm.tm_mday = (int)t.tm_mday;
	tm.tm_hour = (int)t.tm_hour;
	tm.tm_min = (int)t.tm_min;
	tm.tm_sec = (int)t.tm_sec;
	return {timegm(&tm), 0};
}

// The zip's member at its current place, or a fault naming it; false
// when the member cannot be read at all.
bool ZipFile::member(std::vector<Member> &found, std::vector<Fault> &faults)
{
	unz_file_info64 info{};
	char name[4096];
	if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
	    info.size_filename >= sizeof name) {
		faults.push_back({origin_, "a member's name is longer than " + std::to_string(sizeof name - 1) +
					   " bytes, or the zip is damaged"});
		return false;
	}
	std::string n(name, info.size_filename);
	bool unix = (info.version >> 8) == 3;
	unsigned long mode = unix ? info.external_fa >> 16 : 0;
	if (std::string why = Outside(n); !why.empty())
		faults.push_back({origin_ + ":" + n, "lies outside the archive's folder (" + why + "): "
						     "remove it from the zip"});
	else if (unix && S_ISLNK(mode))
		faults.push_back({origin_ + ":" + n, "a link, which could lead outside the archive's folder: "
						     "put the file itself into the zip"});
	else if (n.back() != '/' && !(unix && S_ISDIR(mode))) {
		Member m{n, {}, unix && (mode & 0777) != 0 ? mode & 0777 : 0644, MemberTime(info.tmu_date)};
		unzGetFilePos64(zip_, &m.pos);
		found.push_back(m);
	}
	return true;
}

// The one top folder that every member but litter (__MACOSX/) is in,
// "nerix/", or empty.
std::string TopFolder(const std::vector<Member> &found)
{
	std::string top;
	for (const Member &m : found) {
		size_t slash = m.name.find('/');
		std::string first = m.name.substr(0, slash);
		if (IsLitter(first))
			continue;
		if (slash == std::string::npos || (!top.empty() && top != first + "/"))
			return "";
		top = first + "/";
	}
	return top;
}

bool InLitter(const std::string &rel)
{
	fs::path path(rel);
	fs::path p;
	return std::any_of(path.begin(), path.end(), [&](const fs::path &part) { return IsLitter(p /= part); });
}

void ZipFile::list(std::vector<Fault> &faults)
{
	std::vector<Member> found;
	int s = unzGoToFirstFile(zip_);
	for (; s == UNZ_OK; s = unzGoToNextFile(zip_))
		if (!member(found, faults))
			return;
	if (s != UNZ_END_OF_LIST_OF_FILE) {
		faults.push_back({origin_, "is a damaged zip: its directory cannot be read"});
		return;
	}
	std::string top = TopFolder(found);
	for (Member &m : found) {
		std::string rel = m.name.rfind(top, 0) == 0 ? m.name.substr(top.size()) : m.name;
		if (InLitter(rel))
			continue;
		if (!members_.emplace(rel, m).second)
			faults.push_back({origin_ + ":" + m.name, "is in the zip twice: keep one"});
		else
			names_.push_back(rel);
	}
	std::sort(names_.begin(), names_.end());
}

} // namespace

std::unique_ptr<Archive> OpenZip(const fs::path &zip, std::vector<Fault> &faults)
{
	struct stat st {};
	if (stat(zip.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
		faults.push_back({zip.string(), "is neither a folder nor a zip file"});
		return nullptr;
	}
	unzFile z = unzOpen64(zip.c_str());
	if (z == nullptr) {
		faults.push_back({zip.string(), "is not a zip file, or a damaged one"});
		return nullptr;
	}
	Source self{zip, zip.filename(), {st.st_dev, st.st_ino, (unsigned long long)st.st_size,
					   TimeStamp(st.st_mtim), TimeStamp(st.st_ctim)}};
	auto archive = std::make_unique<ZipFile>(self, z);
	archive->list(faults);
	return archive;
}
