#!/bin/sh
# Makes a board for bbsload: a fresh data directory with room for many callers from loopback
# and CALLERS accounts (PREFIX0001.., one password), made with `bbshost user add` in parallel.
# More than about 1,000 channels need a higher limit of open files (ulimit -n) for the board,
# twice as high with SSH on (an SSH caller holds two descriptors).
# A password check counts against the address's failed logins while it runs, so the cap is
# raised for the logins bbsload makes at once. Then, for example:
#   build/bin/bbshost serve DIR --listen 127.0.0.1:2424 --web 127.0.0.1:8424 --ssh 127.0.0.1:2425 &
#   build/bin/bbsload --port 2424 --callers 1000 --rate 100 --seconds 30 --pid $!
#   build/bin/bbsload --web --port 8424 --callers 500 --rate 100 --seconds 30 --pid $!
#   build/bin/bbsload --ssh --port 2425 --callers 500 --rate 100 --seconds 30 --pid $!
# and, on a board made with ANSWER=paris, awards in every room:
#   build/bin/bbsload --port 2424 --callers 1000 --rooms 10 --answer paris --answer-rate 20 --pid $!
set -eu
if [ $# -lt 3 ]; then
  echo "usage: $0 BBSHOST DIR CALLERS [PREFIX] [PASSWORD]" >&2
  exit 2
fi
BBSHOST=$1 DIR=$2 CALLERS=$3 PREFIX=${4:-load} PASSWORD=${5:-load-password}
[ -e "$DIR" ] && { echo "$DIR exists; remove it first" >&2; exit 1; }
"$BBSHOST" init "$DIR" --sysop-password "load-sysop-$(date +%s)" >/dev/null
config="$DIR/bbshost.toml"
# Room for every account at once and a few more, all of them from one address if need be.
lines=$((CALLERS + 64))
[ "$lines" -lt 1024 ] && lines=1024
sed -i -e "s/^channels = .*/channels = $lines/" \
       -e "s/^maxConnectionsPerAddress = .*/maxConnectionsPerAddress = $lines/" \
       -e 's/^idleMinutes = .*/idleMinutes = 120/' \
       -e 's/^failedLoginsPerAddress = .*/failedLoginsPerAddress = 100/' "$config"
# A new board sets up rooms 0 to 4; bbsload seats callers in up to ten, so rooms 5 to 9 get a
# name and the questions of room 0 to 4 (a room without questions is not open).
# With ANSWER=WORD in the environment every room holds only questions whose answer is WORD,
# put every 5 seconds (the shortest TICKSECS), so that bbsload --answer WORD --answer-rate A
# wins points in every room and times the awards.
pack="$DIR/load-pack.txt"
if [ -n "${ANSWER:-}" ]; then
  for room in 0 1 2 3 4; do cp "$DIR/QZMOOT09.DAT" "$DIR/QZMOOT0$room.DAT"; done  # still empty
  sed -i "s/^\(5 *TICKSECS *num 5 60 *\){[0-9]*}/\1{5}/" "$DIR/QZMOOT.MCV"
  seq 1 50 | while read -r n; do printf 'Load question %s?\n%s\n' "$n" "$ANSWER"; done >"$pack"
fi
for room in 0 1 2 3 4 5 6 7 8 9; do
  [ $room -ge 5 ] && sed -i "s/^\([0-9]* *GAME$room *text *\){}/\1{Load room $room}/" "$DIR/QZMOOT.MCV"
  if [ -z "${ANSWER:-}" ]; then
    [ $room -lt 5 ] && continue
    "$BBSHOST" questions export "$DIR" $((room - 5)) --output "$pack" >/dev/null
  fi
  "$BBSHOST" questions import "$DIR" $room "$pack" >/dev/null || [ $? -eq 1 ]  # 1: some left out
done
rm -f "$pack"
seq 1 "$CALLERS" | xargs -P "$(nproc)" -I{} sh -c \
  'printf "%s%04d\n" "$1" "$2" | { read id; "$0" user add "$3" "$id" --password "$4" >/dev/null; }' \
  "$BBSHOST" "$PREFIX" {} "$DIR" "$PASSWORD"
echo "board in $DIR with $CALLERS accounts ${PREFIX}0001.. (password $PASSWORD)"
