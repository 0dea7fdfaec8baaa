"""The private desktop of one GUI test, and the client running on it.

Each `Env` has its own network namespace (loopback, and a default route that can be taken
away), display (an X display with openbox, or with session="wayland" a Wayland compositor:
weston's headless backend, and no X display at all), session bus without service files, HOME
and XDG folders, URL-open and notification recorders and panel server. `close` stops every
process it started, by id, whatever happened in the test.
"""

import atexit
import json
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from .net import NetNamespace, NoNetNamespace
from .x_socket_dir import PrivateXSocketDir
from .wait_until import Timeout, wait_until, scaled
from .panel import SOURCE_DIR, Panel
from .processes import ProcessManager
from .x11 import Display
from .wayland import Compositor

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
URL_SCHEMES = ("http", "https", "mailto", "tel", "sms")
ATSPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SANITIZER_SETTINGS = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")


def record_path():
    """The record the client under test was built with (ctest passes it)."""
    return os.environ.get("MORVELLAN_RECORD") or os.path.join(SOURCE_DIR, "build", "records", "test", "test.json")


def client_path():
    return os.environ.get("MORVELLAN_CLIENT") or os.path.join(SOURCE_DIR, "build", "test", "src", "morvellan")


def test_record():
    """The test record, plus the paths of its certificate, TLS key and update signing key."""
    path = record_path()
    if not os.path.exists(path):
        raise unittest.SkipTest(f"test kaydı yok: {path} (scripts/make-records.sh test)")
    with open(path, encoding="utf-8") as f:
        record = json.load(f)
    if "testCertificate" not in record:
        raise unittest.SkipTest(f"{path} bir test kaydı değil (testCertificate yok)")
    dir_path = os.path.dirname(os.path.abspath(path))
    record["_dir"] = dir_path
    record["_certificate"] = os.path.join(dir_path, record["testCertificate"])
    record["_key"] = os.path.join(dir_path, "panel.key")
    record["_signing_key"] = os.path.join(dir_path, "guncelleme.key")
    record["_signing_public_key"] = os.path.join(dir_path, "guncelleme.pub")
    return record


def _read_line(process, seconds, name):
    """First line a starting tool prints on its stdout pipe (its "ready" line)."""
    last = time.monotonic() + scaled(seconds)
    data = b""
    fd = process.popen.stdout.fileno()
    while not data.endswith(b"\n"):
        remaining = last - time.monotonic()
        if remaining <= 0:
            raise Timeout(f"{name} hazır olmadı")
        ready, _, _ = select.select([fd], [], [], remaining)
        if ready:
            chunk = os.read(fd, 4096)
            if not chunk:
                raise RuntimeError(f"{name} başlamadı: {process.stderr().strip()}")
            data += chunk
    process.popen.stdout.close()
    return data.decode().strip()


# Environments not yet closed: stopped at interpreter exit (Ctrl+C ends unittest without its
# clean-ups) and on SIGTERM/SIGHUP, so an interrupted run leaves no Xvfb, bus or client behind.
_OPEN_ENVS = []


def _close_all():
    while _OPEN_ENVS:
        try:
            _OPEN_ENVS[-1].close(failed=True)
        except Exception:
            _OPEN_ENVS.pop()


def _close_on_signal(signal, _frame):
    _close_all()
    os._exit(128 + signal)


atexit.register(_close_all)
for _signum in (signal.SIGTERM, signal.SIGHUP):
    if signal.getsignal(_signum) == signal.SIG_DFL:
        signal.signal(_signum, _close_on_signal)


class Client:
    """One launch of the client."""

    def __init__(self, env, process):
        self.env = env
        self.process = process
        self.pid = process.pid

    def is_running(self):
        return self.process.is_running()

    @property
    def exit_code(self):
        """Exit status as Popen reports it: negative for a signal (-6 for SIGABRT)."""
        return self.process.exit_code

    def wait_for_exit(self, seconds=20):
        wait_until(lambda: not self.process.is_running(), seconds, f"istemci {self.pid} bitsin")
        return self.process.exit_code

    def signal(self, signal):
        """A signal to the client's own process (not its web processes)."""
        self.process.signal(signal)

    def stdout(self):
        return self.process.stdout()

    def stderr(self):
        return self.process.stderr()

    def windows(self):
        return self.env.display.windows(pid=self.pid)

    def window(self, role):
        return next((p for p in self.windows() if p.role == role), None)

    def wait_for_window(self, role="main", condition=None, seconds=30):
        """Waits until the client has a window labelled `role` (WM_WINDOW_ROLE) for which
        `condition` holds (default: it is on screen) and returns its WindowInfo."""
        condition = condition or (lambda p: p.mapped)

        def find():
            if not self.is_running():
                raise AssertionError(
                    f"istemci bitti ({self.exit_code}) '{role}' penceresini beklerken; "
                    f"stderr: {self.stderr()[-2000:]}")
            p = self.window(role)
            return p if p is not None and condition(p) else None
        return wait_until(find, seconds, f"'{role}' penceresi")

    def wait_for_window_gone(self, role, seconds=20):
        wait_until(lambda: self.window(role) is None, seconds, f"'{role}' penceresi kapansın")

    def stop(self):
        return self.process.stop()


