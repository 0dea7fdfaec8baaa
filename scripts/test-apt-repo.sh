#!/usr/bin/env bash
# Tests the signed apt repository (scripts/make-apt-repo.sh) as IT uses it, on a root of this
# machine's Debian release (Debian 12 in CI) made with debootstrap: builds the client's .deb of the test record (3.1.0) and of a copy of it
# at 3.2.0 with scripts/make-deb.sh, makes a signing key in a keyring of the run's own, publishes
# 3.1.0 and serves the repository over HTTP on loopback; in the root adds the repository with the
# .sources and keyring files the script wrote, installs the client with apt (its libraries come
# from Debian's mirror), publishes 3.2.0 and lets `apt-get upgrade` bring it; then serves the
# repository tampered with in four ways (indexes swapped, signed text altered, signed by another
# key, unsigned) and checks that apt refuses each and installs nothing from it. Exits non-zero
# when a step fails.
#
#   scripts/test-apt-repo.sh [--fresh]        needs root; --fresh makes the root anew
#
# Everything stays in $MORVELLAN_APT_TEST_DIR or build/apt-repo-test/ (not in git): root-<release>/
# (the Debian root, kept, with the packages apt fetched, so a second run downloads little),
# logs/ (one log per step), debs/, keys/ and gnupg/ (made anew each run), repo/, tampered/.
# The packages are built in build/test-deb (the build gui.package makes, so after ctest it is
# done) and build/test-deb-3.2.0. Served over HTTP rather than file:, so apt fetches and checks
# every file as it does from IT's web server. The root's mounts live in a mount namespace of
# their own and are unmounted on every way out; the server is ended by its process id.
# $MORVELLAN_DEBIAN_MIRROR and $MORVELLAN_DEBIAN_SECURITY_MIRROR name other mirrors.
set -euo pipefail

