#!/bin/sh
# Runs a command with the accessibility bus up beside the session bus, as on a desktop where a
# screen reader listens: Qt's bridge then tells it what changes. Run under dbus-run-session with
# a display. Without at-spi2-core: skipped (77), or failed in CI.
lanzador=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$lanzador" ]; then
    echo "at-spi2-core is not installed (tools/setup.sh --tests installs it)"
    if [ -n "$CI" ]; then exit 1; fi
    exit 77
fi
"$lanzador" --launch-immediately >/dev/null 2>&1 &
bus=$!
"$@"
estado=$?
kill "$bus" 2>/dev/null
wait "$bus" 2>/dev/null
exit "$estado"
