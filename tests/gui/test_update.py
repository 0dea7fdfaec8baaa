"""Update check and install in the real client: the update server is the test panel server on the
update port of the test record (https://localhost), the package a real 3.2.0 build of the test
client (fixture gui.update_package), signed here with the test record's key."""

import base64
import hashlib
import io
import json
import os
import shutil
import signal
import subprocess
import tarfile
import time
import urllib.parse
import unittest

from harness import Client, EnvTest, wait_until, stays_true

PACKAGE = os.environ.get("MORVELLAN_UPDATE_PACKAGE", "")
BUILD_DIR = os.environ.get("MORVELLAN_BUILD_DIR", "")
MANIFEST = "/guncelleme.json"
MENU = ("Yardım", "Güncellemeleri denetle\u2026")

PACKAGE_PATH = "/paket/morvellan-3.2.0.tar.gz"
NOT_OURS = "Bu kurulum sistemin paket yöneticisiyle güncellenir"
UPDATED_ELSEWHERE = "Morvellan güncellemeleri"
INSTALL_MANIFEST = "share/morvellan/install-manifest"
PAGE_GUARD = "lib/morvellan/web-extension/morvellan-page-guard.so"
ELF_MACHINE_AARCH64 = 183

# sign()'s default: the release comment of the offered version.
RELEASE_COMMENT = object()

CONFIRM_TEXT = ("Morvellan 3.2 yayında. Şimdi güncellensin mi?\n\nGüncelleme bir dakikadan kısa "
              "sürer; uygulama kendiliğinden yeniden açılır.")


def tree_digest(root):
    """Every path under `root` with its kind, mode and the SHA-256 of its contents."""
    summary = {}
    for parent, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(parent, name)
            relative = os.path.relpath(path, root)
            b = os.lstat(path)
            if os.path.islink(path):
                summary[relative] = ("bag", os.readlink(path))
            elif os.path.isdir(path):
                summary[relative] = ("klasor", b.st_mode)
            else:
                with open(path, "rb") as f:
                    summary[relative] = ("dosya", b.st_mode, hashlib.sha256(f.read()).hexdigest())
    return summary


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def manifest_entries(text):
    lines = text.split("\n")
    assert lines[0] == "morvellan install manifest 1", lines[0]
    assert lines[-1] == "", "the list ends with a line break"
    return lines[1:-1]


def tree_entries(root):
    """Every path under `root`, links not followed, as the install manifest writes them."""
    entries = []
    for parent, dirs, files in os.walk(root):
        for name in dirs + files:
            entries.append(os.path.relpath(os.path.join(parent, name), root))
    return sorted(entries)


def package_with(changes):
    """The 3.2.0 package with some members' contents changed: `changes` maps a member name to a
    function from its old bytes to the new ones. Everything else stays as CPack wrote it."""
    output = io.BytesIO()
    with tarfile.open(PACKAGE) as source, tarfile.open(fileobj=output, mode="w:gz") as target:
        for member in source.getmembers():
            data = source.extractfile(member).read() if member.isfile() else None
            if member.name in changes:
                data = changes[member.name](data)
                member.size = len(data)
            target.addfile(member, io.BytesIO(data) if data is not None else None)
    return output.getvalue()


def package_without(name):
    """The 3.2.0 package without the member `name`, and without its line in the package's install
    manifest: a whole, consistent tree that lacks it."""
    line = name.encode() + b"\n"
    output = io.BytesIO()
    with tarfile.open(PACKAGE) as source, tarfile.open(fileobj=output, mode="w:gz") as target:
        assert name in source.getnames(), name
        for member in source.getmembers():
            if member.name == name:
                continue
            data = source.extractfile(member).read() if member.isfile() else None
            if member.name == INSTALL_MANIFEST:
                assert b"\n" + line in data
                data = data.replace(b"\n" + line, b"\n", 1)
                member.size = len(data)
            target.addfile(member, io.BytesIO(data) if data is not None else None)
    return output.getvalue()


def process_state(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0].decode()
    except (FileNotFoundError, ProcessLookupError):
        return None


class AdoptedProcess:
    """A client the harness didn't start itself: the previous version the updater's watcher
    started again. It is this test process's child (the harness is every orphan's subreaper), in
    the first client's process group, and writes where the first one wrote."""

    def __init__(self, pid, first):
        self.pid = pid
        self.first = first

    def is_running(self):
        return process_state(self.pid) not in (None, "Z")

    @property
    def exit_code(self):
        return None if self.is_running() else "bitti"

    def signal(self, number):
        if self.is_running():
            os.kill(self.pid, number)

    def stdout(self):
        return self.first.stdout()

    def stderr(self):
        return self.first.stderr()

    def stop(self):
        self.signal(signal.SIGTERM)
        try:
            wait_until(lambda: not self.is_running(), 5, "yeniden açılan istemci bitsin")
        except AssertionError:
            self.signal(signal.SIGKILL)
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass


