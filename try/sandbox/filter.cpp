// The run's filter of system calls, which the keeper sets on the
// submission before its exec: every call is allowed but for the rules
// below, written by libseccomp for this machine's architecture.
//
// A request for more memory than the whole limit, at once, can only fail:
// the filter ends the run there with SIGSYS, which tells it. The length
// is mmap's second argument and mremap's third, compared whole.
//
// SIGCHLD may not be given a handler or be ignored: a process whose parent
// ignores it is reaped by the kernel, and its CPU time is counted nowhere,
// so a run could spend any amount of it in such children unseen. The
// kernel reads the signal as an int, its argument's low half, and the new
// action's address whole. Asking how SIGCHLD is handled (no new action) is
// allowed.
//
// A system call of another architecture (x86-64's int 0x80, x32, AArch64's
// 32-bit calls) would pass the rules by other numbers: it fails, ENOSYS.
//
// fallocate fails EOPNOTSUPP, as on a file system without it (the C
// library's posix_fallocate then writes instead): it reserves room past
// the output cap, which the kernel does not hold it to, in the Runner's
// file of its standard output, and could fill TMPDIR.
//
// Denied, EPERM: what a contest program never needs, the calls that
// Docker's default profile denies (Denied), new namespaces by clone, and
// a personality other than Linux's own. clone3, whose flags the filter
// cannot read, fails ENOSYS, and the C library then uses clone.
#include "internal.h"

#include <csignal>