class Env:
    def __init__(self, name="test", accessibility=False, netns=True, online=True,
                 panel=True, output_dir=None, session="x11"):
        self.name = re.sub(r"[^A-Za-z0-9_.-]+", "_", name)
        self.record = test_record()
        self.accessibility = accessibility
        if session not in ("x11", "wayland"):
            raise ValueError(f"bilinmeyen oturum: {session}")
        self.session = session
        self.temp_dir = tempfile.mkdtemp(prefix="morvellan-test-")
        os.chmod(self.temp_dir, 0o700)
        self.output_dir = output_dir or os.environ.get("MORVELLAN_TEST_OUTPUT")
        log_dir = os.path.join(self.temp_dir, "logs")
        os.makedirs(log_dir)
        self.processes = ProcessManager(log_dir)
        self.net = None
        self.x_socket_dir = None
        self.display = None
        self.panel = None
        self.clients = []
        self._closed = False
        _OPEN_ENVS.append(self)
        try:
            self._setup(netns, online, panel)
        except BaseException:
            self.close(failed=True)
            raise

    # -- setting up ----------------------------------------------------------------------------

    def _setup(self, netns, online, panel):
        if netns:
            try:
                self.net = NetNamespace(online)
            except NoNetNamespace as error:
                if not online:
                    raise unittest.SkipTest(str(error))
                self.net = None
        self._make_dirs()
        self._start_session_bus()
        if self.session == "wayland":
            self.display = Compositor(self.processes, self.base_env, self.temp_dir)
            self.base_env["WAYLAND_DISPLAY"] = self.display.name
        else:
            if self.net is not None:
                # Where the test has namespaces of its own (root), its X socket has a folder of its
                # own too (see x_socket_dir).
                self.x_socket_dir = PrivateXSocketDir()
            self.display = Display(self.processes, self.base_env, self.temp_dir)
            self.base_env["DISPLAY"] = self.display.name
        if self.accessibility:
            self._start_accessibility_bus()
        self._start_notification_recorder()
        self._install_url_recorder()
        if panel:
            addresses = ["::"] if self.net is not None else ["127.0.0.1", "::1"]
            self.panel = Panel(self.processes, self.base_env, self.temp_dir, self.record, addresses)

    def _make_dirs(self):
        g = self.temp_dir
        self.home = os.path.join(g, "home")
        self.xdg_config = os.path.join(self.home, ".config")
        self.xdg_data = os.path.join(self.home, ".local", "share")
        self.xdg_cache = os.path.join(self.home, ".cache")
        self.xdg_state = os.path.join(self.home, ".local", "state")
        self.xdg_runtime = os.path.join(g, "runtime")
        # A Turkish folder name, as on a Turkish desktop: paths are not ASCII.
        self.downloads_dir = os.path.join(self.home, "İndirilenler")
        for k in (self.xdg_config, self.xdg_data, self.xdg_cache, self.xdg_state,
                  self.xdg_runtime, self.downloads_dir):
            os.makedirs(k, exist_ok=True)
        os.chmod(self.xdg_runtime, 0o700)
        with open(os.path.join(self.xdg_config, "user-dirs.dirs"), "w", encoding="utf-8") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/İndirilenler"\n')
        self.base_env = {
            "PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
            "HOME": self.home,
            "USER": os.environ.get("USER", "root"),
            "LOGNAME": os.environ.get("LOGNAME", os.environ.get("USER", "root")),
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": self.xdg_config,
            "XDG_DATA_HOME": self.xdg_data,
            "XDG_CACHE_HOME": self.xdg_cache,
            "XDG_STATE_HOME": self.xdg_state,
            "XDG_RUNTIME_DIR": self.xdg_runtime,
            # Without /usr/share (GSettings schemas) WebKit's network process aborts.
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_CONFIG_DIRS": "/etc/xdg",
            "PYTHONDONTWRITEBYTECODE": "1",
        }

    def _start_session_bus(self):
        bus = os.path.join(self.xdg_runtime, "bus")
        s = self.processes.start(
            "dbus",
            ["/usr/bin/dbus-daemon", "--config-file", os.path.join(HERE, "dbus-session.conf"),
             "--address", f"unix:path={bus}", "--nofork", "--nopidfile", "--print-address=1"],
            self.base_env, stdout=subprocess.PIPE)
        url = _read_line(s, 20, "dbus-daemon")
        self.base_env["DBUS_SESSION_BUS_ADDRESS"] = url
        self.session_bus_address = url

    def _start_accessibility_bus(self):
        # Our bus activates nothing, so the accessibility bus is started here; GTK programs on
        # this bus then find it and export their widgets.
        self.processes.start("at-spi", [ATSPI_LAUNCHER, "--launch-immediately", "--a11y=1"],
                             self.base_env)

        def ready():
            r = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.a11y.Bus.GetAddress"], env=self.base_env, capture_output=True, text=True,
                timeout=30)
            return r.returncode == 0 and "string" in r.stdout
        wait_until(ready, 20, "erişilebilirlik veri yolu")

    def _start_notification_recorder(self):
        self.notifications_file = os.path.join(self.temp_dir, "notifications.jsonl")
        s = self.processes.start(
            "notifications", [PYTHON, os.path.join(HERE, "notification_recorder.py"),
                            self.notifications_file],
            dict(self.base_env, NO_AT_BRIDGE="1"), stdout=subprocess.PIPE)
        _read_line(s, 20, "notification recorder")

    def _install_url_recorder(self):
        self.opened_urls_file = os.path.join(self.temp_dir, "opened-urls.txt")
        applications_dir = os.path.join(self.xdg_data, "applications")
        os.makedirs(applications_dir, exist_ok=True)
        desktop_file = "morvellan-url-recorder.desktop"
        with open(os.path.join(applications_dir, desktop_file), "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=URL recorder\nNoDisplay=true\n"
                    f"Exec=/bin/sh {os.path.join(HERE, 'url_recorder.sh')} "
                    f"{self.opened_urls_file} %u\n"
                    "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in URL_SCHEMES) + "inode/directory;\n")
        # GIO needs the defaults spelled out: there is no mimeinfo.cache in the private folder.
        with open(os.path.join(self.xdg_config, "mimeapps.list"), "w", encoding="utf-8") as f:
            f.write("[Default Applications]\n")
            for s in URL_SCHEMES:
                f.write(f"x-scheme-handler/{s}={desktop_file}\n")
            # Folders, too: where no file manager answers on the bus, a folder is opened instead.
            f.write(f"inode/directory={desktop_file}\n")

    # -- the client ----------------------------------------------------------------------------

    def client_env(self, extra=None, unset=()):
        env = dict(self.base_env)
        if self.session == "x11":
            env["GDK_BACKEND"] = "x11"
        # In the Wayland session nothing chooses the backend: GTK's own order takes Wayland.
        # Settings come from the schemas' defaults, not from whatever this machine has.
        env["GSETTINGS_BACKEND"] = "memory"
        if not self.accessibility:
            # A bus without the accessibility service makes GTK warn on stderr.
            env["NO_AT_BRIDGE"] = "1"
        # The sanitizer build's settings (the debug preset's test run) reach the client.
        for name in SANITIZER_SETTINGS:
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(extra or {})
        for name in unset:
            env.pop(name, None)
        return env

    def start_client(self, args=(), env_extra=None, env_unset=(), path=None):
        """Starts the client with the test environment; `env_unset` names variables to leave
        out (e.g. "DISPLAY"), `env_extra` adds or replaces some."""
        path = path or client_path()
        if not os.access(path, os.X_OK):
            raise unittest.SkipTest(f"istemci yok: {path}")
        process = self.processes.start("client", [path, *args],
                                     self.client_env(env_extra, env_unset), cwd=self.home)
        client = Client(self, process)
        self.clients.append(client)
        return client

    # -- what reached the desktop --------------------------------------------------------------

    def opened_urls(self):
        """Addresses handed to the default handler, in order."""
        try:
            with open(self.opened_urls_file, encoding="utf-8") as f:
                return [s.rstrip("\n") for s in f]
        except FileNotFoundError:
            return []

    def wait_for_url_opened(self, url, seconds=20):
        wait_until(lambda: url in self.opened_urls(), seconds, f"{url} sisteme verilsin")

    def notifications(self):
        """Notify calls seen by the recorder: dicts with summary, body, app_name, hints…"""
        try:
            with open(self.notifications_file, encoding="utf-8") as f:
                return [k for k in map(json.loads, f) if "summary" in k]
        except FileNotFoundError:
            return []

    def wait_for_notification(self, condition=lambda b: True, seconds=20):
        return wait_until(lambda: next((b for b in self.notifications() if condition(b)), None), seconds,
                     "bildirim")

    def click_notification(self, notification_id, action_key="default"):
        """Clicks a notification the recorder holds, as a notification server reports it
        (ActionInvoked, then NotificationClosed)."""
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                        "--object-path", "/org/freedesktop/Notifications",
                        "--method", "org.morvellan.Test.NotificationClicks.Click",
                        str(notification_id), action_key],
                       env=self.base_env, check=True, stdout=subprocess.DEVNULL, timeout=scaled(20))

    def set_notification_capabilities(self, capabilities):
        """What the recorder answers GetCapabilities with from now on (a client asks once)."""
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                        "--object-path", "/org/freedesktop/Notifications",
                        "--method", "org.morvellan.Test.NotificationClicks.SetCapabilities",
                        "[" + ", ".join(repr(c) for c in capabilities) + "]"],
                       env=self.base_env, check=True, stdout=subprocess.DEVNULL, timeout=scaled(20))

    def downloaded_files(self):
        return sorted(os.listdir(self.downloads_dir))

    def online(self, on):
        """Adds or removes the default route of the test's network (the panel stays reachable)."""
        if self.net is None:
            raise unittest.SkipTest("ağ alanı yok")
        self.net.online(on)

    # -- acting like a user --------------------------------------------------------------------

    def keyboard_layout(self, layout, variant=None):
        self.display.keyboard_layout(layout, variant)

    def key(self, *keys, window=None):
        self.display.key(*keys, window=None if window is None else _window_id(window))

    def click_element(self, window, item, page=None, seconds=30, clicks=1):
        """Clicks, with the pointer, the element with id `item` of the page `page` (path and
        query, e.g. "/baglantilar"; None: the newest page that has such an element) shown in
        `window`. Needs `self.panel.report_layout()` before that page loaded."""
        def matches(url):
            if page is None:
                return True
            chunk = urllib.parse.urlsplit(url)
            return chunk.path + ("?" + chunk.query if chunk.query else "") == page
        placement = wait_until(
            lambda: next((s for s in reversed(self._layouts())
                          if matches(s["adres"]) and item in s["ogeler"]), None),
            seconds, f"'{item}' ögesinin yeri")
        info = self.display.window_info(_window_id(window))
        left, top, g, y = placement["ogeler"][item]
        scale = placement.get("oran") or 1
        # The web view fills the window below the menu bar.
        web_top = info.height - placement["yukseklik"] * scale
        self.display.click(info.xid, (left + g / 2) * scale, web_top + (top + y / 2) * scale, clicks=clicks)

    def wait_for_page_size(self, width, height=None, seconds=20):
        """Waits until a page reports this viewport size (needs report_layout): proof that
        the client has taken a resize, not only the X server."""
        def matches(s):
            return s["genislik"] == width and (height is None or s["yukseklik"] == height)
        return wait_until(lambda: next((s for s in self._layouts() if matches(s)), None),
                     seconds, f"sayfa {width}x{height} boyutunu görsün")

    def _layouts(self):
        """Layout reports of loads and of resizes, oldest first."""
        return [s for s in self.panel.results()
                if isinstance(s, dict) and s.get("tur") in ("yerlesim", "yerlesim-degisti")]

    # -- accessibility -------------------------------------------------------------------------

    def atspi(self, command, pid, **options):
        if not self.accessibility:
            raise RuntimeError("bu ortam erişilebilirlik veri yolu olmadan kuruldu")
        argv = [PYTHON, os.path.join(HERE, "atspi_tool.py"), command, "--pid", str(pid)]
        for name, value in options.items():
            if value is True:
                argv.append("--" + name.replace("_", "-"))
            elif value is not None and value is not False:
                argv += ["--" + name.replace("_", "-"), str(value)]
        r = subprocess.run(argv, env=self.client_env({"NO_AT_BRIDGE": "1"}), capture_output=True,
                           text=True, timeout=scaled(60))
        try:
            return json.loads(r.stdout)
        except ValueError:
            raise RuntimeError(f"atspi_tool: {r.returncode} {r.stderr.strip()[-2000:]}")

    def find_accessible(self, client, **options):
        """Accessible objects of the client: role, name, name_contains, inside, web."""
        return self.atspi("find", client.pid, **options) or []

    def wait_for_accessible(self, client, seconds=20, **options):
        return wait_until(lambda: self.find_accessible(client, **options), seconds,
                     f"erişilebilir öge {options}")

    def do_accessible_action(self, client, action=None, seconds=20, **options):
        """Does the first (or given) action of the first matching object, e.g. presses a dialog
        button: do_accessible_action(client, role="push button", name="Güncelle")."""
        def attempt():
            result = self.atspi("action", client.pid, action=action, **options)
            return result if result and result.get("ok") else None
        return wait_until(attempt, seconds, f"erişilebilir eylem {options}")

    def choose_menu_item(self, client, *path, seconds=20):
        """Chooses a menu item by its labels: choose_menu_item(c, "Dosya", "Yeni Pencere")."""
        *top, last = path
        return self.do_accessible_action(client, role="menu item", name=last,
                                       inside=top[-1] if top else None, seconds=seconds)

    # -- evidence ------------------------------------------------------------------------------

    def screenshot(self, name="screen"):
        dir_path = self._output_dir() or self.temp_dir
        return self.display.screenshot(os.path.join(dir_path, f"{name}.png"))

    def _output_dir(self):
        if not self.output_dir:
            return None
        dir_path = os.path.join(self.output_dir, self.name)
        os.makedirs(dir_path, exist_ok=True)
        return dir_path

    def _collect_evidence(self):
        dir_path = self._output_dir()
        if dir_path is None:
            return
        try:
            if self.display is not None and self.display.is_running():
                self.display.screenshot(os.path.join(dir_path, "last-screen.png"))
        except Exception:
            pass
        try:
            if self.panel is not None:
                with open(os.path.join(dir_path, "panel-record.json"), "w", encoding="utf-8") as f:
                    json.dump(self.panel.record(), f, ensure_ascii=False, indent=1)
        except Exception:
            pass

    def _copy_logs(self):
        dir_path = self._output_dir()
        if dir_path is None:
            return
        for source in (os.path.join(self.temp_dir, "logs"), self.notifications_file_if_any(),
                       self.opened_urls_file_if_any()):
            if source and os.path.isdir(source):
                shutil.copytree(source, os.path.join(dir_path, os.path.basename(source)),
                                dirs_exist_ok=True)
            elif source and os.path.exists(source):
                shutil.copy(source, dir_path)

    def notifications_file_if_any(self):
        return getattr(self, "notifications_file", None)

    def opened_urls_file_if_any(self):
        return getattr(self, "opened_urls_file", None)

    # -- tearing down --------------------------------------------------------------------------

    def close(self, failed=False):
        """Stops everything, leaves the network namespace, removes the private folders. Returns
        the names of processes that had to be swept up (strays)."""
        if self._closed:
            return []
        self._closed = True
        if self in _OPEN_ENVS:
            _OPEN_ENVS.remove(self)
        if failed:
            self._collect_evidence()
        leftovers = self.processes.stop_all()
        if failed:
            self._copy_logs()
        if self.x_socket_dir is not None:
            self.x_socket_dir.close()
            self.x_socket_dir = None
        if self.net is not None:
            self.net.close()
            self.net = None
        if not os.environ.get("MORVELLAN_TEST_KEEP"):
            shutil.rmtree(self.temp_dir, ignore_errors=True)
        return leftovers


