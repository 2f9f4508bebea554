#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <minizip/zip.h>

#include "output.h"
#include "zip.h"

namespace {

const size_t Chunk = 1 << 20;
// Made on Unix, so that the mode in the upper half of the external
// attributes counts: version 3.0 of the format.
const uLong MadeByUnix = (3 << 8) | 30;

// The time in the zip's own form, in UTC, within the years it holds:
// 1980 to 2107, to two seconds.
unsigned long DosDate(std::time_t time)
{
	const std::time_t first = 315532800;  // 1980-01-01 00:00:00
	const std::time_t last = 4354819198;  // 2107-12-31 23:59:58
	time = std::min(std::max(time, first), last);
	std::tm t{};
	(void)gmtime_r(&time, &t);
	return (unsigned long)(t.tm_year - 80) << 25 | (unsigned long)(t.tm_mon + 1) << 21 |
	       (unsigned long)t.tm_mday << 16 | (unsigned long)t.tm_hour << 11 |
	       (unsigned long)t.tm_min << 5 | (unsigned long)t.tm_sec / 2;
}

// The time of a member whose file has mtime.
unsigned long MemberDate(std::time_t mtime)
{
	return DosDate(SourceDateEpoch().value_or(mtime));
}

void Put(std::string &bytes, unsigned long long value, int size)
{
	for (int i = 0; i < size; i++)
		bytes += (char)((value >> (8 * i)) & 0xff);
}

unsigned long long Get(const unsigned char *bytes, int size)
{
	unsigned long long value = 0;
	for (int i = size - 1; i >= 0; i--)
		value = value << 8 | bytes[i];
	return value;
}

unsigned long long Get(const std::string &bytes, size_t at, int size)
{
	return Get(reinterpret_cast<const unsigned char *>(bytes.data()) + at, size);
}

// A member past this size may need zip64: deflate may make it larger, by
// far less than 16 MiB.
const unsigned long long Zip64From = 0xffffffffULL - (1 << 24);

// The flags of a member named name: bit 11, the name is UTF-8, for a name
// beyond ASCII, which a reader would otherwise take as CP437.
unsigned long Flags(const std::string &name)
{
	bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; });
	return ascii ? 0 : 1 << 11;
}

// Reads size bytes at offset of f; false when they are not there.
bool ReadAt(FILE *f, unsigned long long offset, std::string &bytes, size_t size)
{
	bytes.assign(size, '\0');
	return fseeko(f, (off_t)offset, SEEK_SET) == 0 && std::fread(bytes.data(), 1, size, f) == size;
}

// The central directory of f, an archive of ours, read whole: its members
// and bytes, and where it starts. The archive has no comment, so that its
// end is its last 22 bytes, and, when it is zip64, the locator of its
// zip64 end the 20 before.
bool ReadDirectory(FILE *f, unsigned long long &count, std::string &dir, unsigned long long &at)
{
	std::string tail;
	std::string end;
	if (fseeko(f, 0, SEEK_END) != 0)
		return false;
	auto size = (unsigned long long)ftello(f);
	if (size < 22 || !ReadAt(f, size - 22, tail, 22) || Get(tail, 0, 4) != 0x06054b50)
		return false;
	count = Get(tail, 10, 2);
	unsigned long long dir_size = Get(tail, 12, 4);
	at = Get(tail, 16, 4);
	if (size >= 42 && ReadAt(f, size - 42, end, 20) && Get(end, 0, 4) == 0x07064b50) {
		if (!ReadAt(f, Get(end, 8, 8), end, 56) || Get(end, 0, 4) != 0x06064b50)
			return false;
		count = Get(end, 32, 8);
		dir_size = Get(end, 40, 8);
		at = Get(end, 48, 8);
	}
	return dir_size <= size && ReadAt(f, at, dir, dir_size);
}

// The length of the central record at at of dir, or 0 when there is none.
size_t Record(const std::string &dir, size_t at)
{
	if (at + 46 > dir.size() || Get(dir, at, 4) != 0x02014b50)
		return 0;
	size_t length = 46 + Get(dir, at + 28, 2) + Get(dir, at + 30, 2) + Get(dir, at + 32, 2);
	return at + length <= dir.size() ? length : 0;
}

} // namespace

Zip::Zip(const fs::path &path) : path_(path), zip_(zipOpen64(path.c_str(), APPEND_STATUS_CREATE))
{
	if (zip_ == nullptr)
		throw WriteError(path, "cannot be written");
}

Zip::~Zip()
{
	if (zip_ != nullptr)
		(void)zipClose((zipFile)zip_, nullptr);
}

