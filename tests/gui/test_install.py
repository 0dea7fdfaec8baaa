"""Linux desktop integration: what `cmake --install` puts in place (the client, its desktop entry,
the product mark in the hicolor theme, the AppStream metainfo), and that the installed client
starts and shows itself to the desktop under the entry's names. Then the per-user install from the
release archive (scripts/install-user.sh): where its files go, that the desktop starts it from its
entry, that it updates itself there and upgrades in place, and that uninstalling leaves nothing of
it while the user's data stays unless purged."""

import configparser
import glob
import hashlib
import os
import re
import shutil
import signal
import subprocess
import tarfile
import tempfile
import unittest
import xml.etree.ElementTree as ET

import gi

from harness import EnvTest, client_path, test_record, wait_until
from test_update import PACKAGE, UpdateTest, sha256_of, tree_digest

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

ICON_SIZES = {"32x32": 32, "128x128": 128, "256x256": 256}


def build_dir():
    """The build folder of the client under test (the folder holding CMakeCache.txt)."""
    dir_path = os.path.dirname(os.path.abspath(client_path()))
    while dir_path != "/":
        if os.path.exists(os.path.join(dir_path, "CMakeCache.txt")):
            return dir_path
        dir_path = os.path.dirname(dir_path)
    raise unittest.SkipTest(f"istemcinin yapı klasörü bulunamadı: {client_path()}")


def desktop_entry(path):
    p = configparser.ConfigParser(interpolation=None, strict=True)
    p.optionxform = str
    with open(path, encoding="utf-8") as f:
        p.read_file(f)
    return p["Desktop Entry"]


def argb_pixels(png_path):
    """The image as _NET_WM_ICON carries it: one 0xAARRGGBB number per pixel."""
    pb = GdkPixbuf.Pixbuf.new_from_file(png_path).add_alpha(False, 0, 0, 0)
    g, y, line, data = pb.get_width(), pb.get_height(), pb.get_rowstride(), pb.get_pixels()
    result = []
    for j in range(y):
        for i in range(g):
            r, gr, b, a = data[j * line + i * 4:j * line + i * 4 + 4]
            result.append((a << 24) | (r << 16) | (gr << 8) | b)
    return (g, y, result)


def window_icons(display, app_id):
    """_NET_WM_ICON as (width, height, pixels) triples, read as raw numbers (xprop otherwise
    draws the icon as text)."""
    output = display.run("xprop", "-id", str(app_id), "-notype", "-len", str(1 << 24), "-f",
                           "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON", check=False)
    if "=" not in output:
        return []
    numbers = [int(s) for s in re.findall(r"\d+", output.split("=", 1)[1])]
    icons, i = [], 0
    while i + 2 <= len(numbers):
        g, y = numbers[i], numbers[i + 1]
        icons.append((g, y, numbers[i + 2:i + 2 + g * y]))
        i += 2 + g * y
    return icons


INSTALL = {}


