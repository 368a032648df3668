#!/usr/bin/env bash
# The inter-BBS wall's lines on the real engine: two BBSes on loopback, A
# (node 21:1/100) and B (node 21:1/200), each with the real tosser
# (crashmail) and the real mailer (binkd, listening on 127.0.0.1 alone), and
# a door as each one's point (21:1/100.1, 21:1/200.1), played by
# vexline-ftn.
#
#   1. A's door writes a line into A's inbound; A's tosser takes it and
#      sends it on to B only (never back to the door that wrote it).
#   2. B polls A (binkd -p -P), B's tosser takes the packet, and B's door
#      reads the line from the outbound where the tosser left it for the
#      point: with A's name, origin, text and colours.
#   3. B's line goes the other way.
#   4. The same packets tossed again are dupes: nothing new for anyone.
#   5. A retraction from A reaches B's door naming the line.
#   6. A system with binkd and no tosser: the door writes into binkd's
#      outbound for the uplink, and the line reaches B's door the same way.
#
#   ftn_e2e.sh VEXLINE_FTN
#
# Exits 77 (skipped) when binkd or crashmail is missing or no loopback port
# is free. Prints the time of each step.
set -euo pipefail
ftn=$1
for tool in binkd crashmail; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d /tmp/vexftn.XXXXXX)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${VEX_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for f in "$work"/*/binkd.log "$work"/*/crashmail.log; do
        [ -f "$f" ] && sed "s|^|${f#$work/}: |" "$f" | tail -20
    done
    exit 1
}

