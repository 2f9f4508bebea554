// The run's filter of system calls, which the keeper sets on the
// submission before its exec.
#include "internal.h"

#include <csignal>
#include <cstddef>

#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>

namespace sandbox {
namespace {

#if defined(__x86_64__)
constexpr __u32 Arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr __u32 Arch = AUDIT_ARCH_AARCH64;
#else
#error "the run's seccomp filter knows x86-64 and AArch64"
#endif

}  // namespace

// The run's filter of system calls.
//
// A request for more memory than the whole limit, at once, can only fail:
// the filter ends the run there with SIGSYS, which tells it (a run that
// goes over bit by bit gets ENOMEM from RLIMIT_AS, and ends as it will).
// The length is mmap's second argument and mremap's third.
//
// SIGCHLD may not be given a handler or be ignored: a process whose parent
// ignores it is reaped by the kernel, and its CPU time is counted nowhere,
// so a run could spend any amount of it in such children unseen. Asking
// how SIGCHLD is handled (no new action) is allowed.
//
// A system call of another architecture (x86-64's int 0x80, x32, AArch64's
// 32-bit calls) would pass the checks by other numbers: it fails, ENOSYS.
std::vector<sock_filter> RunFilter(unsigned long long limit)
{
	auto hi = static_cast<__u32>(limit >> 32U);
	auto lo = static_cast<__u32>(limit & 0xffffffffU);
	auto arg = [](int n, bool high) {
		return static_cast<__u32>(offsetof(seccomp_data, args) + n * sizeof(__u64) + (high ? 4 : 0));
	};
	const __u32 enosys = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);
	auto check = [&](int n) {
		// Over the limit: to the kill, 5 ahead; within: to 6.
		return std::vector<sock_filter>{
			BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(n, true)),
			BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, hi, 3, 0),
			BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, hi, 0, 3),
			BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(n, false)),
			BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, lo, 0, 1),
			BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
			BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
		};
	};
	// The kernel reads the signal as an int: its low half.
	const std::vector<sock_filter> sigchld = {
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(0, false)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SIGCHLD, 0, 5),
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(1, false)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(1, true)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
	};
	std::vector<sock_filter> f = {
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Arch, 1, 0),
		BPF_STMT(BPF_RET | BPF_K, enosys),
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
		BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, __X32_SYSCALL_BIT, 0, 1),
		BPF_STMT(BPF_RET | BPF_K, enosys),
#endif
		// To the first check, 3 ahead; the second, 9; SIGCHLD's, 15.
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mmap, 3, 0),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mremap, 9, 0),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rt_sigaction, 15, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
	};
	for (int n : {1, 2}) {
		std::vector<sock_filter> c = check(n);
		f.insert(f.end(), c.begin(), c.end());
	}
	f.insert(f.end(), sigchld.begin(), sigchld.end());
	return f;
}

}  // namespace sandbox
