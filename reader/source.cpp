// The folder as an archive: the same walk as a task folder's.
#include "source.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

class Folder : public Archive {
public:
	Folder(const fs::path &dir, std::vector<Source> files) : dir_(dir), files_(std::move(files))
	{
		origin_ = dir.string();
		std::transform(files_.begin(), files_.end(), std::back_inserter(names_),
			       [](const Source &f) { return f.relative.generic_string(); });
		std::sort(names_.begin(), names_.end());
		identity_ = files_;
	}
	std::string read(const std::string &name) const override
	{
		std::ifstream in(path(name), std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (!in && !in.eof())
			throw std::runtime_error(label(name) + ": cannot be read");
		return bytes;
	}
	void copy(const std::string &name, const fs::path &to) const override
	{
		fs::create_directories(to.parent_path());
		fs::create_symlink(fs::absolute(path(name)), to);
	}
	fs::path folder() const override { return dir_; }
	std::string label(const std::string &name) const override
	{
		return (dir_ / name).string();
	}

private:
	fs::path path(const std::string &name) const
	{
		auto f = std::find_if(files_.begin(), files_.end(),
				      [&](const Source &s) { return s.relative.generic_string() == name; });
		if (f == files_.end())
			throw std::runtime_error(label(name) + ": no such file");
		return f->path;
	}

	fs::path dir_;
	std::vector<Source> files_;
};

} // namespace

bool Archive::has(const std::string &name) const
{
	return std::binary_search(names_.begin(), names_.end(), name);
}

std::unique_ptr<Archive> OpenFolder(const fs::path &dir, const fs::path &skip,
				    std::vector<Fault> &faults)
{
	std::vector<Source> files;
	Walk(dir, skip, files, faults);
	return std::make_unique<Folder>(dir, std::move(files));
}
