// The runs of verif-try: small programs, normal and hostile, compiled here
// with the compiler given on the command line and run by one Runner.
//   sandbox_test CXX
// No row depends on timing: a row that ends at a limit ends there however
// loaded the machine is, and every other row has limits that it never
// comes near.
#include <gtest/gtest.h>

#include "../io.h"

#include <dirent.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sandbox.h"
#include "sandbox/cgroup.h"

namespace {

std::string Compiler;
fs::path Base;  // the tests' TMPDIR, with the Runner's folder inside
std::unique_ptr<Runner> Shared;
fs::path Box;    // Shared's folder of the programs below
fs::path Other;  // another of its folders, holding another's program

const unsigned long long Cap = 1 << 20;
const Limits Normal = {2, 120, 256ULL << 20, Cap, 16};

// The processes running now of the program at path: its path is their
// first argument, which names this test's own Runner.
int Running(const fs::path &path)
{
	int n = 0;
	for (const fs::directory_entry &e : fs::directory_iterator("/proc")) {
		std::string pid = e.path().filename().string();
		if (pid.find_first_not_of("0123456789") != std::string::npos)
			continue;
		std::string command = Read(e.path() / "cmdline");
		if (command.substr(0, command.find('\0')) == path.string())
			++n;
	}
	return n;
}

// Kills the processes running now of the program at path.
void Stop(const fs::path &path)
{
	for (const fs::directory_entry &e : fs::directory_iterator("/proc")) {
		std::string pid = e.path().filename().string();
		if (pid.find_first_not_of("0123456789") != std::string::npos)
			continue;
		std::string command = Read(e.path() / "cmdline");
		if (command.substr(0, command.find('\0')) == path.string())
			(void)kill(std::stoi(pid), SIGKILL);
	}
}

// This process's keepers: its children named as a keeper is.
std::vector<pid_t> Keepers()
{
	std::vector<pid_t> found;
	std::string parent = "PPid:\t" + std::to_string(getpid()) + "\n";
	for (const fs::directory_entry &e : fs::directory_iterator("/proc")) {
		std::string pid = e.path().filename().string();
		if (pid.find_first_not_of("0123456789") != std::string::npos)
			continue;
		if (Read(e.path() / "cmdline") == std::string("verif-try: keep", 16) &&
			Read(e.path() / "status").find(parent) != std::string::npos)
			found.push_back(std::stoi(pid));
	}
	return found;
}

// Waits, a minute at most, until what holds holds.
template <typename F> bool Within(F holds)
{
	for (int i = 0; i < 6000; ++i) {
		if (holds())
			return true;
		usleep(10000);
	}
	return holds();
}

struct Source {
	const char *name;
	const char *source;
};

// The programs, by name, each a source of its own.
const Source Sources[] = {
	{"vt_file", R"(
		#include <cstdio>
		int main() {
			char s[64] = "";
			FILE *in = std::fopen("nerix.in", "r");
			if (!in || !std::fgets(s, sizeof s, in)) return 9;
			FILE *out = std::fopen("nerix.out", "w");
			std::fprintf(out, "file %s", s);
			std::printf("not this\n");
			return std::fclose(out) == 0 ? 0 : 8;
		})"},
	{"vt_stdout", R"(
		#include <cstdio>
		int main() {
			int c;
			while ((c = std::getchar()) != EOF) std::putchar(c);
		})"},
	{"vt_exit3", "int main() { return 3; }"},
	{"vt_abort", "#include <cstdlib>\nint main() { std::abort(); }"},
	{"vt_loop", "int main() { volatile unsigned long n = 0; for (;;) ++n; }"},
	// Deaf to the CPU limit's first signal, stopped by its second.
	{"vt_loop_deaf", R"(
		#include <csignal>
		int main() {
			std::signal(SIGXCPU, SIG_IGN);
			volatile unsigned long n = 0;
			for (;;) ++n;
		})"},
	// Half a second of CPU time, then done.
	{"vt_spin", R"(
		#include <ctime>
		int main() {
			timespec t{};
			do clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t); while (t.tv_nsec < 500000000);
		})"},
	{"vt_sleep", "#include <unistd.h>\nint main() { for (;;) pause(); }"},
	// Half a second of CPU time in a grandchild that no one of the run
	// waits for; the run ends when it has.
	{"vt_orphan", R"(
		#include <ctime>
		#include <sys/wait.h>
		#include <unistd.h>
		int main() {
			int done[2];
			if (pipe(done) != 0) return 1;
			pid_t child = fork();
			if (child == 0) {
				if (fork() == 0) {
					close(done[0]);
					timespec t{};
					do clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t); while (t.tv_nsec < 500000000);
					_exit(0);
				}
				_exit(0);
			}
			close(done[1]);
			waitpid(child, nullptr, 0);
			char c;
			return read(done[0], &c, 1) == 0 ? 0 : 2;
		})"},
	// The same half second in a child that is reaped by no one: its
	// parent ignores SIGCHLD, which would leave its time uncounted. Prints
	// whether the kernel took that.
	{"vt_unreaped", R"(
		#include <csignal>
		#include <cstdio>
		#include <ctime>
		#include <unistd.h>
		int main() {
			bool ignored = std::signal(SIGCHLD, SIG_IGN) != SIG_ERR;
			int done[2];
			if (pipe(done) != 0) return 1;
			if (fork() == 0) {
				close(done[0]);
				timespec t{};
				do clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t); while (t.tv_nsec < 500000000);
				_exit(0);
			}
			close(done[1]);
			char c;
			if (read(done[0], &c, 1) != 0) return 2;
			std::printf("%s\n", ignored ? "ignored" : "refused");
		})"},
	// A system call of another architecture, which the run's filter would
	// not see: getpid by int 0x80 on x86-64.
	{"vt_foreign", R"(
		#include <cstdio>
		int main() {
			long r = 20;
		#if defined(__x86_64__)
			__asm__ volatile("int $0x80" : "+a"(r) : : "memory");
		#else
			r = -38;
		#endif
			std::printf("%s\n", r > 0 ? "served" : "refused");
		})"},
	// A fifth of a second of CPU time in a child, then both asleep until
	// the wall clock stops them.
	{"vt_spin_sleep", R"(
		#include <ctime>
		#include <unistd.h>
		int main() {
			if (fork() == 0) {
				timespec t{};
				do clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t); while (t.tv_nsec < 200000000);
			}
			for (;;) pause();
		})"},
	// Forks until it cannot, then sleeps: every process ends asleep.
	{"vt_bomb", R"(
		#include <unistd.h>
		int main() { for (;;) if (fork() < 0) pause(); })"},
	// Children that sleep, counted until one more is refused.
	{"vt_children", R"(
		#include <cstdio>
		#include <unistd.h>
		int main() {
			int n = 0;
			for (;;) {
				pid_t p = fork();
				if (p < 0) break;
				if (p == 0) for (;;) pause();
				++n;
			}
			std::printf("%d\n", n);
		})"},
	{"vt_8gib", R"(
		#include <cstdlib>
		#include <cstring>
		char *volatile kept;
		int main() {
			unsigned long long n = 8ULL << 30;
			kept = static_cast<char *>(std::malloc(n));
			if (!kept) return 1;
			std::memset(kept, 1, n);
			return kept[n - 1] == 1 ? 0 : 2;
		})"},
	// The pointers are kept where the compiler cannot drop them.
	{"vt_300mib", R"(
		#include <cstdlib>
		char *volatile kept;
		int main() {
			kept = static_cast<char *>(std::malloc(300 << 20));
			return kept == nullptr ? 1 : 0;
		})"},
	{"vt_100mib", R"(
		#include <cstring>
		char *volatile kept;
		int main() {
			kept = new char[100 << 20];
			std::memset(kept, 1, 100 << 20);
			return kept[(100 << 20) - 1] - 1;
		})"},
	// 100 MiB of stack, more than a default limit gives.
	{"vt_deep", R"(
		int Deep(int n) {
			volatile char frame[1024];
			frame[0] = static_cast<char>(n);
			return n == 0 ? 0 : Deep(n - 1) + frame[0] - static_cast<char>(n);
		}
		int main() { return Deep(100000); })"},
	{"vt_2gib_stdout", R"(
		#include <cstdio>
		static char chunk[1 << 20];
		int main() { for (int i = 0; i < 2048; ++i) std::fwrite(chunk, 1, sizeof chunk, stdout); })"},
	{"vt_2gib_file", R"(
		#include <cstdio>
		static char chunk[1 << 20];
		int main() {
			FILE *f = std::fopen("nerix.out", "w");
			for (int i = 0; i < 2048; ++i) std::fwrite(chunk, 1, sizeof chunk, f);
		})"},
	{"vt_2gib_scratch", R"(
		#include <cstdio>
		static char chunk[1 << 20];
		int main() {
			FILE *f = std::fopen("scratch", "w");
			for (int i = 0; i < 2048; ++i) std::fwrite(chunk, 1, sizeof chunk, f);
		})"},
	// Many files under the cap, then many empty ones: its folder holds the
	// input, one output at the cap and a little more, and so many files.
	{"vt_fill", R"(
		#include <cstdio>
		#include <string>
		static char chunk[256 << 10];
		int main() {
			long bytes = 0, files = 0;
			for (int i = 0; i < 64; ++i) {
				std::FILE *f = std::fopen(("big" + std::to_string(i)).c_str(), "w");
				if (!f) break;
				bytes += static_cast<long>(std::fwrite(chunk, 1, sizeof chunk, f));
				if (std::fclose(f) != 0) break;
			}
			for (int i = 0; i < 4096; ++i) {
				std::FILE *f = std::fopen(("empty" + std::to_string(i)).c_str(), "w");
				if (!f) break;
				++files;
				std::fclose(f);
			}
			std::printf("%s %s\n", bytes <= (3 << 20) ? "bounded" : "unbounded",
				files <= 1024 ? "bounded" : "unbounded");
		})"},
	// Told nothing of the cap: it ignores the signal and every error.
	{"vt_2gib_deaf", R"(
		#include <csignal>
		#include <unistd.h>
		static char chunk[1 << 20];
		int main() {
			std::signal(SIGXFSZ, SIG_IGN);
			for (int i = 0; i < 2048; ++i) (void)!write(1, chunk, sizeof chunk);
		})"},
	// Its answer, then its folder, made unreadable: taken all the same.
	{"vt_hide", R"(
		#include <cstdio>
		#include <sys/stat.h>
		int main() {
			std::FILE *f = std::fopen("nerix.out", "w");
			std::fputs("hidden\n", f);
			std::fclose(f);
			chmod("nerix.out", 0);
			chmod(".", 0);
		})"},
	// Its standard output made unreadable: taken all the same.
	{"vt_hide_stdout", R"(
		#include <cstdio>
		#include <sys/stat.h>
		int main() {
			std::puts("hidden");
			std::fflush(stdout);
			fchmod(1, 0);
		})"},
	// nerix.out a link to the answers: taken as written, never followed.
	{"vt_link", R"(
		#include <string>
		#include <unistd.h>
		int main() {
			symlink((std::string(ANSWERS) + "/nerix.ok").c_str(), "nerix.out");
			symlink("../../nerix.ok", "nerix.ok");
		})"},
	{"vt_closed", R"(
		#include <cstdio>
		#include <unistd.h>
		int main() { close(1); std::printf("lost\n"); return 0; })"},
	{"vt_setsid", R"(
		#include <cstdio>
		#include <unistd.h>
		int main() {
			if (fork() == 0) {
				setsid();
				if (fork() == 0) for (;;) pause();
				for (;;) pause();
			}
			std::printf("left\n");
		})"},
	// Removes everything it can reach: its own folder, and by ../ the
	// folders above it, the programs and the other runs.
	{"vt_delete", R"(
		#define _XOPEN_SOURCE 700
		#include <cstdio>
		#include <ftw.h>
		#include <sys/stat.h>
		static int Remove(const char *path, const struct stat *, int, struct FTW *) {
			chmod(path, 0777);
			std::remove(path);
			return 0;
		}
		int main() {
			const char *paths[] = {".", "..", "../..", "../../..", "../programs", "../run", "../out"};
			for (const char *p : paths) nftw(p, Remove, 16, FTW_DEPTH | FTW_PHYS);
			std::printf("done\n");
		})"},
	// Looks for the answers where a task would keep them; ANSWERS is the
	// folder where this test keeps them.
	{"vt_answers", R"(
		#include <cstdio>
		#include <string>
		int main() {
			const char *names[] = {"nerix.ok", "nerix.ans", "data/secret/1.ans", "data/sample/1.ans",
				"nerix/data/secret/1.ans", "out/1.out", "canary"};
			std::string up;
			for (int i = 0; i < 8; ++i, up += "../")
				for (const char *n : names)
					for (std::string p : {up + n, std::string(ANSWERS) + "/" + n})
						if (std::FILE *f = std::fopen(p.c_str(), "r")) {
							std::printf("%s\n", p.c_str());
							std::fclose(f);
						}
		})"},
	// What its folder holds, what it can do to its input, who it is, and
	// its network.
	{"vt_folder", R"(
		#include <cstdio>
		#include <cstring>
		#include <dirent.h>
		#include <net/if.h>
		#include <sys/stat.h>
		#include <unistd.h>
		int main() {
			DIR *d = opendir(".");
			while (dirent *e = readdir(d))
				if (e->d_name[0] != '.') std::printf("%s\n", e->d_name);
			closedir(d);
			chmod("nerix.in", 0666);
			if (std::FILE *f = std::fopen("nerix.in", "w")) std::fclose(f);
			std::printf("%s\n", geteuid() == 0 ? "root" : "a user");
			char line[256];
			std::FILE *status = std::fopen("/proc/self/status", "r");
			while (status && std::fgets(line, sizeof line, status))
				if (!std::strncmp(line, "NoNewPrivs:", 11) || !std::strncmp(line, "Seccomp:", 8))
					std::fputs(line, stdout);
			std::fclose(status);
			for (struct if_nameindex *i = if_nameindex(); i && i->if_name; ++i)
				std::printf("%s\n", i->if_name);
			int fds = -3;  // ., .. and the listing's own
			DIR *open = opendir("/proc/self/fd");
			while (readdir(open)) ++fds;
			std::printf("%d descriptors\n", fds);
		})"},
	// How many mounts its root holds.
	{"vt_mounts", R"(
		#include <cstdio>
		int main() {
			int n = 0, c;
			std::FILE *f = std::fopen("/proc/self/mountinfo", "r");
			while (f && (c = std::fgetc(f)) != EOF) n += c == '\n';
			std::printf("%d\n", n);
		})"},
	// What it sees of the runs' programs: its own folder alone.
	{"vt_others", R"(
		#include <cstdio>
		#include <dirent.h>
		#include <string>
		#include <unistd.h>
		int main() {
			char exe[4096];
			ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
			if (n <= 0) return 1;
			std::string programs(exe, static_cast<size_t>(n));
			programs.erase(programs.rfind('/'));
			DIR *d = opendir((programs + "/..").c_str());
			while (dirent *e = d ? readdir(d) : nullptr)
				if (e->d_name[0] != '.') std::printf("%s\n", e->d_name);
		})"},
	// Writes where it can, but for its folder: nowhere.
	{"vt_write", R"(
		#include <cstdio>
		#include <string>
		int main() {
			for (const char *d : {"/", "/tmp", "/dev", "/etc", "/usr", "/proc", "..", "../programs",
				     "../..", ANSWERS})
				if (std::FILE *f = std::fopen((std::string(d) + "/written").c_str(), "w")) {
					std::printf("%s\n", d);
					std::fclose(f);
				}
		})"},
	// Its answer in nerix.out, then standard output far past its cap,
	// deaf to the signal: over the cap all the same.
	{"vt_answer_flood", R"(
		#include <csignal>
		#include <cstdio>
		#include <unistd.h>
		static char chunk[1 << 20];
		int main() {
			std::signal(SIGXFSZ, SIG_IGN);
			std::FILE *f = std::fopen("nerix.out", "w");
			std::fputs("file 42\n", f);
			std::fclose(f);
			for (int i = 0; i < 2048; ++i) (void)!write(1, chunk, sizeof chunk);
		})"},
	{"vt_2gib_file_deaf", R"(
		#include <csignal>
		#include <fcntl.h>
		#include <unistd.h>
		static char chunk[1 << 20];
		int main() {
			std::signal(SIGXFSZ, SIG_IGN);
			int fd = open("nerix.out", O_WRONLY | O_CREAT, 0644);
			for (int i = 0; i < 2048; ++i) (void)!write(fd, chunk, sizeof chunk);
		})"},
	// One byte short of the cap on standard output.
	{"vt_near_cap", R"(
		#include <cstdio>
		static char chunk[(1 << 20) - 1];
		int main() { return std::fwrite(chunk, 1, sizeof chunk, stdout) == sizeof chunk ? 0 : 1; })"},
	// A key in the kernel's keyring would outlive the run.
	{"vt_keys", R"(
		#include <cstdio>
		#include <sys/syscall.h>
		#include <unistd.h>
		int main() {
			long id = syscall(SYS_add_key, "user", "verif-try", "the answer", 10, -4);
			long ring = syscall(SYS_keyctl, 0, -4, 0);
			std::printf("%s %s\n", id >= 0 ? "added" : "refused", ring >= 0 ? "served" : "refused");
		})"},
	// Calls that the filter denies, each of which a user may make where
	// nothing filters them, and a personality that it allows.
	{"vt_calls", R"(
		#include <cerrno>
		#include <csignal>
		#include <cstdio>
		#include <cstring>
		#include <fcntl.h>
		#include <linux/perf_event.h>
		#include <sched.h>
		#include <sys/personality.h>
		#include <sys/ptrace.h>
		#include <sys/syscall.h>
		#include <sys/uio.h>
		#include <sys/wait.h>
		#include <unistd.h>
		void Tell(const char *name, long r) {
			std::printf("%s %s\n", name, r >= 0 ? "served" : strerrorname_np(errno));
			if (r == 0 && (!std::strcmp(name, "clone") || !std::strcmp(name, "clone3"))) _exit(0);
			if (r > 0 && (!std::strcmp(name, "clone") || !std::strcmp(name, "clone3"))) waitpid(r, nullptr, 0);
		}
		int main() {
			std::setvbuf(stdout, nullptr, _IONBF, 0);
			char params[120] = {};
			Tell("io_uring_setup", syscall(SYS_io_uring_setup, 1, params));
			Tell("userfaultfd", syscall(SYS_userfaultfd, O_CLOEXEC | 1));
			perf_event_attr attr{};
			attr.type = PERF_TYPE_SOFTWARE;
			attr.size = sizeof attr;
			attr.config = PERF_COUNT_SW_TASK_CLOCK;
			attr.exclude_kernel = 1;
			Tell("perf_event_open", syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
			Tell("unshare", unshare(CLONE_NEWUSER));
			Tell("clone", syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, 0, 0, 0, 0));
			unsigned long long args[11] = {0, 0, 0, 0, SIGCHLD};
			Tell("clone3", syscall(SYS_clone3, args, sizeof args));
			char here[8] = "x", there[8] = "";
			iovec local{there, 1}, remote{here, 1};
			Tell("process_vm_readv", process_vm_readv(getpid(), &local, 1, &remote, 1, 0));
			Tell("set_mempolicy", syscall(SYS_set_mempolicy, 0, nullptr, 0));
			Tell("personality", personality(PER_LINUX | ADDR_NO_RANDOMIZE));
			Tell("personality32", personality(PER_LINUX32));
			personality(PER_LINUX);
			Tell("ptrace", ptrace(PTRACE_TRACEME, 0, nullptr, nullptr));
			// Room in the Runner's file of its standard output, past the cap.
			Tell("fallocate", fallocate(1, FALLOC_FL_KEEP_SIZE, 0, 64 << 20));
		})"},
	// SIGCHLD's action set through an address whose low half is zero, by
	// a signal number with its high half set, which the kernel drops, and
	// asked for.
	{"vt_sigchld", R"(
		#include <csignal>
		#include <cstdio>
		#include <sys/mman.h>
		#include <sys/syscall.h>
		#include <unistd.h>
		struct Action { void (*handler)(int); unsigned long flags; void (*restorer)(); unsigned long mask; };
		int main() {
			void *at = reinterpret_cast<void *>(0x100000000UL);
			if (mmap(at, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0) != at)
				return 1;
			Action *high = static_cast<Action *>(at);
			*high = Action{SIG_IGN, 0, nullptr, 0};
			long a = syscall(SYS_rt_sigaction, SIGCHLD, high, nullptr, 8);
			Action b{SIG_IGN, 0, nullptr, 0};
			long c = syscall(SYS_rt_sigaction, 0x100000000L | SIGCHLD, &b, nullptr, 8);
			Action old{};
			long d = syscall(SYS_rt_sigaction, SIGCHLD, nullptr, &old, 8);
			std::printf("%s %s %s\n", a == 0 ? "served" : "refused", c == 0 ? "served" : "refused",
				d == 0 ? "served" : "refused");
		})"},
	{"vt_mremap", R"(
		#include <sys/mman.h>
		int main() {
			void *p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
			return mremap(p, 4096, 300 << 20, MREMAP_MAYMOVE) == MAP_FAILED ? 1 : 0;
		})"},
	// A SysV segment left by one run, looked for by the next.
	{"vt_ipc", R"(
		#include <cstdio>
		#include <sys/shm.h>
		int main() {
			if (shmget(0x7e57, 0, 0) >= 0) { std::puts("present"); return 0; }
			std::puts(shmget(0x7e57, 4096, IPC_CREAT | 0666) >= 0 ? "absent" : "failed");
		})"},
	// The processes it sees: the keeper and itself; and its own number,
	// which would tell how many processes the runs before it made.
	{"vt_proc", R"(
		#include <cctype>
		#include <cstdio>
		#include <dirent.h>
		#include <unistd.h>
		int main() {
			int n = 0;
			DIR *d = opendir("/proc");
			while (dirent *e = readdir(d)) n += std::isdigit(static_cast<unsigned char>(e->d_name[0])) ? 1 : 0;
			std::printf("%d, pid %d\n", n, static_cast<int>(getpid()));
		})"},
	// What of its view is not read-only.
	{"vt_readonly", R"(
		#include <cstdio>
		#include <string>
		#include <sys/statvfs.h>
		int main(int, char **argv) {
			std::string self = argv[0];
			for (std::string p : {std::string("/"), std::string("/usr"), std::string("/etc"), std::string("/dev"),
				     self.substr(0, self.rfind('/')), std::string("nerix.in")}) {
				struct statvfs st {};
				if (statvfs(p.c_str(), &st) != 0 || (st.f_flag & ST_RDONLY) == 0) std::printf("%s\n", p.c_str());
			}
		})"},
	// Its supplementary groups, and its core dumps' limit.
	{"vt_ids", R"(
		#include <cstdio>
		#include <sys/resource.h>
		#include <unistd.h>
		int main() {
			rlimit core{};
			getrlimit(RLIMIT_CORE, &core);
			std::printf("%d groups, core %llu %llu\n", getgroups(0, nullptr),
				static_cast<unsigned long long>(core.rlim_cur), static_cast<unsigned long long>(core.rlim_max));
		})"},
	// Memory held by the run as a whole: five processes at once, SysV
	// segments filled and detached, memfd files, files in its folder.
	{"vt_five", R"(
		#include <cstdlib>
		#include <cstring>
		#include <sys/wait.h>
		#include <unistd.h>
		int main() {
			int ready[2], done[2];
			if (pipe(ready) != 0 || pipe(done) != 0) return 1;
			for (int i = 0; i < 5; ++i) {
				if (fork() != 0) continue;
				close(ready[0]);
				close(done[1]);
				char *volatile p = static_cast<char *>(std::malloc(40 << 20));
				if (!p) _exit(1);
				std::memset(p, 1, 40 << 20);
				(void)!write(ready[1], "x", 1);
				close(ready[1]);
				char c;
				(void)!read(done[0], &c, 1);
				_exit(p[12345] == 1 ? 0 : 2);
			}
			close(ready[1]);
			int n = 0;
			char c;
			while (read(ready[0], &c, 1) == 1) ++n;
			close(done[1]);
			int status = 0, bad = 0;
			while (wait(&status) > 0) bad += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
			return n == 5 && bad == 0 ? 0 : 3;
		})"},
	{"vt_shm", R"(
		#include <cstring>
		#include <sys/shm.h>
		int main() {
			for (int i = 0; i < 4; ++i) {
				int id = shmget(IPC_PRIVATE, 40 << 20, IPC_CREAT | 0600);
				if (id < 0) return 1;
				void *p = shmat(id, nullptr, 0);
				if (p == reinterpret_cast<void *>(-1)) return 2;
				std::memset(p, 1, 40 << 20);
				shmdt(p);
			}
		})"},
	{"vt_memfd", R"(
		#include <sys/mman.h>
		#include <unistd.h>
		static char chunk[1 << 20];
		int main() {
			int fd = memfd_create("kept", 0);
			for (int i = 0; i < 160; ++i) if (write(fd, chunk, sizeof chunk) != sizeof chunk) return 1;
		})"},
	// Address space far beyond the limit, reserved and never used.
	{"vt_reserve", R"(
		#include <sys/mman.h>
		int main() {
			for (int i = 0; i < 8; ++i)
				if (mmap(nullptr, 100 << 20, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED) return 1;
		})"},
	{"vt_tmpfs", R"(
		#include <cstdio>
		static char chunk[1 << 20];
		int main() {
			std::FILE *f = std::fopen("scratch", "w");
			for (int i = 0; i < 160; ++i) if (std::fwrite(chunk, 1, sizeof chunk, f) != sizeof chunk) return 1;
			return std::fclose(f) == 0 ? 0 : 2;
		})"},
};