def setUpModule():
    record = test_record()
    app_id = record["identifier"]
    root = tempfile.mkdtemp(prefix="morvellan-kurulum-")
    r = subprocess.run(["cmake", "--install", build_dir(), "--prefix", root],
                       capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        shutil.rmtree(root, ignore_errors=True)
        raise AssertionError(f"cmake --install başarısız: {r.stdout}{r.stderr}")
    share_dir = os.path.join(root, "share")
    INSTALL.update(
        record=record, app_id=app_id, root=root, share_dir=share_dir,
        desktop_file=os.path.join(share_dir, "applications", app_id + ".desktop"),
        metainfo=os.path.join(share_dir, "metainfo", app_id + ".metainfo.xml"))


def tearDownModule():
    if "root" in INSTALL:
        shutil.rmtree(INSTALL["root"], ignore_errors=True)
    _remove_archive_dir()


class InstallFields:
    def setUp(self):
        super().setUp()
        for name, value in INSTALL.items():
            setattr(self, name, value)

    def icon_path(self, dir_path, ext="png"):
        return os.path.join(self.share_dir, "icons", "hicolor", dir_path, "apps", f"{self.app_id}.{ext}")


class InstalledFiles(InstallFields, unittest.TestCase):
    def test_desktop_entry_carries_record_names_and_is_valid(self):
        r = subprocess.run(["desktop-file-validate", self.desktop_file], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout.strip(), "", "uyarılar")
        g = desktop_entry(self.desktop_file)
        self.assertEqual(g["Type"], "Application")
        self.assertEqual(g["Name"], self.record["productName"])
        self.assertEqual(g["Comment"], self.record["package"]["description"])
        self.assertEqual(g["Exec"], "morvellan")
        self.assertEqual(g["Icon"], self.app_id)
        self.assertEqual(g["StartupWMClass"], self.app_id)

    def test_metainfo_carries_version_and_description_and_is_valid(self):
        r = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", self.metainfo],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        root = ET.parse(self.metainfo).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        self.assertEqual(root.findtext("id"), self.app_id)
        self.assertEqual(root.findtext("name"), self.record["productName"])
        self.assertEqual(root.findtext("summary"), self.record["package"]["description"])
        self.assertEqual(root.findtext("developer_name"), self.record["package"]["authors"])
        self.assertEqual(root.find("launchable").text, self.app_id + ".desktop")
        self.assertEqual([s.get("version") for s in root.iter("release")], [self.record["version"]])
        self.assertEqual(root.find("provides").findtext("binary"), "morvellan")

    def test_mark_is_in_hicolor_theme_at_every_size(self):
        for dir_path, size in ICON_SIZES.items():
            path = self.icon_path(dir_path)
            pb = GdkPixbuf.Pixbuf.new_from_file(path)
            self.assertEqual((pb.get_width(), pb.get_height()), (size, size), path)
            self.assertTrue(pb.get_has_alpha(), path)
        svg = self.icon_path("scalable", "svg")
        pb = GdkPixbuf.Pixbuf.new_from_file_at_size(svg, 64, 64)
        self.assertEqual((pb.get_width(), pb.get_height()), (64, 64))



class InstalledClient(InstallFields, EnvTest):
    def installed_client(self):
        """The command of the desktop entry's Exec line, found in the installed bin folder."""
        command = desktop_entry(self.desktop_file)["Exec"].split()[0]
        path = shutil.which(command, path=os.path.join(self.root, "bin"))
        self.assertIsNotNone(path, f"{command} kurulmamış")
        return path

    def test_installed_client_starts_and_shows_under_entry_names(self):
        client = self.env.start_client(path=self.installed_client())
        window = client.wait_for_window("main")
        self.env.panel.wait_for_request("/")
        self.assertEqual(window.wm_class[0], desktop_entry(self.desktop_file)["StartupWMClass"])

        # The window carries the installed product mark as its icon, at each installed size.
        icons = {(g, y): p for g, y, p in window_icons(self.env.display, window.xid)}
        for dir_path, size in ICON_SIZES.items():
            path = self.icon_path(dir_path)
            g, y, pixels = argb_pixels(path)
            self.assertIn((g, y), icons)
            self.assertEqual(icons[(g, y)], pixels, f"{size} piksellik simge")
        self.assertEqual(client.stdout() + client.stderr(), "")


# -- per-user install from the release archive -------------------------------------------------

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
INSTALL_USER = os.path.join(SCRIPTS, "install-user.sh")
UNINSTALL_USER = os.path.join(SCRIPTS, "uninstall-user.sh")


def release_archive():
    """The release archive of the build under test, made by `cpack` as a release's is (once)."""
    if "archive" not in INSTALL:
        out = tempfile.mkdtemp(prefix="morvellan-arsiv-")
        INSTALL["archive_dir"] = out
        r = subprocess.run(["cpack", "-G", "TGZ", "--config", os.path.join(build_dir(), "CPackConfig.cmake"),
                            "-B", out], capture_output=True, text=True, timeout=600)
        if r.returncode != 0:
            raise AssertionError(f"cpack başarısız: {r.stdout}{r.stderr}")
        archives = glob.glob(os.path.join(out, "morvellan-*.tar.gz"))
        if len(archives) != 1:
            raise AssertionError(f"cpack tek bir arşiv yazmadı: {archives}")
        INSTALL["archive"] = archives[0]
    return INSTALL["archive"]


def _remove_archive_dir():
    if "archive_dir" in INSTALL:
        shutil.rmtree(INSTALL["archive_dir"], ignore_errors=True)


def archive_version(archive):
    with tarfile.open(archive) as t:
        return t.extractfile("share/morvellan/version").read().decode().strip()


def engine_processes_of(home):
    """The web engine's processes (and the sandbox's) running with HOME=`home`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm", "rb") as f:
                name = f.read().strip()
            with open(f"/proc/{entry}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if name.startswith((b"WebKit", b"bwrap", b"xdg-dbus-proxy")) and b"HOME=" + home.encode() in environment:
            found.append(int(entry))
    return found


def process_gone(pid):
    """True once `pid` has ended; reaps it if it was left to us (the harness is a subreaper)."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            state = f.read().rsplit(b")", 1)[1].split()[0]
    except FileNotFoundError:
        return True
    if state != b"Z":
        return False
    try:
        os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        pass
    return True


