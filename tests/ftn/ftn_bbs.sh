#!/usr/bin/env bash
# Writes the FTN side of one test BBS on loopback: the tosser's (crashmail)
# and the mailer's (binkd) configurations and their directories, for the
# end-to-end tests of the inter-BBS wall (tests/ftn/ftn_e2e.sh and the one
# with the real doors in tests/echo/).
#
#   ftn_bbs.sh DIR NAME NODE OTHERNODE PORT OTHERPORT
#
# The BBS is node 21:1/NODE of the network fsxnet, linked to 21:1/OTHERNODE
# (packet password LINKPW, session password SESSIONPW) whose binkd listens
# on 127.0.0.1:OTHERPORT. Its door is the point 21:1/NODE.1 with the packet
# password DOOR<NAME>. The tosser reads DIR/in (binkd's secure inbound),
# writes into DIR/out (binkd's outbound of zone 21, where the point's mail
# waits for the door too) and keeps the area FSX_DAT, sent on to the other
# node and to the door. binkd listens on 127.0.0.1:PORT alone (bindaddr only
# sets the address of outgoing calls).
set -euo pipefail
d=$1 s=$2 node=$3 other=$4 port=$5 otherport=$6
mkdir -p "$d"/{in,in-insecure,in-tmp,out,tmp,msg/bad,msg/fsx_dat}
cat >"$d/crashmail.prefs" <<EOF
SYSOP "Sysop $s"
LOGFILE "$d/crashmail.log"
LOGLEVEL 3
DUPEFILE "$d/dupes" 10000
DUPEMODE KILL
DEFAULTZONE 21
INBOUND "$d/in"
OUTBOUND "$d/out"
TEMPDIR "$d/tmp"
CREATEPKTDIR "$d/tmp"
PACKETDIR "$d/out"
STATSFILE "$d/stats"
CHECKSEENBY
AKA 21:1/$node.0
DOMAIN "fsxnet"
NODE 21:1/$other.0 "" "LINKPW"
NODE 21:1/$node.1 "" "DOOR$s"
AREA "BAD" 21:1/$node.0 MSG "$d/msg/bad"
AREA "FSX_DAT" 21:1/$node.0 MSG "$d/msg/fsx_dat"
EXPORT 21:1/$other.0 21:1/$node.1
EOF
cat >"$d/binkd.conf" <<EOF
log $d/binkd.log
loglevel 4
domain fsxnet $d/out 21
address 21:1/$node@fsxnet
sysname "$s BBS"
sysop "Sysop $s"
location "Loopback"
nodeinfo 115200,TCP,BINKP
listen 127.0.0.1:$port
inbound $d/in
inbound-nonsecure $d/in-insecure
temp-inbound $d/in-tmp
pid-file $d/binkd.pid
node 21:1/$other@fsxnet 127.0.0.1:$otherport SESSIONPW
EOF