{
repo="$(cd -- "$(dirname -- "$0")/.." && pwd)"
cache="$(readlink -m -- "${MORVELLAN_APT_TEST_DIR:-$repo/build/apt-repo-test}")"
mirror="${MORVELLAN_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
security_mirror="${MORVELLAN_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}"
# The root runs the release this machine runs: the packages are built here, against its libraries
# (Debian 12, bookworm, in CI).
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
root="$cache/root-$suite"
logs="$cache/logs"
marker="$root/.morvellan-root"
root_env=()

usage() { echo "usage: $0 [--fresh]" >&2; exit 2; }

# ---------------------------------------------------------------------------------------------
# Inside the private mount namespace.
# ---------------------------------------------------------------------------------------------
if [[ "${1:-}" == --in-namespace ]]; then
  fresh="$2"
  step_start=$SECONDS
  server_pid=""

  say() { echo "test-apt-repo: $*"; }
  step() {
    say "$1 ($((SECONDS - step_start)) s)"
    step_start=$SECONDS
  }
  # shellcheck source=scripts/debian-root.sh
  source "$repo/scripts/debian-root.sh"
  cleanup() {
    local status=$?
    if [[ -n "$server_pid" ]]; then
      kill "$server_pid" 2>/dev/null || true
      wait "$server_pid" 2>/dev/null || true
    fi
    [[ -d "$cache/gnupg" ]] && GNUPGHOME="$cache/gnupg" gpgconf --kill all 2>/dev/null
    (exit "$status")
    root_cleanup
  }
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  mkdir -p "$logs"
  rm -f "$logs"/*.log
  # An agent an interrupted run left on the keyring ends before the keyring goes.
  [[ -d "$cache/gnupg" ]] && GNUPGHOME="$cache/gnupg" gpgconf --kill all 2>/dev/null || true
  rm -rf -- "$cache/debs" "$cache/repo" "$cache/tampered" "$cache/gnupg" "$cache/keys"
  mkdir -p "$cache/debs" "$cache/tampered" "$cache/keys"

  # --- The packages: 3.1.0 from the test record, 3.2.0 from a copy of it beside it (the same
  # depth, so its relative paths hold), built as deep as each other so the compiler cache serves
  # the second from the first.
  bash "$repo/scripts/make-records.sh" test
  record="$repo/build/records/test/test.json"
  record_32="$repo/build/records/test-3.2.0/test.json"
  mkdir -p "$(dirname "$record_32")"
  cmp -s "$repo/build/records/test/panel.crt" "$(dirname "$record_32")/panel.crt" ||
    cp -- "$repo/build/records/test/panel.crt" "$(dirname "$record_32")/panel.crt"
  sed 's/^\(  "version": \)"3\.1\.0",$/\1"3.2.0",/' "$record" >"$record_32.new"
  grep -q '"version": "3.2.0"' "$record_32.new" || { say "FAILED: the test record names no version 3.1.0"; exit 1; }
  cmp -s "$record_32.new" "$record_32" && rm "$record_32.new" || mv "$record_32.new" "$record_32"
  make_deb() {
    local record="$1" build="$2" name="$3"
    CCACHE_BASEDIR="$repo" CCACHE_NOHASHDIR=1 bash "$repo/scripts/make-deb.sh" "$record" --build-dir "$build" \
      --out "$cache/debs/$name" --no-lintian -- -DMORVELLAN_WERROR=ON >"$logs/deb-$name.log" 2>&1 ||
      failed "deb-$name"
  }
  make_deb "$record" "$repo/build/test-deb" 3.1.0
  make_deb "$record_32" "$repo/build/test-deb-3.2.0" 3.2.0
  deb_31="$(ls "$cache/debs/3.1.0"/morvellan_3.1.0-1_*.deb)"
  deb_32="$(ls "$cache/debs/3.2.0"/morvellan_3.2.0-1_*.deb)"
  step "packages 3.1.0 and 3.2.0"

  # An attacker's package: 3.2.0 repacked as 9.9.9-1, what the tampered repositories offer.
  evil="$cache/debs/evil"
  mkdir -p "$evil"
  dpkg-deb -R "$deb_32" "$evil/tree"
  sed -i 's/^Version: .*/Version: 9.9.9-1/' "$evil/tree/DEBIAN/control"
  dpkg-deb --root-owner-group -Zgzip -b "$evil/tree" "$evil/morvellan_9.9.9-1_amd64.deb" >/dev/null
  rm -rf -- "$evil/tree"

  # --- The keys, in a keyring of this run's own: the release manager's and an attacker's.
  export GNUPGHOME="$cache/gnupg"
  install -d -m 0700 -- "$GNUPGHOME"
  for who in release attacker; do
    gpg --batch --quiet --passphrase '' --quick-gen-key "Morvellan $who test <$who@morvellan.invalid>" ed25519 sign 1d 2>/dev/null
    gpg --batch --armor --export-secret-keys -- "$who@morvellan.invalid" >"$cache/keys/$who.asc"
  done

  # --- The web server, on a port of its own choosing; serves whatever served/ points to.
  served="$cache/served"
  ln -sfn repo "$served"
  rm -f "$cache/port"
  python3 -c '
import functools, http.server, os, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.func.log_message = lambda *a: None
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
with open(sys.argv[2] + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(sys.argv[2] + ".new", sys.argv[2])
server.serve_forever()' "$served" "$cache/port" >"$logs/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do [[ -s "$cache/port" ]] && break; sleep 0.1; done
  [[ -s "$cache/port" ]] || failed server
  url="http://127.0.0.1:$(cat "$cache/port")/"

  publish() {
    local dir="$1" key="$2" name="$3"
    shift 3
    bash "$repo/scripts/make-apt-repo.sh" --repo "$dir" --key "$cache/keys/$key.asc" --base-url "$url" \
      --suite stable "$@" >>"$logs/publish-$name.log" 2>&1 || failed "publish-$name"
  }
  publish "$cache/repo" release 3.1.0 "$deb_31"
  step "repository with 3.1.0 at $url"

  # --- What make-apt-repo.sh refuses, and the repository untouched after each.
  odd="$cache/debs/odd"
  mkdir -p "$odd"
  cp -- "$deb_31" "$odd/odd name.deb"
  cp -- "$deb_31" "$odd/-rf.deb"
  cp -- "$deb_31" "$odd/$(printf 'x\nFilename: y.deb')"
  printf 'not a package\n' >"$odd/morvellan_3.3.0-1_amd64.deb"
  # Other content under a published version: the attacker's package relabelled 3.1.0-1.
  dpkg-deb -R "$evil/morvellan_9.9.9-1_amd64.deb" "$odd/tree"
  sed -i 's/^Version: .*/Version: 3.1.0-1/' "$odd/tree/DEBIAN/control"
  echo changed >>"$odd/tree/usr/share/morvellan/version"
  mkdir -p "$odd/relabelled"
  dpkg-deb --root-owner-group -Zgzip -b "$odd/tree" "$odd/relabelled/morvellan_3.1.0-1_amd64.deb" >/dev/null
  rm -rf -- "$odd/tree"
  cat -- "$cache/keys/release.asc" "$cache/keys/attacker.asc" >"$cache/keys/two.asc"
  snapshot() { (cd "$cache/repo" && find . -type f ! -name .make-apt-repo.lock -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
  before="$(snapshot)"
  # what is given | what the script must say
  refusals=(
    "$odd/odd name.deb|odd file name"
    "$odd/-rf.deb|odd file name"
    "$odd/$(printf 'x\nFilename: y.deb')|odd file name"
    "$odd/morvellan_3.3.0-1_amd64.deb|not a Debian package"
    "$odd/relabelled|published already with other content"
    "--suite|../../etc|not a suite name"
    "--base-url|$(printf 'http://127.0.0.1/\nSigned-By: /tmp/k.gpg')|not a base URL"
    "--base-url|http://127.0.0.1/a b/|not a base URL"
    "--signed-by|/etc/apt/keyrings/../../tmp/k.gpg|not a keyring path"
    "--key|$cache/keys/two.asc|exactly one secret key"
    "--key|no-such-key@morvellan.invalid|exactly one secret key"
  )
  for entry in "${refusals[@]}"; do
    expected="${entry##*|}"
    given="${entry%|*}"
    if [[ "$given" == --*\|* ]]; then
      args=("${given%%|*}" "${given#*|}")
    else
      args=("$given")
    fi
    status=0
    # The options given last win over the good ones before them.
    bash "$repo/scripts/make-apt-repo.sh" --repo "$cache/repo" --key "$cache/keys/release.asc" --base-url "$url" \
      --suite stable "${args[@]}" >"$logs/refusal.out" 2>&1 || status=$?
    cat "$logs/refusal.out" >>"$logs/refusals.log"
    if ((status == 0)) || ! grep -q -- "$expected" "$logs/refusal.out" || [[ "$(snapshot)" != "$before" ]]; then
      say "not refused as it should be ($status, expected \"$expected\"): ${args[*]}" >>"$logs/refusals.log"
      failed refusals
    fi
  done
  rm -f "$logs/refusal.out"
  step "odd names, values and keys refused"

  # --- The Debian root.
  if make_root "$suite" "$mirror" "$security_mirror" "$fresh"; then
    step "debootstrap"
  else
    say "refreshing the Debian $suite root in $root"
  fi
  mount_root
  apt_get=(apt-get -o DPkg::Lock::Timeout=600 -y -q)
  # What an earlier run left: the client, what it pulled in, the repository's files.
  in_root apt bash -c 'dpkg-query -W morvellan >/dev/null 2>&1 || exit 0; apt-get -y -q purge morvellan' || failed apt
  rm -f "$root/etc/apt/sources.list.d/morvellan.sources" "$root/etc/apt/keyrings/morvellan-archive-keyring.gpg"
  rm -f "$root"/var/lib/apt/lists/127.0.0.1*
  in_root apt "${apt_get[@]}" update || failed apt
  in_root apt "${apt_get[@]}" dist-upgrade || failed apt
  in_root apt "${apt_get[@]}" autoremove --purge || failed apt
  # What brings updates to many desktops unattended, configured as README says.
  in_root apt "${apt_get[@]}" install --no-install-recommends unattended-upgrades || failed apt
  printf 'Unattended-Upgrade::Origins-Pattern {\n        "origin=Morvellan,label=Morvellan";\n};\n' \
    >"$root/etc/apt/apt.conf.d/51morvellan-unattended-upgrades"
  step "apt (the root up to date)"

  # --- IT adds the repository: the two files the script wrote, nothing else.
  install -D -m 0644 "$cache/repo/morvellan-archive-keyring.gpg" "$root/etc/apt/keyrings/morvellan-archive-keyring.gpg"
  install -m 0644 "$cache/repo/morvellan.sources" "$root/etc/apt/sources.list.d/morvellan.sources"
  in_root add "${apt_get[@]}" update || failed add
  in_root add apt-cache policy morvellan || failed add
  grep -q "Candidate: 3.1.0-1" "$logs/add.log" || failed add
  step "repository added, apt-get update"

  installed_version() { chroot "$root" dpkg-query -W -f '${Version}' morvellan 2>/dev/null || true; }
  tree_version() { cat "$root/usr/share/morvellan/version" 2>/dev/null || true; }
  expect_installed() {
    local name="$1" version="$2"
    [[ "$(installed_version)" == "$version-1" ]] ||
      { say "installed package version: '$(installed_version)', expected $version-1" >>"$logs/$name.log"; failed "$name"; }
    [[ "$(tree_version)" == "$version" ]] ||
      { say "share/morvellan/version: '$(tree_version)', expected $version" >>"$logs/$name.log"; failed "$name"; }
  }

  in_root install "${apt_get[@]}" install morvellan || failed install
  expect_installed install 3.1.0
  step "apt-get install morvellan: 3.1.0 with its libraries from Debian"

  # --- 3.2.0 published into the same repository; the desktop's ordinary upgrade brings it.
  publish "$cache/repo" release 3.2.0 "$deb_32"
  [[ -f "$cache/repo/pool/main/m/morvellan/morvellan_3.1.0-1_amd64.deb" ]] ||
    { say "3.1.0 left the pool" >>"$logs/publish-3.2.0.log"; failed publish-3.2.0; }
  in_root upgrade "${apt_get[@]}" update || failed upgrade
  # unattended-upgrades would take it too (only the repository's origin lets it).
  in_root unattended unattended-upgrade --dry-run --debug || failed unattended
  grep -q "^Packages that will be upgraded: .*\bmorvellan\b" "$logs/unattended.log" || failed unattended
  in_root upgrade "${apt_get[@]}" upgrade || failed upgrade
  expect_installed upgrade 3.2.0
  # Both versions stay offered: IT can go back to the older one by version.
  in_root upgrade apt-cache madison morvellan || failed upgrade
  grep -q "morvellan | *3.1.0-1 | ${url%/} stable" "$logs/upgrade.log" &&
    grep -q "morvellan | *3.2.0-1 | ${url%/} stable" "$logs/upgrade.log" || failed upgrade
  step "3.2.0 published, apt-get upgrade"

  # --- Tampered repositories. The attacker's own, signed with their key and offering 9.9.9-1:
  attacker_repo="$cache/tampered/attacker"
  cp -a -- "$cache/repo" "$attacker_repo"
  # Signing a repository with a key other than its keyring's is refused unless asked for.
  if bash "$repo/scripts/make-apt-repo.sh" --repo "$attacker_repo" --key "$cache/keys/attacker.asc" \
    --base-url "$url" --suite stable >>"$logs/publish-attacker.log" 2>&1; then
    say "signed with another key without --replace-key" >>"$logs/publish-attacker.log"
    failed publish-attacker
  fi
  grep -q "clients that hold the old keyring would refuse it" "$logs/publish-attacker.log" || failed publish-attacker
  publish "$attacker_repo" attacker attacker --replace-key "$evil/morvellan_9.9.9-1_amd64.deb"
  lists=dists/stable/main/binary-amd64
  tamper() {
    local name="$1" dir="$cache/tampered/$1"
    case "$name" in
      other-key) cp -a -- "$attacker_repo" "$dir" ;;
      unsigned)
        cp -a -- "$attacker_repo" "$dir"
        rm -- "$dir/dists/stable/InRelease" "$dir/dists/stable/Release.gpg" ;;
      indexes-swapped)
        # The release manager's signed Release, the attacker's package lists.
        cp -a -- "$cache/repo" "$dir"
        cp -- "$attacker_repo/$lists"/Packages* "$dir/$lists/" ;;
      signed-text-altered)
        # The attacker's Release (its hashes fit the attacker's lists) under the release
        # manager's signatures.
        cp -a -- "$cache/repo" "$dir"
        cp -- "$attacker_repo/$lists"/Packages* "$dir/$lists/"
        cp -- "$attacker_repo/dists/stable/Release" "$dir/dists/stable/Release"
        python3 - "$dir/dists/stable/InRelease" "$dir/dists/stable/Release" <<'EOF'
import sys
inrelease, release = sys.argv[1], sys.argv[2]
text = open(inrelease).read()
head, rest = text.split("\n\n", 1)
_, signature = rest.split("\n-----BEGIN PGP SIGNATURE-----", 1)
body = open(release).read().rstrip("\n")
open(inrelease, "w").write(head + "\n\n" + body + "\n-----BEGIN PGP SIGNATURE-----" + signature)
EOF
        ;;
    esac
  }
  # Only the repository's own source is read, so the outcome is apt's verdict on it alone.
  own_source=(-o Dir::Etc::sourcelist=/etc/apt/sources.list.d/morvellan.sources -o Dir::Etc::sourceparts=-
              -o APT::Get::List-Cleanup=0)
  # name | what apt-get update must say
  cases=(
    "indexes-swapped|Hash Sum mismatch|File has unexpected size"
    "signed-text-altered|BADSIG|is not signed"
    "other-key|NO_PUBKEY|is not signed"
    "unsigned|is not signed"
  )
  for entry in "${cases[@]}"; do
    name="${entry%%|*}"
    expected="${entry#*|}"
    log="tamper-$name"
    tamper "$name"
    ln -sfn "tampered/$name" "$served"
    # What apt fetched from the good repository before would otherwise be kept.
    rm -f "$root"/var/lib/apt/lists/127.0.0.1*
    status=0
    in_root "$log" "${apt_get[@]}" "${own_source[@]}" update || status=$?
    if ((status == 0)); then
      say "apt-get update accepted the repository" >>"$logs/$log.log"
      failed "$log"
    fi
    grep -Eq "$expected" "$logs/$log.log" || { say "apt-get update did not say: $expected" >>"$logs/$log.log"; failed "$log"; }
    # Nothing of it is offered or installed: neither by the upgrade nor by asking for it.
    in_root "$log" apt-cache policy morvellan || failed "$log"
    if grep -q "9.9.9-1" "$logs/$log.log"; then
      say "the tampered repository's version is offered" >>"$logs/$log.log"
      failed "$log"
    fi
    in_root "$log" "${apt_get[@]}" upgrade || failed "$log"
    if in_root "$log" "${apt_get[@]}" install morvellan=9.9.9-1; then
      say "the tampered repository's version was installed" >>"$logs/$log.log"
      failed "$log"
    fi
    expect_installed "$log" 3.2.0
    say "refused: $name (apt-get update exit status $status)"
  done
  step "tampered repositories refused"

  # The attacker's repository is refused only for its key: trusted, it would be taken.
  install -m 0644 "$attacker_repo/morvellan-archive-keyring.gpg" "$root/etc/apt/keyrings/morvellan-archive-keyring.gpg"
  ln -sfn tampered/attacker "$served"
  rm -f "$root"/var/lib/apt/lists/127.0.0.1*
  in_root control "${apt_get[@]}" "${own_source[@]}" update || failed control
  in_root control apt-cache policy morvellan || failed control
  grep -q "Candidate: 9.9.9-1" "$logs/control.log" || failed control
  install -m 0644 "$cache/repo/morvellan-archive-keyring.gpg" "$root/etc/apt/keyrings/morvellan-archive-keyring.gpg"

  # And served as published again, it is taken again: the refusals were the tampering's.
  ln -sfn repo "$served"
  rm -f "$root"/var/lib/apt/lists/127.0.0.1*
  in_root restored "${apt_get[@]}" "${own_source[@]}" update || failed restored
  in_root restored apt-cache policy morvellan || failed restored
  grep -q "Candidate: 3.2.0-1" "$logs/restored.log" || failed restored
  in_root restored "${apt_get[@]}" purge morvellan || failed restored
  step "the published repository taken again"
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# On the host.
# ---------------------------------------------------------------------------------------------
fresh=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    *) usage ;;
  esac
done
if [[ "$(id -u)" -ne 0 ]]; then
  echo "test-apt-repo.sh: needs root (debootstrap, mounts)" >&2
  exit 1
fi
if [[ ! "$suite" =~ ^[a-z]+$ ]]; then
  echo "test-apt-repo.sh: /etc/os-release names no Debian release (VERSION_CODENAME)" >&2
  exit 1
fi
missing=()
for tool in debootstrap:debootstrap apt-ftparchive:apt-utils gpg:gpg gpg-agent:gpg-agent gpgv:gpgv; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

start=$SECONDS
status=0
unshare --mount --propagation private -- bash "$0" --in-namespace "$fresh" || status=$?
echo "test-apt-repo: $((SECONDS - start)) s in all; logs: $logs/"
[[ "$status" -eq 0 ]] || echo "test-apt-repo: FAILED ($status)" >&2
exit "$status"
}