struct Row {
	const char *program;
	Limits limits;
	::Run::End end;
	int code;            // the status or signal; -1: any
	const char *output;  // nullptr: any
	bool wrote_file;
};

// The limits of the rows that end at one: Sleepy at 1 s of wall-clock
// time, Busy and Quick at their CPU time.
const Limits Sleepy = {2, 1, 256ULL << 20, Cap, 16};
const Limits Busy = {1, 120, 256ULL << 20, Cap, 16};
const Limits Quick = {0.2, 120, 256ULL << 20, Cap, 16};
const Limits Few = {2, 120, 256ULL << 20, Cap, 8};

const Row Rows[] = {
	{"vt_file", Normal, ::Run::End::Exited, 0, "file 42\n", true},
	{"vt_stdout", Normal, ::Run::End::Exited, 0, "42\n", false},
	{"vt_exit3", Normal, ::Run::End::Exited, 3, "", false},
	{"vt_abort", Normal, ::Run::End::Signalled, SIGABRT, "", false},
	{"vt_loop", Busy, ::Run::End::CpuTime, SIGXCPU, "", false},
	{"vt_loop_deaf", Busy, ::Run::End::CpuTime, SIGKILL, "", false},
	{"vt_spin", Quick, ::Run::End::CpuTime, 0, "", false},
	{"vt_sleep", Sleepy, ::Run::End::WallTime, -1, "", false},
	{"vt_bomb", Sleepy, ::Run::End::WallTime, -1, "", false},
	{"vt_children", Normal, ::Run::End::Exited, 0, "15\n", false},
	// Each run's processes limit is its own, after a run under another.
	{"vt_children", Few, ::Run::End::Exited, 0, "7\n", false},
	{"vt_8gib", Normal, ::Run::End::Memory, SIGSYS, "", false},
	{"vt_300mib", Normal, ::Run::End::Memory, SIGSYS, "", false},
	{"vt_100mib", Normal, ::Run::End::Exited, 0, "", false},
	{"vt_deep", Normal, ::Run::End::Exited, 0, "", false},
	{"vt_2gib_stdout", Normal, ::Run::End::Output, SIGXFSZ, nullptr, false},
	{"vt_2gib_file", Normal, ::Run::End::Output, SIGXFSZ, nullptr, true},
	{"vt_2gib_scratch", Normal, ::Run::End::Output, SIGXFSZ, "", false},
	{"vt_fill", Normal, ::Run::End::Exited, 0, "bounded bounded\n", false},
	{"vt_2gib_deaf", Normal, ::Run::End::Output, 0, nullptr, false},
	{"vt_hide", Normal, ::Run::End::Exited, 0, "hidden\n", true},
	{"vt_hide_stdout", Normal, ::Run::End::Exited, 0, "hidden\n", false},
	{"vt_link", Normal, ::Run::End::Exited, 0, "", true},
	{"vt_closed", Normal, ::Run::End::Exited, 0, "", false},
	{"vt_setsid", Normal, ::Run::End::Exited, 0, "left\n", false},
	{"vt_delete", Normal, ::Run::End::Exited, 0, "done\n", false},
	{"vt_answers", Normal, ::Run::End::Exited, 0, "", false},
	{"vt_folder", Normal, ::Run::End::Exited, 0, "nerix.in\na user\nNoNewPrivs:\t1\nSeccomp:\t2\nlo\n3 descriptors\n", false},
	{"vt_write", Normal, ::Run::End::Exited, 0, "", false},
	{"vt_others", Normal, ::Run::End::Exited, 0, "0\n", false},
	{"vt_unreaped", Normal, ::Run::End::Exited, 0, "refused\n", false},
	{"vt_foreign", Normal, ::Run::End::Exited, 0, "refused\n", false},
	{"vt_answer_flood", Normal, ::Run::End::Output, 0, "file 42\n", true},
	{"vt_2gib_file_deaf", Normal, ::Run::End::Output, 0, nullptr, true},
	{"vt_keys", Normal, ::Run::End::Exited, 0, "refused refused\n", false},
	{"vt_calls", Normal, ::Run::End::Exited, 0,
		"io_uring_setup EPERM\nuserfaultfd EPERM\nperf_event_open EPERM\nunshare EPERM\nclone EPERM\n"
		"clone3 ENOSYS\nprocess_vm_readv EPERM\nset_mempolicy EPERM\npersonality EPERM\n"
		"personality32 served\nptrace EPERM\nfallocate EOPNOTSUPP\n", false},
	{"vt_sigchld", Normal, ::Run::End::Exited, 0, "refused refused served\n", false},
	{"vt_mremap", Normal, ::Run::End::Memory, SIGSYS, "", false},
	// A run's IPC is its own: the second does not find the first's.
	{"vt_ipc", Normal, ::Run::End::Exited, 0, "absent\n", false},
	{"vt_ipc", Normal, ::Run::End::Exited, 0, "absent\n", false},
	// Its processes are numbered afresh: the second does not learn of
	// the first's, nor of the 15 children that vt_children made before.
	{"vt_proc", Normal, ::Run::End::Exited, 0, "2, pid 2\n", false},
	{"vt_children", Normal, ::Run::End::Exited, 0, "15\n", false},
	{"vt_proc", Normal, ::Run::End::Exited, 0, "2, pid 2\n", false},
	{"vt_readonly", Normal, ::Run::End::Exited, 0, "", false},
	{"vt_ids", Normal, ::Run::End::Exited, 0, "0 groups, core 0 0\n", false},
};

