#include "e2e_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

std::vector<std::string> Checker;
Protocol Judge = Protocol::Verif;
bool Windows;

const char *MessageOf(Verdict v)
{
	static const char *const messages[] = {
		"Nu exista fisier de intrare!",
		"Nu exista fisier de iesire!",
		"Nu exista fisier .ok !",
		"Raspuns incorect sau precizie incorecta",
		"Raspuns incorect",
		"Corect",
	};
	return messages[v];
}

std::string Nl(const std::string &line)
{
	return line + (Windows ? "\r\n" : "\n");
}

bool PrintableAscii(const std::string &s)
{
	for (char c : s)
		if (c < 0x20 || c > 0x7e)
			return false;
	return true;
}

namespace {

std::vector<std::string> ProtocolArgs()
{
	switch (Judge) {
	case Protocol::Verif:
		break;
	case Protocol::Icpc:
		return {"nerix.in", "nerix.ok", "feedback"};
	case Protocol::Cms:
		return {"nerix.in", "nerix.ok", "nerix.out"};
	case Protocol::Testlib:
		return {"nerix.in", "nerix.out", "nerix.ok"};
	}
	return {};
}

std::string ReadAll(FILE *f)
{
	std::string s;
	char buf[4096];
	size_t n;

	rewind(f);
	while ((n = fread(buf, 1, sizeof buf, f)) > 0)
		s.append(buf, n);
	return s;
}

std::optional<std::string> ReadIfThere(const fs::path &p)
{
	std::error_code ec;
	if (!fs::is_regular_file(p, ec))
		return std::nullopt;
	std::ifstream f(p, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(f), {});
}

// The child's standard input: a pipe, a file of the test, or /dev/null.
int OpenStdin(const Launch &how, int pipeIn)
{
	if (how.stdinBytes || how.stdinHeld)
		return pipeIn;
	std::optional<std::string> path = how.stdinPath;
	if (!path && Judge == Protocol::Icpc)
		path = "nerix.out";
	int fd = path ? open(path->c_str(), O_RDONLY) : -1;
	return fd >= 0 ? fd : open("/dev/null", O_RDONLY);
}

// Runs in the child: sets up the standard streams and runs the checker.
[[noreturn]] void Start(const fs::path &dir, const Launch &how, int pipeIn,
			int pipeOut, FILE *out, FILE *err)
{
	std::vector<std::string> words = Checker;
	std::vector<std::string> args = how.args ? *how.args : ProtocolArgs();
	words.insert(words.end(), args.begin(), args.end());
	std::vector<char *> argv;
	for (std::string &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);

	setpgid(0, 0);
	if (chdir(dir.c_str()) != 0)
		_exit(126);
	int in = OpenStdin(how, pipeIn);
	int full = open("/dev/full", O_WRONLY);
	if (in < 0 || full < 0)
		_exit(126);
	dup2(in, 0);
	dup2(how.errFull ? full : fileno(err), 2);
	switch (how.out) {
	case Stdout::File:
		dup2(fileno(out), 1);
		break;
	case Stdout::Full:
		dup2(full, 1);
		break;
	case Stdout::Closed:
		close(1);
		break;
	case Stdout::PipeWithoutReader:
		dup2(pipeOut, 1);
		break;
	}
	if (how.noFileSize) {
		struct rlimit none = {0, 0};
		setrlimit(RLIMIT_FSIZE, &none);
	}
	// The driver ignores SIGPIPE; the checker must start with the default.
	signal(SIGPIPE, SIG_DFL);
	for (int fd = 3; fd < 64; fd++)
		close(fd);
	execvp(argv[0], argv.data());
	_exit(127);
}

// Waits for the child; a checker that has not ended within the limit is
// killed with its whole process group.
void Wait(pid_t pid, Outcome &r)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	int status;

	for (;;) {
		pid_t got = waitpid(pid, &status, WNOHANG);
		if (got == pid)
			break;
		if (got < 0 && errno != EINTR)
			return;
		if (std::chrono::steady_clock::now() > deadline) {
			kill(-pid, SIGKILL);
			waitpid(pid, &status, 0);
			return;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	r.ended = WIFEXITED(status);
	if (r.ended)
		r.status = WEXITSTATUS(status);
}

void WriteAll(int fd, const std::string &bytes)
{
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
		if (n <= 0)
			return; // the checker stopped reading: that is its right
		done += static_cast<size_t>(n);
	}
}

} // namespace

TestDir::TestDir()
{
	std::string t = (fs::temp_directory_path() / "verif-XXXXXX").string();
	if (mkdtemp(t.data()) == nullptr)
		ADD_FAILURE() << "mkdtemp: " << strerror(errno);
	path_ = t;
}

TestDir::~TestDir()
{
	std::error_code ec;
	fs::remove_all(path_, ec);
}

std::string TestDir::Read(const char *name) const
{
	return ReadIfThere(Path(name)).value_or("(none)");
}

void TestDir::Write(const char *name, const std::string &bytes)
{
	Remove(name);
	std::ofstream f(Path(name), std::ios::binary);
	f << bytes;
	ASSERT_TRUE(f.good()) << name;
}

void TestDir::Remove(const char *name)
{
	std::error_code ec;
	fs::remove(Path(name), ec);
}

void TestDir::MakeDir(const char *name)
{
	Remove(name);
	fs::create_directory(Path(name));
}

void TestDir::Link(const char *name, const std::string &target)
{
	Remove(name);
	fs::create_symlink(target, Path(name));
}

void TestDir::HardLink(const char *name, const char *target)
{
	Remove(name);
	fs::create_hard_link(Path(target), Path(name));
}

void TestDir::MakeFifo(const char *name)
{
	Remove(name);
	ASSERT_EQ(mkfifo(Path(name).c_str(), 0600), 0) << strerror(errno);
}

