// The cache: programs/KEY/ holds a program's files and its record,
// results/KE/KEY a run's. Every entry is written under a temporary name
// and renamed into place, so that a reader finds it whole or not at all;
// its record ends in the SHA-256 of what it holds, so that a damaged one
// is told apart and ignored. An entry used is touched: the oldest are the
// ones used longest ago.
#include "cache.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nettle/sha2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include "compile.h"
#include "jobs.h"

namespace {

// Opens each record that text() writes; parse() refuses a text that starts with other bytes, so
// records of another form count as absent.
const char *const Magic = "verif-try cache 1\n";

// Two lower-case digits a byte, high half first: 0xaf becomes "af". A SHA-256 thus always gives 64
// characters, which TestKey relies on.
std::string Hex(const uint8_t *bytes, size_t n)
{
	static const char digits[] = "0123456789abcdef";
	std::string s;
	for (size_t i = 0; i < n; i++) {
		s += digits[bytes[i] >> 4];
		s += digits[bytes[i] & 15];
	}
	return s;
}

struct Hasher {
	sha256_ctx ctx{};
	Hasher() { sha256_init(&ctx); }
	void add(const std::string &s) { sha256_update(&ctx, s.size(), reinterpret_cast<const uint8_t *>(s.data())); }
	// A part of a key, told apart from the next by its length.
	void part(const std::string &s)
	{
		// Without the length the parts "ab","c" and "a","bc" would hash alike; with it they are
		// "2:ab1:c" and "1:a2:bc".
		add(std::to_string(s.size()) + ":");
		add(s);
	}
	std::string hex()
	{
		uint8_t digest[SHA256_DIGEST_SIZE];
		// Taking the digest also resets the context, so hex() is called once, after the last
		// add().
		sha256_digest(&ctx, sizeof digest, digest);
		return Hex(digest, sizeof digest);
	}
};

// The SHA-256 of the file's bytes; false when it cannot be read.
bool HashFile(const fs::path &file, std::string &hex)
{
	std::ifstream in(file, std::ios::binary);
	if (!in)
		return false;
	Hasher h;
	std::vector<char> buffer(1 << 16);
	// The last read comes up short and fails, yet has put bytes into the buffer; gcount() lets
	// them through. The next read yields none and ends the loop.
	while (in.read(buffer.data(), (std::streamsize)buffer.size()) || in.gcount() > 0)
		h.add(std::string(buffer.data(), (size_t)in.gcount()));
	if (in.bad())
		return false;
	hex = h.hex();
	return true;
}

// A record: named fields, each its name, its length and its bytes.
struct Record {
	// In the order added. A name given twice is not refused: get() returns the first.
	std::vector<std::pair<std::string, std::string>> fields;