def _window_id(window):
    return window if isinstance(window, int) else window.xid


class EnvTest(unittest.TestCase):
    """Base of GUI tests: `self.env` is a fresh Env for every test method.

    Class attributes choose what the environment has:
      accessibility = True   start the accessibility bus (menus and dialogs over AT-SPI)
      online = False         start without a default route (offline)
      session = "wayland"    run on weston's headless Wayland compositor instead of Xvfb
    """

    accessibility = False
    online = True
    session = "x11"

    def setUp(self):
        self.env = Env(name=self.id(), accessibility=self.accessibility,
                           online=self.online, session=self.session)
        self.addCleanup(self._close_env)

    def _has_failed(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        if result is None:
            return False
        for test, _ in list(result.failures) + list(result.errors):
            if test is self or getattr(test, "test_case", None) is self:
                return True
        return False

    def _close_env(self):
        leftovers = self.env.close(failed=self._has_failed())
        # Helpers of the desktop (the accessibility registry) may outlive their bus by a moment;
        # a process of the client's that outlived it is a fault of the client.
        client_strays = [k for k in leftovers if "morvellan" in k.lower() or "webkit" in k.lower()]
        if client_strays:
            raise AssertionError(f"test bitince istemcinin süreçleri hâlâ çalışıyordu: {client_strays}")

    # Convenience for the common first step.
    def launch_client(self, role="main", **options):
        """Starts the client and waits for its window `role` to be on screen."""
        client = self.env.start_client(**options)
        return client, client.wait_for_window(role)
