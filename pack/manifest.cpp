#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>

#include <nettle/sha1.h>
#include <sys/stat.h>

#include "manifest.h"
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

std::string Quote(const std::string &s)
{
	std::ostringstream q;
	q << std::quoted(s);
	return q.str();
}

} // namespace

std::string Manifest(const Task &task, const fs::path &out)
{
	std::ostringstream m;
	struct stat self {};
	(void)stat("/proc/self/exe", &self);
	m << "verif-pack " VERIF_VERSION " " << self.st_dev << " " << self.st_ino << " " << self.st_size
	  << " " << self.st_mtim.tv_sec << "." << self.st_mtim.tv_nsec << " parts " << PartsDigest() << "\n";
	m << "task " << Quote(fs::absolute(task.dir).string()) << "\n";
	m << "out " << Quote(fs::absolute(out).string()) << "\n";
	for (const Source &file : task.files)
		m << Quote(file.relative.string()) << " " << file.st.dev << " " << file.st.ino << " "
		  << file.st.size << " " << file.st.mtime_ns << " " << file.st.ctime_ns << "\n";
	return m.str();
}

bool UpToDate(const fs::path &out, const std::string &manifest)
{
	std::error_code ec;
	if (!std::all_of(std::begin(PackageNames), std::end(PackageNames),
			 [&](const char *name) { return fs::exists(out / name, ec); }))
		return false;
	std::ifstream in(out / ManifestName, std::ios::binary);
	std::stringstream old;
	old << in.rdbuf();
	return in && old.str() == manifest;
}