	void add(const std::string &name, const std::string &value) { fields.emplace_back(name, value); }
	// Throws when the field is missing, so that a caller can read a whole record in one try block
	// and treat an absent field like a damaged one.
	std::string get(const std::string &name) const
	{
		auto f = std::find_if(fields.begin(), fields.end(), [&](const auto &x) { return x.first == name; });
		if (f == fields.end())
			throw std::runtime_error("no " + name);
		return f->second;
	}
	std::string text() const
	{
		std::string body;
		for (const auto &f : fields)
			body += f.first + " " + std::to_string(f.second.size()) + "\n" + f.second + "\n";
		Hasher h;
		h.add(body);
		return Magic + body + "sha256 " + h.hex() + "\n";
	}
	// Reads text whole; false when it is not a record of this form.
	bool parse(const std::string &text)
	{
		size_t magic = std::strlen(Magic);
		// The last occurrence is the closing line. An earlier one may belong to a field, since
		// Keep names fields "sha256 0", "sha256 1" and so on, and values may hold any bytes.
		size_t end = text.rfind("sha256 ");
		if (text.compare(0, magic, Magic) != 0 || end == std::string::npos || end < magic)
			return false;
		std::string body = text.substr(magic, end - magic);
		Hasher h;
		h.add(body);
		// Compares all that follows the body, newline included, so a record cut short or with
		// bytes after its end fails too.
		if (text.substr(end) != "sha256 " + h.hex() + "\n")
			return false;
		// For "state 5\ntried\n" the newline is at 7 and the blank at 5, so the name is "state"
		// and n is 5; the value runs from 8 to 12, its closing newline is at 13, and the next
		// field starts at 14. Fields are appended as they are read, so the record must be empty
		// before, and after a false it may hold some of them.
		for (size_t at = 0; at < body.size();) {
			size_t nl = body.find('\n', at);
			// The last blank before the newline parts name from length, because names may hold
			// blanks themselves: "file 0 3" is the field "file 0" of three bytes.
			size_t blank = nl == std::string::npos ? nl : body.rfind(' ', nl);
			if (nl == std::string::npos || blank == std::string::npos || blank < at)
				return false;
			std::string digits = body.substr(blank + 1, nl - blank - 1);
			// Twelve digits at most keep the sum of offsets below from wrapping round.
			if (digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos)
				return false;
			size_t n = std::stoul(digits);
			if (nl + 1 + n + 1 > body.size() || body[nl + 1 + n] != '\n')
				return false;
			add(body.substr(at, blank - at), body.substr(nl + 1, n));
			at = nl + 1 + n + 1;
		}
		return true;
	}
};

// Seventeen significant digits bring a double back exactly through Real(), so a kept time reads as
// it was measured, and limits that differ at all give different keys.
std::string Number(double v)
{
	char text[40];
	(void)std::snprintf(text, sizeof text, "%.17g", v);
	return text;
}

// The whole string must be a number in range: "1.5s", "" and a value that overflows all throw.
double Real(const std::string &s)
{
	char *end = nullptr;
	errno = 0;
	double v = std::strtod(s.c_str(), &end);
	if (s.empty() || *end != '\0' || errno != 0)
		throw std::runtime_error("not a number");
	return v;
}

// Digits only, so a sign or a blank throws, where stoull alone would take "-1" and wrap it. Twenty
// digits are the length of the largest 64-bit value; a larger number of that length makes stoull
// throw, also a std::exception.
unsigned long long Whole(const std::string &s)
{
	if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos)
		throw std::runtime_error("not a number");
	return std::stoull(s);
}

bool Flag(const std::string &s)
{
	if (s != "0" && s != "1")
		throw std::runtime_error("not a flag");
	return s == "1";
}

bool ReadFile(const fs::path &file, std::string &text)
{
	std::ifstream in(file, std::ios::binary);
	if (!in)
		return false;
	std::stringstream s;
	s << in.rdbuf();
	text = s.str();
	return !in.bad();
}

// A null time means now. This sets the modification time that Trim() sorts by; a failure is
// ignored, as it only makes the entry look older than it is.
void Touch(const fs::path &path)
{
	(void)utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
}

// Writes text into file through a temporary file beside it, renamed into
// place; false on any fault, with nothing left behind.
bool WriteFile(const fs::path &file, const std::string &text)
{
	// Beside the target, so that both are on one file system: rename replaces the target in one
	// step only there.
	std::string name = (file.parent_path() / ".new-XXXXXX").string();
	int fd = mkstemp(name.data());
	if (fd < 0)
		return false;
	bool ok = true;
	// write may take fewer bytes than asked. If it takes 4096 of 10000, the next round goes on
	// from 4096; zero or an error ends the loop with ok false.
	for (size_t at = 0; ok && at < text.size();) {
		ssize_t n = write(fd, text.data() + at, text.size() - at);
		ok = n > 0;
		at += ok ? (size_t)n : 0;
	}
	// close comes first in the condition so that it runs after a failed write too. Its own failure
	// counts, since an error in writing may be reported only there, and it must be known before
	// the rename.
	ok = close(fd) == 0 && ok;
	ok = ok && rename(name.c_str(), file.c_str()) == 0;
	if (!ok)
		(void)unlink(name.c_str());
	return ok;
}

