#!/usr/bin/env bash
# The whole client against the real back end, under Wine: a back end on free loopback
# ports with a fresh data folder (the demo account), a copy of the program directory whose
# ServerSet.dat points at it, the client started there and driven by client_driver as a
# user would (login window, the first login's forced password changes, the start-up
# dialogs) until the main window shows both gateways connected. A probe module inside the
# client then shows a contract in the watch-list (its quote arrives and is reported
# changed), inserts an order (its report reaches the order table) and buys a lot at the
# ask (its deal report reaches the deal table, the position it opens the position table,
# and the back end holds both); the query tabs show them, and cancel the order ticket's
# resting order with the mouse (the back end holds it cancelled). With the real mouse and
# keys the user then opens another group of the quote board and the contract's again,
# clicks an ask price on the board and sends the ticket it fills, and closes the
# position from the positions tab (平仓, the lower limit typed as the price). The back end
# is then killed (both gateways shown disconnected; its database still holds the filled
# and the closing orders), the day settled on its database
# (the resting order is cancelled) and the back end restarted on the same ports: both
# gateways reconnect by themselves and the cancellation report arrives, none missing;
# a relogin asked inside the client ends it and a fresh process logs in with the form the
# user gave, without the password on its command line or in the hand-over file; closing the
# main window logs out with the online time and ends the account's session on the server.
# Usage: client_login_test.sh BACKEND WIN_BUILD_DIR   (inside a display, with the prefix
# in QUORVEL_WINEPREFIX32). Exit code 0 when every check passed. QUORVEL_E2E_ORDERS=N has
# the probe measure N more order round trips (bench/e2e/order_round_trip), QUORVEL_E2E_CLICKS=N
# N rounds of the user's click on an ask price to the order's report (bench/e2e/click_to_report).
set -uo pipefail
backend=$(realpath "$1")
build=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
artifacts=$build/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
failures=0
check() {  # description command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
cleanup() {
  [ -n "$client" ] && kill "$client" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Does the running back end hold (yes) or no longer hold (no) the account's trading
# session? Asked again for up to 10 s: under load a client that missed its heartbeats is
# dropped and logs in again a moment later. What the back end answered last is shown
# when the answer never came.
session_held() {  # yes|no
  local sessions
  for _ in $(seq 20); do
    sessions=$("$backend" --data "$work/data" show sessions 2>&1)
    if grep -q 'trading 8001' <<<"$sessions"; then [ "$1" = yes ] && return 0
    else [ "$1" = no ] && return 0; fi
    sleep 0.5
  done
  echo "the back end's sessions: $sessions"
  return 1
}
source "$root/tests/e2e/client_world.sh"

probe() {  # go result log: starts a step of the probe module, waits up to 40 s for its
  # lines and keeps them (UTF-8) in $work/probe.<log>
  echo "${QUORVEL_E2E_ORDERS:+orders $QUORVEL_E2E_ORDERS} ${QUORVEL_E2E_CLICKS:+clicks $QUORVEL_E2E_CLICKS}" \
    >"$work/client/e2e_probe_$1.txt"
  for _ in $(seq 1 $(((400 + ${QUORVEL_E2E_ORDERS:-0} * 10 + ${QUORVEL_E2E_CLICKS:-0} * 30) * scale))); do
    [ -e "$work/client/e2e_probe_$2.txt" ] && break
    sleep 0.1
  done
  tr -d '\r' <"$work/client/e2e_probe_$2.txt" 2>/dev/null | iconv -c -f GBK -t UTF-8 | tee "$work/probe.$3"
}

# 1. The back end on free ports; always open.
serve 0 0
check "the back end runs (trading $trading, quote $quote)" test -n "$trading" -a -n "$quote"
[ -n "$trading" ] || cat "$work/backend.log"

# 2. The program directory, its server group pointing at that back end, with the probe
# module (tests/win32/e2e/probe_module.cpp) among the client's modules.
program_directory
cp "$build/testmods/E2EProbe.dll" "$work/client/Dlls/"
modules=$(sed -n 's/^Count=\([0-9]*\).*/\1/p' "$work/client/Config/Common/ModelDll.ini")
sed -i "s/^Count=$modules\r\?\$/Count=$((modules + 1))\r/" "$work/client/Config/Common/ModelDll.ini"
printf 'Module%d=Dlls\\E2EProbe.dll\r\n' $((modules + 1)) >>"$work/client/Config/Common/ModelDll.ini"

# 3. The client, and the driver acting as its user.
start_client
check "logged in up to the main window" driver login 8001 888888 a88888 $((90 * scale))
check "through the login window" grep -q '^login window: 8001' "$work/driver.log"
check "with the first login's two password changes" test "$(grep -c '^password change' "$work/driver.log")" -eq 2
check "both gateways connected" driver status "交易: 已连接" "行情: 已连接" $((20 * scale))
import -window root "$artifacts/e2e_main_window.png" 2>/dev/null
echo "screenshot: $artifacts/e2e_main_window.png"
check "the back end holds the account's trading session" session_held yes

# 4. Inside the client, the probe shows a contract in the watch-list and inserts an order.
# A measurement's many resting orders need the margin.
if [ -n "${QUORVEL_E2E_ORDERS:-}" ]; then
  "$backend" --data "$work/data" account set 8001 --deposit 10000000000 >/dev/null 2>&1
fi
probe go result log
check "the subscribed quote arrived in the watch-list and was reported changed" \
  grep -qE '^quote .* last [1-9][0-9.]* changed$' "$work/probe.log"
check "the order was accepted by the back end" grep -q '^insert A|5001|[0-9]*|Y|' "$work/probe.log"
check "its order report reached the global-data module's order table" \
  grep -qE '^order rows 0 -> [1-9]' "$work/probe.log"
check "the marketable order was accepted by the back end" grep -q '^fill insert A|5001|[0-9]*|Y|' "$work/probe.log"
fill=$(sed -n 's/^fill insert A|5001|[0-9]*|Y|\([0-9]*\)|.*/\1/p' "$work/probe.log")
contract=$(sed -n 's/^position \([^ ]*\) long .*/\1/p' "$work/probe.log")
fill=${fill:-none} contract=${contract:-none}
check "its deal report reached the deal table (one fill of one lot)" \
  grep -qE "^deal rows 1 of order $fill: volume 1 price [1-9][0-9.]*\$" "$work/probe.log"
check "the position it opened reached the position table" grep -qE '^position [^ ]+ long 0 -> 1$' "$work/probe.log"
check "the filled order's row shows it complete" grep -q '^fill order state c ' "$work/probe.log"
check "the order ticket opened through \"_ShowOrder\"" grep -q '^ticket shown$' "$work/probe.log"
check "its confirmation box asked before sending" grep -q '^ticket confirm box$' "$work/probe.log"
check "the ticket shows the back end's acceptance" grep -qE '^ticket hint 委托已提交，委托号：[0-9]+$' "$work/probe.log"
import -window root "$artifacts/e2e_order_ticket.png" 2>/dev/null
echo "screenshot: $artifacts/e2e_order_ticket.png"
account=$("$backend" --data "$work/data" account show 8001 2>&1)
check "the back end holds the resting order" grep -q 'e2e' <<<"$account"
check "the back end holds the filled order" grep -qE "^  order [^|]*\|[^|]*\|$fill\|$contract\|[^|]*\|c\|" <<<"$account"
# The query tabs under the quote board show the same, and cancel the ticket's resting order.
resting=$(sed -n 's/^insert A|5001|[0-9]*|Y|\([0-9]*\)|.*/\1/p' "$work/probe.log")
ticket=$(sed -n 's/^ticket hint 委托已提交，委托号：\([0-9]*\)$/\1/p' "$work/probe.log")
resting=${resting:-none} ticket=${ticket:-none}
check "the main window holds the query tabs" grep -q '^tabs shown$' "$work/probe.log"
check "the orders tab shows the resting and the filled order" \
  grep -qE "^tab orders [0-9]+ rows: resting $resting 已经报入, fill $fill 全部成交\$" "$work/probe.log"
check "the deals tab shows the fill" grep -qE "^tab deals of order $fill: volume 1 price [1-9][0-9.]*\$" "$work/probe.log"
check "the positions tab shows the position it opened" grep -qE "^tab position $contract 多头 [1-9]" "$work/probe.log"
check "the funds tab shows the back end's funds" grep -qE '^tab funds 8001 available [0-9]+\.[0-9]{2}$' "$work/probe.log"
check "the tab's 撤单 sent the cancel" grep -q "^tab cancel hint 委托${ticket}的撤单已发出。\$" "$work/probe.log"
check "its cancellation report reached the order table" grep -q "^tab cancel order $ticket state d " "$work/probe.log"
account=$("$backend" --data "$work/data" account show 8001 2>&1)
check "the back end holds that order cancelled" grep -qE "^  order [^|]*\|[^|]*\|$ticket\|$contract\|[^|]*\|d\|" <<<"$account"
check "the order ticket stayed open meanwhile" grep -q '^ticket still shown$' "$work/probe.log"
# The user's own mouse and keys: a click on another group's tab and back on the contract's
# group, a click on the ask, Enter, Enter on the confirmation box.
check "a click on another group's tab showed that group quoted" \
  bash -c "grep -m1 '^user opens group ' '$work/probe.log' | grep -qE ': ([1-9][0-9]*) rows from [^ ]+, \1 quoted\$'"
check "a click back on the contract's group showed it quoted with its ask" \
  bash -c "grep '^user opens group ' '$work/probe.log' | sed -n 2p |
           grep -qE ': ([1-9][0-9]*) rows from [^ ]+, \1 quoted, $contract ask [1-9][0-9.]*\$'"
check "a click on the board's ask price and two Enters sent an order" grep -qE '^user clicks [1-9][0-9]* of ' "$work/probe.log"
user_order=$(sed -n 's/^user clicks [0-9]* of [0-9]*, ask [^,]*, order \([0-9]*\)$/\1/p' "$work/probe.log")
check "its report shows in the orders tab" grep -q "^user order ${user_order:-none} in the orders tab: yes\$" "$work/probe.log"
account=$("$backend" --data "$work/data" account show 8001 2>&1)
check "the back end holds the user's order" grep -qE "^  order [^|]*\|[^|]*\|${user_order:-none}\|$contract\|" <<<"$account"
# The user closes the position from the positions tab: 平仓 fills the ticket to sell the
# lots held, the user types the lower limit as the price, Enter, Enter.
check "平仓 in the positions tab filled the ticket to sell the lots held" \
  grep -qE '^user close ticket: sell [1-9][0-9]* lots, offset [12]$' "$work/probe.log"
check "the position table shows the long position closed" \
  grep -qE "^user close position $contract long [1-9][0-9]* -> 0\$" "$work/probe.log"
check "the positions tab no longer shows it" grep -qE "^user close positions tab $contract: (none|多头 0)\$" "$work/probe.log"
closing=$(sed -n 's/^user close price [^,]*, hint 委托已提交，委托号：\([0-9]*\)$/\1/p' "$work/probe.log")
check "the back end filled the closing order" \
  grep -qE "^  order [^|]*\|[^|]*\|${closing:-none}\|$contract\|[^|]*\|c\|" <<<"$account"

# 5. The back end dies and comes back on the same ports: the client reconnects alone.
kill -9 "$server" 2>/dev/null
wait "$server" 2>/dev/null
server=""
check "the client shows both gateways lost" driver status "!交易: 已连接" "!行情: 已连接" $((20 * scale))
account=$("$backend" --data "$work/data" account show 8001 2>&1)
check "the killed back end's database holds the filled order" \
  grep -qE "^  order [^|]*\|[^|]*\|$fill\|$contract\|[^|]*\|c\|" <<<"$account"
check "the killed back end's database holds the closing order filled" \
  grep -qE "^  order [^|]*\|[^|]*\|${closing:-none}\|$contract\|[^|]*\|c\|" <<<"$account"
# Meanwhile the operator settles the day on the database: the open order is cancelled, its
# cancellation report waits for the client's next login.
"$backend" --data "$work/data" clock settle >>"$work/backend.log" 2>&1
serve "$trading" "$quote"
check "both gateways reconnect after the restart" driver status "交易: 已连接" "行情: 已连接" $((40 * scale))
check "the restarted back end holds the account's session again" session_held yes
probe go2 result2 log2
check "the cancellation reported while the client was away reached the order table" \
  bash -c "grep -q '^order state ' '$work/probe.log2' && ! grep -qE '^order state (.*) -> \1\$' '$work/probe.log2'"

# 6. A relogin asked inside the client (as the main window's menu does): the user logs in
# again in the login window, the client ends and a fresh process logs in with that form
# without a login window of its own; neither its command line nor the hand-over file holds
# the password. The fresh process's probe waits for a go file that never comes.
rm -f "$work/client/e2e_probe_go.txt" "$work/client/e2e_probe_go2.txt"
echo >"$work/client/e2e_probe_go3.txt"
check "a relogin brings up the main window of a fresh process, the first one ended" \
  driver relogin 8001 a88888 $((90 * scale))
tr -d '\r' <"$work/client/e2e_probe_result3.txt" 2>/dev/null | iconv -c -f GBK -t UTF-8 | tee "$work/probe.log3"
check "the hub took the relogin" grep -q '^relogin 1' "$work/probe.log3"
check "the fresh process showed no login window" grep -q '^login windows of the new process: 0$' "$work/driver.log"
check "the fresh process's command line holds the account, not the password" \
  bash -c "grep -q '^command line of the new process: .*|1|[0-9]*|8001||' '$work/driver.log' &&
           ! grep -q '^command line of the new process: .*a88888' '$work/driver.log'"
check "the hand-over file holds no password" bash -c "test -s '$work/client/LoginResult.dat' && ! grep -q a88888 '$work/client/LoginResult.dat'"
check "both gateways connected after the relogin" driver status "交易: 已连接" "行情: 已连接" $((40 * scale))
check "the back end holds the account's session after the relogin" session_held yes

# 7. The user closes the main window: logout, online time, session gone.
check "the client ended after its main window was closed" driver close $((30 * scale))
check "the account's trading session ended with the client" session_held no
log=$(ls "$work/client/Log/"*.log 2>/dev/null | head -1)
iconv -f GBK -t UTF-8 "$log" >"$artifacts/e2e_client.log" 2>/dev/null
echo "client log: $artifacts/e2e_client.log"
grep '\[1\]' "$artifacts/e2e_client.log"
check "the session's bootstrap reached the main window" grep -q '主窗口开始运行' "$artifacts/e2e_client.log"
check "the session logged out with its online time" grep -q '上线时间：[0-9]*秒' "$artifacts/e2e_client.log"
account=$("$backend" --data "$work/data" account show 8001 2>&1)
echo "$account" | head -1
check "the back end kept the online time" grep -qE 'online=[1-9][0-9]*s' <<<"$account"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
