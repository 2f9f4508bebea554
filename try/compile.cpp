// Each language's commands are problemtools' own (its languages.yaml), so
// that a submission builds here as it builds for the judges; the C and C++
// flags are also those of DOMjudge's and Kattis' defaults in all that
// matters for speed: -O2, static.
#include "compile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// A language: its compiler and the commands, where {src} is the source,
// {bin} the program made, {dir} its folder, {class} the source's stem and
// {mem} the memory limit in MiB. An interpreter is the first word of run.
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
		{"python3", "Python 3", {"python3", "-m", "py_compile", "{src}"}, {"python3", "{src}"}, 0},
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

// Runs argv in dir, its output and errors into the file log; the exit
// status, or -1 when it did not end by itself within the minute that a
// compiler is given.
int Execute(const std::vector<std::string> &argv, const fs::path &dir, const fs::path &log)
{
	std::vector<char *> args(argv.size() + 1, nullptr);
	std::transform(argv.begin(), argv.end(), args.begin(),
		       [](const std::string &a) { return const_cast<char *>(a.c_str()); });
	pid_t pid = fork();
	if (pid < 0)
		throw std::runtime_error(std::string("cannot start the compiler: ") + std::strerror(errno));
	if (pid == 0) {
		(void)setpgid(0, 0);
		int in = open("/dev/null", O_RDONLY);
		int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
		    chdir(dir.c_str()) != 0)
			_exit(126);
		execv(args[0], args.data());
		_exit(127);
	}
	(void)setpgid(pid, pid);
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	int status = 0;
	for (;;) {
		pid_t w = waitpid(pid, &status, WNOHANG);
		if (w == pid)
			break;
		if (w < 0 && errno != EINTR)
			throw std::runtime_error(std::string("cannot wait for the compiler: ") + std::strerror(errno));
		if (std::chrono::steady_clock::now() > end) {
			(void)kill(-pid, SIGKILL);
			(void)waitpid(pid, &status, 0);
			return -1;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	(void)kill(-pid, SIGKILL); // what it left behind
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadAll(const fs::path &file)
{
	std::ifstream in(file, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Sets up e to run, compiled into dir; its interpreter, if it has one,
// one that the runs see.
void Compile(Entry &e, const fs::path &dir, long memory_mib, const Runner &runs)
{
	const Language *lang = Find(e.sub.language);
	if (lang == nullptr) {
		e.state = Entry::State::NotTried;
		e.language = "?";
		e.why = "no language has the ending '" + e.sub.relative.extension().string() + "'";
		return;
	}
	e.language = lang->shown;
	std::string runner = lang->run[0] == "{bin}" ? std::string("{bin}") : FindProgram(lang->run[0], &runs);
	// An interpreter checks the source itself: the very one that runs it.
	std::string compiler = lang->compile[0] == lang->run[0] ? runner : FindProgram(lang->compile[0], nullptr);
	if (compiler.empty() || runner.empty()) {
		e.state = Entry::State::NotTried;
		e.why = (compiler.empty() ? lang->compile[0] : lang->run[0]) + " is not on PATH";
		return;
	}
	e.folder = dir;
	fs::create_directories(dir);
	fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
				     fs::perms::others_read | fs::perms::others_exec);
	fs::path src = dir / e.sub.relative.filename();
	fs::copy_file(e.sub.path, src);
	fs::permissions(src, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
	// In its folder, by their names, so that the messages name the source
	// as the organiser knows it.
	std::vector<std::string> command = Fill(lang->compile, src.filename(), ".", memory_mib);
	command[0] = compiler;
	int status = Execute(command, dir, dir.parent_path() / (dir.filename().string() + ".log"));
	std::string log = ReadAll(dir.parent_path() / (dir.filename().string() + ".log"));
	if (status != 0) {
		e.state = Entry::State::CompileError;
		e.why = status < 0 ? "the compiler did not end within a minute\n" + log : log;
		return;
	}
	e.argv = Fill(lang->run, src, dir, memory_mib);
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

void CompileAll(std::vector<Entry> &entries, const Runner &runs, long memory_mib, int jobs)
{
	const fs::path programs = runs.programs();
	std::atomic<size_t> next{0};
	std::vector<std::string> faults(entries.size());
	auto work = [&] {
		for (size_t i = next++; i < entries.size(); i = next++) {
			try {
				if (entries[i].state == Entry::State::Tried)
					Compile(entries[i], programs / std::to_string(i), memory_mib, runs);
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
