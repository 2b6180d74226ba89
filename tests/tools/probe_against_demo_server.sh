#!/usr/bin/env bash
# kestro-probe against a real kestro-demo-server: pictures saved, tables and the archive index
# printed, exit 0; and against a port nobody listens on: "Connection broken", non-zero.
set -euo pipefail
server_bin=$1
probe_bin=$2
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

"$server_bin" --port 0 >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
    grep -q 'listening on' "$work/server.log" && break
    sleep 0.1
done
port=$(sed -n -E 's/.*data port ([0-9]+).*/\1/p' "$work/server.log" | head -n 1)
[ -n "$port" ] || { echo "the demo server did not start"; cat "$work/server.log"; exit 1; }

"$probe_bin" --port "$port" --camera 1 --frames 2 --out "$work" --seconds 20 127.0.0.1 >"$work/live.txt"
grep -q '^connected to ' "$work/live.txt"
grep -q '^camera 2: .* PTZ$' "$work/live.txt"
grep -q '^alarm input 0: ' "$work/live.txt"
grep -q '^relay output 0: ' "$work/live.txt"
[ "$(ls "$work"/camera1-*.png | wc -l)" -eq 2 ]

yesterday=$(date -u -d yesterday +%Y-%m-%d)
"$probe_bin" --port "$port" --archive "$yesterday" --seconds 20 127.0.0.1 >"$work/archive.txt"
grep -q '^archive index of ' "$work/archive.txt"
grep -q '^  camera 0: [0-9]*% recorded' "$work/archive.txt"

kill "$server"
wait "$server" 2>/dev/null || true
if "$probe_bin" --port "$port" --seconds 5 127.0.0.1 >"$work/refused.txt" 2>&1; then
    echo "the probe reported success against a closed port"
    exit 1
fi
grep -q 'Connection broken Connection refused.' "$work/refused.txt"
echo "probe against the demo server: all seen"