void Zip::open_member(const std::string &name, int method, bool raw, unsigned long long size,
		      unsigned long dos_date, unsigned long mode)
{
	zip_fileinfo info{};
	info.dosDate = dos_date;
	info.external_fa = (S_IFREG | (mode & 0777)) << 16;
	readable_ &= mode;
	count_++;
	zip64_ = zip64_ || size >= Zip64From;
	if (zipOpenNewFileInZip4_64((zipFile)zip_, name.c_str(), &info, nullptr, 0, nullptr, 0,
				    nullptr, method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
				    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
				    MadeByUnix, Flags(name), size >= Zip64From ? 1 : 0) != ZIP_OK)
		throw WriteError(path_, "cannot add " + name);
}

void Zip::add_folder(const std::string &name)
{
	zip_fileinfo info{};
	info.dosDate = DosDate(MadeTime());
	info.external_fa = (S_IFDIR | 0755) << 16 | 0x10; // and MS-DOS's mark of a folder
	count_++;
	if (zipOpenNewFileInZip4_64((zipFile)zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
				    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, MadeByUnix,
				    Flags(name), 0) != ZIP_OK ||
	    zipCloseFileInZip((zipFile)zip_) != ZIP_OK)
		throw WriteError(path_, "cannot add " + name);
}

void Zip::write(const void *data, size_t size)
{
	if (zipWriteInFileInZip((zipFile)zip_, data, (unsigned)size) != ZIP_OK)
		throw WriteError(path_, "cannot be written");
}

void Zip::add_bytes(const std::string &name, std::string_view bytes)
{
	open_member(name, Z_DEFLATED, false, bytes.size(), DosDate(MadeTime()), 0644);
	for (size_t at = 0; at < bytes.size(); at += Chunk)
		write(bytes.data() + at, std::min(Chunk, bytes.size() - at));
	if (zipCloseFileInZip((zipFile)zip_) != ZIP_OK)
		throw WriteError(path_, "cannot add " + name);
}

void Zip::add_file(const std::string &name, const fs::path &from)
{
	std::unique_ptr<FILE, int (*)(FILE *)> in(std::fopen(from.c_str(), "rb"), std::fclose);
	struct stat st {};
	if (!in || fstat(fileno(in.get()), &st) != 0)
		throw WriteError(from, "cannot be read");
	open_member(name, Z_DEFLATED, false, (unsigned long long)st.st_size, MemberDate(st.st_mtim.tv_sec),
		    st.st_mode);
	std::unique_ptr<char[]> buffer(new char[Chunk]);
	size_t n;
	while ((n = std::fread(buffer.get(), 1, Chunk, in.get())) > 0)
		write(buffer.get(), n);
	if (std::ferror(in.get()) != 0)
		throw WriteError(from, "cannot be read");
	if (zipCloseFileInZip((zipFile)zip_) != ZIP_OK)
		throw WriteError(path_, "cannot add " + name);
}

// The member whose central record is at at of dir. The zip64 field holds,
// in this order, each of the size, the compressed size and the offset that
// stands at 0xffffffff in the record.
Zip::Stored Zip::stored(const std::string &dir, size_t at)
{
	Stored m{(unsigned)Get(dir, at + 10, 2), (unsigned)Get(dir, at + 12, 4), (unsigned)Get(dir, at + 16, 4),
		 (unsigned)(Get(dir, at + 38, 4) >> 16), Get(dir, at + 20, 4), Get(dir, at + 24, 4),
		 Get(dir, at + 42, 4)};
	size_t first = at + 46 + Get(dir, at + 28, 2);
	size_t end = first + Get(dir, at + 30, 2);
	for (size_t e = first; e + 4 <= end; e += 4 + Get(dir, e + 2, 2)) {
		size_t v = e + 4;
		size_t last = std::min<size_t>(end, v + Get(dir, e + 2, 2));
		for (unsigned long long *field : {&m.size, &m.compressed, &m.offset})
			if (Get(dir, e, 2) == 1 && *field == 0xffffffff && v + 8 <= last) {
				*field = Get(dir, v, 8);
				v += 8;
			}
	}
	return m;
}

// Reads the central directory of from, where each member is.
void Zip::open_source(const fs::path &from)
{
	members_.clear();
	source_path_ = from;
	source_.reset(std::fopen(from.c_str(), "rb"));
	unsigned long long count = 0;
	unsigned long long dir_at = 0;
	std::string dir;
	if (source_ == nullptr || !ReadDirectory(source_.get(), count, dir, dir_at))
		throw WriteError(from, "cannot be read as a zip archive");
	size_t at = 0;
	for (size_t length = 0; count > 0 && (length = Record(dir, at)) != 0; count--, at += length)
		members_[dir.substr(at + 46, Get(dir, at + 28, 2))] = stored(dir, at);
	if (count != 0)
		throw WriteError(from, "cannot be read as a zip archive");
}