std::string Name(::Run::End end)
{
	const char *names[] = {"Exited", "Signalled", "CpuTime", "WallTime", "Memory", "Output"};
	return names[static_cast<int>(end)];
}

fs::path Path(const std::string &name)
{
	return Box / name;
}

class Sandbox : public ::testing::Test {
protected:
	static fs::path Input(const std::string &text)
	{
		static int n = 0;
		fs::path p = Base / "inputs" / std::to_string(++n);
		Write(p, text);
		return p;
	}
};

// Every row, one after another on one Runner. After each: nothing of it
// runs, no output is near 2 GiB, and what the runs must not touch is as
// it was: the answers beside the runs' folder, the programs, the input,
// and every earlier run's outputs, kept while their Runs are. When the
// Runs go, their files are emptied (later runs take them), so that TMPDIR
// holds the outputs of the runs not yet judged alone.
TEST_F(Sandbox, Rows)
{
	fs::path input = Input("42\n");
	std::vector<std::pair<::Run, std::string>> outputs;
	for (const Row &row : Rows) {
		SCOPED_TRACE(row.program);
		::Run run = Shared->run(Box, {Path(row.program).string()}, input, row.limits);
		EXPECT_EQ(Name(run.end), Name(row.end));
		if (row.code >= 0) {
			EXPECT_EQ(run.code, row.code);
		}
		EXPECT_EQ(run.wrote_file, row.wrote_file);
		std::string out = Read(run.output);
		if (row.output != nullptr) {
			EXPECT_EQ(out, row.output);
		}
		EXPECT_LE(out.size(), Cap);
		EXPECT_EQ(Running(Path(row.program)), 0);
		EXPECT_EQ(Read(input), "42\n");
		EXPECT_EQ(Read(Base / "nerix.ok"), "the answer\n");
		for (const Source &p : Sources)
			EXPECT_TRUE(fs::is_regular_file(Path(p.name))) << p.name;
		for (const auto &[earlier, text] : outputs)
			EXPECT_EQ(Read(earlier.output), text) << earlier.output;
		outputs.emplace_back(std::move(run), out);
	}
	outputs.clear();
	for (const fs::directory_entry &e : fs::directory_iterator(Shared->programs().parent_path() / "out"))
		EXPECT_EQ(fs::file_size(e.path()), 0U) << e.path();
	// The runs' copy of the input is as it was; a run's files, another's
	// before, hold its own output alone.
	::Run again = Shared->run(Box, {Path("vt_file").string()}, input, Normal);
	EXPECT_EQ(Read(again.output), "file 42\n");
	EXPECT_EQ(Read(again.standard_output), "not this\n");
}

