// Each language's commands are problemtools' own (its languages.yaml), so
// that a submission builds here as it builds for the judges; the C and C++
// flags are also those of DOMjudge's and Kattis' defaults in all that
// matters for speed: -O2, static. Each compile is a run of the sandbox, as
// on a judge: the source is the contestant's as much as the program is.
#include "compile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// A language: its compiler and the commands, where {src} is the source,
// {bin} the program made, {dir} its folder, {class} the source's stem and
// {mem} the memory limit in MiB. An interpreter is the first word of run.
// A compile runs in the source's folder and names it ./NAME, a run by its
// full path: a name that starts with a dash is not taken for an option.
struct Language {
	const char *name;
	const char *shown;
	std::vector<std::string> compile;
	std::vector<std::string> run;
	unsigned long long extra_memory; // address space the runtime reserves beyond the heap
};

const unsigned long long GiB = 1ULL << 30;

const std::vector<Language> &Languages()
{
	static const std::vector<Language> table = {
		{"c", "C", {"gcc", "-g", "-O2", "-std=gnu17", "-static", "-o", "{bin}", "{src}", "-lm"}, {"{bin}"}, 0},
		{"cpp", "C++",
		 {"g++", "-g", "-O2", "-std=gnu++23", "-static", "-o", "{bin}", "{src}", "-lrt",
		  "-Wl,--whole-archive", "-lpthread", "-Wl,--no-whole-archive"},
		 {"{bin}"}, 0},
		// Isolated (-I): the check imports nothing from the source's folder.
		{"python3", "Python 3", {"python3", "-I", "-m", "py_compile", "{src}"}, {"python3", "{src}"}, 0},
		{"java", "Java", {"javac", "-encoding", "UTF-8", "-sourcepath", "{dir}", "-d", "{dir}", "{src}"},
		 {"java", "-Dfile.encoding=UTF-8", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1",
		  "-XX:ActiveProcessorCount=2", "-Xss64m", "-Xms{mem}m", "-Xmx{mem}m", "-cp", "{dir}", "{class}"},
		 4 * GiB},
		{"kotlin", "Kotlin", {"kotlinc", "-d", "{dir}/", "--", "{src}"},
		 {"kotlin", "-Dfile.encoding=UTF-8", "-J-XX:+UseSerialGC", "-J-Xss64m", "-J-Xms{mem}m",
		  "-J-Xmx{mem}m", "-cp", "{dir}/", "{Class}Kt"},
		 4 * GiB},
		{"rust", "Rust",
		 {"rustc", "-C", "opt-level=3", "--crate-type", "bin", "--edition", "2021", "{src}", "-o", "{bin}"},
		 {"{bin}"}, 0},
	};
	return table;
}

// What a compile may take: a minute of CPU time, twice that of wall-clock
// time, a few GiB of memory (and what its runtime reserves beyond), and
// what it writes, all its files, within 256 MiB.
const Limits CompileLimits = {60, 120, 4 * GiB, 256ULL << 20, 128};

// Only so much of a compiler's messages is kept.
const std::streamsize MessagesKept = 1 << 20;

const Language *Find(const std::string &name)
{
	const std::vector<Language> &all = Languages();
	auto it = std::find_if(all.begin(), all.end(), [&](const Language &l) { return name == l.name; });
	return it == all.end() ? nullptr : &*it;
}

