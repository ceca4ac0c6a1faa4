# Sourced by the end-to-end test and benchmarks (bash): the back end on loopback ports
# with its data in $work/data, a copy of the shipped program directory in $work/client
# whose server group points at it, the client started there and client_driver acting as
# its user. The caller sets backend (the quorvel-backend program), build (a Windows build
# directory), root (the checkout) and work (a scratch folder), and ends $client and
# $server when it is done.
server=""
client=""
trading=""
quote=""

serve() {  # trading-port quote-port [serve options]: the back end on those ports (0: free
  # ones), open all the time; sets $server, and $trading and $quote to the bound ports
  local tradingPort=$1 quotePort=$2
  shift 2
  rm -f "$work/data/server.ports"
  "$backend" --data "$work/data" serve --trading-port "$tradingPort" --quote-port "$quotePort" --admin-port 0 \
    --web-port -1 --schedule always --log-level warn "$@" >>"$work/backend.log" 2>&1 &
  server=$!
  for _ in $(seq 1 300); do  # a new database of many contracts takes a while
    grep -q '^admin ' "$work/data/server.ports" 2>/dev/null && break
    sleep 0.1
  done
  trading=$(awk '$1 == "trading" {print $2}' "$work/data/server.ports" 2>/dev/null)
  quote=$(awk '$1 == "quote" {print $2}' "$work/data/server.ports" 2>/dev/null)
}

# Where the 32-bit programs run under the CPU emulation (a 64-bit prefix, see
# cmake/wine-run.sh) every step takes longer: so do the time limits.
scale=1
if grep -q '^#arch=win64' "${QUORVEL_WINEPREFIX32:-$HOME/.wine-quorvel32}/system.reg" 2>/dev/null; then
  scale=3
fi

program_directory() {  # the program directory in $work/client, its server group that back end
  cp -a "$build/dist" "$work/client"
  rm -rf "$work/client/Log" "$work/client/Config/Common/Login.ini"
  printf '[ServerSet]\r\nCount=1\r\nDefault=1\r\n[Server1]\r\nName=e2e\r\nServerText=E2E\r\nServerNumber=1\r\nTradingHost=127.0.0.1\r\nTradingPort=%s\r\nQuoteHost=127.0.0.1\r\nQuotePort=%s\r\n' \
    "$trading" "$quote" >"$work/client/Config/Common/ServerSet.dat"
  export QUORVEL_DIST="$work/client"
  # The prefix's services are started first, so that the client and the driver do not
  # race to start them.
  (cd "$work/client" && timeout $((60 * scale)) "$root/cmake/wine-run.sh" 32 cmd /c exit) </dev/null >/dev/null 2>&1
}

start_client() {  # Carvost.exe in the program directory; sets $client
  (cd "$work/client" && exec "$root/cmake/wine-run.sh" 32 Carvost.exe) >/dev/null 2>&1 &
  client=$!
}

driver() {  # client_driver's arguments; its lines in UTF-8, also in driver.log. A driver
  # that hangs is ended after two minutes (its own time limits are shorter). Its output
  # goes to a file, never a pipe: a Wine process it starts (the desktop process, when the
  # driver's first window call comes before the client's) inherits it and lives on.
  (cd "$work/client" && timeout -k 10 $((120 * scale)) "$root/cmake/wine-run.sh" 32 "$build/testbin/client_driver.exe" "$@") \
    >"$work/driver.out" 2>&1 </dev/null
  local result=$?
  tr -d '\r' <"$work/driver.out" | iconv -c -f GBK -t UTF-8 | tee -a "$work/driver.log"
  return $result
}