// Time is the run's own CPU time, of all its processes; memory its peak.
TEST_F(Sandbox, Readings)
{
	::Run loop = Shared->run(Box, {Path("vt_loop").string()}, Input(""), Busy);
	EXPECT_GT(loop.cpu_seconds, Busy.cpu_seconds);
	EXPECT_LT(loop.cpu_seconds, Busy.cpu_seconds + 3);
	::Run orphan = Shared->run(Box, {Path("vt_orphan").string()}, Input(""), Normal);
	EXPECT_EQ(orphan.end, ::Run::End::Exited);
	EXPECT_GE(orphan.cpu_seconds, 0.5);
	::Run unreaped = Shared->run(Box, {Path("vt_unreaped").string()}, Input(""), Normal);
	EXPECT_EQ(unreaped.end, ::Run::End::Exited);
	EXPECT_GE(unreaped.cpu_seconds, 0.5) << Read(unreaped.output);
	::Run sleep = Shared->run(Box, {Path("vt_sleep").string()}, Input(""), Sleepy);
	EXPECT_LT(sleep.cpu_seconds, 0.5);
	EXPECT_GE(sleep.wall_seconds, 1.0);
	// What the wall clock stopped is counted: a limit far beyond its CPU
	// time, to have it on a busy machine.
	::Run stopped = Shared->run(Box, {Path("vt_spin_sleep").string()}, Input(""), {100, 5, 256ULL << 20, Cap, 16});
	EXPECT_EQ(stopped.end, ::Run::End::WallTime);
	EXPECT_GE(stopped.cpu_seconds, 0.2);
	::Run small = Shared->run(Box, {Path("vt_stdout").string()}, Input("x"), Normal);
	EXPECT_GT(small.peak_bytes, 0U);
	EXPECT_LT(small.peak_bytes, 100U << 20);
	::Run big = Shared->run(Box, {Path("vt_100mib").string()}, Input(""), Normal);
	EXPECT_GE(big.peak_bytes, 100U << 20);
	EXPECT_LT(big.peak_bytes, Normal.memory_bytes);
}

