#!/usr/bin/python3
"""The Windows installer under Wine: each case runs the real installers (built from this tree by
scripts/make-windows-installer.sh, see installer/make_fixtures.sh) in a Wine prefix of its own,
copied from a template made once, on a private Xvfb screen, and checks what Windows would see:
files, install manifest, shortcuts, the installed-programs entry, exit codes.

    test_installer.py CASE FIXTURES SHORTCUT_READER SHELL_PROBE TEMPLATE_PREFIX

The web view runtime can't be installed here. The installer looks for it in the registry, where
its installer records it (the pv value of its EdgeUpdate client key); the cases write that value
into the prefix as the stand-in for "installed", and the runtime_missing case leaves it out.

The client is either the test build's real morvellan.exe or, where a case needs a client that
reports its start or fails to, installer/client_probe.c with the client's version record.
"""

import contextlib
import fcntl
import hashlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_executable import Image, RT_VERSION, version_strings  # noqa: E402
from wine_display import lines, wait_for  # noqa: E402

APP_ID = "com.tessaro.morvellan"
RUNTIME_KEY = r"HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\com.tessaro.morvellan"
# The installer's exit codes (packaging/windows/installer/morvellan.nsi).
SKIPPED = 77  # ctest's SKIP_RETURN_CODE for these tests
RUNTIME_MISSING, CLIENT_RUNNING, FOLDER_NOT_OURS, ROLLED_BACK, NOT_WRITTEN = 3, 5, 6, 7, 8


def setup_name(version):
    return "morvellan-%s-windows-x86_64-setup.exe" % version


class Machine:
    """One Wine prefix and its user's folders, on a screen of its own."""

    def __init__(self, env, root, fixtures):
        self.env = env
        self.root = root
        self.fixtures = fixtures
        users = os.path.join(root, "drive_c", "users")
        self.user = os.path.join(users, next(u for u in os.listdir(users) if u != "Public"))
        self.local = os.path.join(self.user, "AppData", "Local")
        self.folder = os.path.join(self.local, "Programs", "Morvellan")
        self.data = os.path.join(self.local, APP_ID)
        self.start_menu = os.path.join(self.user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                       "Programs", "Morvellan.lnk")
        self.desktop = os.path.join(self.user, "Desktop", "Morvellan.lnk")
        self.probe_log = os.path.join(root, "drive_c", "probe.log")
        self.env["MORVELLAN_PROBE_LOG"] = r"C:\probe.log"

    def wine(self, *args, timeout=120):
        return subprocess.run(["wine", *args], env=self.env, timeout=timeout, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode

    def install(self, installer, *switches, timeout=180):
        return self.wine(os.path.join(self.fixtures, installer), *switches, timeout=timeout)

    def reg(self, *args):
        return subprocess.run(["wine", "reg", *args], env=self.env, capture_output=True, text=True, timeout=60)

    def runtime_installed(self):
        assert self.reg("add", RUNTIME_KEY, "/v", "pv", "/d", "131.0.2903.40", "/f").returncode == 0

    def entry(self, hive="HKCU"):
        """The installed-programs entry as {name: value}, or None."""
        result = self.reg("query", hive + "\\" + UNINSTALL_KEY)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) == 3 else ""
        return values

    def uninstall(self, *switches, folder=None, interactive_problems=None):
        """Runs the installed uninstall.exe to its end: from a copy outside the folder, with _?=,
        which is what the uninstaller itself does when started in place (and returns at once).
        _?= takes the rest of the command line unquoted, so it is started from a batch file.
        With interactive_problems, no switches: its pages are clicked through."""
        folder = folder or self.folder
        copy = os.path.join(self.root, "drive_c", "uninstall-copy.exe")
        batch = os.path.join(self.root, "drive_c", "uninstall-copy.bat")
        shutil.copy(os.path.join(folder, "uninstall.exe"), copy)
        with open(batch, "w", newline="\r\n") as f:
            f.write("@C:\\uninstall-copy.exe %s _?=%s\nexit /b %%errorlevel%%\n" % (" ".join(switches), self.windows(folder)))
        try:
            command = ["cmd", "/c", r"C:\uninstall-copy.bat"]
            if interactive_problems is not None:
                return run_interactive(self, command, interactive_problems)
            return self.wine(*command)
        finally:
            os.remove(copy)
            os.remove(batch)

    def windows(self, path):
        return subprocess.run(["winepath", "-w", path], env=self.env, check=True, capture_output=True,
                              text=True).stdout.strip()

    def probe_starts(self):
        return lines(self.probe_log)

    def shortcut(self, link, reader):
        """What the link says: the target as the shell link object reads it back in a fresh
        process, and the app user model id from the file's own property-store block (Wine's shell
        link keeps that property in memory only, so it is read from the bytes)."""
        out = os.path.join(self.root, "drive_c", "shortcut.txt")
        assert self.wine(reader, self.windows(link), r"C:\shortcut.txt") == 0, "the shell can't load " + link
        facts = dict(line.split("=", 1) for line in lines(out))
        facts["block_app_id"] = link_app_user_model_id(open(link, "rb").read())
        return facts