port_free() {
    local hex
    hex=$(printf ':%04X ' "$1")
    ! awk '$4 == "0A"' /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk '{print $2}' | grep -q -- "${hex% }\$"
}
ports=()
for p in $(seq $((24000 + $$ % 20000)) $((24019 + $$ % 20000))); do
    port_free "$p" && ports+=("$p")
    [ ${#ports[@]} -eq 2 ] && break
done
[ ${#ports[@]} -eq 2 ] || { echo "no free loopback ports: skipped"; exit 77; }

now_ms() { date +%s%3N; }
# Runs a command and prints how long it took.
timed() {
    local label=$1 start
    shift
    start=$(now_ms)
    "$@" || fail "$label"
    echo "  $label: $(($(now_ms) - start)) ms" >&2
}

# system NAME NODE OTHERNODE PORT OTHERPORT: the tosser and mailer of one BBS.
system() { "$(dirname "$0")/ftn_bbs.sh" "$work/$1" "$@"; }
system A 100 200 "${ports[0]}" "${ports[1]}"
system B 200 100 "${ports[1]}" "${ports[0]}"

# Both mailers answer calls; each listens on loopback alone.
for s in A B; do
    binkd -s -q "$work/$s/binkd.conf" >"$work/$s/binkd.out" 2>&1 &
    pids+=($!)
done
for port in "${ports[@]}"; do
    for ((i = 0; i < 50; i++)); do ! port_free "$port" && break; sleep 0.1; done
    ss -ltn 2>/dev/null | awk '{print $4}' | grep -q -x "127.0.0.1:$port" ||
        fail "binkd does not listen on 127.0.0.1:$port"
    ! ss -ltn 2>/dev/null | awk '{print $4}' | grep -E -q "^(0\.0\.0\.0|\*|\[::\]):$port\$" ||
        fail "binkd listens on more than loopback at port $port"
done

node_of() { [ "$1" = A ] && echo 100 || echo 200; }
# post SYSTEM SERIAL-FILE ARGS...: a line of SYSTEM's door into its tosser's inbound.
post() {
    local s=$1 n
    shift
    n=$(node_of "$s")
    "$ftn" post --address "21:1/$n.1" --uplink "21:1/$n" --password "DOOR$s" --bbs "$s BBS" \
        --serial-file "$work/$s/serial" --inbound "$work/$s/in" "$@" 2>>"$work/$s/door.log"
}
toss() { crashmail SETTINGS "$work/$1/crashmail.prefs" TOSS >>"$work/$1/crashmail.out" 2>&1; }
# poll WHO WHOM: WHO's mailer calls WHOM once and ends when nothing is left.
poll() { binkd -p -q -P "21:1/$(node_of "$2")" "$work/$1/binkd.conf" >>"$work/$1/binkd.out" 2>&1; }
# door_read SYSTEM: what SYSTEM's door takes from the outbound for its point.
door_read() {
    local n
    n=$(node_of "$1")
    "$ftn" read --address "21:1/$n.1" --outbound "$work/$1/out" --zone 21 --password "DOOR$1" \
        2>>"$work/$1/door.log"
}
# The packets waiting for a node or point (their files listed in flow files).
waiting_for() { cat "$work/$1"/out/$2.?lo 2>/dev/null | sed 's/^[\^#~]//' | sort -u || true; }
has_msgid() { local f; for f in $2; do grep -a -q "$1" "$f" && return 0; done; return 1; }

echo "1. A's door posts a line; A's tosser sends it to B, not back to the door"
timed "post on A" post A --author "Ann Able" --text "Hello from |Alpha| on the wall" \
    --colors "cccccc777aaaaaaa77777777777777" >"$work/msgid-a"
msgid_a=$(cat "$work/msgid-a")
[[ "$msgid_a" =~ ^21:1/100\.1\ [0-9a-f]{8}$ ]] || fail "post printed no MSGID: $msgid_a"
door_packet=$(ls "$work"/A/in/*.pkt)
[[ "$(basename "$door_packet")" =~ ^[0-9a-f]{8}\.pkt$ ]] || fail "packet name $door_packet"
cp "$door_packet" "$work/"
timed "toss on A" toss A
grep -q "Area FSX_DAT -- 1 messages" "$work/A/crashmail.out" || fail "A's tosser took no line"
to_b=$(waiting_for A 000100c8)
[ -n "$to_b" ] && has_msgid "$msgid_a" "$to_b" || fail "nothing waits for B"
[ -z "$(waiting_for A 00010064.pnt/00000001)" ] || fail "A's line went back to A's door"

echo "2. B polls A; B's tosser takes the line; B's door reads it"
timed "poll A from B" poll B A
[ -z "$(waiting_for A 000100c8)" ] || fail "the mail for B is still waiting on A"
ls "$work"/B/in/*.pkt >/dev/null 2>&1 || fail "no packet arrived on B"
arrived=$(ls "$work"/B/in/*.pkt | head -1)
cp "$arrived" "$work/"
timed "toss on B" toss B
[ -z "$(waiting_for B 00010064)" ] || fail "B sent A's line back to A"
timed "read on B's door" door_read B >"$work/read-b1"
cat "$work/read-b1"
[ "$(wc -l <"$work/read-b1")" -eq 1 ] || fail "B's door read $(wc -l <"$work/read-b1") messages, not 1"
field() { awk -F'\t' -v n="$2" '{ print $n }' "$1"; }
[ "$(field "$work/read-b1" 1)" = line ] || fail "not a line"
[ "$(field "$work/read-b1" 2)" = 21:1/100.1 ] || fail "origin"
[ "$(field "$work/read-b1" 3)" = "A BBS" ] || fail "BBS name"
[ "$(field "$work/read-b1" 4)" = "Ann Able" ] || fail "author"
[ "$(field "$work/read-b1" 5)" = "$msgid_a" ] || fail "MSGID"
[ "$(field "$work/read-b1" 8)" = "Hello from |Alpha| on the wall" ] || fail "text"
[ "$(field "$work/read-b1" 9)" = cccccc777aaaaaaa77777777777777 ] || fail "colours"

echo "3. B's line goes the other way"
timed "post on B" post B --author "Bob Baker" --text "Greetings back from Beta" \
    --colors "999999999bbbbbbbbbbbbbbb" >"$work/msgid-b"
timed "toss on B" toss B
timed "poll B from A" poll A B
timed "toss on A" toss A
timed "read on A's door" door_read A >"$work/read-a1"
cat "$work/read-a1"
[ "$(wc -l <"$work/read-a1")" -eq 1 ] || fail "A's door read $(wc -l <"$work/read-a1") messages, not 1"
grep -q -P "^line\t21:1/200\.1\tB BBS\tBob Baker\t$(cat "$work/msgid-b")\t" "$work/read-a1" ||
    fail "A's door did not get B's line"
grep -q "Ann Able" "$work/read-a1" && fail "A's own line came back to A's door"

echo "4. The same packets tossed twice are shown once"
cp "$work/$(basename "$door_packet")" "$work/A/in/"
cp "$work/$(basename "$arrived")" "$work/B/in/"
toss A
toss B
grep -q "Duplicate messages:      1" "$work/A/crashmail.out" || fail "A's tosser saw no dupe"
grep -q "Duplicate messages:      1" "$work/B/crashmail.out" || fail "B's tosser saw no dupe"
[ -z "$(waiting_for A 000100c8)" ] || fail "the dupe was sent to B again"
door_read B >"$work/read-b2"
[ ! -s "$work/read-b2" ] || fail "B's door got the line again: $(cat "$work/read-b2")"

echo "5. A retraction from A reaches B's door"
"$ftn" retract --address 21:1/100.1 --uplink 21:1/100 --password DOORA --bbs "A BBS" \
    --msgid "$msgid_a" --serial-file "$work/A/serial" --inbound "$work/A/in" >/dev/null 2>>"$work/A/door.log"
toss A
poll B A
toss B
door_read B >"$work/read-b3"
cat "$work/read-b3"
grep -q -P "^retract\t21:1/100\.1\tA BBS\t\t21:1/100\.1 [0-9a-f]{8}\t$msgid_a\t" "$work/read-b3" ||
    fail "B's door got no retraction of $msgid_a"

echo "6. A system with binkd and no tosser writes into binkd's outbound"
post_outbound() {
    "$ftn" post --address 21:1/100 --uplink 21:1/200 --password LINKPW --bbs "A BBS" \
        --serial-file "$work/A/serial" --outbound "$work/A/out" --zone 21 "$@" 2>>"$work/A/door.log"
}
timed "post into A's outbound" post_outbound --author "Ann Able" --text "Straight through the mailer" \
    >"$work/msgid-a2"
[ ! -e "$work/A/out/000100c8.bsy" ] || fail "the busy flag stayed"
has_msgid "$(cat "$work/msgid-a2")" "$(waiting_for A 000100c8)" || fail "the flow file lists no packet"
poll B A
toss B
door_read B >"$work/read-b4"
cat "$work/read-b4"
grep -q -P "^line\t21:1/100\tA BBS\tAnn Able\t$(cat "$work/msgid-a2")\t" "$work/read-b4" ||
    fail "B's door did not get the line written into the outbound"

for s in A B; do
    if grep -q "packet.*renamed" "$work/$s/door.log"; then fail "a packet was bad on $s"; fi
done
echo "PASS"