// Whether a run's memory is counted whole, by a cgroup of its own: as
// root, wherever a memory controller is mounted.
bool MemoryPerRun()
{
	bool mounted = fs::exists("/sys/fs/cgroup/memory/memory.limit_in_bytes") ||
		Read("/sys/fs/cgroup/cgroup.controllers").find("memory") != std::string::npos;
	if (geteuid() == 0) {
		EXPECT_EQ(Shared->memory_per_run(), mounted);
	}
	return Shared->memory_per_run();
}

// A run's memory is all its processes and what they keep in memory, held
// at once: counted whole by its cgroup, killed at the limit, its peak the
// group's. Without one, each process is limited alone, and these runs
// pass under a limit they go over together.
TEST_F(Sandbox, MemoryOfTheRun)
{
	struct Case {
		const char *program;
		unsigned long long held;  // what it holds at once
	};
	const Case cases[] = {
		{"vt_five", 200ULL << 20},
		{"vt_shm", 160ULL << 20},
		{"vt_memfd", 160ULL << 20},
		{"vt_tmpfs", 160ULL << 20},
	};
	// Files in memory are held to the cap: here far above the memory.
	const Limits room = {2, 120, 256ULL << 20, 256ULL << 20, 16};
	const Limits tight = {2, 120, 128ULL << 20, 256ULL << 20, 16};
	bool whole = MemoryPerRun();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.program);
		::Run fits = Shared->run(Box, {Path(c.program).string()}, Input(""), room);
		EXPECT_EQ(Name(fits.end), "Exited");
		EXPECT_EQ(fits.code, 0);
		if (whole) {
			EXPECT_GE(fits.peak_bytes, c.held);
			EXPECT_LT(fits.peak_bytes, room.memory_bytes);
		}
		::Run over = Shared->run(Box, {Path(c.program).string()}, Input(""), tight);
		EXPECT_EQ(Name(over.end), whole ? "Memory" : "Exited");
	}
	// Memory counted whole, address space is not limited; else it is
	// what holds each process.
	::Run reserve = Shared->run(Box, {Path("vt_reserve").string()}, Input(""), tight);
	EXPECT_EQ(Name(reserve.end), "Exited");
	EXPECT_EQ(reserve.code, whole ? 0 : 1);
}

// Each run's root is its own, however many runs its slot made before: as
// many mounts each time, none left by an earlier one.
TEST_F(Sandbox, RootsAlike)
{
	std::string first;
	for (int i = 0; i < 3; ++i) {
		::Run run = Shared->run(Box, {Path("vt_mounts").string()}, Input(""), Normal);
		std::string mounts = Read(run.output);
		EXPECT_EQ(run.end, ::Run::End::Exited);
		if (i == 0)
			first = mounts;
		EXPECT_EQ(mounts, first) << i;
	}
}

// As root, a slot's keeper serves its runs one after another. One that
// died is made anew at the next run; one that does not answer in time is
// killed, its run stopped at the wall clock, told with the CPU time it took
// (not that of the runs before it), and the next run has a new one. Not as
// root, each run has a keeper of its own, which the same holds of.
TEST_F(Sandbox, KeepersMadeAnew)
{
	fs::path input = Input("42\n");
	::Run spin = Shared->run(Box, {Path("vt_spin").string()}, input, Normal);
	EXPECT_GE(spin.cpu_seconds, 0.5);
	if (geteuid() == 0) {
		std::vector<pid_t> keepers = Keepers();
		EXPECT_FALSE(keepers.empty());
		for (pid_t pid : keepers) {
			EXPECT_EQ(kill(pid, SIGKILL), 0);
			EXPECT_TRUE(Within([pid] { return Read("/proc/" + std::to_string(pid) + "/stat").find(") Z ") != std::string::npos; }));
		}
		::Run again = Shared->run(Box, {Path("vt_stdout").string()}, input, Normal);
		EXPECT_EQ(Read(again.output), "42\n");
		spin = Shared->run(Box, {Path("vt_spin").string()}, input, Normal);
		EXPECT_GE(spin.cpu_seconds, 0.5);
	}
	::Run stopped;
	std::thread run([&] { stopped = Shared->run(Box, {Path("vt_sleep").string()}, input, Sleepy); });
	EXPECT_TRUE(Within([] { return Running(Path("vt_sleep")) > 0; }));
	std::vector<pid_t> keepers = Keepers();
	for (pid_t pid : keepers)
		EXPECT_EQ(kill(pid, SIGSTOP), 0);
	run.join();
	for (pid_t pid : Keepers())
		(void)kill(pid, SIGCONT);
	EXPECT_EQ(Name(stopped.end), "WallTime");
	EXPECT_LT(stopped.cpu_seconds, 0.5);
	EXPECT_GE(stopped.wall_seconds, Sleepy.wall_seconds);
	EXPECT_EQ(Running(Path("vt_sleep")), 0);
	::Run after = Shared->run(Box, {Path("vt_stdout").string()}, input, Normal);
	EXPECT_EQ(Read(after.output), "42\n");
}

// Runs at once from threads, each with its own input, hostile ones beside
// them: each output is its own run's, and each run has its own count of
// processes.
TEST_F(Sandbox, RunsAtOnce)
{
	const int threads = 8;
	std::vector<fs::path> inputs;
	for (int i = 0; i < threads; ++i)
		inputs.push_back(Input(std::to_string(i) + "\n"));
	std::vector<std::string> got(threads);
	std::vector<std::thread> pool;
	for (int i = 0; i < threads; ++i)
		pool.emplace_back([&, i] {
			try {
				for (int k = 0; k < 4; ++k) {
					const char *program = i % 4 == 0 ? "vt_delete" : i % 4 == 1 ? "vt_children" : "vt_stdout";
					::Run run = Shared->run(Box, {Path(program).string()}, inputs[i], Normal);
					got[i] += Read(run.output);
				}
			} catch (const std::exception &e) {
				got[i] = e.what();
			}
		});
	for (std::thread &t : pool)
		t.join();
	for (int i = 0; i < threads; ++i) {
		std::string line = i % 4 == 0 ? "done\n" : i % 4 == 1 ? "15\n" : std::to_string(i) + "\n";
		EXPECT_EQ(got[i], line + line + line + line) << i;
	}
}

