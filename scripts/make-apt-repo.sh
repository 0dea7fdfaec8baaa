#!/usr/bin/env bash
# Makes or updates the signed apt repository the client's packages are published in:
#
#   make-apt-repo.sh --repo DIR --key KEY --base-url URL [options] [DEB|FOLDER]...
#
#   --repo DIR          the repository folder, made when missing; what a web server serves at URL
#   --key KEY           the signing key: a file holding one OpenPGP secret key (imported into a
#                       private keyring for this run only), or the id/fingerprint of a secret key
#                       in the caller's keyring ($GNUPGHOME); or $MORVELLAN_APT_KEY
#   --passphrase-file F the key's passphrase, when it has one (or $MORVELLAN_APT_KEY_PASSPHRASE_FILE)
#   --base-url URL      the address clients reach DIR at (http://, https:// or file:/), written
#                       into the .sources file; or $MORVELLAN_APT_BASE_URL
#   --suite NAME        default "stable"; --component NAME, default "main"
#   --signed-by PATH    where clients keep the keyring, default
#                       /etc/apt/keyrings/morvellan-archive-keyring.gpg
#   --replace-key       sign with a key other than the one the repository's keyring holds
#
# Each .deb given (or each *.deb directly in a folder given) is copied into
# pool/<component>/<first letter>/<package>/ under its Debian name (package_version_arch.deb).
# Packages already published stay: apt installs and upgrades to the newest version, and an older
# one can still be installed by version (apt install morvellan=3.1.0-1). A version published once
# never changes: a different file under a published name is refused. With no .deb given, the
# indexes are written and signed again (after removing a package from pool/ by hand, say).
#
# Writes dists/<suite>/<component>/binary-<arch>/Packages (plain, .gz, .xz), dists/<suite>/Release
# with the hashes of those, signed twice (InRelease inline, Release.gpg detached); the new dists/
# folder replaces the old one only when complete. Beside them, for IT:
#   morvellan-archive-keyring.gpg   the public key, binary, for Signed-By
#   morvellan.sources               the deb822 source to drop into /etc/apt/sources.list.d/
# The key never enters the repository; a key id or file is always given, none is built in.
set -euo pipefail

{
name=morvellan
repo="" key="${MORVELLAN_APT_KEY:-}" passphrase_file="${MORVELLAN_APT_KEY_PASSPHRASE_FILE:-}"
base_url="${MORVELLAN_APT_BASE_URL:-}" suite=stable component=main
signed_by="/etc/apt/keyrings/$name-archive-keyring.gpg" replace_key=0
inputs=()

say() { echo "make-apt-repo: $*" >&2; }
die() { say "$*"; exit 1; }
usage() {
  echo "usage: $0 --repo DIR --key KEY --base-url URL [--passphrase-file F] [--suite NAME]" \
       "[--component NAME] [--signed-by PATH] [--replace-key] [DEB|FOLDER]..." >&2
  exit 2
}

while [[ $# -gt 0 ]]; do
  case "$1" in
    --repo|--key|--passphrase-file|--base-url|--suite|--component|--signed-by)
      [[ $# -ge 2 ]] || usage
      case "$1" in
        --repo) repo="$2" ;;
        --key) key="$2" ;;
        --passphrase-file) passphrase_file="$2" ;;
        --base-url) base_url="$2" ;;
        --suite) suite="$2" ;;
        --component) component="$2" ;;
        --signed-by) signed_by="$2" ;;
      esac
      shift ;;
    --replace-key) replace_key=1 ;;
    --) shift; inputs+=("$@"); break ;;
    -*) usage ;;
    *) inputs+=("$1") ;;
  esac
  shift
done
[[ -n "$repo" && -n "$key" && -n "$base_url" ]] || usage

