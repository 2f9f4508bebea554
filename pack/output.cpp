#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "output.h"

static void MakeParent(const fs::path &path)
{
	std::error_code ec;
	fs::create_directories(path.parent_path(), ec);
	if (ec)
		throw WriteError(path.parent_path(), ec.message());
}

void WriteFile(const fs::path &path, std::string_view bytes, bool executable)
{
	MakeParent(path);
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), (std::streamsize)bytes.size());
	out.close();
	if (!out)
		throw WriteError(path, "cannot be written");
	std::error_code ec;
	fs::permissions(path, executable ? fs::perms(0755) : fs::perms(0644), ec);
	if (ec)
		throw WriteError(path, ec.message());
}

void Placer::place(const fs::path &from, const fs::path &to)
{
	MakeParent(to);
	std::error_code ec;
	auto copy = copies_.find(from);
	if (copy != copies_.end()) {
		fs::create_hard_link(copy->second, to, ec);
		if (!ec)
			return;
	}
	// copy_file follows links and uses the kernel's in-place copy where
	// it can.
	fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
	if (ec)
		throw WriteError(from, "cannot be copied to " + to.string() + ": " + ec.message());
	fs::permissions(to, fs::perms(0644), ec);
	if (ec)
		throw WriteError(to, ec.message());
	copies_.emplace(from, to);
}
