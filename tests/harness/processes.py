"""Processes the harness starts: each in its own process group, stopped by its own id, and a
sweep for descendants that outlived their parent (the harness is their subreaper)."""

import ctypes
import os
import signal
import subprocess
import time

PR_SET_CHILD_SUBREAPER = 36

_libc = ctypes.CDLL(None, use_errno=True)
# Orphans of our children (for example a web process whose parent died) become ours, so the
# sweep can find and stop them by id instead of leaving them running.
_libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def _children():
    """Process ids whose parent is this process."""
    my_pid = os.getpid()
    result = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == my_pid:
            result.append(int(name))
    return result


class Process:
    def __init__(self, name, popen, stdout_path=None, stderr_path=None):
        self.name = name
        self.popen = popen
        self.pid = popen.pid
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path

    def is_running(self):
        return self.popen.poll() is None

    @property
    def exit_code(self):
        return self.popen.poll()

    def signal(self, signal):
        if self.is_running():
            os.kill(self.pid, signal)

    def signal_group(self, signal):
        try:
            os.killpg(self.pid, signal)
        except (ProcessLookupError, PermissionError):
            pass

    def stdout(self):
        return _read(self.stdout_path)

    def stderr(self):
        return _read(self.stderr_path)

    def stop(self, grace=3.0):
        """SIGTERM to its group, SIGKILL after `grace` seconds; returns the exit status."""
        if self.is_running():
            self.signal_group(signal.SIGTERM)
            try:
                self.popen.wait(grace)
            except subprocess.TimeoutExpired:
                pass
        # Whatever is left of its group goes as well.
        self.signal_group(signal.SIGKILL)
        try:
            self.popen.wait(10)
        except subprocess.TimeoutExpired:
            pass
        return self.popen.returncode


def _read(path):
    if not path:
        return ""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class ProcessManager:
    def __init__(self, log_dir):
        self.log_dir = log_dir
        self.processes = []

    def start(self, name, argv, env, stdout=None, stdin=subprocess.DEVNULL, cwd=None, pass_fds=()):
        """Starts argv in a new session. Output goes to files in the log folder unless `stdout`
        is subprocess.PIPE (for tools that print a ready line)."""
        index = len(self.processes)
        stdout_path = stderr_path = None
        if stdout is None:
            stdout_path = os.path.join(self.log_dir, f"{index:02d}-{name}.out")
            stdout = open(stdout_path, "wb")
        stderr_path = os.path.join(self.log_dir, f"{index:02d}-{name}.err")
        with open(stderr_path, "wb") as error:
            popen = subprocess.Popen(argv, env=env, stdin=stdin, stdout=stdout, stderr=error,
                                     cwd=cwd, start_new_session=True, pass_fds=pass_fds)
        if stdout_path:
            stdout.close()
        process = Process(name, popen, stdout_path, stderr_path)
        self.processes.append(process)
        return process

    def stop_all(self, orphan_wait=5.0):
        """Stops every process in reverse start order, then waits `orphan_wait` seconds for orphans
        left to us (a web process whose parent just exited) to end on their own; whatever still
        runs then is killed and its name returned (a stray)."""
        for process in reversed(self.processes):
            process.stop()
        known = {s.pid for s in self.processes}
        leftovers = []
        last = time.monotonic() + orphan_wait
        while True:
            alive = []
            for pid in _children():
                if pid in known:
                    continue
                if _name(pid) is None:  # a zombie: reap it
                    try:
                        os.waitpid(pid, os.WNOHANG)
                    except ChildProcessError:
                        pass
                else:
                    alive.append(pid)
            if not alive:
                break
            if time.monotonic() >= last:
                for pid in alive:
                    name = _name(pid)
                    try:
                        os.kill(pid, signal.SIGKILL)
                        os.waitpid(pid, 0)
                    except (ProcessLookupError, ChildProcessError):
                        continue
                    if name:
                        leftovers.append(name)
                break
            time.sleep(0.05)
        self.processes.clear()
        return leftovers


def _name(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read()
        state = data.rsplit(b")", 1)[1].split()[0]
        if state == b"Z":
            return None
        return data[data.index(b"(") + 1:data.rindex(b")")].decode(errors="replace") + f"[{pid}]"
    except OSError:
        return None