// A run that cannot be made is an error with its reason, never a verdict.
TEST_F(Sandbox, Faults)
{
	struct Case {
		fs::path box;
		std::vector<std::string> argv;
		fs::path input;
		const char *reason;
	};
	fs::copy_file(Path("vt_stdout"), Base / "unseen", fs::copy_options::overwrite_existing);
	fs::create_directory(Shared->programs() / "made");
	const Case cases[] = {
		{Box, {(Box / "none").string()}, Input("1\n"), "cannot execute the submission"},
		// Programs that the run does not see: elsewhere, and in another
		// program's folder.
		{Box, {(Base / "unseen").string()}, Input("1\n"), "cannot execute the submission"},
		{Box, {(Other / "vt_stdout").string()}, Input("1\n"), "cannot execute the submission"},
		{Box, {Path("vt_stdout").string()}, Base / "no input", "no input"},
		{Box, {Path("vt_stdout").string()}, Base, "not a regular file"},
		{Box, {}, Input("1\n"), "needs a program"},
		{Box, {Path("vt_stdout").string(), std::string(200 << 10, 'x')}, Input("1\n"), "command line is too long"},
		// A folder that box() did not make.
		{Shared->programs() / "made", {Path("vt_stdout").string()}, Input("1\n"), "not a folder of the runs' programs"},
		{Shared->programs(), {Path("vt_stdout").string()}, Input("1\n"), "not a folder of the runs' programs"},
		{Base, {Path("vt_stdout").string()}, Input("1\n"), "not a folder of the runs' programs"},
	};
	for (const Case &c : cases) {
		try {
			Shared->run(c.box, c.argv, c.input, Normal);
			ADD_FAILURE() << c.reason << ": no error";
		} catch (const std::runtime_error &e) {
			EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
		}
	}
}

// What a run sees of the machine: the system's folders and the programs,
// where links lead.
TEST_F(Sandbox, Sees)
{
	fs::create_symlink("/usr/bin/env", Base / "env");
	fs::create_symlink(Path("vt_stdout"), Base / "program");
	fs::create_directory_symlink(Base, Shared->programs() / "out");
	const std::pair<fs::path, bool> cases[] = {
		{"/usr/bin/env", true},
		{"/etc/passwd", true},
		{Path("vt_stdout"), true},
		{Shared->programs() / "none", true},
		{Base / "env", true},
		{Base / "program", true},
		{"/usr/../root", false},
		{Base / "nerix.ok", false},
		{Shared->programs() / "out/nerix.ok", false},
		{Shared->programs().parent_path() / "out", false},
		{"/usrx", false},
		{"/", false},
	};
	for (const auto &[path, seen] : cases)
		EXPECT_EQ(Shared->sees(path), seen) << path;
	fs::remove(Shared->programs() / "out");
}

// A compile: its own folder, writable, holding the source alone; no input;
// its messages, out and errors; its limits; what it leaves copied out.
TEST_F(Sandbox, Compiles)
{
	struct Case {
		const char *name;      // the source's
		std::string source;
		std::vector<std::string> argv;
		Limits limits;
		::Run::End end;
		bool made;             // it exits 0
		const char *messages;  // a part of them
		std::set<std::string> kept;  // what the box then holds
	};
	const std::string programs = Shared->programs().string();
	const std::string sh = "/bin/sh";
	// Each file within the cap, together over it.
	const Limits small = {60, 120, 1ULL << 30, 1 << 20, 16};
	const Case cases[] = {
		{"-v.cpp", "#include <cstdio>\nint main() { std::puts(\"made\"); }\n",
			{Compiler, "-o", "program", "./-v.cpp"}, Normal, ::Run::End::Exited, true, "", {"-v.cpp", "program"}},
		// What it embeds at compile time is what it sees: no answer, and,
		// not as root, no file of root's.
		{"answer.c", std::string("__asm__(\".incbin \\\"") + (Base / "nerix.ok").string() + "\\\"\");\nint main() {}\n",
			{Compiler, "-x", "c", "-o", "program", "./answer.c"}, Normal, ::Run::End::Exited, false, "nerix.ok", {"answer.c"}},
		{"shadow.c", "__asm__(\".incbin \\\"/etc/shadow\\\"\");\nint main() {}\n",
			{Compiler, "-x", "c", "-o", "program", "./shadow.c"}, Normal, ::Run::End::Exited, false, "shadow", {"shadow.c"}},
		{"s", "", {sh, "-c", "echo out; echo errors >&2; cat; exit 3"}, Normal, ::Run::End::Exited, false,
			"out\nerrors\n", {"s"}},
		// No program: not another's, not its own.
		{"s", "", {sh, "-c", "echo \"[$(ls -A " + programs + ")]\""}, Normal, ::Run::End::Exited, true,
			"[]\n", {"s"}},
		// Files and folders are kept, links and what cannot be read not.
		{"s", "", {sh, "-c", "mkdir -p d/e && echo x >d/e/f && chmod 0 d/e/f d/e && ln -s /etc/passwd link && "
			"mkfifo fifo && chmod 0 ."}, Normal, ::Run::End::Exited, true, "", {"s", "d", "d/e", "d/e/f"}},
		{"s", "", {sh, "-c", "while :; do :; done"}, Quick, ::Run::End::CpuTime, false, "", {}},
		{"s", "", {sh, "-c", "head -c 2000000 /dev/zero >big"}, small, ::Run::End::Output, false, "", {}},
		{"s", "", {sh, "-c", "for f in 1 2 3; do head -c 900000 /dev/zero >$f || exit 1; done"}, small,
			::Run::End::Output, false, "", {}},
	};
	fs::path made;  // the first case's
	for (const Case &c : cases) {
		SCOPED_TRACE(c.argv.back());
		fs::path source = Base / "sources" / std::to_string(&c - cases) / c.name;
		Write(source, c.source);
		fs::path box = Shared->box();
		if (made.empty())
			made = box;
		::Run run = Shared->compile(box, c.argv, source, c.limits);
		EXPECT_EQ(Name(run.end), Name(c.end));
		EXPECT_EQ(run.end == ::Run::End::Exited && run.code == 0, c.made) << run.code;
		std::string messages = Read(run.output);
		EXPECT_NE(messages.find(c.messages), std::string::npos) << messages;
		if (c.end != ::Run::End::Exited || c.kept.empty())
			continue;
		std::set<std::string> kept;
		for (auto i = fs::recursive_directory_iterator(box); i != fs::recursive_directory_iterator(); ++i)
			kept.insert(fs::relative(i->path(), box).string());
		EXPECT_EQ(kept, c.kept);
	}
	// The program made runs from its box, which runs see.
	ASSERT_FALSE(made.empty());
	::Run run = Shared->run(made, {(made / "program").string()}, Input(""), Normal);
	EXPECT_EQ(Read(run.output), "made\n");
}

// The folders of the groups of the Runner's runs, where it made them
// (named as its folder), and of its runs' groups in them.
std::vector<fs::path> Groups(const fs::path &runner)
{
	sandbox::Cgroups found = sandbox::FindCgroups("/sys/fs/cgroup", Read("/proc/self/cgroup"));
	std::vector<fs::path> groups;
	for (const fs::path &parent : {found.memory, found.pids, found.top}) {
		std::error_code e;
		fs::path group = parent / runner.filename();
		if (parent.empty() || !fs::is_directory(group, e))
			continue;
		groups.push_back(group);
		for (const fs::directory_entry &run : fs::directory_iterator(group, e))
			if (run.is_directory(e))
				groups.push_back(run.path());
	}
	return groups;
}

// The Runner takes everything it made with it, also what is unreadable,
// and removes a link, never what it leads to; a run's group goes with
// the run, the Runner's with the Runner, and under v1 the pids group of a
// run's slot, which its later runs take, with the Runner too.
TEST(Runner, RemovesItsFolder)
{
	fs::path root;
	fs::path outside = Base / "outside";
	Write(outside / "kept", "kept\n");
	{
		Runner r;
		root = r.programs().parent_path();
		// One folder a hierarchy: v1's memory and pids, or v2's.
		bool v1 = fs::exists("/sys/fs/cgroup/memory/memory.limit_in_bytes");
		size_t groups = Groups(root).size();
		EXPECT_EQ(groups, !r.memory_per_run() ? 0U : v1 ? 2U : 1U);
		Write(r.programs() / "closed/deep/file", "x");
		fs::create_directory_symlink(outside, r.programs() / "link");
		fs::permissions(r.programs() / "closed/deep", fs::perms::none);
		fs::permissions(r.programs() / "closed", fs::perms::none);
		// A run sees its own Runner's programs only.
		fs::path box = r.box();
		fs::copy_file(Path("vt_stdout"), box / "vt_stdout");
		::Run run = r.run(box, {(box / "vt_stdout").string()}, Base / "nerix.ok", Normal);
		EXPECT_EQ(Read(run.output), "the answer\n");
		EXPECT_TRUE(fs::exists(run.output));
		EXPECT_EQ(Groups(root).size(), groups + (r.memory_per_run() && v1 ? 1 : 0));
	}
	EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
	EXPECT_TRUE(Groups(root).empty());
	EXPECT_EQ(Read(outside / "kept"), "kept\n");
}