// Copies the file from to to, of the mode given, its SHA-256 into hex.
bool CopyFile(const fs::path &from, const fs::path &to, mode_t mode, std::string &hex)
{
	std::ifstream in(from, std::ios::binary);
	// O_EXCL makes the copy fail if the target exists, a link included. The file stays 0600 while
	// it is filled; fchmod then sets the final mode, which the umask does not alter.
	int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
	if (!in || fd < 0) {
		if (fd >= 0)
			(void)close(fd);
		return false;
	}
	Hasher h;
	std::vector<char> buffer(1 << 16);
	bool ok = true;
	while (ok && (in.read(buffer.data(), (std::streamsize)buffer.size()) || in.gcount() > 0)) {
		std::string part(buffer.data(), (size_t)in.gcount());
		// The digest is taken from the very bytes written, so RestoreFiles can check the copy
		// without reading the file a second time.
		h.add(part);
		for (size_t at = 0; ok && at < part.size();) {
			ssize_t n = write(fd, part.data() + at, part.size() - at);
			ok = n > 0;
			at += ok ? (size_t)n : 0;
		}
	}
	ok = !in.bad() && fchmod(fd, mode) == 0 && close(fd) == 0 && ok;
	hex = h.hex();
	return ok;
}

// The output of program --version, standard error too; empty when it does
// not end within ten seconds or cannot start.
std::string AskVersion(const std::string &program)
{
	int pipe_fds[2];
	// Close-on-exec keeps the pipe's own descriptors out of the program that is started; only the
	// copies made by dup2 on 1 and 2 survive. The parent closes its writing end after the fork, or
	// it would never see the end of the output.
	if (pipe2(pipe_fds, O_CLOEXEC) != 0)
		return "";
	pid_t pid = fork();
	if (pid < 0) {
		(void)close(pipe_fds[0]);
		(void)close(pipe_fds[1]);
		return "";
	}
	if (pid == 0) {
		int in = open("/dev/null", O_RDONLY);
		if (in < 0 || dup2(in, 0) < 0 || dup2(pipe_fds[1], 1) < 0 || dup2(pipe_fds[1], 2) < 0)
			_exit(126);
		// Takes program as a path and does not search PATH. The child leaves by _exit so that it
		// neither flushes the parent's buffers nor runs its exit handlers.
		execl(program.c_str(), program.c_str(), "--version", (char *)nullptr);
		_exit(127);
	}
	(void)close(pipe_fds[1]);
	std::string text;
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	bool whole = false;
	for (;;) {
		// Worked out anew each round, so the ten seconds hold for the whole output, not for each
		// read.
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
		pollfd p{pipe_fds[0], POLLIN, 0};
		if (left.count() <= 0 || poll(&p, 1, (int)left.count()) == 0)
			break;
		char buffer[4096];
		ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			// Only an end of file makes the output whole; after a read error or the time limit,
			// what was gathered is dropped.
			whole = n == 0;
			break;
		}
		text.append(buffer, (size_t)n);
	}
	(void)close(pipe_fds[0]);
	(void)kill(pid, SIGKILL);
	// The child must be waited for in every case, or it stays a zombie. Until then its number
	// cannot pass to another process, so the kill above cannot hit a stranger.
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	// The status leads the text, so the same words with another exit status give another version.
	// A program ended by a signal, that kill included, gives "".
	return whole && WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status)) + "\n" + text : "";
}

// A word of a command with the folder of its program at its start kept
// apart from it, so that the program can move to another folder.
std::string Relative(const std::string &word, const std::string &folder)
{
	// With the folder /tmp/box, "/tmp/box/prog" becomes "F/prog" and "-O2" becomes "L-O2". Each
	// word gets a mark, so one that itself starts with F or L is not misread.
	return word.compare(0, folder.size(), folder) == 0 ? "F" + word.substr(folder.size()) : "L" + word;
}

// Undoes Relative() for the folder the program now lies in: "F/prog" with /tmp/new gives
// "/tmp/new/prog". A word without a mark throws, which Restore treats as damage.
std::string Absolute(const std::string &word, const std::string &folder)
{
	if (word.empty() || (word[0] != 'F' && word[0] != 'L'))
		throw std::runtime_error("not a word");
	return word[0] == 'F' ? folder + word.substr(1) : word.substr(1);
}

