"""Two shells that run a pause as a job at a new pseudo-terminal and make the
events of job_control_model happen to it: a real interactive bash, and the
tests' own job shell (foreground_job.py). Each also tells how the pause is
doing: whether it runs, is stopped or has ended and with what status, the
terminal's settings and its unread input, and the pause's processor time and
system call."""

import ast
import os
import platform
import re
import signal
import sys
import tempfile
import termios
import time

import console
from console import LFLAG, REPORT_SECONDS, ForegroundJob, Terminal

# A program that takes single-key mode in the foreground and reads nothing,
# until SIGUSR1 tells it to put the terminal back and leave.
OTHER_PROGRAM = "; ".join([
    "import os, signal, termios, tty",
    "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})",
    "saved = termios.tcgetattr(0)",
    "tty.setcbreak(0, termios.TCSANOW)",
    "print(\"other\", os.getpid(), repr(termios.tcgetattr(0)), flush=True)",
    "signal.sigwait({signal.SIGUSR1})",
    "termios.tcsetattr(0, termios.TCSANOW, saved)",
])

# A prompt that shows the last foreground status.
PROMPT = re.compile(rb"\[ps1 (\d+)\]\$ ")

# The system call numbers of read(), where a blocked process shows it.
READ_CALL = {"x86_64": 0, "aarch64": 63, "i686": 3}.get(platform.machine())

KEY, AHEAD = b"q", b"x"
TYPED = {"key": KEY, "ahead": AHEAD, "ctrl-z": b"\x1a", "ctrl-c": b"\x03"}
SENT = {"stop": signal.SIGSTOP, "cont": signal.SIGCONT, "term": signal.SIGTERM}


def wait_for(condition, what, timeout=REPORT_SECONDS):
    """Waits up to `timeout` s for condition() to hold."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {timeout} s")
        time.sleep(0.005)


def reach_the_pause(terminal, edition, at_the_menu=None):
    """Starts program 4 at the menu, after at_the_menu(terminal) where given,
    and returns once the pause's prompt is out."""
    terminal.read_until(edition.menu_prompt)
    if at_the_menu:
        at_the_menu(terminal)
    terminal.type(b"4\n")
    terminal.read_until(console.PAUSE_PROMPT)
    return terminal


def hand_over(job):
    """Gives the terminal back to the job, as fg does before it continues a
    stopped job; one that runs gets no signal."""
    os.kill(job.process.pid, signal.SIGUSR2)
    wait_for(lambda: os.tcgetpgrp(job.master) == job.pid, "the terminal handed over")


def key_ends_the_job(job):
    """One key ends the job's waiting pause with status 0, and the terminal
    is as it was."""
    job.type(KEY)
    while (report := job.next_report(REPORT_SECONDS)).startswith(
            ("continued", "stopped", "background", "foreground")):
        pass
    if report != "ended 0" or job.settings() != job.settings_before:
        raise AssertionError(f"the key did not end the pause as it should: {report!r}")


def send_signal(pid, number):
    """Sends `number` to `pid`, which may have ended a moment before: its
    parent, a shell, reaps it only afterwards, so the pid is not reused."""
    try:
        os.kill(pid, number)
    except ProcessLookupError:
        pass


def life(pid):
    """"run", "stop" or "end" for process `pid`, from the system's view."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            state = stat.read().rpartition(")")[2].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return "end"
    return {"T": "stop", "t": "stop", "Z": "end", "X": "end"}.get(state, "run")


def cpu_nanoseconds(pid):
    """The processor time that `pid` has had, or None once it has ended."""
    try:
        with open(f"/proc/{pid}/schedstat", encoding="ascii") as schedstat:
            return int(schedstat.read().split()[0])
    except (FileNotFoundError, ProcessLookupError):
        return None


def blocked_in_read(pid):
    """True while `pid` sleeps inside read()."""
    if READ_CALL is None:
        return False
    try:
        with open(f"/proc/{pid}/syscall", encoding="ascii") as syscall:
            call = syscall.read().split()[0]
    except (FileNotFoundError, ProcessLookupError, IndexError, PermissionError):
        return False
    return call.isdigit() and int(call) == READ_CALL


class Shell:
    """What both shells share: the terminal, the pause's pid and the reads."""

    terminal = None
    pid = None

    def settings(self):
        return self.terminal.settings()

    def pending(self):
        return console.pending_bytes(self.terminal.slave)

    def mark(self):
        """Where the screen is now, to read what an event shows after it."""
        self.terminal.settle(0)
        return len(self.terminal.screen)

    def screen_since(self, mark):
        self.terminal.settle(0.05)
        return self.terminal.screen[mark:]

    def life(self):
        return life(self.pid)

    def in_foreground(self):
        return os.tcgetpgrp(self.terminal.master) == self.pid

    def send_with_the_key(self, event):
        """Types the key and, in the same moment, makes `event` happen."""
        if event in TYPED:
            self.terminal.type(KEY + TYPED[event])
        else:
            self.terminal.type(KEY)
            send_signal(self.pid, SENT[event])

    def reach_the_pause(self, edition):
        """Starts program 4 at the menu and waits for the pause's mode."""
        reach_the_pause(self.terminal, edition).wait_for_single_key()

    def close(self):
        self.terminal.close()