// The runs' folder is seen where the system's folders are not.
TEST(Runner, RefusesASystemFolder)
{
	std::string kept = std::getenv("TMPDIR");
	setenv("TMPDIR", "/dev/shm", 1);
	try {
		Runner r;
		ADD_FAILURE() << "a Runner in /dev/shm";
	} catch (const std::runtime_error &e) {
		EXPECT_NE(std::string(e.what()).find("cannot be in /dev"), std::string::npos) << e.what();
	}
	setenv("TMPDIR", kept.c_str(), 1);
	for (const fs::directory_entry &e : fs::directory_iterator("/dev/shm"))
		EXPECT_EQ(e.path().filename().string().rfind("verif-try.", 0), std::string::npos) << e.path();
}

// A TMPDIR with less room than a run's outputs may take: a write of them
// could fail there, which would be told as the run's fault. The run is
// refused, with the reason: with less than the cap, and with less than
// twice it, standard output and nerix.out, reserved before the run. (A
// file system this small is mounted as root.)
TEST(Runner, RoomForOutput)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "not root: no file system of its own to fill";
	for (const char *size : {"size=512k", "size=1536k"}) {
		SCOPED_TRACE(size);
		fs::path small = Base / "small";
		fs::create_directories(small);
		if (mount("tmpfs", small.c_str(), "tmpfs", 0, size) != 0 && errno == EPERM)
			GTEST_SKIP() << "root, but no mount here: " << std::strerror(errno);
		std::string kept = std::getenv("TMPDIR");
		setenv("TMPDIR", small.c_str(), 1);
		try {
			Runner r;
			fs::path box = r.box();
			fs::copy_file(Path("vt_stdout"), box / "vt_stdout");
			r.run(box, {(box / "vt_stdout").string()}, Base / "nerix.ok", Normal);
			ADD_FAILURE() << "a run with less room than its outputs' caps";
		} catch (const std::runtime_error &e) {
			EXPECT_NE(std::string(e.what()).find("less room"), std::string::npos) << e.what();
		}
		setenv("TMPDIR", kept.c_str(), 1);
		EXPECT_EQ(umount(small.c_str()), 0);
	}
}

// Each run's outputs go once it is judged: TMPDIR needs room for the runs
// under way only, here many fewer than the runs that each write near the
// cap. (A file system this small is mounted as root.)
TEST(Runner, OutputsGoWithTheirRuns)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "not root: no file system of its own to fill";
	fs::path small = Base / "small_outputs";
	fs::create_directories(small);
	if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=6m") != 0 && errno == EPERM)
		GTEST_SKIP() << "root, but no mount here: " << std::strerror(errno);
	std::string kept = std::getenv("TMPDIR");
	setenv("TMPDIR", small.c_str(), 1);
	try {
		Runner r;
		fs::path box = r.box();
		fs::copy_file(Path("vt_near_cap"), box / "vt_near_cap");
		for (int i = 0; i < 12; ++i) {
			::Run run = r.run(box, {(box / "vt_near_cap").string()}, Base / "nerix.ok", Normal);
			EXPECT_EQ(Name(run.end), "Exited");
			EXPECT_EQ(fs::file_size(run.standard_output), Cap - 1);
		}
	} catch (const std::runtime_error &e) {
		ADD_FAILURE() << e.what();
	}
	setenv("TMPDIR", kept.c_str(), 1);
	EXPECT_EQ(umount(small.c_str()), 0);
}

// A Runner that is killed leaves nothing running: its keepers end the
// runs under way when their socket closes. The run here would sleep for
// an hour.
TEST(Runner, GoneWithItsRunner)
{
	int pipe_fds[2];
	ASSERT_EQ(pipe(pipe_fds), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		close(pipe_fds[0]);
		try {
			Runner r;
			fs::path box = r.box();
			fs::copy_file(Path("vt_sleep"), box / "vt_sleep");
			std::string path = (box / "vt_sleep").string() + "\n";
			if (write(pipe_fds[1], path.data(), path.size()) != static_cast<ssize_t>(path.size()))
				_exit(1);
			r.run(box, {(box / "vt_sleep").string()}, Base / "nerix.ok", {2, 3600, 256ULL << 20, Cap, 16});
		} catch (...) {
		}
		_exit(1);
	}
	close(pipe_fds[1]);
	std::string line;
	char c = 0;
	while (read(pipe_fds[0], &c, 1) == 1 && c != '\n')
		line += c;
	close(pipe_fds[0]);
	fs::path program = line;
	EXPECT_TRUE(Within([&program] { return Running(program) > 0; })) << program;
	EXPECT_EQ(kill(child, SIGKILL), 0);
	int status = 0;
	EXPECT_EQ(waitpid(child, &status, 0), child);
	EXPECT_TRUE(Within([&program] { return Running(program) == 0; }));
	Stop(program);
	// Its cgroups, emptied, which it could not remove.
	sandbox::Cgroups found = sandbox::FindCgroups("/sys/fs/cgroup", Read("/proc/self/cgroup"));
	std::string name = program.parent_path().parent_path().parent_path().filename().string();
	for (const fs::path &hierarchy : {found.memory, found.pids}) {
		std::error_code e;
		if (found.version == sandbox::Cgroups::Version::None || !fs::is_directory(hierarchy / name, e))
			continue;
		for (const fs::directory_entry &group : fs::directory_iterator(hierarchy / name)) {
			if (group.is_directory()) {
				EXPECT_TRUE(Within([&group] { return rmdir(group.path().c_str()) == 0; })) << group.path();
			}
		}
		EXPECT_EQ(rmdir((hierarchy / name).c_str()), 0) << hierarchy / name;
	}
}

// A TMPDIR given relative to the working folder works as the absolute one.
TEST(Runner, RelativeTmpdir)
{
	std::string kept = std::getenv("TMPDIR");
	fs::path here = fs::current_path();
	fs::create_directories(Base / "relative");
	fs::current_path(Base);
	setenv("TMPDIR", "relative", 1);
	{
		Runner r;
		EXPECT_TRUE(r.programs().is_absolute()) << r.programs();
		fs::path box = r.box();
		fs::copy_file(Path("vt_stdout"), box / "vt_stdout");
		::Run run = r.run(box, {(box / "vt_stdout").string()}, Base / "nerix.ok", Normal);
		EXPECT_EQ(Read(run.output), "the answer\n");
	}
	setenv("TMPDIR", kept.c_str(), 1);
	fs::current_path(here);
}

// The cgroup files, on a folder made here as the kernel would show them:
// cgroup v2's above all, which this machine may not mount.
class CgroupFiles : public ::testing::Test {
protected:
	fs::path root;
	void SetUp() override
	{
		root = Base / "cgroups" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
		fs::create_directories(root);
	}
	void Files(const std::vector<std::pair<std::string, std::string>> &files)
	{
		for (const auto &[name, text] : files)
			Write(root / name, text);
	}
};

using sandbox::Cgroups;

std::string VersionName(Cgroups::Version v)
{
	return v == Cgroups::Version::V2 ? "v2" : v == Cgroups::Version::V1 ? "v1" : "none";
}

