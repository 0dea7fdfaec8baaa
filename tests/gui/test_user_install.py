"""The per-user install scripts (scripts/install-user.sh, morvellan-uninstall) against what a
user's home may hold: an uninstaller that removes only what lies in the installer's own places
whatever its install record says, an installer run again that keeps the files the user changed, and
an install that says when the web engine's sandbox can't start here and which package is missing.
Each runs the real scripts on the release archive in a private HOME, without a desktop."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from test_install import (INSTALL, INSTALL_USER, UserInstall, _remove_archive_dir, archive_version,
                          release_archive, with_parents)
from test_update import sha256_of

# Another uid than any of the machine's accounts, for an install by an unprivileged user.
UNPRIVILEGED_UID = 4321


def tearDownModule():
    _remove_archive_dir()
    INSTALL.clear()


def state_of(path):
    """What lies at `path`, by kind: a symlink by its target, a file by its contents."""
    if os.path.islink(path):
        return ("bag", os.readlink(path))
    if os.path.isfile(path):
        with open(path, "rb") as f:
            return ("dosya", f.read())
    return ("yok" if not os.path.lexists(path) else "baska",)


class BareHome(UserInstall, unittest.TestCase):
    """A private HOME without XDG variables, made again for every case."""

    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="morvellan-ev-")
        self.addCleanup(shutil.rmtree, self.temp, ignore_errors=True)
        self.home = os.path.join(self.temp, "home")
        os.makedirs(self.home)
        self.install_env = {"HOME": self.home, "PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8"}

    def fresh_home(self):
        shutil.rmtree(self.home)
        os.makedirs(self.home)

    def put(self, rel, text="kullanıcının dosyası\n"):
        path = os.path.join(self.home, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path


class UninstallBelievesOnlyItsOwnPlaces(BareHome):
    def edit_record(self, paths, lines=(), app_id=None):
        record = os.path.join(paths["base"], "install-record")
        with open(record, encoding="utf-8") as f:
            kept = f.read().splitlines()
        if app_id:
            kept = [f"id\t{app_id}" if line.startswith("id\t") else line for line in kept]
        with open(record, "w", encoding="utf-8") as f:
            f.write("\n".join(kept + ["\t".join(line) for line in lines]) + "\n")

    def test_record_naming_other_places_is_refused_and_nothing_is_removed(self):
        home = self.home
        paths = self.user_paths()
        app_id = paths["app_id"]
        data = os.path.join(home, ".local", "share")
        other_app = "com.example.baska"

        def documents():
            self.put("Documents/rapor.txt")

        def note():
            return sha256_of(self.put("notlar/not.txt"))

        def other_tree():
            self.put("proje/share/morvellan/install-manifest", "morvellan install manifest 1\nnotlar.txt\nshare\n")
            self.put("proje/notlar.txt")

        def other_data():
            self.put(f".local/share/{other_app}/veri.txt")

        def linked_icon_folder():
            # The user's own link among their pictures, reached through a size folder that is a
            # link to them.
            self.put("Resimler/foto.png")
            os.makedirs(os.path.join(home, "Resimler", "apps"))
            os.symlink(os.path.join(home, "Resimler", "foto.png"),
                       os.path.join(home, "Resimler", "apps", app_id + ".png"))
            os.symlink(os.path.join(home, "Resimler"), os.path.join(paths["icons"], "512x512"))

        def empty_folder():
            os.makedirs(os.path.join(home, "BosKlasor"))

        # Each: what the user has, the lines added to the record, the identifier the record's id
        # line is changed to, and a path the refusal names.
        cases = {
            # Confirmed: with these, --purge removed ~/Documents and the note.
            "belgeler_ve_not": (lambda: (documents(), note())[1],
                                lambda sha: [("data", f"{home}/Documents"), ("file", f"{home}/notlar/not.txt", sha)],
                                "Documents", f"{home}/Documents"),
            "baska_yerde_dosya": (note, lambda sha: [("file", f"{home}/notlar/not.txt", sha)], None,
                                  f"{home}/notlar/not.txt"),
            "ust_klasor_adimi": (note, lambda sha: [("file", f"{data}/applications/../../../notlar/not.txt", sha)],
                                 None, "../../../notlar/not.txt"),
            "baska_uygulamanin_verisi": (other_data, lambda _: [("data", f"{data}/{other_app}")], other_app,
                                         other_app),
            "yalniz_kimlik": (other_data, lambda _: [], other_app, other_app),
            "baska_agac": (other_tree, lambda _: [("tree", f"{home}/proje")], None, f"{home}/proje"),
            "bagli_ust_klasor": (linked_icon_folder,
                                 lambda _: [("link", f"{paths['icons']}/512x512/apps/{app_id}.png",
                                             f"{home}/Resimler/foto.png")],
                                 None, f"{paths['icons']}/512x512/apps/{app_id}.png"),
            "yabanci_klasor": (empty_folder, lambda _: [("dir", f"{home}/BosKlasor")], None, f"{home}/BosKlasor"),
            "yabanci_komut": (note, lambda sha: [("file", f"{home}/.local/bin/not.txt", sha)], None,
                              f"{home}/.local/bin/not.txt"),
        }
        for name, (plant, lines, new_id, named) in cases.items():
            with self.subTest(name):
                self.fresh_home()
                self.install_user()
                # The data the client keeps, which only --purge removes.
                self.put(f".config/{app_id}/ayarlar")
                detail = plant()
                self.edit_record(paths, lines(detail), new_id)
                before = self.home_tree()
                r = self.uninstall_user("--purge", expect=None)
                self.assertNotEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn(named, r.stderr)
                self.assertIn("hiçbir şey silinmedi", r.stderr)
                self.assertEqual(self.home_tree(), before)

    def test_install_again_refuses_an_edited_record(self):
        # An earlier install's entries that the new one doesn't write are removed as it goes: an
        # edited record must not name other files for that either.
        paths = self.user_paths()
        self.install_user()
        sha = sha256_of(self.put("notlar/not.txt"))
        self.edit_record(paths, [("file", f"{self.home}/notlar/not.txt", sha)])
        before = self.home_tree()
        r = self.install_user(expect=None)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(f"{self.home}/notlar/not.txt", r.stderr)
        self.assertIn("hiçbir şey değiştirilmedi", r.stderr)
        self.assertEqual(self.home_tree(), before)

    def test_identifier_comes_from_the_installed_tree(self):
        # A record whose id line names another application, its data lines following suit.
        paths = self.user_paths()
        other = "com.example.baska"
        self.install_user()
        self.put(f".local/share/{other}/veri.txt")
        data = [os.path.join(self.home, d, other) for d in (".local/share", ".config", ".cache")]
        record = os.path.join(paths["base"], "install-record")
        with open(record, encoding="utf-8") as f:
            text = f.read().replace(paths["app_id"], other)
        with open(record, "w", encoding="utf-8") as f:
            f.write(text)
        before = self.home_tree()
        r = self.uninstall_user("--purge", expect=None)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(paths["app_id"], r.stderr)
        self.assertEqual(self.home_tree(), before)
        self.assertTrue(os.path.exists(os.path.join(data[0], "veri.txt")))

    def test_purge_removes_only_the_data_folders_of_the_installed_identifier(self):
        xdg = {name: os.path.join(self.temp, folder) for name, folder in
               (("XDG_DATA_HOME", "veri"), ("XDG_CONFIG_HOME", "ayar"), ("XDG_CACHE_HOME", "onbellek"))}
        env = dict(self.install_env, **xdg)
        paths = self.user_paths(data_home=xdg["XDG_DATA_HOME"])
        self.install_user(env=env)
        for folder in xdg.values():
            self.put(os.path.join(folder, paths["app_id"], "veri"))
        # The default folders are not this install's while XDG variables name others.
        decoys = [self.put(os.path.join(d, paths["app_id"], "veri")) for d in (".config", ".local/share", ".cache")]
        neighbour = self.put(os.path.join(xdg["XDG_CONFIG_HOME"], paths["app_id"] + ".yedek", "veri"))
        self.uninstall_user("--purge", env=env)
        for folder in xdg.values():
            self.assertFalse(os.path.lexists(os.path.join(folder, paths["app_id"])), folder)
        for path in decoys + [neighbour]:
            self.assertTrue(os.path.exists(path), path)
        self.assertFalse(os.path.lexists(paths["base"]))

    def test_tree_folder_replaced_by_link_keeps_what_it_leads_to(self):
        # The manifest lists share/metainfo/<id>.metainfo.xml; that folder is now a link to the
        # user's own folder holding a file of the same name.
        paths = self.user_paths()
        self.install_user()
        name = paths["app_id"] + ".metainfo.xml"
        mine = self.put(os.path.join("belgeler", name))
        folder = os.path.join(paths["tree"], "share", "metainfo")
        shutil.rmtree(folder)
        os.symlink(os.path.join(self.home, "belgeler"), folder)
        self.uninstall_user()
        self.assertEqual(state_of(mine), ("dosya", "kullanıcının dosyası\n".encode()))
        self.assertFalse(os.path.lexists(paths["tree"]))


class InstallAgainKeepsChangedFiles(BareHome):
    def test_files_the_user_changed_are_kept_and_named(self):
        paths = self.user_paths()
        icon = os.path.join(paths["icons"], "32x32", "apps", paths["app_id"] + ".png")

        def edit(path):
            with open(path, "a", encoding="utf-8") as f:
                f.write("X-Kullanici=evet\n")

        def replace_by_file(text):
            def change(path):
                os.remove(path)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            return change

        def copy_in_place(path):
            target = os.path.realpath(path)
            os.remove(path)
            shutil.copy(target, path)
            with open(path, "ab") as f:
                f.write(b"\0")

        def relink(path):
            os.remove(path)
            os.symlink("/usr/bin/true", path)

        cases = {
            "girdi_duzenlendi": (paths["desktop_file"], edit),
            "komut_betik_oldu": (paths["command"], replace_by_file("#!/bin/sh\nexec kendi-morvellanim \"$@\"\n")),
            "komut_baska_programa": (paths["command"], relink),
            "simge_kendi_resmi": (icon, copy_in_place),
            "metainfo_duzenlendi": (paths["metainfo"], copy_in_place),
        }
        version = archive_version(release_archive())
        for name, (path, change) in cases.items():
            with self.subTest(name):
                self.fresh_home()
                self.install_user()
                change(path)
                mine = state_of(path)
                for _ in range(2):
                    r = self.install_user()
                    self.assertEqual(state_of(path), mine)
                    named = [line for line in (r.stdout + r.stderr).splitlines() if path in line]
                    self.assertEqual(len(named), 1, r.stdout + r.stderr)
                    self.assertIn("korundu", named[0])
                # Everything else is in place as written.
                self.assertTrue(os.access(paths["executable"], os.X_OK))
                with open(os.path.join(paths["tree"], "share", "morvellan", "version"), encoding="utf-8") as f:
                    self.assertEqual(f.read(), version + "\n")
                for other in ("desktop_file", "command", "metainfo"):
                    if paths[other] != path:
                        self.assertTrue(os.path.exists(paths[other]), other)
                # Uninstalling keeps it as well, and only it.
                r = self.uninstall_user()
                self.assertIn(path, r.stdout)
                self.assertEqual(state_of(path), mine)
                self.assertEqual(set(self.home_tree()), with_parents(os.path.relpath(path, self.home)))


    def test_record_of_an_interrupted_install_is_finished_or_undone(self):
        # An install stopped while writing its files leaves a record listing each path twice: as
        # the earlier install wrote it and as the stopped one was going to. Either counts as written.
        paths = self.user_paths()
        record = os.path.join(paths["base"], "install-record")
        for then in ("install", "uninstall"):
            with self.subTest(then):
                self.fresh_home()
                before = self.home_tree()
                self.install_user()
                with open(record, encoding="utf-8") as f:
                    lines = f.read().splitlines()
                planned = [line.rsplit("\t", 1)[0] + "\t" + "0" * 64 for line in lines if line.startswith("file\t")]
                with open(record, "w", encoding="utf-8") as f:
                    f.write("\n".join(lines + planned) + "\n")
                if then == "install":
                    r = self.install_user()
                    self.assertNotIn("korundu", r.stdout + r.stderr)
                    self.uninstall_user()
                else:
                    r = self.uninstall_user()
                    self.assertNotIn("silinmedi", r.stdout)
                self.assertEqual(self.home_tree(), before)


def hidden_programs_command(argv, hidden, workdir):
    """`argv` in a mount namespace of its own where the programs named in `hidden` are gone from
    /usr/bin (an overlay with a whiteout for each), as on a machine without their packages."""
    whiteouts = os.path.join(workdir, "eksik")
    os.makedirs(whiteouts)
    for name in hidden:
        os.mknod(os.path.join(whiteouts, name), 0o600 | stat.S_IFCHR, os.makedev(0, 0))
    return ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
            f"mount -t overlay overlay -o lowerdir={whiteouts}:/usr/bin /usr/bin && exec \"$@\"", "sh", *argv]


def run_without_user_namespaces(argv, env, uid):
    """`argv` as `uid` in a user namespace that allows no further user namespace, as on a kernel
    that refuses them to unprivileged users. Returns the completed process."""
    # Mapped 1:1 from outside once the namespace exists; the shell then starts again to hold the
    # namespace's capabilities, sets its limit to 0 and drops to `uid`.
    inner = ("echo bereit; read weiter; exec /bin/sh -c 'echo 0 > /proc/sys/user/max_user_namespaces && "
             f"exec setpriv --reuid={uid} --regid={uid} --clear-groups \"$@\"' sh \"$@\"")
    p = subprocess.Popen(["unshare", "--user", "/bin/sh", "-c", inner, "sh", *argv], env=env, cwd="/",
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        ready = p.stdout.readline()
        if ready != "bereit\n":
            raise AssertionError(f"kullanıcı ad alanı açılamadı: {ready!r}{p.stderr.read()}")
        for name in ("uid_map", "gid_map"):
            with open(f"/proc/{p.pid}/{name}", "w", encoding="ascii") as f:
                f.write("0 0 65536\n")
        out, err = p.communicate("weiter\n", timeout=300)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    return subprocess.CompletedProcess(argv, p.returncode, out, err)


class SandboxNote(BareHome):
    NOTE = "korumalı alanda çalıştırılamayacak"

    def setUp(self):
        if os.geteuid() != 0:
            raise unittest.SkipTest("programları gizlemek ve ad alanlarını kısıtlamak root gerektirir")
        super().setUp()

    def test_install_names_what_the_web_sandbox_lacks_and_goes_on(self):
        archive = os.path.join(self.temp, os.path.basename(release_archive()))
        shutil.copy(release_archive(), archive)
        os.chmod(self.temp, 0o755)
        os.chmod(archive, 0o644)
        argv = ["/bin/bash", INSTALL_USER, archive]
        # Each: the programs missing, whether the install runs as an unprivileged user on a kernel
        # without user namespaces for it, and the packages the note names (None: no note).
        cases = {
            "hepsi_var": ((), False, None),
            "bwrap_yok": (("bwrap",), False, "bubblewrap"),
            "dbus_suzgeci_yok": (("xdg-dbus-proxy",), False, "xdg-dbus-proxy"),
            "ikisi_yok": (("bwrap", "xdg-dbus-proxy"), False, "bubblewrap xdg-dbus-proxy"),
            "ad_alani_yok": ((), True, ""),
        }
        for name, (hidden, unprivileged, packages) in cases.items():
            with self.subTest(name):
                self.fresh_home()
                work = tempfile.mkdtemp(dir=self.temp)
                if unprivileged:
                    os.chown(self.home, UNPRIVILEGED_UID, UNPRIVILEGED_UID)
                    r = run_without_user_namespaces(argv, self.install_env, UNPRIVILEGED_UID)
                else:
                    command = hidden_programs_command(argv, hidden, work) if hidden else argv
                    r = subprocess.run(command, env=self.install_env, capture_output=True, text=True,
                                       timeout=300, cwd="/")
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertTrue(os.access(self.user_paths()["executable"], os.X_OK))
                notes = [line for line in r.stderr.splitlines() if self.NOTE in line]
                if packages is None:
                    self.assertEqual(notes, [], r.stderr)
                    continue
                self.assertEqual(len(notes), 1, r.stderr)
                if packages:
                    for program in hidden:
                        self.assertIn(f"/usr/bin/{program}", notes[0])
                    self.assertIn(f"apt install {packages}", notes[0])
                else:
                    self.assertIn("ad alanı", notes[0])
                    self.assertIn("max_user_namespaces", r.stderr)
                self.assertIn("yine de çalışır", r.stderr)


if __name__ == "__main__":
    unittest.main()
