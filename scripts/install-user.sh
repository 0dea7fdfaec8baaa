#!/usr/bin/env bash
# Installs the client for the current user, without root, from its release archive (the .tar.gz
# that `cpack` writes in the build folder, the same package the updater installs):
#
#   install-user.sh [ARCHIVE]              install, or upgrade an earlier per-user install in place
#   install-user.sh --uninstall [--purge]  remove it again (also: morvellan-uninstall [--purge])
#
# Without ARCHIVE it takes the one archive of this machine in build/release/ of the repository.
#
# Where things go:
#   ~/.local/lib/morvellan-client/app/          the install tree, exactly the archive's contents.
#                                                The updater swaps this whole folder, and only when
#                                                everything in it is listed in its install manifest,
#                                                so it is a folder of the client's alone.
#   ~/.local/lib/morvellan-client/install-record what this install wrote outside the tree
#   ~/.local/lib/morvellan-client/morvellan-uninstall   a copy of this script, the uninstaller
#   $XDG_DATA_HOME/applications/<id>.desktop     the desktop entry, with absolute paths
#   $XDG_DATA_HOME/icons/hicolor/…/<id>.*        symlinks to the tree's icons
#   $XDG_DATA_HOME/metainfo/<id>.metainfo.xml    symlink to the tree's metainfo
#   ~/.local/bin/morvellan, morvellan-uninstall  symlinks (Debian puts ~/.local/bin on PATH)
# The record lies beside the tree, not in it: an update replaces the tree with the archive's, and
# a file the archive doesn't list would make the updater refuse the tree.
#
# Installing again replaces only what is still as this installer wrote it (a file by its SHA-256,
# a symlink by its target); a file the user changed since stays and is named. After installing,
# it says whether the web engine's sandbox can start for this user, and what to install if not.
#
# Uninstalling removes what the record lists (files only while they are as written, symlinks only
# while they point where they did, the tree by its install manifest, folders only when empty) and
# nothing else. The record is a file in the user's home like any other, so it is not believed: the
# application id comes from the installed tree, and a record naming anything but the places above
# (or a path through a symlinked folder below them) is refused before anything is removed. The
# user's data (the folders named after that id in the XDG data, config and cache folders) stays
# unless --purge is given.
set -euo pipefail

readonly RECORD_HEADER="morvellan user install record 1"
readonly MANIFEST_HEADER="morvellan install manifest 1"
readonly MANIFEST_PATH="share/morvellan/install-manifest"
# Application ids are reverse-domain names, as the build's configuration record requires.
readonly ID_PATTERN='^[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z][A-Za-z0-9_]*)+$'

say() { printf '%s\n' "$*"; }
warn() { printf 'morvellan: %s\n' "$*" >&2; }
die() {
  printf 'morvellan: %s\n' "$*" >&2
  exit 1
}

