# Sourced by the runs in a Debian root made with debootstrap (scripts/test-debian13.sh,
# scripts/test-apt-repo.sh), inside the private mount namespace each runs in. The caller sets:
#   root       the root folder        logs     the folder of the step logs
#   marker     written once the root is complete; a root without it is made anew
#   root_env   (array) environment of commands in the root besides HOME, PATH, LANG and
#              DEBIAN_FRONTEND
# and defines say(). The caller's EXIT trap is root_cleanup.

# Unmounts what was mounted into the root, deepest first. Processes started in the root can't
# outlive the command that started them (see in_root), so nothing holds these mounts.
root_cleanup() {
  local status=$? m
  trap - EXIT INT TERM
  while read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m" || true
  done < <(findmnt -rn -o TARGET | grep -E "^$root(/|$)" | LC_ALL=C sort -r)
  exit "$status"
}

# Runs a command in the root with a clean environment; its output goes to logs/<name>.log.
# Each command gets a PID namespace (its own /proc), so every process it starts ends with it,
# and a mount namespace in which the root becomes the namespace's root by pivot_root, the old
# one detached at once: as on an installed system and unlike under chroot, programs there can
# make user namespaces (the web process sandbox's probe does).
in_root() {
  local name="$1"
  shift
  local -a envs=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
                 LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "${root_env[@]}")
  unshare --mount --pid --fork --kill-child --propagation private -- bash -c '
    set -e
    root="$1"
    shift
    mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
    cd "$root"
    pivot_root . .pivot-old
    cd /
    umount -l /.pivot-old
    exec /usr/bin/env -i "$@"' in-root "$root" "${envs[@]}" "$@" >>"$logs/$name.log" 2>&1
}
# Same, with the output also on standard output.
in_root_shown() {
  local name="$1"
  shift
  local status=0
  in_root "$name" "$@" &
  local pid=$!
  tail -n +1 --pid="$pid" -F "$logs/$name.log" 2>/dev/null &
  local tail_pid=$!
  wait "$pid" || status=$?
  wait "$tail_pid" 2>/dev/null || true
  return "$status"
}
failed() {
  local name="$1"
  say "FAILED: $name; last lines of $logs/$name.log:" >&2
  tail -n 40 "$logs/$name.log" >&2 || true
  exit 1
}

# Makes the root with debootstrap (minbase) from Debian's archive when it is missing or
# incomplete, or when $4 is 1, with the suite, its updates and its security updates as sources:
#   make_root SUITE MIRROR SECURITY_MIRROR FRESH
# Returns 0 when it made the root, 1 when the one made before is kept.
make_root() {
  local suite="$1" mirror="$2" security_mirror="$3" fresh="$4"
  if [[ "$fresh" != 1 && -e "$marker" ]]; then
    return 1
  fi
  rm -rf --one-file-system -- "$root"
  say "making the Debian $suite root in $root"
  debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
    "$suite" "$root" "$mirror" >"$logs/debootstrap.log" 2>&1 || failed debootstrap
  rm -f "$root/etc/apt/sources.list"
  cat >"$root/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security_mirror
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  # Packages fetched stay in the root for the next run.
  rm -f "$root/etc/apt/apt.conf.d/docker-clean"
  touch "$marker"
  return 0
}

mount_root() {
  # The root is a mount point of its own, for pivot_root (in_root); /proc is mounted there by
  # each command for its PID namespace.
  mount --bind "$root" "$root"
  mkdir -p "$root/.pivot-old"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
  mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  # `ip netns add` (the GUI tests' network namespaces) makes /run/netns and shares it.
  mount -t tmpfs -o mode=0755,nosuid,nodev run "$root/run"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}
