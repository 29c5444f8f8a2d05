#!/usr/bin/env bash
# private-network.sh COMMAND [ARGS...]: runs COMMAND in a network namespace of its own
# whose one interface is its own loopback, up. Servers the command starts on 127.0.0.1
# take the ports they name whatever other programs of the machine listen on, and
# nothing it does reaches another machine. Root gets the namespace directly; anyone
# else through a user namespace where the machine allows those. Where it allows
# neither, exits 125 without running COMMAND.
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: private-network.sh COMMAND [ARGS...]" >&2
  exit 2
fi
for flags in "--net" "--user --map-root-user --net"; do
  # shellcheck disable=SC2086 # the flags are words
  if unshare $flags ip link set lo up 2>/dev/null; then
    # shellcheck disable=SC2086
    exec unshare $flags sh -c 'ip link set lo up && exec "$@"' private-network "$@"
  fi
done
echo "private-network.sh: this machine allows no private network namespace (unshare --net)" >&2
exit 125