# XDG base folders: a value that is not an absolute path is ignored, as the XDG base directory rules have it.
xdg_dir() {
  local value="$1" fallback="$2"
  if [[ "$value" == /* ]]; then printf '%s' "${value%/}"; else printf '%s' "$fallback"; fi
}

[[ "${HOME:-}" == /* ]] || die "HOME mutlak bir yol değil"
home="${HOME%/}"
data_home="$(xdg_dir "${XDG_DATA_HOME:-}" "$home/.local/share")"
config_home="$(xdg_dir "${XDG_CONFIG_HOME:-}" "$home/.config")"
cache_home="$(xdg_dir "${XDG_CACHE_HOME:-}" "$home/.cache")"
bin_dir="$home/.local/bin"
base="$home/.local/lib/morvellan-client"
tree="$base/app"
record="$base/install-record"
uninstaller="$base/morvellan-uninstall"

# The record is line-based with tab-separated fields.
for p in "$home" "$data_home" "$config_home" "$cache_home"; do
  [[ "$p" != *$'\n'* && "$p" != *$'\t'* ]] || die "yol sekme ya da satır sonu içeriyor: $p"
done

# --- the record -------------------------------------------------------------------------------

# Entries of the record being read or written: kinds and paths in parallel, with one detail each
# (the SHA-256 of a file, the target of a symlink, empty otherwise).
rec_kind=()
rec_path=()
rec_detail=()
rec_id=""
# What a refused record leaves: said by every refusal of install and uninstall.
left_alone="hiçbir şey değiştirilmedi"

read_record() {
  local file="$1" line kind path detail first=1
  rec_kind=() rec_path=() rec_detail=() rec_id=""
  while IFS= read -r line || [[ -n "$line" ]]; do
    if ((first)); then
      [[ "$line" == "$RECORD_HEADER" ]] || die "kurulum kaydı tanınmadı: $file; $left_alone"
      first=0
      continue
    fi
    IFS=$'\t' read -r kind path detail <<<"$line"
    case "$kind" in
      id) rec_id="$path" ;;
      tree | data | dir | file | link)
        [[ "$path" == /* && "/$path/" != */../* && "/$path/" != */./* ]] ||
          die "kurulum kaydında geçersiz yol: $path; $left_alone"
        rec_kind+=("$kind") rec_path+=("$path") rec_detail+=("${detail:-}")
        ;;
      *) die "kurulum kaydında tanınmayan satır: $line; $left_alone" ;;
    esac
  done <"$file"
  ((!first)) || die "kurulum kaydı boş: $file; $left_alone"
}

# Whether the record lists a file or symlink at `path`, whatever it says about it.
in_record() {
  local path="$1" i
  for i in "${!rec_path[@]}"; do
    [[ "${rec_path[$i]}" == "$path" && ("${rec_kind[$i]}" == file || "${rec_kind[$i]}" == link) ]] && return 0
  done
  return 1
}

# The application id of an installed tree: the name of its one desktop entry.
tree_app_id() {
  local root="$1" entries=()
  [[ -d "$root" && ! -L "$root" ]] || return 1
  shopt -s nullglob
  entries=("$root"/share/applications/*.desktop)
  shopt -u nullglob
  [[ ${#entries[@]} -eq 1 && -f "${entries[0]}" && ! -L "${entries[0]}" ]] || return 1
  local app_id
  app_id="$(basename -- "${entries[0]}" .desktop)"
  [[ "$app_id" =~ $ID_PATTERN ]] || return 1
  printf '%s' "$app_id"
}

# --- what a record may name ---------------------------------------------------------------------

# True when `path` lies below `root` by plain names (no empty, . or .. steps) and no folder between
# them is a symlink, so that it can't lead out of `root`. How the user reaches `root` itself (their
# ~/.local/share on another disk, say) is theirs.
below_without_links() {
  local root="$1" path="$2" rest dir
  [[ "$path" == "$root"/?* ]] || return 1
  rest="${path#"$root"/}"
  [[ "/$rest/" != *//* && "/$rest/" != */./* && "/$rest/" != */../* ]] || return 1
  dir="$root"
  while [[ "$rest" == */* ]]; do
    dir="$dir/${rest%%/*}"
    rest="${rest#*/}"
    [[ ! -L "$dir" ]] || return 1
  done
}

# Whether the installer, for application `app_id`, writes an entry of `kind` at `path`.
installer_writes() {
  local kind="$1" path="$2" app_id="$3" rest
  case "$kind" in
    tree) [[ "$path" == "$tree" ]] ;;
    data)
      [[ "$path" == "$data_home/$app_id" || "$path" == "$config_home/$app_id" || "$path" == "$cache_home/$app_id" ]]
      ;;
    file) [[ "$path" == "$data_home/applications/$app_id.desktop" ]] && below_without_links "$data_home" "$path" ;;
    link)
      if [[ "$path" == "$bin_dir/morvellan" || "$path" == "$bin_dir/morvellan-uninstall" ]]; then return 0; fi
      below_without_links "$data_home" "$path" || return 1
      [[ "$path" == "$data_home/metainfo/$app_id.metainfo.xml" ]] && return 0
      # An icon: icons/hicolor/<size>/apps/<id>.<extension>.
      [[ "$path" == "$data_home/icons/hicolor/"* ]] || return 1
      rest="${path#"$data_home/icons/hicolor/"}"
      [[ "$rest" == */* && "${rest#*/}" == "apps/$app_id."* && "${rest#*/apps/"$app_id".}" != */* ]]
      ;;
    *) return 1 ;;
  esac
}

