// verif-pack's zip writer on members of 4 GiB and more, without 4 GiB
// written: minizip's writer takes the size of a member given compressed, so
// that a small archive holds a member that says it is that large, which
// the writer then takes from it as it is.
#include "fixture.h"
#include "zip.h"

#include <minizip/zip.h>

namespace {

unsigned long long Le(const std::string &bytes, size_t at, int size)
{
	unsigned long long value = 0;
	for (int i = size - 1; i >= 0; i--)
		value = value << 8 | (unsigned char)bytes.at(at + (size_t)i);
	return value;
}

// What a zip's headers say of one member, each zip64 field read where the
// field before it stands at 0xffffffff: its sizes in the central directory
// and in its local header, the host that made it, and its data.
struct Headers {
	unsigned long long size = 0, compressed = 0, local_size = 0, local_compressed = 0;
	unsigned host = 99;
	std::string data;
};

// The zip64 fields of an extra field, in their order, into the sizes
// that stand at 0xffffffff.
void Zip64(const std::string &extra, unsigned long long &size, unsigned long long &compressed)
{
	for (size_t e = 0; e + 4 <= extra.size(); e += 4 + Le(extra, e + 2, 2)) {
		if (Le(extra, e, 2) != 1)
			continue;
		size_t v = e + 4;
		for (unsigned long long *field : {&size, &compressed})
			if (*field == 0xffffffff) {
				*field = Le(extra, v, 8);
				v += 8;
			}
	}
}

// The headers of member in zip, which has no comment and fewer than 65,535
// members, so that its end is its last 22 bytes.
Headers HeadersOf(const fs::path &zip, const std::string &member)
{
	std::string b = Read(zip);
	size_t end = b.size() - 22;
	Headers h;
	for (size_t at = Le(b, end + 16, 4), n = Le(b, end + 10, 2); n > 0; n--) {
		size_t name = Le(b, at + 28, 2), extra = Le(b, at + 30, 2), comment = Le(b, at + 32, 2);
		if (b.substr(at + 46, name) == member) {
			h.size = Le(b, at + 24, 4);
			h.compressed = Le(b, at + 20, 4);
			h.host = (unsigned)Le(b, at + 5, 1);
			Zip64(b.substr(at + 46 + name, extra), h.size, h.compressed);
			size_t local = Le(b, at + 42, 4);
			size_t local_name = Le(b, local + 26, 2), local_extra = Le(b, local + 28, 2);
			h.local_size = Le(b, local + 22, 4);
			h.local_compressed = Le(b, local + 18, 4);
			Zip64(b.substr(local + 30 + local_name, local_extra), h.local_size, h.local_compressed);
			h.data = b.substr(local + 30 + local_name + local_extra, h.compressed);
		}
		at += 46 + name + extra + comment;
	}
	return h;
}

// An archive with the member m, of size bytes as it says: its compressed
// data is an empty deflate stream, never inflated here.
void Archive(const fs::path &path, unsigned long long size)
{
	zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
	zip_fileinfo info{};
	ASSERT_EQ(zipOpenNewFileInZip4_64(z, "m", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
					  Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
					  nullptr, 0, 0, 0, size >= 0xffffffff ? 1 : 0),
		  ZIP_OK);
	ASSERT_EQ(zipWriteInFileInZip(z, "\x03\x00", 2), ZIP_OK);
	ASSERT_EQ(zipCloseFileInZipRaw64(z, size, 0x1234), ZIP_OK);
	ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}

TEST(PackZip, AMemberTakenFromAnotherArchiveKeepsItsSize)
{
	char name[] = "/tmp/pack_test_XXXXXX";
	fs::path work = mkdtemp(name);
	for (unsigned long long size : {100ULL, 0xfeffffffULL, 0xffffffffULL, 0x100000064ULL, 1ULL << 40}) {
		SCOPED_TRACE(size);
		Archive(work / "from.zip", size);
		{
			Zip zip(work / "to.zip");
			zip.add_member("copy", work / "from.zip", "m");
			zip.close();
		}
		Headers h = HeadersOf(work / "to.zip", "copy");
		EXPECT_EQ(h.size, size);
		EXPECT_EQ(h.local_size, size);
		EXPECT_EQ(h.compressed, 2U);
		EXPECT_EQ(h.local_compressed, 2U);
		EXPECT_EQ(h.data, std::string("\x03\x00", 2));
		EXPECT_EQ(h.host, 3U) << "made on Unix, so that its permissions count";
		fs::remove(work / "from.zip");
		fs::remove(work / "to.zip");
	}
	fs::remove_all(work);
}

// Past 65,534 members the archive's count is in its zip64 end, which the
// writer reads to take a member from it.
TEST(PackZip, AMemberIsTakenFromAnArchiveOfZip64Count)
{
	char name[] = "/tmp/pack_test_XXXXXX";
	fs::path work = mkdtemp(name);
	{
		Zip many(work / "many.zip");
		for (int i = 0; i < 65535; i++)
			many.add_bytes(std::to_string(i), i == 65534 ? "last\n" : "");
		many.close();
		Zip zip(work / "to.zip");
		zip.add_member("copy", work / "many.zip", "65534");
		zip.close();
	}
	EXPECT_EQ(Member(work / "to.zip", "copy"), "last\n");
	EXPECT_EQ(HeadersOf(work / "to.zip", "copy").size, 5U);
	fs::remove_all(work);
}

} // namespace