#include <fcntl.h>
#include <linux/filter.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace sandbox {
namespace {

// By name, since not every architecture has each; docs/try.md lists them.
const char *const Denied[] = {
	// the kernel's keyring, which outlives the run
	"add_key", "keyctl", "request_key",
	// the kernel's own programs, tracing and faults
	"bpf", "perf_event_open", "userfaultfd", "lookup_dcookie",
	// io_uring, whose work is done by kernel threads
	"io_uring_setup", "io_uring_enter", "io_uring_register",
	// kernel modules and other kernels
	"init_module", "finit_module", "delete_module", "create_module", "query_module",
	"get_kernel_syms", "kexec_load", "kexec_file_load", "reboot",
	// mounting, and the namespaces of others
	"mount", "umount", "umount2", "pivot_root", "fsopen", "fsconfig", "fsmount", "fspick",
	"move_mount", "open_tree", "mount_setattr", "unshare", "setns", "chroot",
	// other processes and their memory
	"ptrace", "process_vm_readv", "process_vm_writev", "kcmp", "pidfd_getfd",
	"name_to_handle_at", "open_by_handle_at",
	// the machine's clock, swap, accounting, quotas and logs
	"settimeofday", "clock_settime", "clock_adjtime", "stime", "acct", "swapon", "swapoff",
	"quotactl", "quotactl_fd", "syslog", "nfsservctl", "sysfs", "_sysctl", "uselib", "ustat",
	"vhangup",
	// ports and memory placement
	"ioperm", "iopl", "vm86", "vm86old", "mbind", "set_mempolicy", "get_mempolicy", "move_pages",
	"migrate_pages",
};

// clone's flags that make a namespace.
const unsigned long NewNamespaces[] = {CLONE_NEWNS, CLONE_NEWUTS, CLONE_NEWIPC, CLONE_NEWUSER,
	CLONE_NEWPID, CLONE_NEWNET, CLONE_NEWCGROUP};

// personality's: PER_LINUX32 and UNAME26 may be set, nothing else.
const unsigned long AllowedPersonality = 0x0008 | 0x0020000;

// A comparison of argument arg, all 64 bits of it (masked by a for
// SCMP_CMP_MASKED_EQ).
scmp_arg_cmp Compare(unsigned arg, scmp_compare op, uint64_t a, uint64_t b = 0)
{
	scmp_arg_cmp c{};
	c.arg = arg;
	c.op = op;
	c.datum_a = a;
	c.datum_b = b;
	return c;
}

bool Rule(scmp_filter_ctx ctx, uint32_t action, int call, unsigned n, const scmp_arg_cmp *args)
{
	return seccomp_rule_add_array(ctx, action, call, n, args) == 0;
}

bool AddRules(scmp_filter_ctx ctx, unsigned long long limit)
{
	const uint32_t denied = SCMP_ACT_ERRNO(EPERM);
	bool ok = seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(ENOSYS)) == 0;
	for (const char *name : Denied) {
		int call = seccomp_syscall_resolve_name(name);
		if (call != __NR_SCMP_ERROR)
			ok = ok && Rule(ctx, denied, call, 0, nullptr);
	}
	scmp_arg_cmp mmap = Compare(1, SCMP_CMP_GT, limit);
	scmp_arg_cmp mremap = Compare(2, SCMP_CMP_GT, limit);
	ok = ok && Rule(ctx, SCMP_ACT_KILL_PROCESS, SCMP_SYS(mmap), 1, &mmap);
	ok = ok && Rule(ctx, SCMP_ACT_KILL_PROCESS, SCMP_SYS(mremap), 1, &mremap);
	scmp_arg_cmp sigchld[] = {Compare(0, SCMP_CMP_MASKED_EQ, 0xffffffffU, SIGCHLD),
		Compare(1, SCMP_CMP_NE, 0)};
	ok = ok && Rule(ctx, denied, SCMP_SYS(rt_sigaction), 2, sigchld);
	for (unsigned long flag : NewNamespaces) {
		scmp_arg_cmp c = Compare(0, SCMP_CMP_MASKED_EQ, flag, flag);
		ok = ok && Rule(ctx, denied, SCMP_SYS(clone), 1, &c);
	}
	ok = ok && Rule(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0, nullptr);
	ok = ok && Rule(ctx, SCMP_ACT_ERRNO(EOPNOTSUPP), SCMP_SYS(fallocate), 0, nullptr);
	// The kernel reads personality's argument as an unsigned int.
	for (unsigned bit = 0; bit < 32; ++bit) {
		unsigned long mask = 1UL << bit;
		if ((AllowedPersonality & mask) != 0)
			continue;
		scmp_arg_cmp c = Compare(0, SCMP_CMP_MASKED_EQ, mask, mask);
		ok = ok && Rule(ctx, denied, SCMP_SYS(personality), 1, &c);
	}
	return ok;
}

}  // namespace

scmp_filter_ctx RunFilter(unsigned long long limit)
{
	scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
	// The calls sorted in a tree: the kernel, which runs the filter on
	// every call the run makes, and on every call number once when it is
	// set, to learn which are always allowed, takes a few steps, not one
	// for each rule.
	if (ctx != nullptr && (seccomp_attr_set(ctx, SCMP_FLTATR_CTL_OPTIMIZE, 2) != 0 ||
		!AddRules(ctx, limit))) {
		seccomp_release(ctx);
		return nullptr;
	}
	return ctx;
}

int FilterFile(unsigned long long limit)
{
	scmp_filter_ctx filter = RunFilter(limit);
	if (filter == nullptr)
		return -1;
	int fd = memfd_create("verif-try filter", MFD_CLOEXEC | MFD_ALLOW_SEALING);
	bool ok = fd >= 0 && seccomp_export_bpf(filter, fd) == 0;
	seccomp_release(filter);
	struct stat st {};
	ok = ok && fstat(fd, &st) == 0 && st.st_size > 0 &&
		st.st_size % static_cast<off_t>(sizeof(sock_filter)) == 0 &&
		st.st_size / static_cast<off_t>(sizeof(sock_filter)) <= BPF_MAXINSNS &&
		fcntl(fd, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) == 0;
	if (!ok && fd >= 0) {
		(void)close(fd);
		fd = -1;
	}
	return fd;
}

}  // namespace sandbox