// Whether every user may reach and start path: the runs' user is not us.
bool Reachable(const fs::path &path)
{
	struct stat st {};
	if (stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
		return false;
	for (fs::path dir = path.parent_path(); dir != dir.parent_path(); dir = dir.parent_path())
		if (stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
			return false;
	return true;
}

bool Has(const std::string &word, const char *part)
{
	return word.find(part) != std::string::npos;
}

std::string Replace(std::string word, const std::string &key, const std::string &value)
{
	for (size_t at = word.find(key); at != std::string::npos; at = word.find(key, at + value.size()))
		word.replace(at, key.size(), value);
	return word;
}

std::vector<std::string> Fill(const std::vector<std::string> &words, const fs::path &src, const fs::path &dir,
			      long memory_mib)
{
	std::string cls = src.stem().string();
	std::string upper = cls;
	if (!upper.empty())
		upper[0] = (char)std::toupper((unsigned char)upper[0]);
	std::vector<std::string> out;
	out.reserve(words.size());
	for (std::string w : words) {
		w = Replace(w, "{src}", src.string());
		w = Replace(w, "{bin}", (dir / "program").string());
		w = Replace(w, "{dir}", dir.string());
		w = Replace(w, "{class}", cls);
		w = Replace(w, "{Class}", upper);
		out.push_back(Replace(w, "{mem}", std::to_string(memory_mib)));
	}
	return out;
}

std::string ReadSome(const fs::path &file)
{
	std::ifstream in(file, std::ios::binary);
	std::string text(static_cast<size_t>(MessagesKept), '\0');
	in.read(text.data(), MessagesKept);
	text.resize(static_cast<size_t>(in.gcount()));
	if (in.gcount() == MessagesKept)
		text += "\n[the messages go on]\n";
	return text;
}

// The limit or the signal that stopped a compile; empty when it ended by
// itself.
std::string Stopped(const Run &r, const Limits &l)
{
	auto mib = [](unsigned long long bytes) { return std::to_string(bytes >> 20) + " MiB"; };
	switch (r.end) {
	case Run::End::CpuTime:
		return "the compiler went over its " + std::to_string((int)l.cpu_seconds) + " s of CPU time\n";
	case Run::End::WallTime:
		return "the compiler went over its " + std::to_string((int)l.wall_seconds) + " s of wall-clock time\n";
	case Run::End::Memory:
		return "the compiler went over its " + mib(l.memory_bytes) + " of memory\n";
	case Run::End::Output:
		return "the compiler wrote more than its " + mib(l.output_bytes) + "\n";
	case Run::End::Signalled:
		return "the compiler was killed by signal " + std::to_string(r.code) + "\n";
	case Run::End::Exited:
		break;
	}
	return "";
}

// Whether stem names a class, as a Java source's must: also never an
// option of the virtual machine.
bool ClassName(const std::string &stem)
{
	auto letter = [](unsigned char c) { return std::isalpha(c) != 0 || c == '_' || c == '$' || c >= 0x80; };
	return !stem.empty() && letter((unsigned char)stem[0]) &&
	       std::all_of(stem.begin(), stem.end(),
			   [&](char c) { return letter((unsigned char)c) || std::isdigit((unsigned char)c) != 0; });
}

// Sets up e to run, compiled into a folder of its own; its compiler and
// interpreter ones that the runs see.
void Compile(Entry &e, long memory_mib, Runner &runs)
{
	const Language *lang = Find(e.sub.language);
	if (lang == nullptr) {
		e.state = Entry::State::NotTried;
		e.language = "?";
		e.why = "no language has the ending '" + e.sub.relative.extension().string() + "'";
		return;
	}
	e.language = lang->shown;
	fs::path name = e.sub.relative.filename();
	bool classes = std::any_of(lang->run.begin(), lang->run.end(),
				   [](const std::string &w) { return Has(w, "{class}") || Has(w, "{Class}"); });
	if (classes && !ClassName(name.stem().string())) {
		e.state = Entry::State::NotTried;
		e.why = "'" + name.stem().string() + "' is not a class name, which the source's name must be";
		return;
	}
	std::string runner = lang->run[0] == "{bin}" ? std::string("{bin}") : FindProgram(lang->run[0], &runs);
	// An interpreter checks the source itself: the very one that runs it.
	std::string compiler = lang->compile[0] == lang->run[0] ? runner : FindProgram(lang->compile[0], &runs);
	if (compiler.empty() || runner.empty()) {
		e.state = Entry::State::NotTried;
		e.why = (compiler.empty() ? lang->compile[0] : lang->run[0]) + " is not on PATH";
		return;
	}
	fs::path box = runs.box();
	// In its folder, by its name, so that the messages name the source
	// as the organiser knows it.
	std::vector<std::string> command = Fill(lang->compile, fs::path(".") / name, ".", memory_mib);
	command[0] = compiler;
	Limits limits = CompileLimits;
	limits.reserved_bytes = lang->extra_memory;
	Run r = runs.compile(box, command, e.sub.path, limits);
	if (r.end != Run::End::Exited || r.code != 0) {
		e.state = Entry::State::CompileError;
		e.why = Stopped(r, limits) + ReadSome(r.output);
		return;
	}
	e.box = box;
	e.argv = Fill(lang->run, box / name, box, memory_mib);
	if (runner != "{bin}")
		e.argv[0] = runner;
	e.extra_memory = lang->extra_memory;
}

} // namespace

std::string FindProgram(const std::string &name, const Runner *runs)
{
	const char *path = std::getenv("PATH");
	std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
	std::string dir;
	while (std::getline(dirs, dir, ':')) {
		if (dir.empty())
			continue;
		std::error_code ec;
		fs::path p = fs::canonical(fs::path(dir) / name, ec);
		if (!ec && fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0 &&
		    (runs == nullptr || (Reachable(p) && runs->sees(p))))
			return p.string();
	}
	return "";
}

std::vector<std::string> Toolchain(const std::string &language, const Runner &runs)
{
	const Language *lang = Find(language);
	if (lang == nullptr)
		return {};
	std::string runner = lang->run[0] == "{bin}" ? std::string("{bin}") : FindProgram(lang->run[0], &runs);
	std::string compiler = lang->compile[0] == lang->run[0] ? runner : FindProgram(lang->compile[0], nullptr);
	if (compiler.empty() || runner.empty())
		return {};
	std::vector<std::string> words = {compiler, runner};
	words.insert(words.end(), lang->compile.begin(), lang->compile.end());
	words.emplace_back("--");
	words.insert(words.end(), lang->run.begin(), lang->run.end());
	return words;
}

void CompileAll(std::vector<Entry> &entries, Runner &runs, long memory_mib, int jobs)
{
	std::atomic<size_t> next{0};
	std::vector<std::string> faults(entries.size());
	auto work = [&] {
		for (size_t i = next++; i < entries.size(); i = next++) {
			try {
				if (entries[i].state == Entry::State::Tried)
					Compile(entries[i], memory_mib, runs);
			} catch (const std::exception &ex) {
				faults[i] = entries[i].sub.relative.string() + ": " + ex.what();
			}
		}
	};
	std::vector<std::thread> threads;
	for (int t = 1; t < jobs && (size_t)t < entries.size(); t++)
		threads.emplace_back(work);
	work();
	for (std::thread &t : threads)
		t.join();
	auto fault = std::find_if(faults.begin(), faults.end(), [](const std::string &f) { return !f.empty(); });
	if (fault != faults.end())
		throw std::runtime_error(*fault);
}

namespace {

// What the runs' user must read, and start where we may: every file of
// the folder made readable, every folder passable.
void Open(const fs::path &dir)
{
	using fs::perms;
	const perms all = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
			  perms::others_exec;
	fs::permissions(dir, all);
	for (const fs::directory_entry &f : fs::recursive_directory_iterator(dir)) {
		if (f.is_symlink())
			continue;
		bool exec = f.is_directory() || (f.status().permissions() & perms::owner_exec) != perms::none;
		fs::permissions(f.path(), exec ? all : all & ~(perms::owner_exec | perms::group_exec | perms::others_exec));
	}
}

bool Executable(const fs::path &file)
{
	std::error_code ec;
	return fs::is_regular_file(file, ec) && access(file.c_str(), X_OK) == 0;
}

// An empty file in a box of its own: the input of a run that reads none.
fs::path Empty(Runner &runs)
{
	fs::path empty = runs.box() / "empty";
	std::ofstream out(empty);
	out.close();
	if (!out)
		throw std::runtime_error(empty.string() + ": cannot be written");
	return empty;
}

// The interpreter of a script and its one argument, from its #! line, onto
// argv: a compile run's folder starts no program, but its interpreter
// reads it. False when file is no script.
bool Interpreter(const fs::path &file, std::vector<std::string> &argv)
{
	std::ifstream in(file, std::ios::binary);
	std::string line;
	if (!std::getline(in, line) || line.rfind("#!", 0) != 0)
		return false;
	std::istringstream words(line.substr(2));
	std::string program;
	std::string argument;
	if (!(words >> program))
		return false;
	argv.push_back(program);
	std::getline(words >> std::ws, argument);
	if (!argument.empty())
		argv.push_back(argument);
	return true;
}

// A folder with an executable build, as problemtools takes one: built by
// it in a compile run, which must leave an executable run. A compile run
// gets one file: the folder goes as an archive that tar makes in a run
// that sees the folder's copy, and unpacks before the build.
void CompileFolder(Entry &e, Runner &runs)
{
	std::string tar = FindProgram("tar", &runs);
	std::string sh = FindProgram("sh", &runs);
	e.language = "build/run";
	if (!Executable(e.sub.path / "build") || tar.empty() || sh.empty()) {
		e.state = Entry::State::NotTried;
		e.why = !Executable(e.sub.path / "build") ? "a folder needs an executable build, which makes run"
							  : (tar.empty() ? "tar" : "sh") + std::string(" is not on PATH");
		return;
	}
	std::string name = e.sub.path.filename().string();
	fs::path copy = runs.box();
	fs::copy(e.sub.path, copy / name, fs::copy_options::recursive);
	Open(copy);
	Limits limits = CompileLimits;
	Run archive = runs.run(copy, {tar, "-cf", "-", "-C", copy.string(), "--", name}, Empty(runs), limits);
	if (archive.end != Run::End::Exited || archive.code != 0)
		throw std::runtime_error(e.sub.path.string() + ": tar could not take the folder (" +
					 (archive.end == Run::End::Exited ? "status " + std::to_string(archive.code)
									  : Stopped(archive, limits)) + ")");
	std::vector<std::string> command = {sh, "-c", "\"$0\" -xf \"$1\" && cd -- \"$2\" && shift 2 && exec \"$@\" ./build",
					    tar, "./" + archive.standard_output.filename().string(), name};
	if (!Interpreter(e.sub.path / "build", command)) {
		e.state = Entry::State::CompileError;
		e.why = "its build is no script (#!): a compile run's folder starts no program\n";
		return;
	}
	fs::path box = runs.box();
	Run r = runs.compile(box, command, archive.standard_output, limits);
	std::string failed;
	if (r.end != Run::End::Exited)
		failed = Stopped(r, limits);
	else if (r.code != 0)
		failed = "its build ended with status " + std::to_string(r.code) + "\n";
	else if (!Executable(box / name / "run"))
		failed = "its build left no executable run\n";
	if (!failed.empty()) {
		e.state = Entry::State::CompileError;
		e.why = failed + ReadSome(r.output);
		return;
	}
	e.box = box;
	e.argv = {(box / name / "run").string()};
}

} // namespace

void CompileOne(Entry &e, Runner &runs, long memory_mib)
{
	e.state = Entry::State::Tried;
	if (fs::is_directory(e.sub.path)) {
		CompileFolder(e, runs);
		return;
	}
	e.sub.language = LanguageOf(e.sub.path);
	if (!e.sub.language.empty() || !Executable(e.sub.path)) {
		Compile(e, memory_mib, runs);
		return;
	}
	fs::path box = runs.box();
	fs::copy_file(e.sub.path, box / e.sub.path.filename());
	Open(box);
	e.language = "program";
	e.box = box;
	e.argv = {(box / e.sub.path.filename()).string()};
}
