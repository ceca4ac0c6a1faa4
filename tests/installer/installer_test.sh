#!/usr/bin/env bash
# installer_test.sh SETUP_EXE WINE_RUN: silent install into a fresh folder of the 32-bit
# prefix, the programs and Start-menu entries there, an upgrade over a changed installation
# (the user's configuration kept, damaged programs restored), the launcher and, through the
# starter, the client started from the installed folder, then the uninstaller (only the
# configuration stays).
set -u
setup=$1
run=$2
prefix=${QUORVEL_WINEPREFIX32:-$HOME/.wine-quorvel32}
name="QuorvelInstallTest$$"
dir="$prefix/drive_c/$name"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel期货模拟交易"
failures=0
check() {  # description command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# Programs started from the installation: their output never reaches the test's own (a
# program still running would hold it open), and any left at the end are ended by id.
end_leftovers() {
  local pid
  for pid in $(pgrep -f "$name" 2>/dev/null); do
    [ "$pid" != "$$" ] && kill "$pid" 2>/dev/null
  done
}
trap 'end_leftovers; rm -rf "$dir"' EXIT

[ -f "$setup" ] || { echo "no installer $setup"; exit 1; }
"$run" 32 "$setup" /S "/D=C:\\$name" </dev/null >/dev/null 2>&1
for file in Quorvel.exe Carvost.exe Zembra.EXE 模拟交易账户注册.EXE Framework.dll Vendrix.dll \
            ComponentList.dat Dlls/Frame.dll Dlls/Plindor.dll Config/Common/Launcher.ini \
            bendi/image1/index.htm bendi/image9/9.htm uninstall.exe; do
  check "installed $file" test -f "$dir/$file"
done
check "Start-menu entries" test -f "$menu/Quorvel期货模拟交易软件.lnk" -a -f "$menu/卸载.lnk"

# The installed launcher starts from its folder: with no server it reaches its local
# pages and writes nothing else; it is ended after a few seconds.
"$run" 32 "C:\\$name\\Quorvel.exe" </dev/null >/dev/null 2>&1 &
launcher=$!
sleep 4
check "the installed launcher runs" kill -0 $launcher 2>/dev/null
kill $launcher 2>/dev/null
wait $launcher 2>/dev/null

# The installed starter starts the client from the installed folder (it has no back end
# to log in to here; that it runs is what counts), then the client is ended.
"$run" 32 "C:\\$name\\Zembra.EXE" </dev/null >/dev/null 2>&1
client=""
for _ in $(seq 1 50); do
  client=$(pgrep -f "$name.Carvost.exe" | head -1)
  [ -n "$client" ] && break
  sleep 0.2
done
check "the installed starter started the installed client" test -n "$client"
[ -n "$client" ] && kill "$client" 2>/dev/null
sleep 1

# An upgrade over an installation the user changed.
printf 'UserSetting=kept\r\n' >>"$dir/Config/Common/Launcher.ini"
printf 'damaged' >"$dir/Zembra.EXE"
"$run" 32 "$setup" /S "/D=C:\\$name" </dev/null >/dev/null 2>&1
check "the user's configuration kept on upgrade" grep -q 'UserSetting=kept' "$dir/Config/Common/Launcher.ini"
check "a damaged program restored on upgrade" test "$(head -c 2 "$dir/Zembra.EXE")" = "MZ"

# The uninstaller copies itself away and removes everything but the configuration. A
# program of the installation still running would keep its file: none is left by then.
# Under the 32-bit emulation the uninstaller takes far longer than the 20 s once allowed.
end_leftovers
sleep 1
"$run" 32 "C:\\$name\\uninstall.exe" /S </dev/null >/dev/null 2>&1
for _ in $(seq 1 1500); do
  [ ! -e "$dir/uninstall.exe" ] && [ ! -e "$dir/Quorvel.exe" ] && break
  sleep 0.2
done
left=$(cd "$dir" 2>/dev/null && ls -A | tr '\n' ' ')
check "only Config left after uninstalling (left: $left)" test "$left" = "Config "
check "the configuration stays" grep -q 'UserSetting=kept' "$dir/Config/Common/Launcher.ini"
check "Start-menu entries removed" test ! -e "$menu"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
