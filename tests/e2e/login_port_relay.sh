#!/bin/sh
# Wraps the browser of a login test whose norvik was asked for any free port
# (NORVIK_LOGIN_PORT=0):
#   BROWSER="sh login_port_relay.sh PREFIX <browser command>"
# norvik adds the URL to open as the last argument. The URL goes to
# PREFIX.url; once the test has told the simulator the port in it, it writes
# PREFIX.go, and the browser command runs with the URL.
set -u
prefix="$1"
shift
for url; do :; done
printf '%s\n' "$url" > "$prefix.url.part" && mv "$prefix.url.part" "$prefix.url"
waited=0
while [ ! -e "$prefix.go" ]; do
  waited=$((waited + 1))
  if [ "$waited" -gt 3000 ]; then
    echo "login_port_relay: the test never answered" >&2
    exit 1
  fi
  sleep 0.02
done
rm -f "$prefix.go"
exec "$@"