void TestDir::MakeSocket(const char *name)
{
	Remove(name);
	struct sockaddr_un a = {};
	std::string p = Path(name).string();
	ASSERT_LT(p.size(), sizeof a.sun_path);
	a.sun_family = AF_UNIX;
	memcpy(a.sun_path, p.c_str(), p.size() + 1);
	int s = socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(s, 0) << strerror(errno);
	EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0)
		<< strerror(errno);
	close(s); // the socket file stays, with nobody listening
}

void TestDir::Sparse(const char *name, long long size)
{
	Write(name, "");
	fs::resize_file(Path(name), static_cast<std::uintmax_t>(size));
}

Outcome TestDir::Exec(const Launch &how)
{
	Outcome r;
	FILE *out = tmpfile(), *err = tmpfile();
	int in[2], gone[2];
	if (out == nullptr || err == nullptr || pipe(in) != 0 || pipe(gone) != 0) {
		ADD_FAILURE() << "set-up: " << strerror(errno);
		return r;
	}
	close(gone[0]); // a pipe whose reader has already left
	if (Judge == Protocol::Icpc && !how.args)
		fs::create_directory(Path("feedback"));

	pid_t pid = fork();
	if (pid == 0)
		Start(path_, how, in[0], gone[1], out, err);
	close(in[0]);
	close(gone[1]);
	if (pid > 0) {
		if (how.stdinBytes)
			WriteAll(in[1], *how.stdinBytes);
		if (!how.stdinHeld)
			close(in[1]);
		Wait(pid, r);
		if (how.stdinHeld)
			close(in[1]);
	} else {
		close(in[1]);
		ADD_FAILURE() << "fork: " << strerror(errno);
	}
	r.out = ReadAll(out);
	r.err = ReadAll(err);
	fclose(out);
	fclose(err);
	r.judgeMessage = ReadIfThere(Path("feedback") / "judgemessage.txt");
	r.teamMessage = ReadIfThere(Path("feedback") / "teammessage.txt");
	return r;
}

void Lay(TestDir &d, const std::string &out, const std::string &ok)
{
	d.Write("nerix.in", "");
	d.Write("nerix.out", out);
	d.Write("nerix.ok", ok);
}

void ExpectJudgeError(const Outcome &r)
{
	ASSERT_TRUE(r.ended) << "the checker did not end by itself";
	EXPECT_EQ(r.out, "");
	EXPECT_NE(r.err, "");
	switch (Judge) {
	case Protocol::Verif:
		ADD_FAILURE() << "verif has no judge error";
		break;
	case Protocol::Icpc:
	case Protocol::Cms:
		EXPECT_EQ(r.status, 1) << r.err;
		break;
	case Protocol::Testlib:
		EXPECT_EQ(r.status, 3) << r.err;
		EXPECT_EQ(r.err.rfind("FAIL ", 0), 0u) << r.err;
		break;
	}
}

namespace {

void ExpectVerif(const Outcome &r, Verdict v)
{
	EXPECT_EQ(r.out, Nl((v == Correct ? "5 " : "0 ") + std::string(MessageOf(v))));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
}

// The judge's message is the verdict's and one line that says why.
void ExpectIcpc(const Outcome &r, Verdict v)
{
	std::string message = Nl(MessageOf(v));
	EXPECT_EQ(r.status, v == Correct ? 42 : 43);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.teamMessage.value_or("(none)"), message);
	std::string judge = r.judgeMessage.value_or("(none)");
	ASSERT_EQ(judge.rfind(message, 0), 0u) << judge;
	std::string why = judge.substr(message.size());
	ASSERT_GT(why.size(), Nl("").size()) << judge;
	EXPECT_EQ(why.substr(why.size() - Nl("").size()), Nl(""));
	EXPECT_TRUE(PrintableAscii(why.substr(0, why.size() - Nl("").size()))) << why;
}

void ExpectCms(const Outcome &r, Verdict v)
{
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, Nl(v == Correct ? "1.0" : "0.0"));
	EXPECT_EQ(r.err, Nl(MessageOf(v)));
}

// "ok ", "wrong answer " or "wrong output format ", the verdict's message
// and, in brackets, why.
void ExpectTestlib(const Outcome &r, Verdict v)
{
	const char *word = v == Correct ? "ok " : v == NoOutput ? "wrong output format "
							       : "wrong answer ";
	std::string head = word + std::string(MessageOf(v)) + " (";
	EXPECT_EQ(r.status, v == Correct ? 0 : v == NoOutput ? 2 : 1);
	EXPECT_EQ(r.out, "");
	ASSERT_EQ(r.err.rfind(head, 0), 0u) << r.err;
	std::string tail = Nl(")");
	ASSERT_GE(r.err.size(), head.size() + tail.size()) << r.err;
	EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
	EXPECT_TRUE(PrintableAscii(r.err.substr(0, r.err.size() - tail.size()))) << r.err;
}

} // namespace

void ExpectVerdict(const Outcome &r, Verdict v)
{
	ASSERT_TRUE(r.ended) << "the checker did not end by itself";
	if (Judge != Protocol::Verif && (v == NoInput || v == NoOk)) {
		ExpectJudgeError(r);
		return;
	}
	switch (Judge) {
	case Protocol::Verif:
		ExpectVerif(r, v);
		break;
	case Protocol::Icpc:
		ASSERT_NE(v, NoOutput) << "the judge always hands a team output";
		ExpectIcpc(r, v);
		break;
	case Protocol::Cms:
		ExpectCms(r, v);
		break;
	case Protocol::Testlib:
		ExpectTestlib(r, v);
		break;
	}
}

} // namespace e2e