TEST_F(CgroupFiles, Found)
{
	struct Case {
		const char *name;
		std::vector<std::pair<std::string, std::string>> files;
		const char *own;        // /proc/self/cgroup
		const char *version;
		const char *memory, *pids;  // under the root; "" for none
	};
	const std::string v1 = "12:pids:/p/q\n4:cpu,memory:/m\n1:name=systemd:/s\n0::/\n";
	const Case cases[] = {
		{"v2", {{"cgroup.controllers", "cpuset cpu io memory pids\n"}}, "0::/a/b\n", "v2", "a/b", "a/b"},
		{"v2 at the root", {{"cgroup.controllers", "memory pids\n"}}, "0::/\n", "v2", "", ""},
		{"hybrid, memory on v2", {{"unified/cgroup.controllers", "memory pids\n"}}, "0::/u\n", "v2",
			"unified/u", "unified/u"},
		{"v2 without pids", {{"cgroup.controllers", "cpu io memory\n"}}, "0::/a\n", "none", "", ""},
		{"v2, own group unknown", {{"cgroup.controllers", "memory pids\n"}}, "1:name=systemd:/\n", "none", "",
			""},
		{"v1", {{"memory/memory.limit_in_bytes", "0\n"}, {"pids/cgroup.procs", ""}}, v1.c_str(), "v1",
			"memory/m", "pids/p/q"},
		// Where v1 mounts memory but v2 has no memory controller.
		{"hybrid, memory on v1",
			{{"unified/cgroup.controllers", "\n"}, {"memory/memory.limit_in_bytes", "0\n"}, {"pids/cgroup.procs", ""}},
			v1.c_str(), "v1", "memory/m", "pids/p/q"},
		{"v1 without pids", {{"memory/memory.limit_in_bytes", "0\n"}}, v1.c_str(), "none", "", ""},
		{"nothing", {}, v1.c_str(), "none", "", ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		fs::remove_all(root);
		fs::create_directories(root);
		Files(c.files);
		Cgroups found = sandbox::FindCgroups(root, c.own);
		EXPECT_EQ(VersionName(found.version), c.version);
		if (found.version != Cgroups::Version::None) {
			EXPECT_EQ(found.memory, root / c.memory);
			EXPECT_EQ(found.pids, root / c.pids);
		} else {
			EXPECT_FALSE(found.why.empty());
		}
	}
}

// The limits written, and the usage read, in each version's files.
TEST_F(CgroupFiles, LimitsAndUsage)
{
	struct Case {
		const char *name;
		Cgroups::Version version;
		std::vector<std::pair<std::string, std::string>> files;  // as the kernel shows them
		std::vector<std::pair<std::string, std::string>> limits;  // as written; "-": not made
		unsigned long long peak, oom_kills;
	};
	const Case cases[] = {
		{"v2", Cgroups::Version::V2,
			{{"memory.max", "max\n"}, {"memory.swap.max", "max\n"}, {"pids.max", "max\n"},
				{"memory.peak", "123456789\n"},
				{"memory.events", "low 0\nhigh 0\nmax 7\noom 2\noom_kill 1\noom_group_kill 0\n"}},
			{{"memory.max", "67108864"}, {"memory.swap.max", "0"}, {"pids.max", "16"}}, 123456789, 1},
		// No swap counted, and a kernel without memory.peak: 0, the
		// largest process's is taken.
		{"v2, old kernel without swap", Cgroups::Version::V2,
			{{"memory.max", "max\n"}, {"pids.max", "max\n"}, {"memory.events", "oom 0\noom_kill 0\n"}},
			{{"memory.max", "67108864"}, {"memory.swap.max", "-"}, {"pids.max", "16"}}, 0, 0},
		{"v1", Cgroups::Version::V1,
			{{"memory.limit_in_bytes", "9223372036854771712\n"},
				{"memory.memsw.limit_in_bytes", "9223372036854771712\n"}, {"pids.max", "max\n"},
				{"memory.max_usage_in_bytes", "4096000\n"},
				{"memory.oom_control", "oom_kill_disable 0\nunder_oom 0\noom_kill 3\n"}},
			{{"memory.limit_in_bytes", "67108864"}, {"memory.memsw.limit_in_bytes", "67108864"},
				{"pids.max", "16"}},
			4096000, 3},
		{"v1 without swap", Cgroups::Version::V1,
			{{"memory.limit_in_bytes", "9223372036854771712\n"}, {"pids.max", "max\n"},
				{"memory.max_usage_in_bytes", "1\n"}, {"memory.oom_control", "oom_kill 0\n"}},
			{{"memory.limit_in_bytes", "67108864"}, {"memory.memsw.limit_in_bytes", "-"}, {"pids.max", "16"}},
			1, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		fs::remove_all(root);
		fs::create_directories(root);
		Files(c.files);
		sandbox::SetLimits(c.version, root, root, 64ULL << 20, 16);
		for (const auto &[name, text] : c.limits) {
			if (text == std::string("-")) {
				EXPECT_FALSE(fs::exists(root / name)) << name;
			} else {
				EXPECT_EQ(Read(root / name), text) << name;
			}
		}
		sandbox::Usage u = sandbox::ReadUsage(c.version, root);
		EXPECT_EQ(u.peak_bytes, c.peak);
		EXPECT_EQ(u.oom_kills, c.oom_kills);
	}
}

// Under v2 the Runner's group enables the controllers for its runs': in
// its parent when they are not yet there, then in itself; and where its
// own group cannot, the same in the hierarchy's root. Here the kernel
// makes no files in the folders made, so both are refused, and removed.
TEST_F(CgroupFiles, RunsGroupV2)
{
	Files({{"cgroup.controllers", "memory pids\n"}, {"cgroup.subtree_control", "cpu\n"},
		{"own/cgroup.subtree_control", "\n"}});
	Cgroups found = sandbox::FindCgroups(root, "0::/own\n");
	ASSERT_EQ(VersionName(found.version), "v2");
	Cgroups made = sandbox::MakeRunsGroup(found, "verif-try.test");
	EXPECT_EQ(Read(root / "own/cgroup.subtree_control"), "+memory +pids");
	EXPECT_EQ(Read(root / "cgroup.subtree_control"), "+memory +pids");
	EXPECT_EQ(VersionName(made.version), "none");
	EXPECT_NE(made.why.find("verif-try.test/cgroup.subtree_control"), std::string::npos) << made.why;
	EXPECT_FALSE(fs::exists(root / "own/verif-try.test"));
	EXPECT_FALSE(fs::exists(root / "verif-try.test"));
}

bool Compile(const Source &p)
{
	fs::path source = Base / "sources" / (std::string(p.name) + ".cpp");
	Write(source, p.source);
	std::string command = Compiler + " -std=c++17 -O2 -DANSWERS='\"" + Base.string() + "\"' -o '" +
		Path(p.name).string() + "' '" + source.string() + "'";
	return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	if (argc != 2) {
		std::fprintf(stderr, "usage: sandbox_test CXX\n");
		return 2;
	}
	Compiler = argv[1];
	// What the runs must not keep of their caller: SIGXFSZ ignored and
	// blocked (as verif-try ignores it), core dumps allowed, and as root,
	// a supplementary group.
	struct sigaction ignore {};
	ignore.sa_handler = SIG_IGN;
	sigset_t blocked;
	sigemptyset(&blocked);
	sigaddset(&blocked, SIGXFSZ);
	rlimit core{};
	getrlimit(RLIMIT_CORE, &core);
	core.rlim_cur = core.rlim_max;
	gid_t group = 0;
	if (sigaction(SIGXFSZ, &ignore, nullptr) != 0 || sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0 ||
		setrlimit(RLIMIT_CORE, &core) != 0 || (geteuid() == 0 && setgroups(1, &group) != 0))
		return 2;
	char name[] = "/tmp/sandbox_test_XXXXXX";
	if (mkdtemp(name) == nullptr)
		return 2;
	Base = name;
	// The Runner's folder in Base, beside the answers that no run may see.
	setenv("TMPDIR", name, 1);
	Write(Base / "nerix.ok", "the answer\n");
	Write(Base / "data/secret/1.ans", "the answer\n");
	Write(Base / "canary", "the answer\n");
	int status = 1;
	try {
		Shared = std::make_unique<Runner>();
		Box = Shared->box();
		Other = Shared->box();
		std::vector<std::thread> pool;
		std::vector<char> compiled(std::size(Sources));
		for (size_t i = 0; i < std::size(Sources); ++i)
			pool.emplace_back([&compiled, i] { compiled[i] = Compile(Sources[i]); });
		for (std::thread &t : pool)
			t.join();
		if (std::count(compiled.begin(), compiled.end(), 0) == 0) {
			fs::copy_file(Path("vt_stdout"), Other / "vt_stdout");
			status = RUN_ALL_TESTS();
		}
		else
			std::fprintf(stderr, "sandbox_test: a program does not compile\n");
	} catch (const std::exception &e) {
		std::fprintf(stderr, "sandbox_test: %s\n", e.what());
	}
	Shared.reset();
	fs::remove_all(Base);
	return status;
}