# What ends up in the indexes and the .sources file is checked here, so no value given can add a
# field, a line or a path step there.
[[ "$suite" =~ ^[A-Za-z0-9][A-Za-z0-9._-]*$ ]] || die "not a suite name: $suite"
[[ "$component" =~ ^[A-Za-z0-9][A-Za-z0-9._-]*$ ]] || die "not a component name: $component"
[[ "$base_url" =~ ^(https?://[][A-Za-z0-9.:@%_~+-]+|file:)(/[A-Za-z0-9._~%+-]*)*/?$ ]] ||
  die "not a base URL (http://, https:// or file:/ without spaces or odd characters): $base_url"
[[ "$signed_by" =~ ^/[A-Za-z0-9._+/-]+\.gpg$ && "$signed_by" != *..* ]] ||
  die "not a keyring path (absolute, ending in .gpg): $signed_by"
for tool in apt-ftparchive gpg gpg-agent gpgv dpkg-deb xz gzip flock; do
  command -v "$tool" >/dev/null || die "needs $tool (apt-get install apt-utils gpg gpg-agent gpgv dpkg xz-utils gzip util-linux)"
done

# The .deb files to publish, checked before the repository is touched.
debs=()
add_deb() {
  local path="$1" base
  base="$(basename -- "$path")"
  [[ "$base" =~ ^[A-Za-z0-9][A-Za-z0-9.+~_-]*\.deb$ ]] || die "refused: odd file name: $path"
  [[ -f "$path" && ! -L "$path" ]] || die "not a regular file: $path"
  debs+=("$(readlink -f -- "$path")")
}
for input in "${inputs[@]}"; do
  if [[ -d "$input" ]]; then
    found=0
    while IFS= read -r -d '' f; do
      add_deb "$f"
      found=1
    done < <(find "$input" -mindepth 1 -maxdepth 1 -name '*.deb' -print0 | LC_ALL=C sort -z)
    ((found)) || die "no .deb in $input"
  elif [[ -e "$input" ]]; then
    add_deb "$input"
  else
    die "no such file or folder: $input"
  fi
done

work="$(mktemp -d)"
caller_gnupghome="${GNUPGHOME:-$HOME/.gnupg}"
cleanup() {
  local status=$?
  # The agent of the private keyring holds the imported secret key: ended with it.
  if [[ -d "$work/gnupg" ]]; then
    GNUPGHOME="$work/gnupg" gpgconf --kill all 2>/dev/null || true
  fi
  if [[ -n "${repo_abs:-}" ]]; then
    rm -rf -- "$repo_abs/.dists.new" "$repo_abs/.dists.old"
  fi
  rm -rf -- "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The signing key: from a file into a keyring of this run's own, or the caller's key by id.
gpg_args=(--batch --no-tty --quiet)
if [[ -n "$passphrase_file" ]]; then
  [[ -r "$passphrase_file" ]] || die "cannot read the passphrase file: $passphrase_file"
  gpg_args+=(--pinentry-mode loopback --passphrase-file "$passphrase_file")
fi
if [[ -f "$key" ]]; then
  export GNUPGHOME="$work/gnupg"
  install -d -m 0700 -- "$GNUPGHOME"
  gpg "${gpg_args[@]}" --import -- "$key" 2>"$work/import.err" || { cat -- "$work/import.err" >&2; die "cannot import the key file: $key"; }
  mapfile -t fingerprints < <(gpg --batch --with-colons --list-secret-keys | awk -F: '$1 == "fpr" && !seen++ {print $10} $1 == "sec" {seen = 0}')
  [[ ${#fingerprints[@]} -eq 1 ]] || die "the key file must hold exactly one secret key, it holds ${#fingerprints[@]}: $key"
  fingerprint="${fingerprints[0]}"
else
  key_id_re='^[A-Za-z0-9@._+<> -]+$'
  [[ "$key" =~ $key_id_re ]] || die "not a key file, nor a key id: $key"
  export GNUPGHOME="$caller_gnupghome"
  mapfile -t fingerprints < <(gpg --batch --with-colons --list-secret-keys -- "$key" 2>/dev/null |
    awk -F: '$1 == "fpr" && !seen++ {print $10} $1 == "sec" {seen = 0}')
  [[ ${#fingerprints[@]} -eq 1 ]] || die "key id must name exactly one secret key in $GNUPGHOME, it names ${#fingerprints[@]}: $key"
  fingerprint="${fingerprints[0]}"
fi
sign=(gpg "${gpg_args[@]}" --yes --local-user "$fingerprint" --digest-algo SHA512)

mkdir -p -- "$repo"
repo_abs="$(readlink -f -- "$repo")"
exec 9>"$repo_abs/.make-apt-repo.lock"
flock -n 9 || die "another make-apt-repo.sh is writing $repo_abs"
keyring="$repo_abs/$name-archive-keyring.gpg"

gpg --batch --export -- "$fingerprint" >"$work/keyring.gpg"
[[ -s "$work/keyring.gpg" ]] || die "cannot export the public key $fingerprint"
if [[ -f "$keyring" ]] && ! cmp -s -- "$keyring" "$work/keyring.gpg"; then
  published="$(gpg --batch --with-colons --show-keys -- "$keyring" 2>/dev/null | awk -F: '$1 == "fpr" {print $10; exit}')"
  if [[ "$published" != "$fingerprint" ]] && ((!replace_key)); then
    die "the repository is signed with key ${published:-?}, not $fingerprint: clients that hold the old keyring would refuse it (--replace-key, then give IT the new keyring)"
  fi
fi

# Into the pool, named from the package's own fields; a published name never changes content.
# Every package is checked before the first is copied.
targets=()
for deb in "${debs[@]}"; do
  dpkg-deb --info -- "$deb" >/dev/null 2>&1 || die "not a Debian package: $deb"
  package="$(dpkg-deb --field -- "$deb" Package)"
  version="$(dpkg-deb --field -- "$deb" Version)"
  arch="$(dpkg-deb --field -- "$deb" Architecture)"
  [[ "$package" =~ ^[a-z0-9][a-z0-9.+-]+$ ]] || die "odd package name in $deb: $package"
  [[ "$version" =~ ^([0-9]+:)?[0-9][A-Za-z0-9.+~-]*$ ]] || die "odd version in $deb: $version"
  [[ "$arch" =~ ^[a-z0-9][a-z0-9-]*$ ]] || die "odd architecture in $deb: $arch"
  target="$repo_abs/pool/$component/${package:0:1}/$package/${package}_${version#*:}_${arch}.deb"
  if [[ -e "$target" ]] && ! cmp -s -- "$deb" "$target"; then
    die "refused: $package $version ($arch) is published already with other content; give it a new version"
  fi
  targets+=("$target")
done
for i in "${!debs[@]}"; do
  deb="${debs[$i]}" target="${targets[$i]}"
  if [[ -e "$target" ]]; then
    say "already published: $(basename -- "$target")"
    continue
  fi
  mkdir -p -- "$(dirname -- "$target")"
  cp -- "$deb" "$target.tmp"
  chmod 0644 -- "$target.tmp"
  mv -- "$target.tmp" "$target"
  say "published: $(basename -- "$target")"
done
[[ -d "$repo_abs/pool/$component" ]] || die "nothing to publish: no .deb given and none in $repo_abs/pool/$component"

# The architectures: those of the packages in the pool ("all" goes into every list).
mapfile -t archs < <(find "$repo_abs/pool/$component" -type f -name '*.deb' -printf '%f\n' |
  sed -n 's/^.*_\([a-z0-9-]*\)\.deb$/\1/p' | grep -vx all | LC_ALL=C sort -u)
[[ ${#archs[@]} -gt 0 ]] || archs=("$(dpkg --print-architecture)")

# The indexes, in a folder of their own until signed, then swapped in.
new="$repo_abs/.dists.new"
rm -rf -- "$new" "$repo_abs/.dists.old"
suite_dir="$new/$suite"
for arch in "${archs[@]}"; do
  lists="$suite_dir/$component/binary-$arch"
  mkdir -p -- "$lists"
  (cd "$repo_abs" && apt-ftparchive --arch "$arch" packages "pool/$component") >"$lists/Packages" 2>"$work/packages.err" ||
    { cat -- "$work/packages.err" >&2; die "apt-ftparchive packages failed"; }
  gzip -9n <"$lists/Packages" >"$lists/Packages.gz"
  xz -9 <"$lists/Packages" >"$lists/Packages.xz"
done
(cd "$suite_dir" && apt-ftparchive \
  -o "APT::FTPArchive::Release::Origin=Morvellan" \
  -o "APT::FTPArchive::Release::Label=Morvellan" \
  -o "APT::FTPArchive::Release::Suite=$suite" \
  -o "APT::FTPArchive::Release::Codename=$suite" \
  -o "APT::FTPArchive::Release::Architectures=${archs[*]}" \
  -o "APT::FTPArchive::Release::Components=$component" \
  -o "APT::FTPArchive::Release::Description=Morvellan desktop client" \
  release .) >"$work/Release" 2>"$work/release.err" || { cat -- "$work/release.err" >&2; die "apt-ftparchive release failed"; }
mv -- "$work/Release" "$suite_dir/Release"
"${sign[@]}" --clearsign --output "$suite_dir/InRelease" -- "$suite_dir/Release" ||
  die "signing failed (key $fingerprint)"
"${sign[@]}" --armor --detach-sign --output "$suite_dir/Release.gpg" -- "$suite_dir/Release" ||
  die "signing failed (key $fingerprint)"
# What clients will check, checked here: both signatures against the keyring published with them.
gpgv --keyring "$work/keyring.gpg" -- "$suite_dir/InRelease" >/dev/null 2>&1 &&
  gpgv --keyring "$work/keyring.gpg" -- "$suite_dir/Release.gpg" "$suite_dir/Release" >/dev/null 2>&1 ||
  die "the signatures do not verify with the exported keyring"

# Other suites already in the repository are carried over untouched.
if [[ -d "$repo_abs/dists" ]]; then
  while IFS= read -r -d '' other; do
    [[ "$(basename -- "$other")" == "$suite" ]] || cp -a -- "$other" "$new/"
  done < <(find "$repo_abs/dists" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -print0)
fi
install -m 0644 -- "$work/keyring.gpg" "$keyring.tmp"
mv -- "$keyring.tmp" "$keyring"
if [[ -d "$repo_abs/dists" ]]; then
  mv -- "$repo_abs/dists" "$repo_abs/.dists.old"
fi
mv -- "$new" "$repo_abs/dists"
rm -rf -- "$repo_abs/.dists.old"

cat >"$repo_abs/$name.sources.tmp" <<EOF
Types: deb
URIs: $base_url
Suites: $suite
Components: $component
Architectures: ${archs[*]}
Signed-By: $signed_by
EOF
chmod 0644 -- "$repo_abs/$name.sources.tmp"
mv -- "$repo_abs/$name.sources.tmp" "$repo_abs/$name.sources"
say "signed $suite with $fingerprint: $repo_abs (${archs[*]})"
echo "$repo_abs"
exit 0
}
