// Zip archives with minizip. Each file is deflated once: an archive made
// from another takes its entries as they are, still compressed, read from
// its central directory here, since this minizip reads no zip64 size or
// offset where a long has 64 bits. A member has its file's permissions and
// time (SOURCE_DATE_EPOCH when it is set), in UTC, so that the same files
// give the same archive in any zone, and a name beyond ASCII is marked as
// UTF-8 (bit 11 of its flags); the archive is readable by no more users
// than each of its members. Past 65,534 members the archive is zip64,
// which this minizip only writes past 4 GiB.
#ifndef ZIP_H
#define ZIP_H

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

class Zip {
public:
	explicit Zip(const fs::path &path);
	~Zip();
	Zip(const Zip &) = delete;
	Zip &operator=(const Zip &) = delete;

	// Adds the file from as the member name.
	void add_file(const std::string &name, const fs::path &from);
	void add_bytes(const std::string &name, std::string_view bytes);
	// Adds a folder's own entry, name with its trailing slash.
	void add_folder(const std::string &name);
	// Adds the member of the archive from, compressed as it is there, as
	// the member name.
	void add_member(const std::string &name, const fs::path &from, const std::string &member);
	// Writes the archive's directory: until then it is incomplete.
	void close();

private:
	void open_member(const std::string &name, int method, bool raw, unsigned long long size,
			 unsigned long dos_date, unsigned long mode);
	void write(const void *data, size_t size);
	void end_zip64();
	void made_on_unix();
	fs::path path_;
	void *zip_;
	void open_source(const fs::path &from);
	// A member of the archive add_member reads from, as its central
	// directory has it.
	struct Stored {
		unsigned method, dos_date, crc, mode;
		unsigned long long compressed, size, offset;
	};
	static Stored stored(const std::string &dir, size_t at);
	std::unique_ptr<FILE, int (*)(FILE *)> source_{nullptr, std::fclose};
	fs::path source_path_;
	std::map<std::string, Stored> members_;
	unsigned long long count_ = 0; // the members
	bool zip64_ = false;           // whether a member may be zip64
	unsigned long readable_ = 0444; // read by whom every member is read
};

#endif
