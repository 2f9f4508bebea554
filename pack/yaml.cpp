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

void TwiceKeys(const fs::path &file, const YAML::Node &node, std::vector<Fault> &faults)
{
	if (node.IsSequence())
		for (const YAML::Node &item : node)
			TwiceKeys(file, item, faults);
	if (!node.IsMap())
		return;
	std::set<std::string> keys;
	for (const auto &pair : node) {
		const YAML::Node &key = pair.first;
		if (key.IsScalar() && !keys.insert(key.Scalar()).second)
			faults.push_back({Where(file, key.Mark()), "the key '" + key.Scalar() + "' is given twice"});
		TwiceKeys(file, pair.second, faults);
	}
}

} // namespace

std::vector<Fault> LoadYaml(const fs::path &file, YAML::Node &node)
{
	try {
		node = YAML::LoadFile(file.string());
	} catch (const YAML::BadFile &) {
		return {{file.string(), "cannot be read"}};
	} catch (const YAML::Exception &e) {
		return {{Where(file, e.mark), e.msg}};
	}
	std::vector<Fault> faults;
	TwiceKeys(file, node, faults);
	return faults;
}
