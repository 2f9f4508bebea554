// problem.yaml, read by yaml-cpp. yaml-cpp takes a key twice without a
// word, so the document is walked and every mapping checked.
#include <set>

#include "task.h"

namespace {

std::string Where(const fs::path &file, const YAML::Mark &mark)
{
	return file.string() + ":" + std::to_string(mark.line + 1) + ":" +
	       std::to_string(mark.column + 1);
}

std::optional<Fault> TwiceKeys(const fs::path &file, const YAML::Node &node)
{
	if (node.IsSequence()) {
		for (const YAML::Node &item : node)
			if (auto f = TwiceKeys(file, item))
				return f;
	}
	if (!node.IsMap())
		return std::nullopt;
	std::set<std::string> keys;
	for (const auto &pair : node) {
		const YAML::Node &key = pair.first;
		if (key.IsScalar() && !keys.insert(key.Scalar()).second)
			return Fault{Where(file, key.Mark()), "the key '" + key.Scalar() + "' is given twice"};
		if (auto f = TwiceKeys(file, pair.second))
			return f;
	}
	return std::nullopt;
}

} // namespace

std::optional<Fault> LoadYaml(const fs::path &file, YAML::Node &node)
{
	try {
		node = YAML::LoadFile(file.string());
	} catch (const YAML::BadFile &) {
		return Fault{file.string(), "cannot be read"};
	} catch (const YAML::Exception &e) {
		return Fault{Where(file, e.mark), e.msg};
	}
	return TwiceKeys(file, node);
}
