#!/usr/bin/env bash
# Static web server against Debian's nginx serving the same folder on
# loopback, both measured with wrk in this run: requests per second and MB/s
# for a small and a large file. Every request closes its connection (ours
# always does), so nginx is asked to do the same. Prints ratios ours/nginx.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QZ_BUILD_DIR:-$PWD/build}
HOST_BIN="$BUILD_DIR/bench/static_server_bench_host"
DURATION=${BENCH_SECONDS:-5}
THREADS=2
CONNECTIONS=32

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

# wrk prints "Requests/sec: N" and "Transfer/sec: N[KMG]B".
measure() {
  local out rps tps
  out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" -H 'Connection: close' "$1")
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  tps=$(awk '/^Transfer\/sec:/ {v=$2; u=substr(v, length(v)-1); n=substr(v, 1, length(v)-2);
    if (u=="GB") n*=1024; else if (u=="KB") n/=1024; else if (u!="MB") n=substr(v,1,length(v)-1)/1048576; print n}' <<<"$out")
  echo "$rps $tps"
}

printf '%-10s %-6s %14s %10s\n' file server requests/s MB/s
declare -A R T
for file in small.js package.bin; do
  for who in ours nginx; do
    url=$([ $who = ours ] && echo "$ours_url" || echo "$nginx_url")
    read -r rps tps < <(measure "${url}${file}")
    R[$file,$who]=$rps
    T[$file,$who]=$tps
    printf '%-10s %-6s %14.0f %10.1f\n' "$file" "$who" "$rps" "$tps"
  done
done
echo
for file in small.js package.bin; do
  awk -v f="$file" -v a="${R[$file,ours]}" -v b="${R[$file,nginx]}" -v c="${T[$file,ours]}" -v d="${T[$file,nginx]}" \
    'BEGIN { printf "ratio ours/nginx %-12s requests/s %.2f  MB/s %.2f\n", f, a/b, c/d }'
done
exec 3>&-
