#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in ($1), once: a fresh prefix, with Wine's crash debugger off, so that
# a crash ends the program at once with a failing exit code instead of waiting in a debugger.
set -euo pipefail
prefix=$(realpath -m "$1")
wine=/usr/lib/wine/wine64
[ -f "$prefix/.kelvo-ready" ] && exit 0
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -f "$prefix/.kelvo-ready" ] && exit 0
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# Wine's own background processes (services, devices) outlive each command: they must not inherit the lock, or
# every other test waits on it for ever, nor a caller's output pipe, or the caller waits for its end for ever.
quiet() { "$@" </dev/null >/dev/null 2>&1 9>&-; }
quiet "$wine" wineboot -i || true
aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
quiet "$wine" reg add "$aedebug" /v Debugger /t REG_SZ /d "" /f
quiet "$wine" reg add "$aedebug" /v Auto /t REG_SZ /d 1 /f
quiet "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
# wineboot returns while the prefix's first set-up still runs in Wine's background processes; the first tests
# must not meet it. They end with the server, which ends once they do (bounded, in case a persistent server
# was already running).
timeout 300 /usr/lib/wine/wineserver -w 9>&- || true
touch "$prefix/.kelvo-ready"
