#!/bin/sh
# Links BOARDS boards to the hub of data directory DIR for bbsload's door-hub callers: for each,
# a door key made by `bbshost door-key` in KEYDIR (PREFIX01.key, PREFIX02.key, ..) and the board
# registered under PREFIX01.. with NODES nodes. Make the hub with make_load_board.sh first (its
# accounts serve a telnet group in the same run). Then, for example, 500 door callers through
# 20 boards beside 100 telnet callers:
#   bench/board/make_load_board.sh build/bin/bbshost /tmp/hub 100
#   bench/board/make_hub_boards.sh build/bin/bbshost /tmp/hub 20 25 /tmp/hub-keys
#   build/bin/bbshost serve /tmp/hub --listen 127.0.0.1:2424 --ssh 127.0.0.1:2425 --no-web &
#   build/bin/bbsload --transport door-hub --port 2425 --hub-keys /tmp/hub-keys --boards 20 \
#     --callers 500 --telnet-group 100 --telnet-port 2424 --rate 100 --seconds 30 --pid $!
set -eu
if [ $# -lt 5 ]; then
  echo "usage: $0 BBSHOST DIR BOARDS NODES KEYDIR [PREFIX]" >&2
  exit 2
fi
BBSHOST=$1 DIR=$2 BOARDS=$3 NODES=$4 KEYDIR=$5 PREFIX=${6:-load}
mkdir -p "$KEYDIR"
for n in $(seq 1 "$BOARDS"); do
  name=$(printf "%s%02d" "$PREFIX" "$n")
  "$BBSHOST" door-key "$KEYDIR/$name.key" >/dev/null
  "$BBSHOST" board add "$DIR" "$name" --key "$KEYDIR/$name.key.pub" --nodes "$NODES" >/dev/null
done
echo "$BOARDS boards ${PREFIX}01.. linked to $DIR with $NODES nodes each, keys in $KEYDIR"