void Zip::add_member(const std::string &name, const fs::path &from, const std::string &member)
{
	if (source_ == nullptr || source_path_ != from)
		open_source(from);
	auto at = members_.find(member);
	if (at == members_.end())
		throw WriteError(from, "has no member " + member);
	const Stored &m = at->second;
	// The data follows the member's local header and the name and extra
	// field that it gives.
	std::string local;
	FILE *f = source_.get();
	if (!ReadAt(f, m.offset, local, 30) || Get(local, 0, 4) != 0x04034b50 ||
	    fseeko(f, (off_t)(m.offset + 30 + Get(local, 26, 2) + Get(local, 28, 2)), SEEK_SET) != 0)
		throw WriteError(from, "cannot read its member " + member);
	open_member(name, (int)m.method, true, std::max(m.size, m.compressed), m.dos_date, m.mode);
	std::unique_ptr<char[]> buffer(new char[Chunk]);
	for (unsigned long long left = m.compressed; left > 0;) {
		size_t n = (size_t)std::min<unsigned long long>(left, Chunk);
		if (std::fread(buffer.get(), 1, n, f) != n)
			throw WriteError(from, "cannot read its member " + member);
		write(buffer.get(), n);
		left -= n;
	}
	if (zipCloseFileInZipRaw64((zipFile)zip_, m.size, m.crc) != ZIP_OK)
		throw WriteError(path_, "cannot add " + name);
}

void Zip::close()
{
	source_.reset();
	int status = zipClose((zipFile)zip_, nullptr);
	zip_ = nullptr;
	if (status != ZIP_OK)
		throw WriteError(path_, "cannot be written");
	if (zip64_)
		made_on_unix();
	if (count_ >= 0xffff)
		end_zip64();
	if (chmod(path_.c_str(), 0600 | (readable_ & 044)) != 0)
		throw WriteError(path_, std::string("cannot set its permissions: ") + std::strerror(errno));
}

// Marks every member made on Unix again: minizip marks a zip64 one made on
// MS-DOS, whose readers take no permissions from it.
void Zip::made_on_unix()
{
	std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path_.c_str(), "r+b"), std::fclose);
	unsigned long long count = 0;
	unsigned long long dir_at = 0;
	std::string dir;
	if (!f || !ReadDirectory(f.get(), count, dir, dir_at))
		throw WriteError(path_, "cannot be read again");
	for (size_t at = 0, length = 0; (length = Record(dir, at)) != 0; at += length)
		dir[at + 5] = (char)(MadeByUnix >> 8);
	if (fseeko(f.get(), (off_t)dir_at, SEEK_SET) != 0 || std::fwrite(dir.data(), 1, dir.size(), f.get()) != dir.size() ||
	    std::fclose(f.release()) != 0)
		throw WriteError(path_, "cannot be written");
}

// Puts the zip64 end of the central directory, and its locator, before the
// end that minizip wrote, unless minizip wrote them: the archive has no
// comment, so that end is its last 22 bytes.
void Zip::end_zip64()
{
	std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path_.c_str(), "r+b"), std::fclose);
	unsigned char tail[42];
	if (!f || fseeko(f.get(), -(off_t)sizeof tail, SEEK_END) != 0 ||
	    std::fread(tail, 1, sizeof tail, f.get()) != sizeof tail || Get(tail + 20, 4) != 0x06054b50)
		throw WriteError(path_, "cannot be read again");
	if (Get(tail, 4) == 0x07064b50)
		return;
	off_t end = ftello(f.get()) - 22;
	std::string records;
	Put(records, 0x06064b50, 4);
	Put(records, 44, 8);                  // the size of the rest of the record
	Put(records, (MadeByUnix & 0xff00) | 45, 2);
	Put(records, 45, 2);                  // version 4.5: zip64
	Put(records, 0, 8);                   // this disk and the directory's
	Put(records, count_, 8);              // the members on this disk
	Put(records, count_, 8);              // and in all
	Put(records, Get(tail + 32, 4), 8);   // the size of the directory
	Put(records, Get(tail + 36, 4), 8);   // where it starts
	Put(records, 0x07064b50, 4);
	Put(records, 0, 4);
	Put(records, (unsigned long long)end, 8);
	Put(records, 1, 4);                   // the disks
	records.append(reinterpret_cast<const char *>(tail + 20), 22);
	if (fseeko(f.get(), end, SEEK_SET) != 0 ||
	    std::fwrite(records.data(), 1, records.size(), f.get()) != records.size() ||
	    std::fclose(f.release()) != 0)
		throw WriteError(path_, "cannot be written");
}
