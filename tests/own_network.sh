#!/bin/sh
# Runs a test in a network namespace of its own with only loopback up, so that
# the fixed ports of the decoder boxes (6004, 9720, 9716, 8803, 8805) and of
# the program never meet those of a test running at the same time. Where the
# machine allows no namespace the test runs as it is.
if unshare -rn true 2>/dev/null; then
  exec unshare -rn sh -c 'ip link set lo up && exec "$@"' own_network "$@"
fi
exec "$@"