def with_elf_machine(machine):
    """An ELF file's e_machine (bytes 18-19, little-endian here) set to `machine`."""
    def change(data):
        assert data[:4] == b"\x7fELF" and data[5] == 1, "a little-endian ELF file"
        return data[:18] + machine.to_bytes(2, "little") + data[20:]
    return change


def with_missing_library(data):
    """The executable asks the dynamic loader for a library that exists nowhere."""
    name = b"libsodium.so.23\0"
    assert name in data, "the client links libsodium"
    return data.replace(name, b"libsodiuX.so.23\0", 1)


class UpdateTest(EnvTest):
    accessibility = True

    def setUp(self):
        super().setUp()
        self.panel = self.env.panel
        self.record = self.env.record
        self.platform = f"linux-{os.uname().machine}"
        self.package_url = "https://localhost:%d/paket/morvellan-3.2.0.tar.gz" % self.panel.update_port
        self.web_host = self.record["website"].split("://", 1)[1].rstrip("/")

    # -- the update server -------------------------------------------------------------------

    def release_comment(self, version="3.2.0"):
        """The trusted comment a release is signed with (README, "Releasing")."""
        return f"morvellan {version} {self.platform}"

    def sign(self, file, key=None, comment=RELEASE_COMMENT):
        """Signs `file` as a release is signed (`minisign -Sm <archive> -t "<trusted comment>"`,
        with the record's key unless told; `comment` None leaves minisign's own) and returns the
        signature as the manifest carries it: the .minisig file in base64."""
        key = key or self.record["_signing_key"]
        signature = file + ".minisig"
        if os.path.exists(signature):
            os.remove(signature)
        comment = self.release_comment() if comment is RELEASE_COMMENT else comment
        subprocess.run(["minisign", "-S", "-s", key, "-m", file, "-x", signature]
                       + (["-t", comment] if comment is not None else []),
                       check=True, stdin=subprocess.DEVNULL, capture_output=True)
        with open(signature, "rb") as f:
            return base64.b64encode(f.read()).decode("ascii")

    def make_other_key(self):
        dir_path = os.path.join(self.env.temp_dir, "other-key")
        os.makedirs(dir_path)
        secret_key = os.path.join(dir_path, "other.key")
        subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(dir_path, "other.pub"), "-s", secret_key],
                       check=True, stdin=subprocess.DEVNULL, capture_output=True)
        return secret_key

    def serve_package(self, content=None, signing_key=None, after_signing=None, comment=RELEASE_COMMENT):
        """Serves the 3.2.0 package (or `content`) and a manifest offering it; `after_signing`
        changes the served bytes after signing, `comment` is the signature's trusted comment."""
        if not PACKAGE or not os.path.exists(PACKAGE):
            self.fail(f"güncelleme paketi yok: {PACKAGE!r} (gui.update_package)")
        path = os.path.join(self.env.temp_dir, "morvellan-3.2.0.tar.gz")
        if content is None:
            shutil.copy(PACKAGE, path)
        else:
            with open(path, "wb") as f:
                f.write(content)
        signature = self.sign(path, signing_key, comment)
        with open(path, "rb") as f:
            data = f.read()
        if after_signing:
            data = after_signing(data)
        self.panel.put_file("paket/morvellan-3.2.0.tar.gz", data)
        self.serve_manifest("3.2.0", signature)

    def serve_manifest(self, version, signature="imza yok"):
        """The manifest from now on (the newest planted response wins)."""
        self.panel.plant_response(MANIFEST, state=200, headers={"Content-Type": "application/json"},
                             body=json.dumps({
                                 "version": version, "notes": "Deneme sürümü",
                                 "pub_date": "2025-01-02T03:04:05Z",
                                 "platforms": {
                                     "windows-x86_64": {"url": "https://localhost/yok.exe", "signature": "yok"},
                                     self.platform: {"url": self.package_url, "signature": signature},
                                 }}))

    def serve_no_update(self, **rule):
        """No update from now on: 204 No Content."""
        self.panel.plant_response(MANIFEST, state=204, body="", **rule)

    # -- the client --------------------------------------------------------------------------

    def installed_client(self, root=None):
        """Installs this build (3.1.0) into a private prefix (`root`, default <temp>/opt/morvellan)
        with `cmake --install`, as a user would, and returns its executable."""
        if not BUILD_DIR:
            self.fail("MORVELLAN_BUILD_DIR yok (ctest verir)")
        self.root = root or os.path.join(self.env.temp_dir, "opt", "morvellan")
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", self.root], check=True, capture_output=True)
        return os.path.join(self.root, "bin", "morvellan")

    def launch_installed(self):
        """Installs this build as installed_client() does, starts it and waits for its main
        window: only a tree wholly the updater's is ever offered an update."""
        client = self.env.start_client(path=self.installed_client())
        return client, client.wait_for_window("main")

    def siblings(self):
        return sorted(os.listdir(os.path.dirname(self.root)))

    def wait_for_scheduled_check(self):
        """Waits until the scheduled check 8 s after start has asked the server; returns where
        the request log goes on after it."""
        return self.panel.wait_for_request(MANIFEST, seconds=40)["sira"] + 1

    def check_from_menu(self, client):
        self.env.choose_menu_item(client, *MENU)

    # -- boxes -------------------------------------------------------------------------------

    def find(self, client, **options):
        """Accessible objects, or None when the tree changed under the reader (a window coming
        or going): callers poll again."""
        try:
            return self.env.find_accessible(client, **options)
        except RuntimeError:
            return None

    def _boxes(self, client):
        found = self.find(client, role="alert")
        return None if found is None else [o["name"] for o in found]

    def boxes(self, client, seconds=20):
        """Title of every message box the client shows (the box is named by its title)."""
        def read():
            k = self._boxes(client)
            return None if k is None else (k,)
        return wait_until(read, seconds, "kutuların listesi")[0]

    def wait_for_box(self, client, title, seconds=40):
        """Waits for the box titled `title` and returns (message texts, button labels)."""
        wait_until(lambda: title in (self._boxes(client) or []), seconds, f"'{title}' kutusu")
        labels = wait_until(lambda: self.find(client, role="label", inside=title), 20, "kutunun metni")
        buttons = wait_until(lambda: self.find(client, role="push button", inside=title), 20, "kutunun düğmeleri")
        return [o["text"] for o in labels if o.get("text")], [o["name"] for o in buttons]

    def wait_for_updated_elsewhere_box(self, client):
        """The user's check on an installation the system's package manager updates: an
        information box that says only that, with no advice about the connection. Returns its
        message and buttons."""
        labels, buttons = self.wait_for_box(client, UPDATED_ELSEWHERE)
        message = next(e for e in labels if e.startswith(NOT_OURS))
        self.assertFalse(any("İnternet bağlantınızı" in e for e in labels), labels)
        self.assertNotIn("Güncelleme denetlenemedi", self.boxes(client))
        return message, buttons

    def press_button(self, client, title, button):
        self.env.do_accessible_action(client, role="push button", name=button, inside=title)

    def close_box(self, client, title):
        """Presses the box's only button (the standard OK) and waits until the box is gone."""
        self.env.do_accessible_action(client, role="push button", inside=title)
        def closed():
            k = self._boxes(client)
            return k is not None and title not in k
        wait_until(closed, 20, f"'{title}' kapansın")