class Bash(Shell):
    """An interactive bash, job control on, that runs the edition as its job."""

    name = "bash"

    def __init__(self, edition):
        self.folder = tempfile.TemporaryDirectory()
        inputrc = os.path.join(self.folder.name, "inputrc")
        with open(inputrc, "w", encoding="ascii") as settings:
            settings.write("set enable-bracketed-paste off\n")
        self.errors = os.path.join(self.folder.name, "stderr")
        env = dict(os.environ, PS1="[ps1 $?]$ ", TERM="dumb", INPUTRC=inputrc,
                   HISTFILE="/dev/null")
        self.terminal = Terminal(edition, ["sh", "-c", "exec bash --norc --noprofile -i 2>&1"],
                                 env=env)
        self.prompt_after(0)
        self.settings_before = self.run_stty()
        self.prompt_settings = self.settings()
        self.other_pid = None
        self.terminal.type(b"%s 2>%s\n" % (edition.binary.encode(), self.errors.encode()))
        self.pid = self.find_child(os.path.basename(edition.binary))
        self.reach_the_pause(edition)

    def prompt_after(self, mark):
        """Waits for bash's prompt after `mark`; gives the status it shows."""
        found = []

        def shown():
            found[:] = PROMPT.findall(self.terminal.screen[mark:])
            return bool(found)

        if not self.terminal.wait_for(shown, REPORT_SECONDS, poll=0.01):
            raise AssertionError(f"no prompt from bash, the pause's state {life(self.pid)!r}, "
                                 f"the terminal's local modes {self.settings()[LFLAG]:#x}: "
                                 f"{self.terminal.screen[mark:][-200:]!r}")
        return int(found[0])

    def command(self, line):
        """Types a command line at the prompt, clearing what was typed before."""
        self.terminal.type(b"\x15" + line + b"\n")

    def run_stty(self):
        """The terminal's settings as `stty -g` shows them in a job of bash."""
        mark = self.mark()
        self.command(b"stty -g")
        self.prompt_after(mark)
        return self.screen_since(mark).split(b"\r\n")[1]

    def find_child(self, name):
        """The pid of bash's child named `name`."""
        deadline = time.monotonic() + REPORT_SECONDS
        while time.monotonic() < deadline:
            for entry in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open(f"/proc/{entry}/stat", encoding="ascii") as stat:
                        text = stat.read()
                except (FileNotFoundError, ProcessLookupError):
                    continue
                comm, rest = text.partition(" (")[2].rpartition(") ")[::2]
                if comm == name[:15] and int(rest.split()[1]) == self.terminal.process.pid:
                    return int(entry)
            time.sleep(0.01)
        raise AssertionError(f"bash did not start {name}")

    def send(self, group, state):
        """Makes the events of `group` happen; `state` is the pause's before."""
        if len(group) == 2:
            self.send_with_the_key(group[1])
            return
        event = group[0]
        if event in TYPED:
            self.terminal.type(TYPED[event])
        elif event in SENT:
            send_signal(self.pid, SENT[event])
        elif event in ("bg", "fg"):
            self.command(event.encode())
        elif event == "other":
            self.start_other()
        elif event == "other-leaves":
            os.kill(self.other_pid, signal.SIGUSR1)
        else:
            raise ValueError(event)

    def start_other(self):
        """Runs OTHER_PROGRAM in the foreground; learns its pid and settings
        from the line it writes once it has set them."""
        mark = self.mark()
        self.command(b"%s -c '%s'" % (sys.executable.encode(), OTHER_PROGRAM.encode()))
        ready = re.compile(rb"other (\d+) (\[.*\])\r\n")
        if not self.terminal.wait_for(lambda: ready.search(self.terminal.screen[mark:]),
                                      REPORT_SECONDS, poll=0.01):
            raise AssertionError("the other program did not start")
        pid, settings = ready.search(self.terminal.screen[mark:]).groups()
        self.other_pid = int(pid)
        self.other_settings = ast.literal_eval(settings.decode())

    def foreground_settings(self, state):
        """The settings that the program in the foreground has set."""
        return self.other_settings if state.other else self.prompt_settings

    def settled(self, before, event, state, mark):
        """Waits for what bash shows once the event has been taken: its prompt
        whenever it gets the terminal back, or a new one after bg."""
        shell_has_it = not state.other and (state.life == "end" or not state.foreground)
        had_it = before.life != "end" and not (before.foreground or before.other)
        if shell_has_it and (not had_it or event == "bg"):
            return self.prompt_after(mark)
        return None

    def status(self, ended_in_foreground, mark):
        """The ended pause's status: the prompt's after a foreground end, or
        else None, which final_status() tells."""
        return self.exit_code(self.prompt_after(mark)) if ended_in_foreground else None

    @staticmethod
    def exit_code(shown):
        """A status as bash's $? shows it, in Python's form: -N for signal N."""
        return -(shown - 128) if shown > 128 else shown

    def final_status(self):
        """The ended pause's status from bash's report of its job."""
        mark = self.mark()
        self.command(b"jobs")
        self.prompt_after(mark)
        words = re.findall(rb"\[1\][+-]?\s+(Done|Terminated|Interrupt|Exit \d+)",
                           self.terminal.screen)
        if not words:
            return None
        word = words[-1]
        if word.startswith(b"Exit"):
            return int(word.split()[1])
        return {b"Done": 0, b"Terminated": -signal.SIGTERM, b"Interrupt": -signal.SIGINT}[word]

    def final_check(self, ended_in_foreground):
        """What the run leaves: the terminal as bash had it, nothing on
        standard error. bash puts its own settings back after a job in the
        background too."""
        with open(self.errors, "rb") as errors:
            written = errors.read()
        return self.run_stty(), self.settings_before, written

    def close(self):
        super().close()
        self.folder.cleanup()