// Whether rel names a file inside a folder, not above it nor elsewhere.
bool Inner(const fs::path &rel)
{
	if (rel.empty() || rel.is_absolute())
		return false;
	// Looks at each component, so "a/../b" is refused although it would end up inside. "a/" is
	// refused too, since its last component is empty.
	return std::none_of(rel.begin(), rel.end(), [](const fs::path &p) { return p == ".." || p == "." || p.empty(); });
}

// The most bytes Trim() leaves. The variable counts MiB, so 512 gives 536870912; unset or not a
// whole number, it falls back to 1024 MiB. With 0, each entry that holds bytes is removed.
unsigned long long Bound()
{
	const char *mib = std::getenv("VERIF_TRY_CACHE_MIB");
	if (mib != nullptr) {
		try {
			return Whole(mib) << 20;
		} catch (const std::exception &) {
		}
	}
	return 1024ULL << 20;
}

// Copies the files of the kept program into dir, each checked against its
// record; throws when one is missing or damaged.
void RestoreFiles(const Record &r, const fs::path &kept, const fs::path &dir)
{
	std::error_code ec;
	fs::create_directories(dir, ec);
	if (ec || chmod(dir.c_str(), 0755) != 0)
		throw std::runtime_error("no folder");
	size_t files = Whole(r.get("files"));
	for (size_t i = 0; i < files; i++) {
		std::string n = std::to_string(i);
		fs::path rel = r.get("file " + n);
		if (!Inner(rel))
			throw std::runtime_error("not a file inside");
		// create_directories also returns false when the folder is already there, so only ec tells
		// a failure.
		if (rel.has_parent_path() && !fs::create_directories(dir / rel.parent_path(), ec) && ec)
			throw std::runtime_error("no folder");
		std::string hex;
		// The mask drops set-user-ID and set-group-ID bits and writing by others, whatever the
		// record says.
		auto mode = (mode_t)Whole(r.get("mode " + n)) & 0755;
		if (!CopyFile(kept / "files" / rel, dir / rel, mode, hex) || hex != r.get("sha256 " + n))
			throw std::runtime_error("damaged");
	}
}

} // namespace

// An empty path when neither variable holds an absolute one; the constructor then leaves the cache
// off without a fault.
fs::path CacheFolder()
{
	const char *xdg = std::getenv("XDG_CACHE_HOME");
	if (xdg != nullptr && xdg[0] == '/')
		return fs::path(xdg) / "verif-try";
	const char *home = std::getenv("HOME");
	if (home != nullptr && home[0] == '/')
		return fs::path(home) / ".cache" / "verif-try";
	return {};
}

// An empty folder_ means the cache is off: the key methods that need it return "", Restore finds
// nothing, Keep and Trim do nothing. Each failure here clears it after the message is made, since
// the message names the folder.
Cache::Cache(const fs::path &folder, bool fresh) : folder_(folder), fresh_(fresh)
{
	if (folder_.empty())
		return;
	std::error_code ec;
	for (const char *part : {"programs", "results"}) {
		fs::create_directories(folder_ / part, ec);
		if (ec) {
			Failed((folder_ / part).string() + ": " + ec.message());
			folder_.clear();
			return;
		}
	}
	// What another user may write into could hand the runs a program.
	struct stat st {};
	// lstat does not follow a link, so a link in the folder's place is refused even if it leads to
	// a folder of this user.
	if (lstat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
	    chmod(folder_.c_str(), 0700) != 0) {
		Failed(folder_.string() + ": not a folder of this user's own: nothing is kept");
		folder_.clear();
		return;
	}
	std::string self;
	if (!HashFile("/proc/self/exe", self)) {
		Failed("/proc/self/exe cannot be read: nothing is kept");
		folder_.clear();
		return;
	}
	// Goes into every program, run and validation key, so another build of this executable finds
	// none of the entries made by this one.
	self_ = std::string("verif-try " VERIF_VERSION " ") + self;
}

std::string Cache::fault() const
{
	return fault_;
}

