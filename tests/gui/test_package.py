"""The Debian package: built from the test record by scripts/make-deb.sh in a release build of its
own, installed on this machine for real with apt, started from its desktop entry the system's data
folders hold, never updating itself (apt updates it), and removed by apt without a trace.

Needs root (apt); ctest runs it alone (RUN_SERIAL), as it installs into /usr."""

import os
import subprocess
import sys
import unittest

from harness import test_record, wait_until, stays_true
from test_install import DesktopLaunch, process_gone
from test_update import MANIFEST, UPDATED_ELSEWHERE, UpdateTest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MAKE_DEB = os.path.join(ROOT, "scripts", "make-deb.sh")
DEB_BUILD_DIR = os.environ.get("MORVELLAN_DEB_BUILD_DIR", "")
DEB_CMAKE_ARGS = [a for a in os.environ.get("MORVELLAN_DEB_CMAKE_ARGS", "").split(";") if a]
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
APT = ["apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", "-q"]

PACKAGE = {}


def run(argv, **options):
    return subprocess.run(argv, capture_output=True, text=True, **options)


def installed(name):
    r = run(["dpkg-query", "-W", "-f", "${Status}", name])
    return r.returncode == 0 and r.stdout.endswith(" installed")


def owned_by_a_package(path):
    return run(["dpkg-query", "-S", path]).returncode == 0


def purge(name):
    run([*APT, "purge", name], env=APT_ENV, timeout=600)


def setUpModule():
    if os.geteuid() != 0:
        raise unittest.SkipTest("paket apt ile kurulur: root gerekir")
    if not DEB_BUILD_DIR:
        raise unittest.SkipTest("MORVELLAN_DEB_BUILD_DIR yok (ctest verir)")
    record = test_record()
    # A package of an earlier run that was stopped half-way is this test's own.
    if installed(record["package"]["name"]):
        purge(record["package"]["name"])
    r = run(["bash", MAKE_DEB, os.environ["MORVELLAN_RECORD"], "--build-dir", DEB_BUILD_DIR, "--out",
             os.path.join(DEB_BUILD_DIR, "out"), "--no-lintian", "--", *DEB_CMAKE_ARGS], timeout=3000)
    # The cost of each step (configure, build, stage, pack) stays visible in the test's output.
    sys.stderr.write(r.stderr)
    if r.returncode != 0:
        raise AssertionError(f"make-deb.sh başarısız ({r.returncode})")
    PACKAGE.update(record=record, name=record["package"]["name"], deb=r.stdout.strip().splitlines()[-1])


def field(deb, name):
    return run(["dpkg-deb", "-f", deb, name], check=True).stdout.strip()


class PackageContents(unittest.TestCase):
    def test_control_fields_files_and_lintian(self):
        deb, record = PACKAGE["deb"], PACKAGE["record"]
        self.assertEqual(field(deb, "Package"), record["package"]["name"])
        self.assertEqual(field(deb, "Version"), record["version"].replace("-", "~") + "-1")
        self.assertEqual(field(deb, "Architecture"), run(["dpkg", "--print-architecture"]).stdout.strip())
        # Depends comes from the libraries the programs really link.
        depends = field(deb, "Depends")
        for library in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libcurl4", "libsodium23", "libarchive13", "libc6"):
            self.assertIn(library, depends)
        # And the programs the web process sandbox runs; the Turkish dictionary is recommended.
        self.assertEqual([p for p in ("bubblewrap", "xdg-dbus-proxy") if p not in depends.split(", ")], [])
        self.assertEqual(field(deb, "Recommends"), "hunspell-tr")
        self.assertGreater(int(field(deb, "Installed-Size")), 0)
        self.assertIn(record["package"]["authors"], field(deb, "Maintainer"))

        listing = run(["dpkg-deb", "--contents", deb], check=True).stdout.splitlines()
        paths = [line.split()[-1] for line in listing]
        owners = {line.split()[1] for line in listing}
        self.assertEqual(owners, {"root/root"})
        self.assertTrue(all(p == "./" or p.startswith("./usr/") for p in paths), paths)
        name, app_id = record["package"]["name"], record["identifier"]
        for expected in ("./usr/bin/morvellan", f"./usr/share/applications/{app_id}.desktop",
                         f"./usr/share/metainfo/{app_id}.metainfo.xml",
                         f"./usr/share/icons/hicolor/128x128/apps/{app_id}.png",
                         "./usr/lib/morvellan/web-extension/morvellan-page-guard.so",
                         "./usr/share/morvellan/install-manifest", "./usr/share/morvellan/version",
                         f"./usr/share/doc/{name}/copyright", f"./usr/share/doc/{name}/changelog.Debian.gz"):
            self.assertIn(expected, paths)

        r = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb], timeout=900)
        sys.stderr.write("lintian:\n" + r.stdout)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertFalse([line for line in r.stdout.splitlines() if line.startswith("E:")], r.stdout)


class InstalledPackage(DesktopLaunch, UpdateTest):
    def test_apt_installs_desktop_starts_it_it_never_updates_itself_and_apt_removes_it(self):
        name, app_id = PACKAGE["name"], PACKAGE["record"]["identifier"]
        self.addCleanup(purge, name)
        r = run([*APT, "install", PACKAGE["deb"]], env=APT_ENV, timeout=900)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(installed(name))
        files = [p for p in run(["dpkg-query", "-L", name], check=True).stdout.splitlines() if p not in ("", "/.")]
        self.assertIn("/usr/bin/morvellan", files)
        self.assertTrue(all(os.path.lexists(p) for p in files))

        # A newer release is on offer, yet the system's copy never takes it.
        self.serve_manifest("3.2.0")
        launcher, window = self.launch_from_entry(app_id)
        self.assertEqual(os.readlink(f"/proc/{window.pid}/exe"), "/usr/bin/morvellan")
        self.env.panel.wait_for_request("/")
        client = type("Launched", (), {"pid": window.pid})()
        # The scheduled check (8 s after start) says nothing and asks no server.
        stays_true(lambda: self.boxes(client, seconds=5) == [] and self.panel.requests(MANIFEST) == [], 15,
                   "zamanlanmış denetim sessiz kalsın")
        # Nothing written so far. (Checked before the menu is used below: GTK itself complains on
        # standard error when AT-SPI works a menu or box that is closing.)
        self.assertEqual(launcher.stdout() + launcher.stderr(), "")
        # The user's check says that the package manager updates this installation.
        self.check_from_menu(client)
        message, buttons = self.wait_for_updated_elsewhere_box(client)
        self.assertIn("/usr", message)
        self.assertEqual(len(buttons), 1)
        self.assertEqual(self.panel.requests(MANIFEST), [])
        self.close_box(client, UPDATED_ELSEWHERE)
        self.env.display.close(window.xid)
        wait_until(lambda: process_gone(window.pid), 30, "istemci bitsin")

        # Removed, nothing of it stays but folders other packages hold as well.
        r = run([*APT, "remove", name], env=APT_ENV, timeout=900)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertFalse(installed(name))
        left = [p for p in files if os.path.lexists(p) and not (os.path.isdir(p) and owned_by_a_package(p))]
        self.assertEqual(left, [])
        # The package has no configuration files, so removing it purged it as well: dpkg keeps no
        # record of it that `apt purge` could still act on.
        if run(["dpkg-query", "-W", name]).returncode == 0:
            r = run([*APT, "purge", name], env=APT_ENV, timeout=900)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotEqual(run(["dpkg-query", "-W", name]).returncode, 0, "paketin kaydı kaldı")


if __name__ == "__main__":
    unittest.main()