class JobShell(Shell):
    """The tests' own job shell, which leaves the terminal to a stopped job."""

    name = "job"

    def __init__(self, edition):
        self.terminal = ForegroundJob(edition)
        self.pid = self.terminal.pid
        self.settings_before = self.terminal.settings_before
        self.shell_settings = self.other_settings = None
        self.reports = []
        self.reach_the_pause(edition)

    def read_reports(self, timeout=0):
        while report := self.terminal.next_report(timeout):
            self.reports.append(report)
            timeout = 0

    def tell_shell(self, number, report):
        """Sends the shell SIGUSR1 (bg) or SIGUSR2 (fg) and waits for its report."""
        os.kill(self.terminal.process.pid, number)
        deadline = time.monotonic() + REPORT_SECONDS
        while report not in self.reports:
            if time.monotonic() > deadline:
                raise AssertionError(f"no report {report!r} from the job shell")
            self.read_reports(0.05)
        self.reports.remove(report)

    def send(self, group, state):
        if len(group) == 2:
            self.send_with_the_key(group[1])
            return
        event = group[0]
        if event in ("key", "ahead") and not state.waiting:
            self.terminal.type(TYPED[event] + b"\n")
        elif event in TYPED:
            self.terminal.type(TYPED[event])
        elif event in SENT:
            self.terminal.signal(SENT[event])
        elif event == "bg":
            self.tell_shell(signal.SIGUSR1, "background")
            self.shell_settings = self.settings()
            self.terminal.signal(signal.SIGCONT)
        elif event == "fg":
            if not state.foreground:
                # The shell has read what was typed for it.
                termios.tcflush(self.terminal.slave, termios.TCIFLUSH)
                self.tell_shell(signal.SIGUSR2, "foreground")
            # As bash's fg, which continues only a stopped job.
            if state.life == "stop":
                self.terminal.signal(signal.SIGCONT)
        elif event == "other":
            cbreak = self.settings()
            cbreak[LFLAG] &= ~(termios.ICANON | termios.ECHO)
            termios.tcsetattr(self.terminal.slave, termios.TCSANOW, cbreak)
            self.other_settings = self.settings()
        elif event == "other-leaves":
            termios.tcflush(self.terminal.slave, termios.TCIFLUSH)
            termios.tcsetattr(self.terminal.slave, termios.TCSANOW, self.shell_settings)
        else:
            raise ValueError(event)

    def foreground_settings(self, state):
        return self.other_settings if state.other else self.shell_settings

    def settled(self, before, event, state, mark):
        return None

    def status(self, ended_in_foreground, mark):
        deadline = time.monotonic() + REPORT_SECONDS
        while time.monotonic() < deadline:
            self.read_reports(0.05)
            for report in self.reports:
                if report.startswith("ended "):
                    return int(report.split()[1])
        raise AssertionError("the job shell reported no end")

    def final_status(self):
        return self.status(False, 0)

    def final_check(self, ended_in_foreground):
        """What the run leaves: the terminal as before the run where the pause
        ended in the foreground, or else as the shell had it; nothing on
        standard error."""
        owed = self.settings_before if ended_in_foreground else self.shell_settings
        return self.settings(), owed, self.terminal.process.stderr.read()


SHELLS = {"bash": Bash, "job": JobShell}
