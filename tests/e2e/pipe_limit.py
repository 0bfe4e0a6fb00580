"""python3 pipe_limit.py LIMIT COMMAND [ARG...]: runs COMMAND as if the
user's pipes could grow to LIMIT bytes at most, the limit that Linux's
/proc/sys/fs/pipe-max-size sets for a process without CAP_SYS_RESOURCE: a
request to grow a pipe past it, fcntl(fd, F_SETPIPE_SZ, size), fails with
EPERM, and every other call goes through. A seccomp filter, installed here
before COMMAND is started, makes the refusal, so that it holds for root too,
and changes nothing outside the command.

Linux rounds a request up to a power of two pages and refuses it when that
exceeds the limit; for a LIMIT that is itself a power of two pages, that is a
request above LIMIT, which is what the filter refuses."""

import ctypes
import errno
import fcntl
import os
import platform
import sys

# Per architecture: the audit number that the kernel puts in seccomp_data's
# arch field, and the number of fcntl(2).
ARCHITECTURES = {
    "x86_64": (0xC000003E, 72),
    "aarch64": (0xC00000B7, 25),
}

F_SETPIPE_SZ = fcntl.F_SETPIPE_SZ

PR_SET_NO_NEW_PRIVS = 38
PR_SET_SECCOMP = 22
SECCOMP_MODE_FILTER = 2

SECCOMP_RET_KILL_PROCESS = 0x80000000
SECCOMP_RET_ERRNO = 0x00050000
SECCOMP_RET_ALLOW = 0x7FFF0000

# Classic BPF: load a 32-bit word of seccomp_data, jump on an unsigned
# comparison with a constant, return a constant.
LOAD_WORD = 0x20
JUMP_IF_EQUAL = 0x15
JUMP_IF_GREATER = 0x25
RETURN = 0x06

# Where seccomp_data keeps each field: the call's number, the architecture,
# and the low 32 bits of the call's arguments (both architectures are
# little-endian), which are all that fcntl's command and pipe size are read
# from.
NUMBER_AT, ARCH_AT = 0, 4


def argument_at(index):
    return 16 + 8 * index


class SockFilter(ctypes.Structure):
    _fields_ = [("code", ctypes.c_ushort), ("jt", ctypes.c_ubyte), ("jf", ctypes.c_ubyte),
                ("k", ctypes.c_uint)]


class SockFprog(ctypes.Structure):
    _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.POINTER(SockFilter))]


def supported():
    """Whether the filter can be made for this machine."""
    return sys.platform == "linux" and platform.machine() in ARCHITECTURES


def filter_program(limit):
    """The instructions: EPERM for fcntl(fd, F_SETPIPE_SZ, size) with size
    above `limit`; any call from another architecture ends the process, as
    it could not be read right."""
    arch, fcntl_number = ARCHITECTURES[platform.machine()]
    # Each jump counts the instructions to skip after itself.
    return [
        (LOAD_WORD, 0, 0, ARCH_AT),
        (JUMP_IF_EQUAL, 0, 8, arch),  # else: kill
        (LOAD_WORD, 0, 0, NUMBER_AT),
        (JUMP_IF_EQUAL, 0, 4, fcntl_number),  # else: allow
        (LOAD_WORD, 0, 0, argument_at(1)),
        (JUMP_IF_EQUAL, 0, 2, F_SETPIPE_SZ),  # else: allow
        (LOAD_WORD, 0, 0, argument_at(2)),
        (JUMP_IF_GREATER, 1, 0, limit),  # refuse, else allow
        (RETURN, 0, 0, SECCOMP_RET_ALLOW),
        (RETURN, 0, 0, SECCOMP_RET_ERRNO | errno.EPERM),
        (RETURN, 0, 0, SECCOMP_RET_KILL_PROCESS),
    ]


def limit_pipes(limit):
    """Installs the filter in this process, for good: it passes to every
    program it starts."""
    instructions = filter_program(limit)
    program = (SockFilter * len(instructions))(*(SockFilter(*i) for i in instructions))
    fprog = SockFprog(len(instructions), program)
    libc = ctypes.CDLL(None, use_errno=True)
    # prctl's arguments are unsigned longs; the kernel wants the unused ones 0.
    unused = ctypes.c_ulong(0)
    # Without no_new_privs, only a process with CAP_SYS_ADMIN may install a filter.
    if libc.prctl(PR_SET_NO_NEW_PRIVS, ctypes.c_ulong(1), unused, unused, unused) != 0:
        raise OSError(ctypes.get_errno(), "pipe_limit: no_new_privs refused")
    if libc.prctl(PR_SET_SECCOMP, ctypes.c_ulong(SECCOMP_MODE_FILTER), ctypes.byref(fprog),
                  unused, unused) != 0:
        raise OSError(ctypes.get_errno(), "pipe_limit: seccomp filter refused")


def main(argv):
    if len(argv) < 3 or not argv[1].isdigit():
        sys.exit("usage: pipe_limit.py LIMIT COMMAND [ARG...]")
    if not supported():
        sys.exit(f"pipe_limit.py: no filter for {platform.machine()}")
    limit_pipes(int(argv[1]))
    os.execvp(argv[2], argv[2:])


if __name__ == "__main__":
    main(sys.argv)
