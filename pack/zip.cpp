#include <cstdio>
#include <ctime>
#include <memory>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "output.h"
#include "zip.h"

namespace {

const size_t Chunk = 1 << 20;
// Made on Unix, so that the mode in the upper half of the external
// attributes counts: version 3.0 of the format.
const uLong MadeByUnix = (3 << 8) | 30;

zip_fileinfo Info()
{
	zip_fileinfo info{};
	std::time_t now = std::time(nullptr);
	std::tm t{};
	(void)localtime_r(&now, &t);
	info.tmz_date.tm_sec = (uInt)t.tm_sec;
	info.tmz_date.tm_min = (uInt)t.tm_min;
	info.tmz_date.tm_hour = (uInt)t.tm_hour;
	info.tmz_date.tm_mday = (uInt)t.tm_mday;
	info.tmz_date.tm_mon = (uInt)t.tm_mon;
	info.tmz_date.tm_year = (uInt)t.tm_year + 1900;
	info.external_fa = (uLong)0100644 << 16; // a regular file, rw-r--r--
	return info;
}

} // namespace

Zip::Zip(const fs::path &path) : path_(path), zip_(zipOpen64(path.c_str(), APPEND_STATUS_CREATE))
{
	if (zip_ == nullptr)
		throw WriteError(path, "cannot be written");
}

Zip::~Zip()
{
	if (source_ != nullptr)
		(void)unzClose((unzFile)source_);
	if (zip_ != nullptr)
		(void)zipClose((zipFile)zip_, nullptr);
}

void Zip::open_member(const std::string &name, int method, bool raw, unsigned long long size)
{
	zip_fileinfo info = Info();
	if (zipOpenNewFileInZip4_64((zipFile)zip_, name.c_str(), &info, nullptr, 0, nullptr, 0,
				    nullptr, method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
				    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
				    MadeByUnix, 0, size >= 0xffffffffULL ? 1 : 0) != ZIP_OK)
		throw WriteError(path_, "cannot add " + name);
}

void Zip::write(const void *data, size_t size)
{
	if (zipWriteInFileInZip((zipFile)zip_, data, (unsigned)size) != ZIP_OK)
		throw WriteError(path_, "cannot be written");
}

void Zip::add_bytes(const std::string &name, std::string_view bytes)
{
	open_member(name, Z_DEFLATED, false, bytes.size());
	for (size_t at = 0; at < bytes.size(); at += Chunk)
		write(bytes.data() + at, std::min(Chunk, bytes.size() - at));
	if (zipCloseFileInZip((zipFile)zip_) != ZIP_OK)
		throw WriteError(path_, "cannot add " + name);
}

void Zip::add_file(const std::string &name, const fs::path &from)
{
	std::unique_ptr<FILE, int (*)(FILE *)> in(std::fopen(from.c_str(), "rb"), std::fclose);
	std::error_code ec;
	unsigned long long size = fs::file_size(from, ec);
	if (!in || ec)
		throw WriteError(from, "cannot be read");
	open_member(name, Z_DEFLATED, false, size);
	std::unique_ptr<char[]> buffer(new char[Chunk]);
	size_t n;
	while ((n = std::fread(buffer.get(), 1, Chunk, in.get())) > 0)
		write(buffer.get(), n);
	if (std::ferror(in.get()) != 0)
		throw WriteError(from, "cannot be read");
	if (zipCloseFileInZip((zipFile)zip_) != ZIP_OK)
		throw WriteError(path_, "cannot add " + name);
}

void Zip::open_source(const fs::path &from)
{
	if (source_ != nullptr)
		(void)unzClose((unzFile)source_);
	members_.clear();
	source_path_ = from;
	source_ = unzOpen64(from.c_str());
	if (source_ == nullptr)
		throw WriteError(from, "cannot be read as a zip archive");
	auto *uz = (unzFile)source_;
	int status = unzGoToFirstFile(uz);
	for (; status == UNZ_OK; status = unzGoToNextFile(uz)) {
		char name[4096];
		unz64_file_pos pos{};
		if (unzGetCurrentFileInfo64(uz, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
		    unzGetFilePos64(uz, &pos) != UNZ_OK)
			break;
		members_[name] = {pos.pos_in_zip_directory, pos.num_of_file};
	}
	if (status != UNZ_END_OF_LIST_OF_FILE)
		throw WriteError(from, "cannot be read as a zip archive");
}

void Zip::add_member(const std::string &name, const fs::path &from, const std::string &member)
{
	if (source_ == nullptr || source_path_ != from)
		open_source(from);
	auto *uz = (unzFile)source_;
	auto at = members_.find(member);
	unz64_file_pos pos{};
	if (at != members_.end())
		pos = {at->second.first, at->second.second};
	unz_file_info64 info{};
	int method = 0;
	int level = 0;
	if (at == members_.end() || unzGoToFilePos64(uz, &pos) != UNZ_OK ||
	    unzGetCurrentFileInfo64(uz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
	    unzOpenCurrentFile2(uz, &method, &level, 1) != UNZ_OK)
		throw WriteError(from, "has no member " + member);
	open_member(name, method, true, info.uncompressed_size);
	std::unique_ptr<char[]> buffer(new char[Chunk]);
	int n;
	while ((n = unzReadCurrentFile(uz, buffer.get(), (unsigned)Chunk)) > 0)
		write(buffer.get(), (size_t)n);
	if (n < 0 || unzCloseCurrentFile(uz) != UNZ_OK)
		throw WriteError(from, "cannot read its member " + member);
	if (zipCloseFileInZipRaw64((zipFile)zip_, info.uncompressed_size, info.crc) != ZIP_OK)
		throw WriteError(path_, "cannot add " + name);
}

void Zip::close()
{
	if (source_ != nullptr) {
		(void)unzClose((unzFile)source_);
		source_ = nullptr;
	}
	int status = zipClose((zipFile)zip_, nullptr);
	zip_ = nullptr;
	if (status != ZIP_OK)
		throw WriteError(path_, "cannot be written");
}