# A folder the installer made on the way to something it writes, and nothing below its places
# reached through a symlink.
installer_made_dir() {
  local dir="$1" app_id="$2" i root ours=0
  for i in "${!rec_kind[@]}"; do
    case "${rec_kind[$i]}" in
      file | link) [[ "${rec_path[$i]}" == "$dir"/* ]] && ours=1 ;;
    esac
  done
  [[ "$tree" == "$dir"/* ]] && ours=1
  ((ours)) || return 1
  for root in "$data_home" "$bin_dir" "$base"; do
    if [[ "$dir" == "$root"/* ]]; then
      below_without_links "$root" "$dir" && [[ ! -L "$dir" ]] || return 1
    fi
  done
}

# Refuses, before anything changes, a record (read into rec_*) that names another application or
# anything the installer doesn't write for `app_id`.
check_record() {
  local app_id="$1" i foreign=()
  [[ "$rec_id" == "$app_id" ]] || foreign+=("id ${rec_id:-(yok)}")
  for i in "${!rec_kind[@]}"; do
    case "${rec_kind[$i]}" in
      dir) installer_made_dir "${rec_path[$i]}" "$app_id" || foreign+=("${rec_kind[$i]} ${rec_path[$i]}") ;;
      *) installer_writes "${rec_kind[$i]}" "${rec_path[$i]}" "$app_id" || foreign+=("${rec_kind[$i]} ${rec_path[$i]}") ;;
    esac
  done
  [[ ${#foreign[@]} -eq 0 ]] && return 0
  {
    printf 'morvellan: kurulum kaydı (%s) %s kurulumunun yazmadığı şeyleri adlandırıyor; %s:\n' "$record" "$app_id" "$left_alone"
    printf '  %s\n' "${foreign[@]}"
    printf 'XDG_DATA_HOME, XDG_CONFIG_HOME ya da XDG_CACHE_HOME kurulumdakinden farklıysa kurulumdaki değerlerle yeniden çalıştırın.\n'
  } >&2
  exit 1
}

# --- removing what a record lists ---------------------------------------------------------------

kept=()

# From standard input: given a name with a backslash, sha256sum escapes the line it prints.
sha256_of() { sha256sum <"$1" | cut -d' ' -f1; }

# Whether `path` holds what an entry of the record (read into rec_*) says the install wrote there: a
# file with that SHA-256, or a symlink with that target. A record written in the middle of an
# install lists a path twice, as it was and as it is going to be; either will do.
as_written() {
  local path="$1" i sha=""
  for i in "${!rec_path[@]}"; do
    [[ "${rec_path[$i]}" == "$path" ]] || continue
    case "${rec_kind[$i]}" in
      file)
        if [[ -f "$path" && ! -L "$path" ]]; then
          [[ -n "$sha" ]] || sha="$(sha256_of "$path")"
          [[ "$sha" == "${rec_detail[$i]}" ]] && return 0
        fi
        ;;
      link) [[ -L "$path" && "$(readlink -- "$path")" == "${rec_detail[$i]}" ]] && return 0 ;;
    esac
  done
  return 1
}

# A file goes only while it holds what the install wrote, a symlink only while it points where the
# install pointed it; anything else at that path is the user's now.
remove_entry() {
  local path="$1"
  if as_written "$path"; then
    rm -f -- "$path"
  elif [[ -e "$path" || -L "$path" ]]; then
    kept+=("$path")
  fi
}

# The install tree goes by its own install manifest (rewritten by every update), deepest entries
# first; folders only once empty, so whatever the manifest doesn't list stays.
remove_tree() {
  local root="$1" manifest="$1/$MANIFEST_PATH" entries=() entry path
  [[ -e "$root" || -L "$root" ]] || return 0
  if [[ -L "$root" || ! -d "$root" ]]; then
    kept+=("$root")
    return 0
  fi
  if [[ ! -f "$manifest" || "$(head -n 1 -- "$manifest")" != "$MANIFEST_HEADER" ]]; then
    kept+=("$root")
    return 0
  fi
  mapfile -t entries < <(tail -n +2 -- "$manifest" | LC_ALL=C sort -r)
  for entry in "${entries[@]}"; do
    path="$root/$entry"
    # A folder of the tree replaced by a symlink leads elsewhere: what lies there stays, the link
    # itself goes as the folder's own entry.
    below_without_links "$root" "$path" || continue
    if [[ -L "$path" || -f "$path" ]]; then
      rm -f -- "$path"
    elif [[ -d "$path" ]]; then
      rmdir -- "$path" 2>/dev/null || true
    fi
  done
  if ! rmdir -- "$root" 2>/dev/null; then
    while IFS= read -r path; do kept+=("$path"); done < <(find "$root" -mindepth 1 -maxdepth 3 | LC_ALL=C sort)
  fi
}

remove_empty_dirs() {
  local dirs=("$@") dir
  [[ ${#dirs[@]} -gt 0 ]] || return 0
  while IFS= read -r dir; do
    if [[ -d "$dir" && ! -L "$dir" ]]; then rmdir -- "$dir" 2>/dev/null || true; fi
  done < <(printf '%s\n' "${dirs[@]}" | LC_ALL=C sort -r -u)
}

# Caches are refreshed where they already exist; one that this install created would be a file
# that nothing removes, and GLib and GTK read the user's folders without them.
refresh_caches() {
  local applications="$data_home/applications" icons="$data_home/icons/hicolor"
  if [[ -f "$applications/mimeinfo.cache" ]] && command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$applications" 2>/dev/null || true
  fi
  if [[ -f "$icons/icon-theme.cache" ]] && command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t -f "$icons" 2>/dev/null || true
  fi
}

report_kept() {
  local path
  [[ ${#kept[@]} -gt 0 ]] || return 0
  say "Bu kurulumun yazdığı gibi olmayan şunlar silinmedi:"
  for path in "${kept[@]}"; do say "  $path"; done
}

# --- uninstall --------------------------------------------------------------------------------

run_uninstall() {
  local purge="$1" i
  left_alone="hiçbir şey silinmedi"
  # The install of this HOME, wherever this copy of the script lies: the places it may remove from
  # are the ones the installer writes for this user.
  if [[ -L "$base" ]]; then die "$base bir sembolik bağ; bu kurucunun bir kurulumu değil, $left_alone"; fi
  if [[ ! -f "$record" ]]; then
    say "Morvellan bu kullanıcı için kurulu değil ($base)."
    return 0
  fi
  read_record "$record"
  local app_id
  app_id="$(tree_app_id "$tree")" ||
    die "kurulum ağacında ($tree) uygulama kimliği bulunamadı; $left_alone (arşivle yeniden kurup sonra kaldırın)"
  check_record "$app_id"
  local dirs=() data=("$data_home/$app_id" "$config_home/$app_id" "$cache_home/$app_id")
  local -A seen=()
  for i in "${!rec_kind[@]}"; do
    case "${rec_kind[$i]}" in
      file | link)
        # A path may be listed twice (see as_written); it is looked at once.
        [[ -n "${seen["${rec_path[$i]}"]-}" ]] && continue
        seen["${rec_path[$i]}"]=1
        remove_entry "${rec_path[$i]}"
        ;;
      dir) dirs+=("${rec_path[$i]}") ;;
    esac
  done
  remove_tree "$tree"
  if [[ "$purge" == 1 ]]; then
    for i in "${data[@]}"; do rm -rf -- "$i"; done
  fi
  # The record goes last, so an interrupted uninstall can be run again.
  rm -f -- "$uninstaller" "$record"
  remove_empty_dirs "${dirs[@]}" "$base"
  if [[ -d "$base" ]]; then
    while IFS= read -r i; do kept+=("$i"); done < <(find "$base" -mindepth 1 -maxdepth 1 | LC_ALL=C sort)
  fi
  refresh_caches
  say "Morvellan kaldırıldı."
  report_kept
  if [[ "$purge" != 1 ]]; then
    local left=()
    for i in "${data[@]}"; do if [[ -e "$i" ]]; then left+=("$i"); fi; done
    if [[ ${#left[@]} -gt 0 ]]; then
      say "Kullanıcı verileri duruyor (silmek için: --purge):"
      for i in "${left[@]}"; do say "  $i"; done
    fi
  fi
}

# --- install ----------------------------------------------------------------------------------

created_dirs=()

ensure_dir() {
  local dir="$1"
  [[ -d "$dir" ]] && return 0
  [[ -e "$dir" || -L "$dir" ]] && die "$dir bir klasör değil"
  ensure_dir "$(dirname -- "$dir")"
  mkdir -- "$dir"
  created_dirs+=("$dir")
}

# Desktop entry values: the Exec argument is quoted when it holds a reserved character, with
# ", `, $ and \ escaped inside the quotes; a literal % is %%; then every backslash of the value is
# escaped once more, as for any string value.
desktop_exec_arg() {
  local arg="$1"
  if [[ "$arg" == *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]* ]]; then
    arg="${arg//\\/\\\\}"
    arg="${arg//\"/\\\"}"
    arg="${arg//\`/\\\`}"
    arg="${arg//\$/\\\$}"
    arg="\"$arg\""
  fi
  arg="${arg//%/%%}"
  printf '%s' "${arg//\\/\\\\}"
}

desktop_string() { printf '%s' "${1//\\/\\\\}"; }

write_desktop_entry() {
  local source="$1" target="$2" executable="$3" line
  {
    while IFS= read -r line || [[ -n "$line" ]]; do
      case "$line" in
        TryExec=*) ;;
        Exec=*)
          printf 'Exec=%s\n' "$(desktop_exec_arg "$executable")"
          printf 'TryExec=%s\n' "$(desktop_string "$executable")"
          ;;
        *) printf '%s\n' "$line" ;;
      esac
    done <"$source"
  } >"$target"
}

# The web engine runs each web process in a sandbox: its launcher and D-Bus filter at the paths
# it was built with, in namespaces the launcher makes as this user (the same trial the client makes
# at its start). Where that can't start the client still runs, but shows other sites' frames
# outside the sandbox; the install goes on and says what is missing.
check_web_sandbox() {
  local launcher=/usr/bin/bwrap filter=/usr/bin/xdg-dbus-proxy missing=() packages=() reason
  if [[ ! -f "$launcher" || ! -x "$launcher" ]]; then missing+=("$launcher") packages+=(bubblewrap); fi
  if [[ ! -f "$filter" || ! -x "$filter" ]]; then missing+=("$filter") packages+=(xdg-dbus-proxy); fi
  if [[ ${#missing[@]} -gt 0 ]]; then
    local named="${missing[0]}"
    [[ ${#missing[@]} -lt 2 ]] || named+=" ve ${missing[1]}"
    warn "uyarı: web içeriği korumalı alanda çalıştırılamayacak: $named yok; kurmak için: sudo apt install ${packages[*]}"
  elif ! reason="$(timeout 20 "$launcher" --unshare-all --die-with-parent --ro-bind / / --dev /dev --proc /proc \
    /bin/true 2>&1 >/dev/null)"; then
    reason="$(printf '%s\n' "$reason" | head -n 1)"
    warn "uyarı: web içeriği korumalı alanda çalıştırılamayacak: $launcher ad alanı açamadı (${reason:-nedenini söylemedi})"
    printf '  %s\n' "Bu sistem kullanıcıların kendi ad alanlarını açmasına izin vermiyor; yöneticisi izin verebilir" \
      "(sysctl user.max_user_namespaces, kernel.unprivileged_userns_clone)." >&2
  else
    return 0
  fi
  printf '  Morvellan yine de çalışır, ama başka sitelerden gelen çerçeveleri korumalı alanın dışında gösterir.\n' >&2
}

default_archive() {
  local repo found=()
  repo="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)"
  shopt -s nullglob
  found=("$repo"/build/release/morvellan-*-linux-"$(uname -m)".tar.gz)
  shopt -u nullglob
  [[ ${#found[@]} -eq 1 ]] ||
    die "arşiv verilmedi ve $repo/build/release/ içinde tek bir morvellan-*-linux-$(uname -m).tar.gz yok (cpack ile yapılır)"
  printf '%s' "${found[0]}"
}

# Until the first record is written, a failed install takes back everything it made.
staging="" entry_draft="" committed=0
cleanup() {
  if [[ -n "$staging" && -d "$staging" ]]; then rm -rf -- "$staging"; fi
  if [[ -n "$entry_draft" ]]; then rm -f -- "$entry_draft"; fi
  if [[ $committed == 0 && ${#created_dirs[@]} -gt 0 ]]; then remove_empty_dirs "${created_dirs[@]}"; fi
}

# Folders on the way to `path` that don't exist yet, outermost first.
missing_dirs() {
  local dir
  dir="$(dirname -- "$1")"
  [[ -e "$dir" || -L "$dir" || "$dir" == / ]] && return 0
  missing_dirs "$dir"
  printf '%s\n' "$dir"
}

# The record: what the install wrote outside the tree, and the folders it made.
write_record() {
  local target="$1" app_id="$2" i
  shift 2
  {
    printf '%s\n' "$RECORD_HEADER"
    printf 'id\t%s\n' "$app_id"
    printf 'tree\t%s\n' "$tree"
    printf 'data\t%s\n' "$data_home/$app_id" "$config_home/$app_id" "$cache_home/$app_id"
    for i in "${!out_path[@]}"; do printf '%s\t%s\t%s\n' "${out_kind[$i]}" "${out_path[$i]}" "${out_detail[$i]}"; done
    for i in "$@"; do if [[ -n "$i" && "$i" != "$base" ]]; then printf 'dir\t%s\n' "$i"; fi; done | LC_ALL=C sort -u
  } >"$target.new"
  mv -f -T -- "$target.new" "$target"
}

run_install() {
  local archive="$1" old=0 i j
  [[ -f "$archive" ]] || die "arşiv bulunamadı: $archive"
  archive="$(readlink -f -- "$archive")"
  # GLib checks a desktop entry's program before it expands %% to %, so the desktop would never
  # find a program whose path holds a %.
  [[ "$home" != *%* ]] || die "ev klasörünün yolu % içeriyor; masaüstü buradaki uygulamayı başlatamaz: $home"

  [[ ! -L "$base" ]] || die "$base bir sembolik bağ; bu kurucunun bir kurulumu değil, dokunulmadı"
  if [[ -f "$record" ]]; then
    read_record "$record"
    old=1
  elif [[ -e "$base" && -n "$(ls -A -- "$base" 2>/dev/null)" ]]; then
    die "$base bu kurucunun bir kurulumu değil; dokunulmadı"
  fi
  local old_kind=("${rec_kind[@]}") old_path=("${rec_path[@]}") old_detail=("${rec_detail[@]}")

  trap cleanup EXIT
  ensure_dir "$base"
  staging="$(mktemp -d -- "$base/.app.kurulum-XXXXXX")"
  tar -xzf "$archive" -C "$staging" --no-same-owner 2>/dev/null || die "arşiv açılamadı: $archive"

  [[ -f "$staging/bin/morvellan" && -x "$staging/bin/morvellan" ]] || die "arşivde bin/morvellan yok: $archive"
  [[ -f "$staging/$MANIFEST_PATH" && "$(head -n 1 -- "$staging/$MANIFEST_PATH")" == "$MANIFEST_HEADER" ]] ||
    die "arşivde kurulum listesi ($MANIFEST_PATH) yok: $archive"
  local version=""
  if [[ -f "$staging/share/morvellan/version" ]]; then version="$(head -n 1 -- "$staging/share/morvellan/version")"; fi
  # The updater only swaps a tree whose every entry its manifest lists; so does this installer.
  if ! diff -q <(cd "$staging" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort) \
    <(tail -n +2 -- "$staging/$MANIFEST_PATH" | LC_ALL=C sort) >/dev/null; then
    die "arşivin içeriği kurulum listesiyle aynı değil: $archive"
  fi
  local entries=("$staging"/share/applications/*.desktop)
  [[ ${#entries[@]} -eq 1 && -f "${entries[0]}" ]] || die "arşivde tek bir masaüstü girdisi yok: $archive"
  local app_id
  app_id="$(basename -- "${entries[0]}" .desktop)"
  [[ "$app_id" =~ $ID_PATTERN ]] || die "arşivdeki uygulama kimliği geçersiz: $app_id"
  if ((old)); then
    [[ "$rec_id" == "$app_id" ]] || die "$base başka bir uygulamanın ($rec_id) kurulumu"
    # The earlier record is believed no more than the uninstaller believes it: what it lists is
    # replaced or removed below.
    if [[ -e "$tree" || -L "$tree" ]]; then
      local tree_id
      tree_id="$(tree_app_id "$tree")" || die "$tree bu kurucunun kurduğu bir ağaç değil; hiçbir şey değiştirilmedi"
      [[ "$tree_id" == "$app_id" ]] || die "$base başka bir uygulamanın ($tree_id) kurulumu"
    fi
    check_record "$app_id"
  fi

  # What goes outside the tree: kind, path, and the symlink's target (empty for the desktop entry).
  out_kind=() out_path=() out_detail=()
  local icon size name
  out_kind+=(file) out_path+=("$data_home/applications/$app_id.desktop") out_detail+=("")
  if [[ -f "$staging/share/metainfo/$app_id.metainfo.xml" ]]; then
    out_kind+=(link) out_path+=("$data_home/metainfo/$app_id.metainfo.xml")
    out_detail+=("$tree/share/metainfo/$app_id.metainfo.xml")
  fi
  for icon in "$staging"/share/icons/hicolor/*/apps/"$app_id".*; do
    [[ -f "$icon" ]] || continue
    size="$(basename -- "$(dirname -- "$(dirname -- "$icon")")")"
    name="$(basename -- "$icon")"
    out_kind+=(link) out_path+=("$data_home/icons/hicolor/$size/apps/$name")
    out_detail+=("$tree/share/icons/hicolor/$size/apps/$name")
  done
  out_kind+=(link link) out_path+=("$bin_dir/morvellan" "$bin_dir/morvellan-uninstall")
  out_detail+=("$tree/bin/morvellan" "$uninstaller")

  # Nothing of anyone else's is overwritten: a path that exists must be one this install wrote.
  # One that the user changed since (edited, replaced, pointed elsewhere) is theirs now and stays.
  local keep=()
  for i in "${!out_path[@]}"; do
    keep[i]=0
    if [[ -e "${out_path[$i]}" || -L "${out_path[$i]}" ]]; then
      in_record "${out_path[$i]}" || die "${out_path[$i]} zaten var ve bu kurulumun değil; hiçbir şey değiştirilmedi"
      as_written "${out_path[$i]}" || keep[i]=1
    fi
  done
  if [[ $old == 0 && (-e "$tree" || -L "$tree") ]]; then
    die "$tree zaten var ve bu kurulumun değil; hiçbir şey değiştirilmedi"
  fi

  entry_draft="$(mktemp -- "$base/.girdi-XXXXXX")"
  write_desktop_entry "${entries[0]}" "$entry_draft" "$tree/bin/morvellan"
  chmod 0644 "$entry_draft"
  out_detail[0]="$(sha256_of "$entry_draft")"

  # From here on a record covers everything, old and new, so an interrupted install can be
  # finished by running it again or undone by uninstalling: while the files are being written it
  # lists each path both as the earlier install left it and as this one writes it. Once done it
  # lists what this install wrote, and for a file kept the earlier entry, so that it stays the
  # user's at every later install and uninstall.
  local dirs=() planned=()
  for i in "${!old_kind[@]}"; do
    if [[ "${old_kind[$i]}" == dir ]]; then dirs+=("${old_path[$i]}"); fi
  done
  for i in "${out_path[@]}"; do mapfile -t -O "${#planned[@]}" planned < <(missing_dirs "$i"); done
  local new_kind=("${out_kind[@]}") new_path=("${out_path[@]}") new_detail=("${out_detail[@]}")
  local final_kind=() final_path=() final_detail=() mid_kind=() mid_path=() mid_detail=() stale=()
  local -A planned_path=()
  for i in "${!new_path[@]}"; do
    planned_path["${new_path[$i]}"]=1
    if ((!keep[i])); then
      final_kind+=("${new_kind[$i]}") final_path+=("${new_path[$i]}") final_detail+=("${new_detail[$i]}")
      mid_kind+=("${new_kind[$i]}") mid_path+=("${new_path[$i]}") mid_detail+=("${new_detail[$i]}")
    fi
    for j in "${!old_kind[@]}"; do
      [[ "${old_path[$j]}" == "${new_path[$i]}" && ("${old_kind[$j]}" == file || "${old_kind[$j]}" == link) ]] || continue
      if ((!keep[i])) && [[ "${old_kind[$j]}" == "${new_kind[$i]}" && "${old_detail[$j]}" == "${new_detail[$i]}" ]]; then
        continue
      fi
      mid_kind+=("${old_kind[$j]}") mid_path+=("${old_path[$j]}") mid_detail+=("${old_detail[$j]}")
      if ((keep[i])); then
        final_kind+=("${old_kind[$j]}") final_path+=("${old_path[$j]}") final_detail+=("${old_detail[$j]}")
      fi
    done
  done
  for j in "${!old_kind[@]}"; do
    case "${old_kind[$j]}" in
      file | link)
        [[ -z "${planned_path["${old_path[$j]}"]-}" ]] || continue
        stale+=("${old_path[$j]}")
        mid_kind+=("${old_kind[$j]}") mid_path+=("${old_path[$j]}") mid_detail+=("${old_detail[$j]}")
        ;;
    esac
  done
  out_kind=("${mid_kind[@]}") out_path=("${mid_path[@]}") out_detail=("${mid_detail[@]}")
  write_record "$record" "$app_id" "${dirs[@]}" "${created_dirs[@]}" "${planned[@]}"
  committed=1

  # The tree: the new one takes the old one's place; a running client keeps its open files.
  chmod 0755 "$staging"
  if [[ -e "$tree" || -L "$tree" ]]; then
    local previous
    previous="$(mktemp -u -- "$base/.app.onceki-XXXXXX")"
    mv -T -- "$tree" "$previous"
    mv -T -- "$staging" "$tree"
    rm -rf -- "$previous"
  else
    mv -T -- "$staging" "$tree"
  fi
  staging=""

  install -m 0755 -- "$(readlink -f -- "${BASH_SOURCE[0]}")" "$uninstaller.new"
  mv -f -T -- "$uninstaller.new" "$uninstaller"

  local preserved=()
  for i in "${!new_path[@]}"; do
    if ((keep[i])); then
      preserved+=("${new_path[$i]}")
      continue
    fi
    ensure_dir "$(dirname -- "${new_path[$i]}")"
    if [[ "${new_kind[$i]}" == file ]]; then
      mv -f -T -- "$entry_draft" "${new_path[$i]}"
      entry_draft=""
    else
      rm -f -- "${new_path[$i]}"
      ln -s -- "${new_detail[$i]}" "${new_path[$i]}"
    fi
  done
  # What the earlier install wrote and this one doesn't any more.
  for i in "${stale[@]}"; do remove_entry "$i"; done
  out_kind=("${final_kind[@]}") out_path=("${final_path[@]}") out_detail=("${final_detail[@]}")
  write_record "$record" "$app_id" "${dirs[@]}" "${created_dirs[@]}"

  refresh_caches
  if [[ $old == 1 ]]; then say "Morvellan ${version} sürümüne yükseltildi: $tree"; else say "Morvellan ${version} kuruldu: $tree"; fi
  for i in "${preserved[@]}"; do say "Değiştirdiğiniz dosya korundu, yenisi yazılmadı: $i"; done
  report_kept
  check_web_sandbox
  case ":${PATH:-}:" in
    *":$bin_dir:"*) ;;
    *) say "$bin_dir PATH'te değil; oturum yeniden açıldığında eklenir (ya da PATH'e kendiniz ekleyin)." ;;
  esac
}

usage() {
  say "Kullanım: $(basename -- "$0") [ARŞİV]"
  say "          $(basename -- "$0") --uninstall [--purge]"
}

mode=install purge=0 archive=""
[[ "$(basename -- "$0")" == morvellan-uninstall ]] && mode=uninstall
while [[ $# -gt 0 ]]; do
  case "$1" in
    --uninstall) mode=uninstall ;;
    --purge) purge=1 ;;
    -h | --help)
      usage
      exit 0
      ;;
    -*)
      usage >&2
      exit 2
      ;;
    *)
      [[ -z "$archive" ]] || {
        usage >&2
        exit 2
      }
      archive="$1"
      ;;
  esac
  shift
done

if [[ "$mode" == uninstall ]]; then
  [[ -z "$archive" ]] || {
    usage >&2
    exit 2
  }
  run_uninstall "$purge"
else
  [[ "$purge" == 0 ]] || {
    usage >&2
    exit 2
  }
  run_install "${archive:-$(default_archive)}"
fi