def link_app_user_model_id(data):
    """System.AppUserModel.ID from a .lnk's PropertyStoreDataBlock ([MS-SHLLINK], [MS-PROPSTORE])."""
    assert struct.unpack_from("<I", data, 0)[0] == 0x4C, "not a shell link"
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & 0x1:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & 0x2:
        at += struct.unpack_from("<I", data, at)[0]
    for bit in (0x4, 0x8, 0x10, 0x20, 0x40):
        if flags & bit:
            at += 2 + struct.unpack_from("<H", data, at)[0] * (2 if flags & 0x80 else 1)
    fmtid = bytes.fromhex("55284c9f799f394ba8d0e1d42de1d5f3")
    while at + 8 <= len(data):
        size, signature = struct.unpack_from("<II", data, at)
        if size < 8:
            break
        if signature == 0xA0000009:
            storage = at + 8
            while True:
                storage_size = struct.unpack_from("<I", data, storage)[0]
                if storage_size == 0:
                    break
                if data[storage + 8:storage + 24] == fmtid:
                    value = storage + 24
                    while True:
                        value_size, ident = struct.unpack_from("<II", data, value)
                        if value_size == 0:
                            break
                        vt = struct.unpack_from("<H", data, value + 9)[0]
                        if ident == 5 and vt == 0x1F:
                            count = struct.unpack_from("<I", data, value + 13)[0]
                            return data[value + 17:value + 17 + 2 * count].decode("utf-16-le").rstrip("\0")
                        value += value_size
                storage += storage_size
        at += size
    return None


def tree(folder):
    """{relative "/" path: sha256 or "<folder>"} of everything under folder."""
    found = {}
    for dirpath, dirnames, filenames in os.walk(folder):
        rel = os.path.relpath(dirpath, folder).replace(os.sep, "/")
        for d in dirnames:
            found[d if rel == "." else rel + "/" + d] = "<folder>"
        for f in filenames:
            with open(os.path.join(dirpath, f), "rb") as file:
                found[f if rel == "." else rel + "/" + f] = hashlib.sha256(file.read()).hexdigest()
    return found


def leftovers(machine):
    parent = os.path.dirname(machine.folder)
    return sorted(n for n in os.listdir(parent) if n != "Morvellan") if os.path.isdir(parent) else []


def product_version(exe):
    image = Image(open(exe, "rb").read())
    tables, _ = version_strings(image.resources()[(RT_VERSION, 1)][0][1])
    return {table.get("ProductVersion") for table in tables.values()}


