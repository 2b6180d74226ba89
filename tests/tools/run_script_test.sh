#!/usr/bin/env bash
# scripts/run as a user runs it, in a build folder of its own: the build it leaves installs
# with `cmake --install`, and a TERM to the script stops both the demo server and the client.
set -euo pipefail
cd "$1"
# Under the source folder, as build/default is, so that the compiler cache serves it.
build=build/run-script-test-$$
work=$(mktemp -d)
script=
cleanup() {
    if [ -n "$script" ]; then
        kill "$script" 2>/dev/null || true
    fi
    rm -rf "$build" "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi

# Two neighbouring ports nobody answers on, for the demo items of this build.
port=
for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 20000 * 2))
    if ! (: </dev/tcp/127.0.0.1/"$candidate") 2>/dev/null &&
        ! (: </dev/tcp/127.0.0.1/$((candidate + 1))) 2>/dev/null; then
        port=$candidate
        break
    fi
done
[ -n "$port" ] || { echo "no free ports found"; exit 1; }
# The flags of the build that runs the test ($2, $3): the build is most of the test's time, and
# a compiler cache filled by that build serves it. The script's own configure keeps them.
cmake --preset default -B "$build" -DKESTRO_DEMO_PORT="$port" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="${2:--O2 -g -DNDEBUG}" -DKESTRO_WERROR="${3:-OFF}" >/dev/null

# The build the script leaves installs.
KESTRO_RUN_BUILD=$build KESTRO_RUN_BUILD_ONLY=1 scripts/run >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log"; exit 1; }
if ! cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
    echo "cmake --install after scripts/run failed:"
    cat "$work/install.log"
    exit 1
fi
echo "cmake --install after scripts/run: installed"

# The script's programs: its children, found by name.
child() { pgrep -P "$script" -x "$1" || true; }
waited() {  # waits up to 60 s for the command to succeed
    for _ in $(seq 600); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}
alive() { kill -0 "$1" 2>/dev/null; }

QT_QPA_PLATFORM=offscreen KESTRO_RUN_BUILD=$build scripts/run >"$work/run.log" 2>&1 &
script=$!
started() { [ -n "$(child PocketKestro-C)" ]; }
waited started || { echo "the client did not start"; cat "$work/run.log"; exit 1; }
client=$(child PocketKestro-C)
server=$(pgrep -P "$script" -f 'kestro-demo-server' || true)
[ -n "$server" ] || { echo "no demo server beside the client"; cat "$work/run.log"; exit 1; }
kill -TERM "$script"
status=0
wait "$script" || status=$?
script=
gone() { ! alive "$client" && ! alive "$server"; }
if ! waited gone; then
    echo "after a TERM to scripts/run (exit $status):"
    alive "$client" && echo "  the client $client still runs"
    alive "$server" && echo "  the demo server $server still runs"
    kill "$client" "$server" 2>/dev/null || true
    exit 1
fi
echo "a TERM to scripts/run (exit $status) stopped the client and the demo server"