def without(tree, paths=(), folders=()):
    """`tree` (relative path -> digest) without `paths` and without anything in `folders`."""
    folders = [f.rstrip("/") + "/" for f in folders]
    return {p: v for p, v in tree.items()
            if p not in paths and not any((p + "/").startswith(f) for f in folders)}


def with_parents(rel):
    """A relative path and every folder on the way to it."""
    result = set()
    while rel:
        result.add(rel)
        rel = os.path.dirname(rel)
    return result


class UserInstall:
    """Runs the per-user installer and uninstaller in a private HOME (`self.home`) with the
    environment `self.install_env` (the test desktop's HOME and XDG folders)."""

    def user_paths(self, home=None, data_home=None):
        home = home or self.home
        data_home = data_home or os.path.join(home, ".local", "share")
        app_id = test_record()["identifier"]
        base = os.path.join(home, ".local", "lib", "morvellan-client")
        return dict(
            app_id=app_id, base=base, tree=os.path.join(base, "app"),
            executable=os.path.join(base, "app", "bin", "morvellan"),
            command=os.path.join(home, ".local", "bin", "morvellan"),
            uninstall_command=os.path.join(home, ".local", "bin", "morvellan-uninstall"),
            desktop_file=os.path.join(data_home, "applications", app_id + ".desktop"),
            metainfo=os.path.join(data_home, "metainfo", app_id + ".metainfo.xml"),
            icons=os.path.join(data_home, "icons", "hicolor"))

    def run_script(self, argv, env=None, expect=0):
        r = subprocess.run(["/bin/bash", *argv], env=env or self.install_env, capture_output=True,
                           text=True, timeout=300, cwd="/")
        if expect is not None:
            self.assertEqual(r.returncode, expect, f"{argv}: {r.stdout}{r.stderr}")
        return r

    def install_user(self, archive=None, env=None, expect=0):
        return self.run_script([INSTALL_USER, archive or release_archive()], env, expect)

    def uninstall_user(self, *options, env=None, expect=0):
        return self.run_script([UNINSTALL_USER, *options], env, expect)

    def home_tree(self):
        return tree_digest(self.home)

    def assert_installed(self, paths, version):
        """The install's files are where the desktop looks for them, and point into the tree."""
        self.assertTrue(os.access(paths["executable"], os.X_OK))
        with open(os.path.join(paths["tree"], "share", "morvellan", "version"), encoding="utf-8") as f:
            self.assertEqual(f.read(), version + "\n")
        self.assertEqual(os.path.realpath(paths["command"]), paths["executable"])
        self.assertEqual(os.path.realpath(paths["uninstall_command"]),
                         os.path.join(paths["base"], "morvellan-uninstall"))
        self.assertEqual(shutil.which("morvellan", path=os.path.dirname(paths["command"])), paths["command"])
        r = subprocess.run(["desktop-file-validate", paths["desktop_file"]], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        entry = desktop_entry(paths["desktop_file"])
        self.assertEqual(entry["TryExec"], paths["executable"])
        self.assertEqual(entry["Icon"], paths["app_id"])
        self.assertEqual(entry["StartupWMClass"], paths["app_id"])
        root = ET.parse(paths["metainfo"]).getroot()
        self.assertEqual([s.get("version") for s in root.iter("release")], [version])
        for dir_path, size in ICON_SIZES.items():
            icon = os.path.join(paths["icons"], dir_path, "apps", paths["app_id"] + ".png")
            self.assertTrue(os.path.realpath(icon).startswith(paths["tree"] + "/"), icon)
            pb = GdkPixbuf.Pixbuf.new_from_file(icon)
            self.assertEqual((pb.get_width(), pb.get_height()), (size, size), icon)


class DesktopLaunch:
    """Starts the client the way a desktop does: `gtk-launch <id>` with the test desktop's data
    folders. The client it spawns is no child of the harness's until gtk-launch has gone."""

    def launch_from_entry(self, app_id, env=None):
        launcher = self.env.processes.start("gtk-launch", ["gtk-launch", app_id], env or self.env.client_env())

        def main_window():
            return next((w for w in self.env.display.windows()
                         if w.role == "main" and w.mapped and w.wm_class and w.wm_class[0] == app_id), None)
        window = wait_until(main_window, 40, "masaüstü girdisinden açılan 'main' penceresi")
        self.assertEqual(launcher.popen.wait(20), 0, launcher.stderr())
        return launcher, window

    def close_launched(self, launcher, window):
        """Closes the window as a user would (the client ends with its last window) and returns
        what the launcher and the client it spawned wrote."""
        self.env.display.close(window.xid)
        wait_until(lambda: process_gone(window.pid), 30, f"istemci {window.pid} bitsin")
        # The engine's helper processes outlive the client by a moment and may still write to
        # the user's data (its storage) until they end.
        wait_until(lambda: all(process_gone(p) for p in engine_processes_of(self.home)), 30,
                   "istemcinin yardımcı süreçleri bitsin")
        return launcher.stdout() + launcher.stderr()


class UserInstallFromArchive(UserInstall, DesktopLaunch, EnvTest):
    def setUp(self):
        super().setUp()
        self.home = self.env.home
        self.install_env = dict(self.env.base_env)

    def test_desktop_starts_user_install_and_uninstall_leaves_nothing_of_it(self):
        paths = self.user_paths(data_home=self.env.xdg_data)
        archive = release_archive()
        version = archive_version(archive)
        data_dirs = [os.path.join(d, paths["app_id"]) for d in (self.env.xdg_data, self.env.xdg_config,
                                                                self.env.xdg_cache)]
        for purge in (False, True):
            with self.subTest(purge=purge):
                before = self.home_tree()
                self.install_user(archive)
                installed = self.home_tree()
                self.assert_installed(paths, version)
                wrote = set(installed) - set(before)

                launcher, window = self.launch_from_entry(paths["app_id"])
                self.assertEqual(os.readlink(f"/proc/{window.pid}/exe"), paths["executable"])
                self.env.panel.wait_for_request("/")
                self.assertEqual(self.close_launched(launcher, window), "")
                user_data = [d for d in data_dirs if os.path.isdir(d)]
                self.assertTrue(user_data, "istemci kullanıcı verisi yazmadı")

                used = self.home_tree()
                self.uninstall_user(*(["--purge"] if purge else []))
                left = self.home_tree()
                rel_data = [os.path.relpath(d, self.home) for d in data_dirs]
                expected = without(used, wrote, [os.path.relpath(paths["base"], self.home)]
                                   + (rel_data if purge else []))
                self.assertEqual(left, expected)
                for d in data_dirs:
                    self.assertEqual(os.path.exists(d), not purge and d in user_data, d)

                # A second run finds nothing to remove and changes nothing.
                r = self.uninstall_user()
                self.assertIn("kurulu değil", r.stdout)
                self.assertEqual(self.home_tree(), left)

    def test_desktop_entry_runs_install_in_path_with_reserved_characters(self):
        # A home folder whose path the Exec line must quote, with a non-ASCII name as well.
        home = os.path.join(self.env.temp_dir, 'ev "ş" $HOME `x` \\ ;')
        os.makedirs(home)
        self.home = home
        env = dict(self.env.base_env, HOME=home)
        paths = self.user_paths(home=home, data_home=self.env.xdg_data)
        self.install_user(env=env)
        r = subprocess.run(["desktop-file-validate", paths["desktop_file"]], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        launcher, window = self.launch_from_entry(paths["app_id"])
        self.assertEqual(os.readlink(f"/proc/{window.pid}/exe"), paths["executable"])
        self.assertEqual(self.close_launched(launcher, window), "")
        self.uninstall_user(env=env)
        for name in ("desktop_file", "command", "base"):
            self.assertFalse(os.path.lexists(paths[name]), name)


class UserInstallUpdates(UserInstall, UpdateTest):
    def setUp(self):
        super().setUp()
        self.home = self.env.home
        self.install_env = dict(self.env.base_env)

    def test_user_install_updates_itself_and_uninstalls_after_update(self):
        paths = self.user_paths(data_home=self.env.xdg_data)
        before = self.home_tree()
        self.install_user()
        wrote = set(self.home_tree()) - set(before)

        self.serve_package()
        # Started as the user would from a terminal: the command on PATH, a symlink.
        client = self.env.start_client(path=paths["command"])
        client.wait_for_window("main")
        self.wait_for_box(client, "Güncelleme var")
        self.press_button(client, "Güncelleme var", "Güncelle")

        with tarfile.open(PACKAGE) as t:
            new_digest = hashlib.sha256(t.extractfile("bin/morvellan").read()).hexdigest()
        wait_until(lambda: sha256_of(f"/proc/{client.pid}/exe") == new_digest, 60, "yeni sürüm çalışsın")
        client.wait_for_window("main")
        # The old tree is gone once the new version is up; beside the tree only the install's
        # record and uninstaller remain.
        wait_until(lambda: sorted(os.listdir(paths["base"])) == ["app", "install-record", "morvellan-uninstall"],
                   40, "eski sürüm silinsin")
        # The desktop's view of the install follows the tree it points into.
        self.assert_installed(paths, archive_version(PACKAGE))
        self.assertEqual(client.stdout() + client.stderr(), "")
        client.stop()

        used = self.home_tree()
        self.uninstall_user()
        self.assertEqual(self.home_tree(), without(used, wrote, [os.path.relpath(paths["base"], self.home)]))


class UserInstallUpgradeAndForeignFiles(UserInstall, unittest.TestCase):
    """Installer and uninstaller alone, without a desktop: a bare HOME without XDG variables."""

    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="morvellan-ev-")
        self.addCleanup(shutil.rmtree, self.temp, ignore_errors=True)
        self.home = os.path.join(self.temp, "home")
        os.makedirs(self.home)
        self.install_env = {"HOME": self.home, "PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8"}

    def test_install_over_older_install_upgrades_in_place(self):
        if not PACKAGE or not os.path.exists(PACKAGE):
            self.fail(f"güncelleme paketi yok: {PACKAGE!r} (gui.update_package)")
        paths = self.user_paths()
        before = self.home_tree()
        self.install_user()
        first = self.home_tree()
        r = self.install_user(PACKAGE)
        self.assertIn("yükseltildi", r.stdout)
        self.assert_installed(paths, archive_version(PACKAGE))
        upgraded = self.home_tree()
        # The same files in the same places, the tree's contents aside; nothing left over.
        tree = os.path.relpath(paths["tree"], self.home)
        desktop = os.path.relpath(paths["desktop_file"], self.home)
        record = os.path.relpath(os.path.join(paths["base"], "install-record"), self.home)
        self.assertEqual(sorted(without(upgraded, [desktop, record], [tree])),
                         sorted(without(first, [desktop, record], [tree])))
        with tarfile.open(PACKAGE) as t:
            self.assertEqual(sha256_of(paths["executable"]),
                             hashlib.sha256(t.extractfile("bin/morvellan").read()).hexdigest())
        self.uninstall_user()
        self.assertEqual(self.home_tree(), before)

    def test_desktop_caches_that_exist_are_refreshed(self):
        paths = self.user_paths()
        applications = os.path.dirname(paths["desktop_file"])
        os.makedirs(applications)
        # Another program's icon in the user's theme, and caches made for it.
        os.makedirs(os.path.join(paths["icons"], "32x32", "apps"))
        shutil.copy("/usr/share/icons/hicolor/index.theme", paths["icons"])
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "icons", "32x32.png"),
                    os.path.join(paths["icons"], "32x32", "apps", "baska-uygulama.png"))
        subprocess.run(["update-desktop-database", applications], check=True)
        subprocess.run(["gtk-update-icon-cache", "-q", "-f", paths["icons"]], check=True)
        caches = {"mime": os.path.join(applications, "mimeinfo.cache"),
                  "icons": os.path.join(paths["icons"], "icon-theme.cache")}
        before = self.home_tree()

        def cached():
            found = set()
            for name, path in caches.items():
                with open(path, "rb") as f:
                    if paths["app_id"].encode() in f.read():
                        found.add(name)
            return found
        self.assertEqual(cached(), set())
        self.install_user()
        # The icon cache now names the product mark (the entry has no MIME types to list).
        self.assertEqual(cached(), {"icons"})
        self.uninstall_user()
        self.assertEqual(cached(), set())
        self.assertEqual(self.home_tree(), before)

    def test_home_whose_path_the_desktop_cannot_start_is_refused(self):
        # GLib looks for the program of a desktop entry before it turns %% into %.
        home = os.path.join(self.temp, "ev %u")
        os.makedirs(home)
        r = self.install_user(env=dict(self.install_env, HOME=home), expect=None)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(home, r.stderr)
        self.assertEqual(os.listdir(home), [])

    def test_files_of_others_are_never_overwritten_or_removed(self):
        paths = self.user_paths()
        cases = {
            # Installing where someone else's file already lies changes nothing at all.
            "komut_baskasinin": ("before", paths["command"], paths["command"]),
            "klasor_baskasinin": ("before", os.path.join(paths["base"], "notlar.txt"), paths["base"]),
            # Files the user changed or added after installing stay when uninstalling.
            "girdi_degisti": ("after", paths["desktop_file"], paths["desktop_file"]),
            "agacta_yabanci_dosya": ("after", os.path.join(paths["tree"], "share", "notlar.txt"), "notlar.txt"),
            "komut_degisti": ("after", paths["command"], paths["command"]),
        }
        for name, (when, path, named) in cases.items():
            with self.subTest(name):
                if when == "before":
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "w", encoding="utf-8") as f:
                        f.write("kullanıcının dosyası\n")
                    mine = self.home_tree()
                    r = self.install_user(expect=None)
                    self.assertNotEqual(r.returncode, 0)
                    self.assertIn(named, r.stderr)
                    self.assertEqual(self.home_tree(), mine)
                else:
                    self.install_user()
                    if os.path.islink(path):
                        os.remove(path)
                    with open(path, "a", encoding="utf-8") as f:
                        f.write("kullanıcının eklediği\n")
                    r = self.uninstall_user()
                    self.assertIn(named, r.stdout)
                    with open(path, encoding="utf-8") as f:
                        self.assertTrue(f.read().endswith("kullanıcının eklediği\n"))
                    # Only that file is left, in the folders that hold it.
                    rel = os.path.relpath(path, self.home)
                    self.assertEqual(set(self.home_tree()), with_parents(rel))
                shutil.rmtree(self.home)
                os.makedirs(self.home)


if __name__ == "__main__":
    unittest.main()