def make_template(template):
    """The prefix every case copies: made once (wineboot -i), its user folders real folders (Wine
    links Desktop and Documents to the host's home, where the tests must not write)."""
    with open(template + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(template, ".ready")):
            return
        shutil.rmtree(template, ignore_errors=True)
        env = wine_env(template)
        subprocess.run(["wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        subprocess.run(["wineserver", "-w"], env=env, timeout=300)
        users = os.path.join(template, "drive_c", "users")
        for user in os.listdir(users):
            for name in os.listdir(os.path.join(users, user)):
                path = os.path.join(users, user, name)
                if os.path.islink(path):
                    os.remove(path)
                    os.mkdir(path)
        open(os.path.join(template, ".ready"), "w").close()


def wine_env(prefix):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    env.pop("WAYLAND_DISPLAY", None)
    return env


@contextlib.contextmanager
def machine(fixtures, template):
    make_template(template)
    work = tempfile.mkdtemp(prefix="morvellan-installer-")
    prefix = os.path.join(work, "prefix")
    subprocess.run(["cp", "-a", template, prefix], check=True)
    env = wine_env(prefix)
    display = ":%d" % (700 + os.getpid() % 5000)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    env["DISPLAY"] = display
    try:
        wait_for(lambda: subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0, 20, "Xvfb")
        yield Machine(env, prefix, fixtures)
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


# --- the cases ---------------------------------------------------------------------------------

def check_installed(m, reader, version, manifest_expected=True, users_own=()):
    """The per-user install of `version` as Windows sees it; `users_own`: what the user put into
    the folder (kept, and not in the manifest)."""
    problems = []
    listed = lines(os.path.join(m.folder, "share", "morvellan", "install-manifest"))
    if manifest_expected:
        if not listed or listed[0] != "morvellan install manifest 1":
            problems.append("install manifest header: %r" % listed[:1])
        present = set(tree(m.folder)) - set(users_own)
        if set(listed[1:]) != present:
            problems.append("manifest and folder differ: listed only %s, present only %s"
                            % (sorted(set(listed[1:]) - present), sorted(present - set(listed[1:]))))
    if lines(os.path.join(m.folder, "share", "morvellan", "version")) != [version]:
        problems.append("version file: %r" % lines(os.path.join(m.folder, "share", "morvellan", "version")))
    if product_version(os.path.join(m.folder, "morvellan.exe")) != {version}:
        problems.append("installed executable's ProductVersion: %r"
                        % product_version(os.path.join(m.folder, "morvellan.exe")))
    exe = m.windows(os.path.join(m.folder, "morvellan.exe"))
    if not os.path.isfile(m.start_menu):
        problems.append("no Start-menu shortcut at " + m.start_menu)
    else:
        facts = m.shortcut(m.start_menu, reader)
        if facts.get("target", "").lower() != exe.lower():
            problems.append("Start-menu shortcut leads to %r, not %r" % (facts.get("target"), exe))
        if facts["block_app_id"] != APP_ID or facts.get("app_id", APP_ID) != APP_ID:
            problems.append("Start-menu shortcut's app user model id: %r" % facts)
    entry = m.entry() or {}
    want = {"DisplayName": "Morvellan", "DisplayVersion": version, "Publisher": "Tessaro", "DisplayIcon": exe,
            "InstallLocation": m.windows(m.folder), "UninstallString": '"%s"' % m.windows(
                os.path.join(m.folder, "uninstall.exe")),
            "QuietUninstallString": '"%s" /S' % m.windows(os.path.join(m.folder, "uninstall.exe")),
            "NoModify": "0x1", "NoRepair": "0x1"}
    for key, value in want.items():
        if entry.get(key, "").lower() != value.lower():
            problems.append("installed-programs %s: %r, not %r" % (key, entry.get(key), value))
    size = int(entry.get("EstimatedSize", "0"), 16)
    on_disk = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(m.folder) for f in fs) // 1024
    if not on_disk - 2 <= size <= on_disk + 8:
        problems.append("EstimatedSize %d KB for %d KB on disk" % (size, on_disk))
    if leftovers(m):
        problems.append("left beside the install folder: %s" % leftovers(m))
    return problems


def case_install(fixtures, reader, **_):
    """Silent and passive, with and without the desktop shortcut, of the real client; first the
    installer itself as the client's updater reads it (x64 program, its version record)."""
    problems = []
    image = Image(open(os.path.join(fixtures, setup_name("3.1.0")), "rb").read())
    tables, _ = version_strings(image.resources()[(RT_VERSION, 1)][0][1])
    strings = next(iter(tables.values()), {})
    if image.machine != 0x8664 or image.magic != 0x20B:
        problems.append("the installer is not an x64 program")
    for key, value in {"ProductName": "Morvellan", "CompanyName": "Tessaro", "ProductVersion": "3.1.0"}.items():
        if strings.get(key) != value:
            problems.append("installer's %s: %r" % (key, strings.get(key)))
    for switches, desktop in [(["/S"], False), (["/S", "/desktop"], True), (["/passive"], False),
                              (["/passive", "/desktop"], True)]:
        with machine(fixtures, TEMPLATE) as m:
            m.runtime_installed()
            code = m.install(setup_name("3.1.0"), *switches)
            found = ["exit code %d" % code] if code != 0 else check_installed(m, reader, "3.1.0")
            if os.path.exists(m.desktop) != desktop:
                found.append("desktop shortcut %s" % ("missing" if desktop else "made unasked"))
            elif desktop and m.shortcut(m.desktop, reader)["block_app_id"] != APP_ID:
                found.append("desktop shortcut without the app user model id")
            problems += ["%s: %s" % (" ".join(switches), p) for p in found]
    return problems


def case_runtime_missing(fixtures, **_):
    """No runtime: silent and passive end with their own exit code, writing nothing; interactive
    says so in Turkish and offers Microsoft's page (answered "Hayır" here: the page can't load)."""
    problems = []
    with machine(fixtures, TEMPLATE) as m:
        before = tree(m.user)
        for switches in (["/S"], ["/passive"], ["/S", "/allusers"]):
            code = m.install(setup_name("3.1.0"), *switches)
            if code != RUNTIME_MISSING:
                problems.append("%s: exit code %d, not %d" % (switches, code, RUNTIME_MISSING))
        proc = subprocess.Popen(["wine", os.path.join(fixtures, setup_name("3.1.0"))], env=m.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        texts = os.path.join(m.root, "drive_c", "texts.txt")

        def message_shown():
            m.wine(os.path.join(fixtures, "window_texts.exe"), r"C:\texts.txt")
            return any("WebView2 Runtime yüklü değil" in line for line in lines(texts))
        try:
            wait_for(message_shown, 60, "the runtime message")
            shown = lines(texts)
            if "WebView2 Runtime indirme sayfası açılsın mı?" not in "\n".join(shown):
                problems.append("the message offers no download page: %r" % shown)
            # The message box's buttons are the system's: Wine's locale here is English.
            no = "&Hayır" if any(line == "text\t&Hayır" for line in shown) else "&No"
            if m.wine(os.path.join(fixtures, "window_texts.exe"), r"C:\texts.txt", no) != 0:
                problems.append("no %s button on the message" % no)
            code = proc.wait(timeout=60)
            if code != RUNTIME_MISSING:
                problems.append("interactive: exit code %d after Hayır" % code)
        finally:
            if proc.poll() is None:
                proc.kill()
        written = {p for p in set(tree(m.user)) - set(before) if not p.startswith("AppData/Local/Temp")
                   and not p.startswith("Temp")}
        if written or m.entry() is not None or os.path.exists(m.folder):
            problems.append("written without the runtime: %s" % sorted(written))
    return problems


def install_probe(m, version="3.1.0"):
    m.runtime_installed()
    assert m.install(os.path.join("probe", setup_name(version)), "/S") == 0
    return tree(m.folder)


def case_update(fixtures, reader, **_):
    """Passive update 3.1.0 → 3.2.0 whose new version signals the trial event: it stands. What the
    user put into the folder comes along (the folder is replaced whole); where the new version has
    a file of that name, the new version's wins."""
    with machine(fixtures, TEMPLATE) as m:
        install_probe(m)
        users_own = {"data/mine.txt": b"benim", "Notlar/liste.txt": b"liste", "data/more": None,
                     "data/more/added.txt": b"the user's, replaced by 3.2.0's"}
        for name, content in users_own.items():
            path = os.path.join(m.folder, name)
            if content is None:
                os.makedirs(path)
            else:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                open(path, "wb").write(content)
        code = m.install(os.path.join("probe", setup_name("3.2.0")), "/passive")
        kept = {"data/mine.txt", "Notlar", "Notlar/liste.txt"}
        problems = ["exit code %d" % code] if code != 0 else check_installed(m, reader, "3.2.0", users_own=kept)
        if m.probe_starts() != ["3.2.0 trial starts"]:
            problems.append("starts of the client: %r" % m.probe_starts())
        for name in ("data/mine.txt", "Notlar/liste.txt"):
            path = os.path.join(m.folder, name)
            if not os.path.isfile(path) or open(path, "rb").read() != users_own[name]:
                problems.append("the user's %s did not come along" % name)
        if open(os.path.join(m.folder, "data", "more", "added.txt"), "rb").read() != b"yeni\n":
            problems.append("the new version's data/more/added.txt is not 3.2.0's")
        if os.path.exists(os.path.join(m.data, "updates", "rolled-back")):
            problems.append("a rolled-back record after a good update")
        return problems


def case_write_fails(fixtures, **_):
    """The disk fills up halfway through the extraction (the user's programs folder on a 48 MiB
    tmpfs, the new version 768 MiB): the installer ends with its own exit code, the staging
    folder is gone and 3.1.0 stays as it was; in passive mode it is started again (the updater
    had ended it). Mounting needs root: without it the case is skipped."""
    if os.geteuid() != 0:
        print("skipped: mounting the small file system needs root")
        sys.exit(SKIPPED)
    problems = []
    with machine(fixtures, TEMPLATE) as m:
        programs = os.path.dirname(m.folder)
        small = os.path.join(os.path.dirname(m.root), "small")
        os.makedirs(small)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=48m", "tmpfs", small], check=True)
        try:
            shutil.rmtree(programs, ignore_errors=True)
            os.symlink(small, programs)
            old = install_probe(m)
            for switches in (["/S"], ["/passive"]):
                code = m.install(os.path.join("big", setup_name("3.2.0")), *switches)
                if code != NOT_WRITTEN:
                    problems.append("%s: exit code %d, not %d" % (switches, code, NOT_WRITTEN))
                if tree(m.folder) != old or leftovers(m):
                    problems.append("%s: the old install changed or leftovers remain: %s" % (switches, leftovers(m)))
            if m.probe_starts() != ["3.1.0 normal starts"]:
                problems.append("starts of the client: %r" % m.probe_starts())
        finally:
            subprocess.run(["wineserver", "-k"], env=m.env, stderr=subprocess.DEVNULL)
            subprocess.run(["umount", small])
    return problems


def case_rollback(fixtures, **_):
    """Passive update to a 3.2.0 that ends at once: 3.1.0 is back byte for byte and started, the
    failed version recorded; interactive the same after its message."""
    problems = []
    for switches in (["/passive"], []):
        with machine(fixtures, TEMPLATE) as m:
            old = install_probe(m)
            entry = m.entry()
            if switches:
                code = m.install(os.path.join("broken", setup_name("3.2.0")), *switches)
            else:
                code = run_interactive(m, [os.path.join(fixtures, "broken", setup_name("3.2.0"))], problems,
                                       expect="başlatılamadı; önceki sürüm geri yüklendi")
            label = " ".join(switches) or "interactive"
            if code != ROLLED_BACK:
                problems.append("%s: exit code %d, not %d" % (label, code, ROLLED_BACK))
            if tree(m.folder) != old:
                problems.append("%s: the install folder is not 3.1.0's as it was" % label)
            if m.probe_starts() != ["3.2.0 trial fails", "3.1.0 normal starts"]:
                problems.append("%s: starts of the client: %r" % (label, m.probe_starts()))
            record = os.path.join(m.data, "updates", "rolled-back")
            if not os.path.isfile(record) or open(record, "rb").read() != b"3.2.0\n":
                problems.append("%s: rolled-back record %r" % (label, os.path.isfile(record) and open(record, "rb").read()))
            if m.entry() != entry or leftovers(m):
                problems.append("%s: entry %r, leftovers %r" % (label, m.entry(), leftovers(m)))
    return problems


def run_interactive(m, command, problems, expect=None):
    """Clicks through the pages with the buttons' own texts (Turkish language file) and through
    message boxes; `expect`: a text that must have been shown."""
    proc = subprocess.Popen(["wine", *command], env=m.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    texts = os.path.join(m.root, "drive_c", "texts.txt")
    seen = []
    try:
        deadline = time.monotonic() + 120
        while proc.poll() is None and time.monotonic() < deadline:
            m.wine(os.path.join(m.fixtures, "window_texts.exe"), r"C:\texts.txt")
            shown = lines(texts)
            seen += [line for line in shown if line not in seen]
            buttons = [line[5:] for line in shown if line.startswith("text\t")]
            # The pages' buttons are the Turkish language file's; a message box's are the
            # system's, in Wine's (English) locale here.
            for button in ("İ&leri >", "&Kur", "&Kaldır", "&Bitir", "&Kapat", "OK", "Tamam"):
                if button in buttons and m.wine(os.path.join(m.fixtures, "window_texts.exe"), r"C:\texts.txt",
                                                button) == 0:
                    break
            time.sleep(0.5)
        if proc.poll() is None:
            problems.append("interactive installer still open; seen: %r" % seen)
            proc.kill()
            return -1
        if expect and not any(expect in line for line in seen):
            problems.append("%r not seen: %r" % (expect, seen))
        return proc.returncode
    finally:
        if proc.poll() is None:
            proc.kill()


def case_interrupted(fixtures, reader, **_):
    """An install killed while it extracts into the staging folder leaves 3.1.0 as it was and
    startable; the next run clears the leftovers and installs. Leftovers of a run killed between
    the two renames are put right the same way."""
    problems = []
    with machine(fixtures, TEMPLATE) as m:
        old = install_probe(m)
        staging = m.folder + ".yeni"
        payload = os.path.join(staging, "0-payload.bin")
        proc = subprocess.Popen(["wine", os.path.join(fixtures, "big", setup_name("3.2.0")), "/S"], env=m.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: os.path.exists(payload) and os.path.getsize(payload) > 0 or proc.poll() is not None,
                     60, "the extraction")
            # Windows' TerminateProcess on the installer is the unix process' SIGKILL under Wine.
            os.kill(proc.pid, signal.SIGKILL)
        finally:
            proc.wait()
        if not os.path.exists(payload) or os.path.getsize(payload) >= 768 * 1024 * 1024:
            problems.append("the installer was not killed halfway through its extraction")
        if tree(m.folder) != old:
            problems.append("the old install changed under the interrupted one")
        if m.wine(os.path.join(m.folder, "morvellan.exe")) != 0 or m.probe_starts() != ["3.1.0 normal starts"]:
            problems.append("the old version does not start: %r" % m.probe_starts())
        code = m.install(os.path.join("probe", setup_name("3.2.0")), "/S")
        problems += ["after the kill: exit code %d" % code] if code else [
            "after the kill: " + p for p in check_installed(m, reader, "3.2.0")]

    # (what the killed run left, made by hand) → the next run must install over it cleanly.
    states = {
        "killed between the renames": lambda m: (os.rename(m.folder, m.folder + ".eski"),
                                                 os.makedirs(m.folder + ".yeni")),
        "killed during the trial": lambda m: shutil.copytree(m.folder, m.folder + ".eski"),
    }
    for label, make_state in states.items():
        with machine(fixtures, TEMPLATE) as m:
            install_probe(m)
            make_state(m)
            code = m.install(os.path.join("probe", setup_name("3.2.0")), "/S")
            problems += ["%s: exit code %d" % (label, code)] if code else [
                "%s: %s" % (label, p) for p in check_installed(m, reader, "3.2.0")]
    return problems


def case_cancelled(fixtures, **_):
    """The user cancels the interactive update on its pages (and confirms): exit code 1, the old
    version as it was, nothing left beside it."""
    problems = []
    with machine(fixtures, TEMPLATE) as m:
        old = install_probe(m)
        proc = subprocess.Popen(["wine", os.path.join(fixtures, "probe", setup_name("3.2.0"))], env=m.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        texts = os.path.join(m.root, "drive_c", "texts.txt")
        probe = os.path.join(fixtures, "window_texts.exe")
        try:
            # Past the welcome page, then Vazgeç on the components page, then yes to the question.
            for button in ("İ&leri >", "Vazgeç", ("&Yes", "&Evet")):
                choices = button if isinstance(button, tuple) else (button,)
                wait_for(lambda: any(m.wine(probe, r"C:\texts.txt", b) == 0 for b in choices), 60,
                         "the button " + "/".join(choices))
                time.sleep(0.5)
            code = proc.wait(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
        if code != 1:
            problems.append("exit code %d, not 1" % code)
        if tree(m.folder) != old or leftovers(m) or m.probe_starts():
            problems.append("the old install changed: leftovers %s, starts %s" % (leftovers(m), m.probe_starts()))
    return problems


def case_uninstall(fixtures, **_):
    """The uninstaller removes what the install wrote, its shortcuts and its entry; a file the user
    put into the folder, a shortcut of the same name leading elsewhere and the user's data stay;
    /purge removes the data too."""
    problems = []
    with machine(fixtures, TEMPLATE) as m:
        m.runtime_installed()
        assert m.install(os.path.join("probe", setup_name("3.1.0")), "/S", "/desktop") == 0
        os.makedirs(os.path.join(m.data, "EBWebView"))
        user_data = {"placement.json": b'{"main":{}}', "EBWebView/Cookies": b"cookie"}
        for name, content in user_data.items():
            open(os.path.join(m.data, name), "wb").write(content)
        open(os.path.join(m.folder, "data", "mine.txt"), "wb").write(b"benim")
        code = m.uninstall("/S")
        if code != 0:
            problems.append("uninstall: exit code %d" % code)
        if set(tree(m.folder)) != {"data", "data/mine.txt"}:
            problems.append("left in the install folder: %s" % sorted(tree(m.folder)))
        if os.path.exists(m.start_menu) or os.path.exists(m.desktop) or m.entry() is not None:
            problems.append("shortcuts or the entry remain")
        if set(tree(m.data)) != {"placement.json", "EBWebView", "EBWebView/Cookies"}:
            problems.append("the user's data changed: %s" % sorted(tree(m.data)))

    # Interactive: the user-data component is offered, unticked; left so, the data stays.
    with machine(fixtures, TEMPLATE) as m:
        m.runtime_installed()
        assert m.install(os.path.join("probe", setup_name("3.1.0")), "/S") == 0
        os.makedirs(m.data)
        open(os.path.join(m.data, "placement.json"), "wb").write(b"{}")
        found = []
        code = m.uninstall(interactive_problems=found)
        found += [] if code == 0 else ["exit code %d" % code]
        if os.path.exists(m.folder) or m.entry() is not None or os.path.exists(m.start_menu):
            found.append("the install remains")
        if not os.path.isfile(os.path.join(m.data, "placement.json")):
            found.append("the user's data went without being asked for")
        problems += ["interactive: " + p for p in found]

    with machine(fixtures, TEMPLATE) as m:
        m.runtime_installed()
        assert m.install(os.path.join("probe", setup_name("3.1.0")), "/S") == 0
        # A shortcut of the user's own under the same name, to another program: not the install's.
        os.makedirs(os.path.dirname(m.desktop), exist_ok=True)
        assert m.wine(os.path.join(fixtures, "setup-helper.exe"), "shortcut", m.windows(m.desktop),
                      r"C:\windows\notepad.exe", "other.app") == 0
        os.makedirs(m.data, exist_ok=True)
        open(os.path.join(m.data, "placement.json"), "wb").write(b"{}")
        code = m.uninstall("/S", "/purge")
        if code != 0 or os.path.exists(m.data) or os.path.exists(m.folder) or os.path.exists(m.start_menu):
            problems.append("/purge: exit code %d, data %s, folder %s"
                            % (code, os.path.exists(m.data), os.path.exists(m.folder)))
        if not os.path.isfile(m.desktop):
            problems.append("the user's own desktop shortcut to another program was removed")
    return problems


def case_machine_wide(fixtures, reader, **_):
    """/S /allusers: Program Files, HKLM, all users' Start menu, the "managed" mark and no install
    manifest; its uninstaller finds it machine-wide by that mark. Wine's user is an administrator:
    the refusal without rights can't be shown here."""
    problems = []
    with machine(fixtures, TEMPLATE) as m:
        m.runtime_installed()
        code = m.install(setup_name("3.1.0"), "/S", "/allusers")
        folder = os.path.join(m.root, "drive_c", "Program Files", "Morvellan")
        link = os.path.join(m.root, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
                            "Morvellan.lnk")
        if code != 0:
            return ["exit code %d" % code]
        if lines(os.path.join(folder, "share", "morvellan", "managed")) != ["machine"]:
            problems.append("no managed mark")
        if os.path.exists(os.path.join(folder, "share", "morvellan", "install-manifest")):
            problems.append("a machine-wide install has an install manifest")
        if product_version(os.path.join(folder, "morvellan.exe")) != {"3.1.0"}:
            problems.append("installed executable's version")
        entry = m.entry("HKLM") or {}
        if entry.get("DisplayVersion") != "3.1.0" or m.entry("HKCU") is not None:
            problems.append("entries: HKLM %r, HKCU %r" % (entry, m.entry("HKCU")))
        if not os.path.isfile(link) or m.shortcut(link, reader)["block_app_id"] != APP_ID:
            problems.append("all users' Start-menu shortcut")
        if os.path.exists(m.start_menu) or os.path.exists(m.folder):
            problems.append("wrote into the user's own folders")
        code = m.uninstall("/S", folder=folder)
        if code != 0 or os.path.exists(folder) or os.path.exists(link) or m.entry("HKLM") is not None:
            problems.append("machine-wide uninstall: exit %d, folder %s, link %s"
                            % (code, os.path.exists(folder), os.path.exists(link)))
    return problems


def case_client_running(fixtures, reader, shell_probe, **_):
    """The installer waits while the client runs (the shell's real instance guard, held by the
    backend's shell probe), changes nothing meanwhile, and goes on once it has ended."""
    problems = []
    with machine(fixtures, TEMPLATE) as m:
        old = install_probe(m)
        report = os.path.join(m.root, "drive_c", "guard")
        client = subprocess.Popen(["wine", shell_probe, "guard", APP_ID, r"C:\guard"], env=m.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: os.path.exists(report + ".ready"), 60, "the client's window")
            proc = subprocess.Popen(["wine", os.path.join(fixtures, "probe", setup_name("3.2.0")), "/S"], env=m.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(5)
            if proc.poll() is not None:
                problems.append("the installer did not wait for the client (exit %d)" % proc.returncode)
            if tree(m.folder) != old or leftovers(m):
                problems.append("files changed while the client ran")
        finally:
            client.kill()
            client.wait()
        code = proc.wait(timeout=90)
        problems += ["exit code %d after the client ended" % code] if code else check_installed(m, reader, "3.2.0")
    return problems


def case_folder_not_ours(fixtures, **_):
    """/D= naming a folder that holds other things: refused, the folder untouched."""
    with machine(fixtures, TEMPLATE) as m:
        m.runtime_installed()
        folder = os.path.join(m.user, "Belgeler")
        os.makedirs(folder)
        open(os.path.join(folder, "rapor.txt"), "wb").write(b"rapor")
        code = m.install(setup_name("3.1.0"), "/S", "/D=" + m.windows(folder))
        problems = [] if code == FOLDER_NOT_OURS else ["exit code %d, not %d" % (code, FOLDER_NOT_OURS)]
        if tree(folder) != {"rapor.txt": hashlib.sha256(b"rapor").hexdigest()} or os.path.exists(folder + ".eski"):
            problems.append("the folder was changed")
        return problems


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    case, fixtures, reader, shell_probe, TEMPLATE = sys.argv[1:6]
    found = CASES[case](fixtures=fixtures, reader=reader, shell_probe=shell_probe)
    for problem in found:
        print("FAIL:", problem)
    print("%s: %s" % (case, "FAILED" if found else "passed"))
    sys.exit(1 if found else 0)