void Cache::Failed(const std::string &what)
{
	std::lock_guard<std::mutex> hold(lock_);
	// The first fault stays; later ones often follow from it.
	if (fault_.empty())
		fault_ = what;
}

// The answer, an empty one too, is remembered by path. The lock is not held while the compiler
// runs, so that others need not wait up to ten seconds; two threads may then both ask, and the
// later answer is stored.
std::string Cache::Version(const std::string &compiler)
{
	{
		std::lock_guard<std::mutex> hold(lock_);
		auto it = versions_.find(compiler);
		if (it != versions_.end())
			return it->second;
	}
	std::string v = AskVersion(compiler);
	struct stat st {};
	// Size and time of change tell apart two builds that print the same version.
	if (!v.empty() && stat(compiler.c_str(), &st) == 0)
		v += "size " + std::to_string(st.st_size) + " time " + std::to_string(st.st_mtim.tv_sec) + "." +
		     std::to_string(st.st_mtim.tv_nsec);
	else
		v.clear();
	std::lock_guard<std::mutex> hold(lock_);
	versions_[compiler] = v;
	return v;
}

// Covers what the compiled program depends on: this executable, the source, its file name, the
// compiler, the command words and the memory limit. "" means no key can be made; Restore and Keep
// then pass the entry by.
std::string Cache::ProgramKey(const Entry &e, const Runner &runs, long memory_mib)
{
	if (folder_.empty())
		return "";
	std::vector<std::string> tools = Toolchain(e.sub.language, runs);
	std::string source;
	if (tools.empty() || !HashFile(e.sub.path, source))
		return "";
	std::string version = Version(tools[0]);
	if (version.empty())
		return "";
	Hasher h;
	h.part(self_);
	h.part(source);
	h.part(e.sub.relative.filename().string()); // the messages and the class name hold it
	h.part(version);
	for (const std::string &w : tools)
		h.part(w);
	h.part(std::to_string(memory_mib));
	return h.hex();
}

std::string Cache::TestKey(const Test &t)
{
	std::string in;
	std::string answer;
	if (!HashFile(t.in, in) || !HashFile(t.answer, answer))
		return "";
	// Two digests of 64 characters each, so they need no lengths to be told apart.
	return in + answer;
}

// The limits are part of the key, because the same program on the same test may get another
// verdict under other ones.
std::string Cache::RunKey(const std::string &program, const std::string &test, const Limits &l) const
{
	if (folder_.empty() || program.empty() || test.empty())
		return "";
	Hasher h;
	for (const std::string &part : {self_, program, test, Number(l.cpu_seconds), Number(l.wall_seconds),
					std::to_string(l.memory_bytes), std::to_string(l.output_bytes),
					std::to_string(l.processes)})
		h.part(part);
	return h.hex();
}

bool Cache::Restore(Entry &e, const std::string &key, const fs::path &dir)
{
	if (folder_.empty() || fresh_ || key.empty())
		return false;
	fs::path kept = folder_ / "programs" / key;
	std::string text;
	Record r;
	std::error_code ec;
	if (!ReadFile(kept / "record", text))
		return false;
	// All is read into a copy, so that e stays as it was, ready to be compiled, when the record
	// proves damaged halfway.
	Entry restored = e;
	try {
		// The key inside must match the folder's name, so an entry that lies under a wrong name is
		// not used.
		if (!r.parse(text) || r.get("key") != key)
			throw std::runtime_error("damaged");
		std::string state = r.get("state");
		restored.language = r.get("language");
		restored.why = r.get("why");
		restored.extra_memory = Whole(r.get("extra memory"));
		restored.box = dir;
		restored.key = key;
		restored.argv.clear();
		restored.state = state == "tried" ? Entry::State::Tried : Entry::State::CompileError;
		if (state != "tried" && state != "compile error")
			throw std::runtime_error("damaged");
		// A compile error has no command and no files; its reason is all that is kept.
		size_t words = state == "tried" ? Whole(r.get("words")) : 0;
		for (size_t i = 0; i < words; i++)
			restored.argv.push_back(Absolute(r.get("word " + std::to_string(i)), dir.string()));
		if (state == "tried" && restored.argv.empty())
			throw std::runtime_error("damaged");
		if (state == "tried")
			RestoreFiles(r, kept, dir);
	} catch (const std::exception &) {
		// Damaged: out, so that the program made now takes its place.
		fs::remove_all(dir, ec);
		fs::remove_all(kept, ec);
		return false;
	}
	Touch(kept);
	e = restored;
	return true;
}

