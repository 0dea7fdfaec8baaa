#!/usr/bin/env bash
# Removes the per-user install that scripts/install-user.sh made (the same as running
# `morvellan-uninstall`); --purge removes the user's data as well.
exec bash "$(dirname -- "$0")/install-user.sh" --uninstall "$@"