class Install(UpdateTest):
    def test_update_installs_and_new_version_starts(self):
        path = self.installed_client()
        self.serve_package()
        client = self.env.start_client(path=path)
        client.wait_for_window("main")

        # The scheduled check offers the release as well.
        labels, buttons = self.wait_for_box(client, "Güncelleme var")
        self.assertIn(CONFIRM_TEXT, labels)
        self.assertEqual(buttons, ["Güncelle", "Sonra"])
        index = len(self.panel.record())
        self.press_button(client, "Güncelleme var", "Güncelle")

        with tarfile.open(PACKAGE) as t:
            new_digest = hashlib.sha256(t.extractfile("bin/morvellan").read()).hexdigest()
        # The same process now runs the new executable from the install location, has opened
        # its main window, and has removed the old tree once it was up.
        wait_until(lambda: sha256_of(f"/proc/{client.pid}/exe") == new_digest, 60, "yeni sürüm çalışsın")
        self.assertEqual(os.readlink(f"/proc/{client.pid}/exe"), path)
        # Its main window loaded the local start page and moved on to the panel again.
        self.panel.wait_for_request("/", since=index, seconds=60)
        client.wait_for_window("main")
        wait_until(lambda: self.siblings() == ["morvellan"], 40, "eski sürüm silinsin")
        self.assertEqual(sha256_of(path), new_digest)
        # Neither version wrote anything. (Checked before the menu is used below: GTK itself
        # complains on standard error when AT-SPI activates an item of a closed menu.)
        self.assertEqual(client.stdout() + client.stderr(), "")

        # And it reports itself as 3.2 to the user.
        self.serve_no_update()
        self.check_from_menu(client)
        labels, _ = self.wait_for_box(client, "Morvellan güncel")
        self.assertIn("En güncel sürümü kullanıyorsunuz (3.2).", labels)

    def install_refused(self, **package):
        """Offers the package, confirms, and checks that the install failed with the tree as it
        was and the old client still running; returns the failure's message."""
        path = self.installed_client()
        once = tree_digest(self.root)
        old_digest = sha256_of(path)
        self.serve_package(**package)
        client = self.env.start_client(path=path)
        client.wait_for_window("main")
        self.wait_for_box(client, "Güncelleme var")
        self.press_button(client, "Güncelleme var", "Güncelle")

        labels, buttons = self.wait_for_box(client, "Güncelleme yapılamadı", seconds=120)
        message = next(e for e in labels if e.startswith("Güncelleme kurulamadı: "))
        self.assertTrue(message.endswith(
            f"\n\n{self.web_host} adresinden kurulum dosyasını indirip kurabilirsiniz."), message)
        self.assertEqual(len(buttons), 1)
        # The package was fetched, and nothing of it is left at the install location.
        self.panel.wait_for_request(PACKAGE_PATH)
        self.assertTrue(client.is_running())
        self.assertEqual(tree_digest(self.root), once)
        self.assertEqual(self.siblings(), ["morvellan"])
        self.assertEqual(os.readlink(f"/proc/{client.pid}/exe"), path)
        self.assertEqual(sha256_of(f"/proc/{client.pid}/exe"), old_digest)
        self.assertEqual(client.stdout() + client.stderr(), "")
        return message, client

    def install_with_bad_signature(self, **package):
        return self.install_refused(**package)[0]

    def test_package_signed_with_other_key_is_not_installed(self):
        message = self.install_with_bad_signature(signing_key=self.make_other_key())
        self.assertIn("başka bir anahtarla", message)

    def test_package_signed_for_another_release_or_platform_is_not_installed(self):
        # Signed with the release key, but for something else than the manifest offers.
        cases = [
            ("older_release", f"morvellan 3.1.5 {self.platform}"),
            ("pre_release", f"morvellan 3.2.0-rc.1 {self.platform}"),
            ("other_platform", "morvellan 3.2.0 windows-x86_64"),
            ("minisigns_own_comment", None),
        ]
        for name, comment in cases:
            with self.subTest(name):
                message, client = self.install_refused(comment=comment)
                self.assertIn("paketin imzası bu sürüm ve platform için değil", message)
                self.assertIn(f'beklenen "morvellan 3.2.0 {self.platform}"', message)
                if comment is not None:
                    self.assertIn(f'imzada "{comment}"', message)
                client.stop()
                shutil.rmtree(self.root)

    def test_package_changed_after_signing_is_not_installed(self):
        def corrupt(data):
            return data[:len(data) // 2] + bytes([data[len(data) // 2] ^ 1]) + data[len(data) // 2 + 1:]
        message = self.install_with_bad_signature(after_signing=corrupt)
        self.assertIn("imzası doğrulanamadı", message)

    def test_package_of_another_version_or_machine_is_not_installed(self):
        cases = [
            # A signed older package offered as 3.2.0.
            ("older_version", {"share/morvellan/version": lambda d: b"3.0.0\n"},
             "paketteki sürüm (3.0.0) sunulan sürüm (3.2.0) değil"),
            # The same client built for another processor.
            ("other_machine", {"bin/morvellan": with_elf_machine(ELF_MACHINE_AARCH64)},
             "bu bilgisayarın işlemcisi için değil (AArch64"),
            # A file the package's own install manifest doesn't list: it could never be updated.
            ("unlisted_file", {INSTALL_MANIFEST: lambda d: d.replace(b"\nshare/morvellan/version\n", b"\n")},
             "share/morvellan/version kurulum listesinde yok"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                message, client = self.install_refused(content=package_with(changes))
                self.assertIn(expected, message)
                client.stop()
                shutil.rmtree(self.root)

    def test_new_version_that_cannot_start_is_swapped_back(self):
        message, client = self.install_refused(
            content=package_with({"bin/morvellan": with_missing_library}))
        # It was swapped in and started: the loader refused it, and the old tree came back.
        self.assertIn("yeni sürüm başlatılamadı (çıkış kodu 127)", message)
        self.assertIn("önceki sürüm yerine geri kondu", message)
        # The old client goes on: its windows still answer, and the menu still works.
        index = len(self.panel.record())
        self.serve_no_update()
        self.close_box(client, "Güncelleme yapılamadı")
        self.check_from_menu(client)
        labels, _ = self.wait_for_box(client, "Morvellan güncel")
        self.assertIn("En güncel sürümü kullanıyorsunuz (3.1).", labels)
        self.panel.wait_for_request(MANIFEST, since=index)
        # And it is what starts next time.
        old_digest = sha256_of(os.path.join(self.root, "bin", "morvellan"))
        client.stop()
        next_client = self.env.start_client(path=os.path.join(self.root, "bin", "morvellan"))
        next_client.wait_for_window("main")
        self.assertEqual(sha256_of(f"/proc/{next_client.pid}/exe"), old_digest)
        self.assertEqual(self.siblings(), ["morvellan"])

    def watchers(self, path):
        """Running watchers of a trial start of `path` (the executable they were started for)."""
        found = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open(f"/proc/{name}/cmdline", "rb") as f:
                    argv = f.read().split(b"\0")
            except OSError:
                continue
            if len(argv) > 4 and argv[1] == b"--update-watch" and argv[4] == path.encode() \
                    and process_state(int(name)) not in (None, "Z"):
                found.append(int(name))
        return found

    def running_client(self, path, first):
        """The client the updater's watcher started again after `first` ended (the process
        other than `first` that runs `path`), or None."""
        for name in os.listdir("/proc"):
            if not name.isdigit() or int(name) == first.pid:
                continue
            try:
                if os.readlink(f"/proc/{name}/exe") != path:
                    continue
            except OSError:
                continue
            if process_state(int(name)) not in (None, "Z"):
                client = Client(self.env, AdoptedProcess(int(name), first))
                self.addCleanup(client.stop)
                return client
        return None

    def restarted_client(self, first, path):
        return wait_until(lambda: self.running_client(path, first), 60, "önceki sürüm yeniden açılsın")

    def test_new_version_that_dies_in_start_up_is_rolled_back_and_the_old_one_starts(self):
        path = self.installed_client()
        once = tree_digest(self.root)
        old_digest = sha256_of(path)
        # It loads (the probe passes), but can't start: its page guard is missing.
        self.serve_package(content=package_without(PAGE_GUARD))
        client = self.env.start_client(path=path)
        client.wait_for_window("main")
        self.wait_for_box(client, "Güncelleme var")
        self.press_button(client, "Güncelleme var", "Güncelle")

        # The new version ran in the same process and ended in start-up, saying why.
        client.wait_for_exit(120)
        self.assertIn("sayfa bekçisi bulunamadı", client.stderr())
        # The old tree is back, byte for byte, and the old version runs again with its window.
        restarted = self.restarted_client(client, path)
        restarted.wait_for_window("main")
        self.assertEqual(sha256_of(f"/proc/{restarted.pid}/exe"), old_digest)
        self.assertEqual(tree_digest(self.root), once)
        self.assertEqual(self.siblings(), ["morvellan"])
        # It tells the user what happened.
        labels, buttons = self.wait_for_box(restarted, "Güncelleme başlatılamadı")
        message = next(e for e in labels if e.startswith("Güncelleme başlatılamadı; önceki sürüm geri yüklendi."))
        self.assertIn("\n\nYeni sürüm ilk penceresini açamadan kapandı.\n\n", message)
        self.assertTrue(message.endswith(
            f"\n\n{self.web_host} adresinden kurulum dosyasını indirip kurabilirsiniz."), message)
        self.assertEqual(len(buttons), 1)
        # It works as the old version: the menu's check says 3.1 and offers the release again.
        self.close_box(restarted, "Güncelleme başlatılamadı")
        self.check_from_menu(restarted)
        labels, _ = self.wait_for_box(restarted, "Güncelleme var")
        self.assertIn(CONFIRM_TEXT, labels)
        self.press_button(restarted, "Güncelleme var", "Sonra")

    def test_install_and_package_list_exactly_what_they_hold(self):
        self.installed_client()
        with open(os.path.join(self.root, INSTALL_MANIFEST), encoding="utf-8") as f:
            self.assertEqual(manifest_entries(f.read()), tree_entries(self.root))
        with open(os.path.join(self.root, "share/morvellan/version"), encoding="utf-8") as f:
            self.assertEqual(f.read(), self.record["version"] + "\n")
        with tarfile.open(PACKAGE) as t:
            names = sorted(m.name.rstrip("/") for m in t.getmembers())
            listed = manifest_entries(t.extractfile(INSTALL_MANIFEST).read().decode("utf-8"))
            version = t.extractfile("share/morvellan/version").read()
        self.assertEqual(listed, names)
        self.assertEqual(version, b"3.2.0\n")

    def test_client_killed_during_install_starts_again(self):
        path = self.installed_client()
        old_digest = sha256_of(path)
        with tarfile.open(PACKAGE) as t:
            new_digest = hashlib.sha256(t.extractfile("bin/morvellan").read()).hexdigest()
        self.serve_package()
        for delay in (0.0, 0.15, 0.4, 1.0):
            with self.subTest(delay=delay):
                client = self.env.start_client(path=path)
                client.wait_for_window("main")
                self.wait_for_box(client, "Güncelleme var")
                self.press_button(client, "Güncelleme var", "Güncelle")
                # Kill points spread over download, unpacking and the swap.
                time.sleep(delay)
                client.signal(signal.SIGKILL)
                client.wait_for_exit()

                # A kill in the new version's start-up is, to the updater's watcher, a new
                # version that died there: it puts the old tree back and starts it. Otherwise
                # nothing runs until the next start.
                wait_until(lambda: not self.watchers(path), 40, "güncelleme gözcüsü bitsin")
                restarted = self.running_client(path, client)
                next_client = restarted or self.env.start_client(path=path)
                next_client.wait_for_window("main")
                # Whole versions only: the old one or the new one (the old one when put back).
                self.assertIn(sha256_of(f"/proc/{next_client.pid}/exe"),
                              {old_digest} if restarted else {old_digest, new_digest})
                # Leftovers of the interrupted install go once the client is up.
                wait_until(lambda: self.siblings() == ["morvellan"], 40, "yarım kurulumun kalıntıları")
                next_client.stop()
                if delay != 1.0:
                    # Start the next round from 3.1.0 again.
                    shutil.rmtree(self.root)
                    self.installed_client()


class UnsavedInput(UpdateTest):
    def test_a_page_that_stays_keeps_the_running_version_and_the_release_is_offered_again(self):
        # The panel page has a note the user has typed and not saved: it asks before it is left.
        self.panel.report_layout()
        self.panel.plant_response("/", body=(
            "<!doctype html><meta charset=utf-8><title>Yeni not</title>"
            "<script src='/statik/panel.js' defer></script><body data-report-layout>"
            "<textarea id='not'></textarea><script>"
            "var note = document.getElementById('not');"
            "note.addEventListener('input', function () { navigator.sendBeacon('/__sonuc', "
            "JSON.stringify({tur: 'yazildi', metin: note.value})); });"
            "addEventListener('beforeunload', function (e) { if (note.value) { e.preventDefault(); "
            "e.returnValue = ''; } });</script>"))
        path = self.installed_client()
        old_digest = sha256_of(path)
        self.serve_package()
        client = self.env.start_client(path=path)
        main_window = client.wait_for_window("main")
        wait_until(lambda: any("not" in s["ogeler"] for s in self.panel.results(kind="yerlesim")), 30,
                   "sayfanın yerleşimi")
        self.env.click_element(main_window, "not", page="/")
        self.env.display.write("teklif", window=main_window.xid)
        wait_until(lambda: any(s.get("metin") == "teklif" for s in self.panel.results(kind="yazildi")), 20,
                   "not yazılsın")

        self.wait_for_box(client, "Güncelleme var")
        self.press_button(client, "Güncelleme var", "Güncelle")
        # The new release is downloaded and in place; before the restart the page is asked, in
        # the client's box on its window (read from the window system: the page's web process
        # waits on the box and answers nothing over AT-SPI meanwhile).
        box = wait_until(lambda: next((w for w in client.windows() if w.title == "Sayfadan ayrılma"), None), 60,
                         "sayfadan ayrılma sorusu")
        self.assertEqual(len(self.panel.requests(PACKAGE_PATH)), 1)
        # "Sayfada kal" is the default.
        self.env.key("Return", window=box)
        wait_until(lambda: all(w.title != "Sayfadan ayrılma" for w in client.windows()), 20, "soru kapansın")
        # The running version goes on, with the page as it was, and it is the installed one again:
        # the tree holds it, nothing is left beside it, and nothing was reported.
        stays_true(lambda: client.is_running() and sha256_of(f"/proc/{client.pid}/exe") == old_digest, 3,
                   "eski sürüm çalışmayı sürdürsün")
        self.assertEqual(sha256_of(path), old_digest)
        self.assertEqual(self.siblings(), ["morvellan"])
        self.assertEqual(self.boxes(client), [])
        self.assertEqual(os.readlink(f"/proc/{client.pid}/exe"), path)

        # The menu item offers the same release again.
        self.check_from_menu(client)
        labels, _ = self.wait_for_box(client, "Güncelleme var")
        self.assertIn(CONFIRM_TEXT, labels)


class NotOurs(UpdateTest):
    """Installations whose tree isn't wholly the client's: nothing is asked of the update server
    at all, the scheduled check stays silent, and the user's check says who updates them."""

    def shared_prefix(self):
        """The client installed into ~/.local, which other programs use too."""
        self.installed_client(os.path.join(self.env.temp_dir, "ev", ".local"))
        for relative, content in [("share/keyrings/x", "anahtar"),
                                  ("share/mail/gelen/1.eml", "Konu: merhaba"),
                                  ("lib/python3/site-packages/arac/__init__.py", ""),
                                  ("bin/baska-arac", "#!/bin/sh\n")]:
            os.makedirs(os.path.dirname(os.path.join(self.root, relative)), exist_ok=True)
            with open(os.path.join(self.root, relative), "w", encoding="utf-8") as f:
                f.write(content)

    def without_manifest(self):
        """An install tree without its list (as an older install left it)."""
        self.installed_client()
        os.remove(os.path.join(self.root, INSTALL_MANIFEST))

    def alone_in_a_shared_folder(self):
        """The client alone, every entry listed, in a folder the desktop shares: one that
        XDG_DATA_DIRS names, reached through a link."""
        shared = os.path.join(self.env.temp_dir, "paylasim")
        self.installed_client(shared)
        os.symlink(shared, os.path.join(self.env.temp_dir, "paylasim-bag"))
        return {"XDG_DATA_DIRS": os.path.join(self.env.temp_dir, "paylasim-bag") + ":/usr/share"}

    def test_tree_not_wholly_ours_is_never_offered_an_update(self):
        for prepare in (self.shared_prefix, self.without_manifest, self.alone_in_a_shared_folder):
            with self.subTest(prepare.__name__):
                environment = prepare()
                once = tree_digest(self.root)
                siblings = self.siblings()
                index = len(self.panel.record())
                # An update is on offer, and would install on a tree of the client's own.
                self.serve_package()
                client = self.env.start_client(path=os.path.join(self.root, "bin", "morvellan"),
                                               env_extra=environment)
                try:
                    client.wait_for_window("main")
                    self.panel.wait_for_request("/", since=index)
                    # The scheduled check (8 s after start) passes without a box and a request.
                    stays_true(lambda: self.boxes(client) == []
                               and self.panel.requests(MANIFEST, since=index) == [], 14,
                               "zamanlanmış denetim sessiz kalsın")
                    # (Checked before the menu is used: GTK itself complains on standard error
                    # when AT-SPI activates an item of a closed menu.)
                    self.assertEqual(client.stdout() + client.stderr(), "")
                    self.check_from_menu(client)
                    message, buttons = self.wait_for_updated_elsewhere_box(client)
                    self.assertIn(self.root, message)
                    self.assertEqual(len(buttons), 1)
                    # Nothing was downloaded, and the tree is as it was, byte for byte.
                    self.assertEqual(self.panel.requests(MANIFEST, since=index), [])
                    self.assertEqual(self.panel.requests(PACKAGE_PATH, since=index), [])
                    self.assertEqual(tree_digest(self.root), once)
                    self.assertEqual(self.siblings(), siblings)
                finally:
                    client.stop()
                if environment:
                    os.remove(os.path.join(self.env.temp_dir, "paylasim-bag"))
                    shutil.rmtree(self.root)
                else:
                    shutil.rmtree(os.path.dirname(self.root))


class ConfirmationBox(UpdateTest):
    def test_box_takes_no_enter_from_a_panel_form(self):
        # The panel opens on a form whose name field has the focus.
        self.panel.redirect("/", "/musteriler/yeni")
        self.panel.report_layout()
        self.serve_package()
        client, main_window = self.launch_installed()
        self.panel.wait_for_request("/musteriler/yeni")
        # The form has loaded (its autofocus is done) once it reports its layout: keys sent
        # before that may reach the page before the field has the focus.
        wait_until(lambda: any(urllib.parse.urlsplit(s["adres"]).path == "/musteriler/yeni"
                               for s in self.panel.results(kind="yerlesim")), 20, "form yüklensin")
        # The user is typing in the form when the scheduled check's box appears.
        self.env.key("End", window=main_window)
        self.env.display.write("Ali ")
        labels, buttons = self.wait_for_box(client, "Güncelleme var")
        self.assertEqual(buttons, ["Güncelle", "Sonra"])
        self.assertEqual(self.env.display.focused_window(), main_window.xid)
        self.env.display.write("Veli")
        self.env.key("Return")
        # Enter went to the form, which sent what was typed; the box is still open, and nothing
        # was downloaded.
        sent = self.panel.wait_for_request("/musteriler", method="POST")
        self.assertIn("ad=Ali+Veli", sent["govde"])
        self.assertEqual(self.boxes(client), ["Güncelleme var"])
        self.assertEqual(self.panel.requests(PACKAGE_PATH), [])
        # Enter on the box itself means "Sonra".
        def box_window():
            return next((w for w in client.windows() if w.title == "Güncelleme var"), None)
        window = wait_until(box_window, 20, "kutunun penceresi")
        self.env.key("Return", window=window)

        def closed():
            k = self._boxes(client)
            return k is not None and "Güncelleme var" not in k
        wait_until(closed, 20, "kutu kapansın")
        stays_true(lambda: self.panel.requests(PACKAGE_PATH) == [] and client.is_running(), 3,
                   "güncelleme başlamasın")


class UpdateCheck(UpdateTest):
    def test_user_check_when_up_to_date_shows_short_version(self):
        self.serve_no_update()
        client, _ = self.launch_installed()
        self.wait_for_scheduled_check()
        self.check_from_menu(client)
        labels, buttons = self.wait_for_box(client, "Morvellan güncel")
        self.assertIn("En güncel sürümü kullanıyorsunuz (3.1).", labels)
        self.assertEqual(len(buttons), 1)
        # The scheduled check before it showed nothing: this is the only box.
        self.assertEqual(self.boxes(client), ["Morvellan güncel"])

    def test_same_version_is_up_to_date_and_scheduled_check_is_silent(self):
        self.serve_manifest("3.1.0")
        client, _ = self.launch_installed()
        self.wait_for_scheduled_check()
        self.check_from_menu(client)
        labels, _ = self.wait_for_box(client, "Morvellan güncel")
        self.assertIn("En güncel sürümü kullanıyorsunuz (3.1).", labels)
        self.assertEqual(self.boxes(client), ["Morvellan güncel"])

    def test_user_check_offers_new_version_and_offers_it_again_later(self):
        self.serve_no_update()
        client, _ = self.launch_installed()
        index = self.wait_for_scheduled_check()
        self.serve_package()
        self.check_from_menu(client)
        labels, buttons = self.wait_for_box(client, "Güncelleme var")
        self.assertIn(CONFIRM_TEXT, labels)
        self.assertEqual(buttons, ["Güncelle", "Sonra"])
        self.press_button(client, "Güncelleme var", "Sonra")
        wait_until(lambda: "Güncelleme var" not in self.boxes(client), 20, "kutu kapansın")
        # Declined: nothing is downloaded, and the next check offers the same release.
        self.assertEqual(self.panel.requests("/paket/morvellan-3.2.0.tar.gz"), [])
        self.check_from_menu(client)
        labels, _ = self.wait_for_box(client, "Güncelleme var")
        self.assertIn(CONFIRM_TEXT, labels)
        self.assertEqual(len(self.panel.requests(MANIFEST, since=index)), 2)

    def test_menu_does_nothing_while_scheduled_check_box_is_open(self):
        self.serve_package()
        client, _ = self.launch_installed()
        index = self.wait_for_scheduled_check()
        self.wait_for_box(client, "Güncelleme var")
        self.check_from_menu(client)
        stays_true(lambda: self.boxes(client) == ["Güncelleme var"]
                and self.panel.requests(MANIFEST, since=index) == [], 3, "yeni denetim başlamasın")

    def test_user_check_warns_when_server_is_down(self):
        self.serve_no_update()
        client, _ = self.launch_installed()
        self.wait_for_scheduled_check()
        self.panel.process.stop()
        self.check_from_menu(client)
        labels, buttons = self.wait_for_box(client, "Güncelleme denetlenemedi")
        message = next(e for e in labels if e.startswith("İnternet bağlantınızı denetleyip yeniden deneyin.\n\n"))
        self.assertGreater(len(message), len("İnternet bağlantınızı denetleyip yeniden deneyin.\n\n"))
        self.assertEqual(len(buttons), 1)

    def test_user_check_warns_on_server_error(self):
        self.serve_no_update()
        client, _ = self.launch_installed()
        self.wait_for_scheduled_check()
        self.panel.plant_response(MANIFEST, state=503, body="bakımda")
        self.check_from_menu(client)
        labels, _ = self.wait_for_box(client, "Güncelleme denetlenemedi")
        self.assertTrue(any("503" in e for e in labels), labels)

    def test_manifest_comes_only_over_https_from_trusted_hosts(self):
        # The test certificate names localhost and 127.0.0.1 alike, but it is trusted for the
        # hosts of the panel origin and the update endpoint only.
        port = self.panel.update_port
        self.serve_no_update()
        client, _ = self.launch_installed()
        self.wait_for_scheduled_check()
        check_failed = "Güncelleme denetlenemedi"
        states = [
            ("ayni_hosta_yonlendirme", {"durum": 302, "basliklar": {"Location": f"https://localhost:{port}/bos.json"}},
             "Morvellan güncel", "(3.1)"),
            ("baska_hosta_yonlendirme", {"durum": 302, "basliklar": {"Location": f"https://127.0.0.1:{port}/bos.json"}},
             check_failed, "certificate"),
            ("http_yonlendirmesi", {"durum": 302, "basliklar": {"Location": f"http://localhost:{port}/bos.json"}},
             check_failed, "yalnızca https"),
            ("sonsuz_yonlendirme", {"durum": 302, "basliklar": {"Location": MANIFEST}}, check_failed,
             "çok fazla yönlendirdi"),
            ("cok_buyuk", {"durum": 200, "govde": " " * (64 * 1024) + "{}"}, check_failed, "büyük"),
            ("bozuk_json", {"durum": 200, "govde": '{"version": "3.2.0", '}, check_failed, "JSON"),
            ("platform_yok", {"durum": 200, "govde": json.dumps({"version": "3.2.0", "platforms": {}})},
             check_failed, self.platform),
        ]
        self.panel.plant_response("/bos.json", state=204, body="")
        for name, rule, title, expected_text in states:
            with self.subTest(name):
                self.panel.plant_response(MANIFEST, **rule)
                self.check_from_menu(client)
                labels, _ = self.wait_for_box(client, title)
                self.assertTrue(any(expected_text in e for e in labels), labels)
                self.close_box(client, title)

    def test_two_quick_choices_make_one_check(self):
        self.serve_no_update()
        client, _ = self.launch_installed()
        index = self.wait_for_scheduled_check()
        # The server takes its time, so the second choice comes while the first check runs.
        self.serve_no_update(delay=10)
        self.check_from_menu(client)
        self.check_from_menu(client)
        self.wait_for_box(client, "Morvellan güncel")
        self.assertEqual(len(self.panel.requests(MANIFEST, since=index)), 1)
        stays_true(lambda: self.boxes(client) == ["Morvellan güncel"], 2, "tek kutu kalsın")


if __name__ == "__main__":
    unittest.main()