void Cache::Keep(const Entry &e, const std::string &key)
{
	if (folder_.empty() || key.empty() || e.state == Entry::State::NotTried)
		return;
	Record r;
	r.add("key", key);
	r.add("state", e.state == Entry::State::Tried ? "tried" : "compile error");
	r.add("language", e.language);
	r.add("why", e.why);
	r.add("extra memory", std::to_string(e.extra_memory));
	// Made inside programs/ so that the rename below stays on one file system. A folder left by a
	// run cut short is counted and aged out by Trim() like any entry.
	std::string tmp = (folder_ / "programs" / ".new-XXXXXX").string();
	if (mkdtemp(tmp.data()) == nullptr) {
		Failed(folder_.string() + ": " + std::strerror(errno));
		return;
	}
	std::error_code ec;
	bool ok = true;
	if (e.state == Entry::State::Tried) {
		r.add("words", std::to_string(e.argv.size()));
		for (size_t i = 0; i < e.argv.size(); i++)
			r.add("word " + std::to_string(i), Relative(e.argv[i], e.box.string()));
		size_t n = 0;
		for (fs::recursive_directory_iterator it(e.box, ec), end; ok && !ec && it != end; it.increment(ec)) {
			fs::path rel = fs::relative(it->path(), e.box, ec);
			struct stat st {};
			// Only folders and plain files are kept. Anything else, a symbolic link for one, stops
			// the copy, and the program is not kept.
			ok = !ec && lstat(it->path().c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
			if (!ok)
				break;
			if (S_ISDIR(st.st_mode)) {
				ok = fs::create_directories(fs::path(tmp) / "files" / rel, ec) || !ec;
				continue;
			}
			fs::create_directories(fs::path(tmp) / "files" / rel.parent_path(), ec);
			std::string hex;
			ok = !ec && CopyFile(it->path(), fs::path(tmp) / "files" / rel, st.st_mode & 0755, hex);
			r.add("file " + std::to_string(n), rel.string());
			r.add("mode " + std::to_string(n), std::to_string(st.st_mode & 0755));
			r.add("sha256 " + std::to_string(n), hex);
			n++;
		}
		// An error in stepping the iterator ends the loop with ok still true; ec shows that the
		// list of files is not complete.
		ok = ok && !ec;
		r.add("files", std::to_string(n));
	}
	fs::path kept = folder_ / "programs" / key;
	ok = ok && WriteFile(fs::path(tmp) / "record", r.text());
	// rename does not replace a folder that holds files. Finding one there means the same key was
	// kept already, as when two entries of one batch share it; that counts as success and the
	// older one stays.
	if (ok && rename(tmp.c_str(), kept.c_str()) != 0 && errno != EEXIST && errno != ENOTEMPTY)
		ok = false;
	if (!ok)
		Failed(kept.string() + ": cannot be kept");
	// Removes the copy that was not moved; after a successful rename there is nothing under this
	// name.
	fs::remove_all(tmp, ec);
}

bool Cache::Restore(const std::string &key, Cell &c)
{
	if (folder_.empty() || fresh_ || key.empty())
		return false;
	fs::path file = folder_ / "results" / key.substr(0, 2) / key;
	std::string text;
	Record r;
	// A damaged result is left in place: the run is made again, and WriteFile renames the new
	// record over it.
	if (!ReadFile(file, text) || !r.parse(text))
		return false;
	Cell k;
	try {
		if (r.get("key") != key)
			return false;
		std::string verdict = r.get("verdict");
		const Outcome all[] = {Outcome::AC, Outcome::WA, Outcome::TLE, Outcome::RTE, Outcome::OLE};
		// The record holds the verdict by name, looked up among these outcomes. One missing from
		// the list could be kept but would not be found again.
		const auto *v = std::find_if(std::begin(all), std::end(all), [&](Outcome o) { return verdict == Name(o); });
		if (v == std::end(all))
			return false;
		k.ran = true;
		k.verdict = *v;
		k.stopped = Flag(r.get("stopped"));
		k.line = r.get("line");
		k.reason = r.get("reason");
		k.cpu = Real(r.get("cpu"));
		k.wall = Real(r.get("wall"));
		k.peak = Whole(r.get("peak"));
		k.wrote_file = Flag(r.get("wrote file"));
		k.wrote_stdout = Flag(r.get("wrote stdout"));
		k.output_line = r.get("output line");
		k.answer_line = r.get("answer line");
	} catch (const std::exception &) {
		return false;
	}
	// Marks the cell as coming from the cache, and c is set only now, when every field has been
	// read.
	k.kept = true;
	Touch(file);
	c = k;
	return true;
}

void Cache::Keep(const std::string &key, const Cell &c)
{
	if (folder_.empty() || key.empty() || !c.ran)
		return;
	Record r;
	r.add("key", key);
	r.add("verdict", Name(c.verdict));
	r.add("stopped", c.stopped ? "1" : "0");
	r.add("line", c.line);
	r.add("reason", c.reason);
	r.add("cpu", Number(c.cpu));
	r.add("wall", Number(c.wall));
	r.add("peak", std::to_string(c.peak));
	r.add("wrote file", c.wrote_file ? "1" : "0");
	r.add("wrote stdout", c.wrote_stdout ? "1" : "0");
	r.add("output line", c.output_line);
	r.add("answer line", c.answer_line);
	fs::path dir = folder_ / "results" / key.substr(0, 2);
	std::error_code ec;
	fs::create_directories(dir, ec);
	if (ec || !WriteFile(dir / key, r.text()))
		Failed((dir / key).string() + ": cannot be kept");
}

std::string Cache::ValidationKey(const std::string &program, const fs::path &input,
				 const std::vector<std::string> &flags, const Limits &l) const
{
	std::string in;
	if (folder_.empty() || program.empty() || !HashFile(input, in))
		return "";
	Hasher h;
	// The leading word keeps these keys apart from those of RunKey, which share the results folder
	// but name records with other fields.
	for (const std::string &part : {std::string("validation"), self_, program, in, Number(l.cpu_seconds),
					Number(l.wall_seconds), std::to_string(l.memory_bytes),
					std::to_string(l.output_bytes), std::to_string(l.processes),
					std::to_string(flags.size())})
		h.part(part);
	for (const std::string &flag : flags)
		h.part(flag);
	return h.hex();
}

// Like the Restore of a cell: valid and bad are changed only when the whole record has been read.
bool Cache::Restore(const std::string &key, bool &valid, Invalid &bad)
{
	if (folder_.empty() || fresh_ || key.empty())
		return false;
	fs::path file = folder_ / "results" / key.substr(0, 2) / key;
	std::string text;
	Record r;
	if (!ReadFile(file, text) || !r.parse(text))
		return false;
	Invalid k;
	bool v = false;
	try {
		if (r.get("key") != key)
			return false;
		v = Flag(r.get("valid"));
		k.validator = r.get("validator");
		k.said = r.get("said");
		k.fault = Flag(r.get("fault"));
	} catch (const std::exception &) {
		return false;
	}
	Touch(file);
	valid = v;
	bad = k;
	return true;
}

void Cache::Keep(const std::string &key, bool valid, const Invalid &bad)
{
	if (folder_.empty() || key.empty())
		return;
	Record r;
	r.add("key", key);
	r.add("valid", valid ? "1" : "0");
	r.add("validator", bad.validator);
	r.add("said", bad.said);
	r.add("fault", bad.fault ? "1" : "0");
	fs::path dir = folder_ / "results" / key.substr(0, 2);
	std::error_code ec;
	fs::create_directories(dir, ec);
	if (ec || !WriteFile(dir / key, r.text()))
		Failed((dir / key).string() + ": cannot be kept");
}

// Removes the entries used longest ago until the rest fit. With 500, 400 and 300 bytes, oldest
// first, and a bound of 1000, the total of 1200 falls to 700 after the first, and the others stay.
void Cache::Trim()
{
	if (folder_.empty())
		return;
	struct Kept {
		fs::file_time_type used;
		unsigned long long bytes;
		fs::path path;
	};
	std::vector<Kept> all;
	std::error_code ec;
	auto size = [&](const fs::path &p) {
		unsigned long long bytes = 0;
		// An error code of its own, so that one folder that cannot be read does not end the walk
		// over the programs.
		std::error_code e;
		for (fs::recursive_directory_iterator it(p, e), end; !e && it != end; it.increment(e))
			if (it->is_regular_file(e))
				bytes += it->file_size(e);
		return bytes;
	};
	for (fs::directory_iterator it(folder_ / "programs", ec), end; !ec && it != end; it.increment(ec))
		all.push_back({fs::last_write_time(it->path(), ec), size(it->path()), it->path()});
	for (fs::directory_iterator it(folder_ / "results", ec), end; !ec && it != end; it.increment(ec))
		for (fs::directory_iterator r(it->path(), ec); !ec && r != end; r.increment(ec))
			all.push_back({fs::last_write_time(r->path(), ec), r->file_size(ec), r->path()});
	unsigned long long total = std::accumulate(all.begin(), all.end(), 0ULL,
						   [](unsigned long long n, const Kept &k) { return n + k.bytes; });
	std::sort(all.begin(), all.end(), [](const Kept &a, const Kept &b) { return a.used < b.used; });
	unsigned long long bound = Bound();
	for (const Kept &k : all) {
		if (total <= bound)
			break;
		fs::remove_all(k.path, ec);
		total -= k.bytes;
	}
}

void CompileKept(Trial &trial, Runner &runs, Cache &cache)
{
	std::vector<size_t> rest;
	std::vector<Entry> compile;
	for (size_t i = 0; i < trial.entries.size(); i++) {
		Entry &e = trial.entries[i];
		if (e.state != Entry::State::Tried)
			continue;
		// Set before the entry is copied into compile, so that the key comes back with the
		// compiled copy and is there for Keep.
		e.key = cache.ProgramKey(e, runs, trial.task.memory_mib);
		if (cache.Restore(e, e.key, runs.box())) {
			trial.programs_kept++;
			continue;
		}
		rest.push_back(i);
		compile.push_back(e);
	}
	CompileAll(compile, runs, trial.task.memory_mib, (int)trial.cores);
	for (size_t k = 0; k < rest.size(); k++) {
		Entry &e = trial.entries[rest[k]];
		// rest[k] is the place in trial.entries of compile[k]; the two lists must grow together.
		e = compile[k];
		if (e.state != Entry::State::NotTried)
			trial.compiled++;
		cache.Keep(e, e.key);
	}
}

void CompileKeptValidators(Trial &trial, Runner &runs, Cache &cache)
{
	std::vector<size_t> rest;
	for (size_t i = 0; i < trial.validators.size(); i++) {
		Entry &v = trial.validators[i];
		std::error_code ec;
		// Set before the key is made, since ProgramKey picks the tools by language. A folder keeps
		// the language it has.
		if (!fs::is_directory(v.sub.path, ec))
			v.sub.language = LanguageOf(v.sub.path);
		v.key = cache.ProgramKey(v, runs, trial.task.memory_mib);
		if (cache.Restore(v, v.key, runs.box()))
			trial.programs_kept++;
		else
			rest.push_back(i);
	}
	// Each job changes only its own validator. Counting and keeping wait for the loop below, which
	// goes one by one, so the counter needs no lock.
	Parallel(rest.size(), (int)trial.cores, [&](size_t k) {
		CompileOne(trial.validators[rest[k]], runs, trial.task.memory_mib);
	});
	for (size_t i : rest) {
		const Entry &v = trial.validators[i];
		if (v.state != Entry::State::NotTried)
			trial.compiled++;
		cache.Keep(v, v.key);
	}
}
