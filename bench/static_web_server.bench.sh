#!/usr/bin/env bash
# Static web server against Debian's nginx serving the same folder on
# loopback, both measured with wrk in this run: requests per second and MB/s
# for a small and a large file. Every request closes its connection (ours
# always does), so nginx is asked to do the same. Prints ratios ours/nginx.
# A second round lets wrk keep its connections alive (it then has to notice
# each close and reconnect, often while a body is still on its way): it must
# end without socket errors and with our server still running.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QZ_BUILD_DIR:-$PWD/build}
HOST_BIN="$BUILD_DIR/bench/static_server_bench_host"
DURATION=${BENCH_SECONDS:-5}
THREADS=2
CONNECTIONS=32

# Our server takes the first free port from 38181, as the static server tests
# expect theirs to: hold their machine-wide lock for the whole run.
exec 9>/tmp/quillmere-static-web-38181.lock
flock 9

for tool in wrk nginx "$HOST_BIN"; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "$tool" ] || { echo "missing $tool"; exit 1; }
done

work=$(mktemp -d /tmp/qz-bench-static-XXXXXX)
site="$work/site"
mkdir -p "$site" "$work/nginx/logs"
ours_pid=""
nginx_pid=""
cleanup() {
  [ -n "$ours_pid" ] && kill "$ours_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf '<!doctype html><title>bench</title>' > "$site/index.html"
head -c 2048 /dev/urandom > "$site/small.js"
head -c $((16 * 1024 * 1024)) /dev/urandom > "$site/package.bin"
chmod -R a+rX "$work"

# Ours: started through the registry, port from 38181 upward.
exec 3> >(exec "$HOST_BIN" "$site" > "$work/ours.url")
ours_pid=$!
for _ in $(seq 1 100); do [ -s "$work/ours.url" ] && break; sleep 0.05; done
ours_url=$(head -n1 "$work/ours.url")
[ -n "$ours_url" ] || { echo "our server did not start"; exit 1; }

# nginx on a port the system picks for us.
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  types { text/html html; application/javascript js; application/octet-stream bin; }
  keepalive_timeout 0;
  server {
    listen 127.0.0.1:$nginx_port;
    root $site;
    add_header Cache-Control no-store;
  }
}
CONF
nginx -p "$work/nginx" -e "$work/nginx/logs/error.log" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 1 100); do
  curl -fsS -o /dev/null "http://127.0.0.1:$nginx_port/index.html" 2>/dev/null && break
  sleep 0.05
done
nginx_url="http://127.0.0.1:$nginx_port/"

# CPU time (clock ticks) a server has used so far, all its threads and, for
# nginx, its worker processes.
cpu_ticks() {
  local pids="$1" total=0 p
  [ "$1" = "$nginx_pid" ] && pids="$1 $(pgrep -P "$1" | tr '\n' ' ')"
  for p in $pids; do
    total=$((total + $(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
ticks_per_second=$(getconf CLK_TCK)

# wrk prints "Requests/sec: N" and "Transfer/sec: N[KMG]B". Prints
# requests/s, MB/s and the server's CPU milliseconds per 1,000 requests.
errors=0
measure() {
  local out rps tps cpu0 cpu1 requests
  cpu0=$(cpu_ticks "$3")
  if [ "${2:-close}" = close ]; then
    out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" -H 'Connection: close' "$1")
  else
    out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" "$1")
  fi
  # "Socket errors: connect 0, read 0, write 0, timeout 0"; reads and writes
  # cut short by a close count as errors only when the server did not answer.
  if grep -q 'Non-2xx' <<<"$out" || grep -Eq 'Socket errors: connect [1-9]|timeout [1-9]' <<<"$out"; then
    echo "wrk reported errors for $1 (${2:-close}):" >&2
    grep -E 'Socket errors|Non-2xx' <<<"$out" >&2
    errors=1
  fi
  echo "$1 (${2:-close}): $(grep -o 'Socket errors:.*' <<<"$out" || echo 'no socket errors')" >> "$work/socket-errors"
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  tps=$(awk '/^Transfer\/sec:/ {v=$2; u=substr(v, length(v)-1); n=substr(v, 1, length(v)-2);
    if (u=="GB") n*=1024; else if (u=="KB") n/=1024; else if (u!="MB") n=substr(v,1,length(v)-1)/1048576; print n}' <<<"$out")
  cpu1=$(cpu_ticks "$3")
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  awk -v r="$rps" -v t="$tps" -v c=$((cpu1 - cpu0)) -v hz="$ticks_per_second" -v n="$requests" \
    'BEGIN { printf "%s %s %.1f\n", r, t, (n > 0 ? c * 1000 / hz * 1000 / n : 0) }'
}

# Loopback figures swing from second to second on a shared machine: each one
# is the median of three samples (by requests/s), and the two servers take
# turns so that both meet the same load.
printf '%-10s %-6s %-10s %14s %10s %16s\n' file server connection requests/s MB/s "CPU ms/1000 req"
declare -A R T
for file in small.js package.bin; do
  for mode in close keep-alive; do
    : > "$work/samples-ours"
    : > "$work/samples-nginx"
    for _ in 1 2 3; do
      measure "${ours_url}${file}" "$mode" "$ours_pid" >> "$work/samples-ours"
      measure "${nginx_url}${file}" "$mode" "$nginx_pid" >> "$work/samples-nginx"
    done
    for who in ours nginx; do
      sort -g -k1,1 "$work/samples-$who" | sed -n 2p > "$work/median"
      read -r rps tps cpu < "$work/median"
      R[$file,$who,$mode]=$rps
      T[$file,$who,$mode]=$tps
      printf '%-10s %-6s %-10s %14.0f %10.1f %16s\n' "$file" "$who" "$mode" "$rps" "$tps" "$cpu"
    done
  done
done
echo
for mode in close keep-alive; do
  for file in small.js package.bin; do
    awk -v f="$file" -v m="$mode" -v a="${R[$file,ours,$mode]}" -v b="${R[$file,nginx,$mode]}" \
      -v c="${T[$file,ours,$mode]}" -v d="${T[$file,nginx,$mode]}" \
      'BEGIN { printf "ratio ours/nginx %-12s %-10s requests/s %.2f  MB/s %.2f\n", f, m, a/b, c/d }'
  done
done
awk -v a="${R[small.js,ours,close]}" -v b="${R[small.js,nginx,close]}" \
  'BEGIN { r = a / b; printf "goal: small files at least as fast as nginx (requests/s, close) -> %s (%.2f)\n", (r >= 1 ? "met" : "not met"), r }'
echo "wrk socket errors per run:"
sed 's/^/  /' "$work/socket-errors"
if kill -0 "$ours_pid" 2>/dev/null && curl -fsS -o /dev/null "${ours_url}index.html"; then
  echo "our server still running and answering after every round"
else
  echo "our server did not survive the benchmark" >&2
  errors=1
fi
exec 3>&-
exit $errors
