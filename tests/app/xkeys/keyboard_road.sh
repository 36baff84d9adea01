#!/usr/bin/env bash
# The dealer's keyboard through a real X server: the program runs under Xvfb against the exchange
# simulator, every key is typed by xdotool as the X server delivers it, and the verdicts are the
# simulator's capture of the requests. Skips (status 77) where Xvfb or xdotool is missing.
#
#   keyboard_road.sh <zova-cds> <zova-hostsim> <source root>
#
# ZOVA_GRAB_DIR, when set, receives the screen of each step as an X window dump (.xwd).
#
# As the dealer and as a manager it opens every window a key or a menu command of the main frame
# brings up, sees it take the keys, closes it with Escape and sees the keys back where they were:
# the program tells where its keys are (ZOVA_KEYS_TRACE), since the X server sees the main frame
# and every window inside it as one window.
set -uo pipefail

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

program=$(realpath "$1") hostsim=$(realpath "$2") root=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/zova-xkeys.XXXXXX")
pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAILED: $*"
  echo "--- requests taken:"; cut -c1-4 "$work/capture" 2>/dev/null | tr '\n' ' '; echo
  echo "--- simulator's output:"; tail -n 5 "$work/sim.log" 2>/dev/null
  echo "--- program's output:"; tail -n 40 "$work/program.log" 2>/dev/null
  echo "--- where the keys went:"; tail -n 12 "$trace" 2>/dev/null
  grab failed
  exit 1
}

# Waits up to $1 seconds for the command that follows to succeed. A guard against a hang, not a
# timing: each step waits for what it waits for.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# How many requests of a code the exchange took, and the last one's bytes in hex.
requests() { grep -c "^$1 " "$work/capture" 2>/dev/null || true; }
taken() { (($(requests "$1") >= $2)); }
last_request() { grep "^$1 " "$work/capture" | tail -n 1 | cut -d' ' -f2; }
not() { ! "$@"; }
# A request's big-endian 32-bit number at a byte offset of its message.
wire_int() { echo $((16#${1:$(($2 * 2)):8})); }

grab() {
  [[ -n "${ZOVA_GRAB_DIR:-}" && -e "$work/fb/Xvfb_screen0" ]] || return 0
  mkdir -p "$ZOVA_GRAB_DIR"
  cp "$work/fb/Xvfb_screen0" "$ZOVA_GRAB_DIR/x-$1.xwd"
}

# The window that has the X server's focus.
focused() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]; }
# Keys and text into whatever window has the X server's focus.
key() { xdotool key --delay 30 "$@"; sleep 0.2; }
type_text() { xdotool type --delay 30 "$1"; sleep 0.2; }
window_shown() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
  xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

# Where the program has the keys, by its trace: the window (the class of a window inside the main
# frame, the title of one of its own) and the control, apart by a tab.
keys_at() { awk -F'\t' '$1 == "keys" {k = $2 "\t" $3} END {print k}' "$trace" 2>/dev/null; }
keys_in() { [[ "$(keys_at)" == "$1"$'\t'* ]]; }
keys_are() { [[ "$(keys_at)" == "$1" ]]; }
on_rows=$'CMarketWatch\tCGGrid' # the market watch's rows
# A window is up while the last word of the trace about it is that it showed.
window_up() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
  [[ "$(awk -F'\t' -v w="$1" '($1 == "shown" || $1 == "hidden") && $2 == w {s = $1} END {print s}' \
    "$trace" 2>/dev/null)" == shown ]]
}
# Escape $2 times (apart by a pause, that each finds what the last one left): the window goes and
# the keys are back at $3.
escape_from() {
  local window=$1 escapes=$2 back=$3 e
  for ((e = 1; e <= escapes; e++)); do
    ((e == 1)) || sleep 0.5
    key Escape
  done
  wait_for 10 not window_up "$window" || fail "$escapes Escape(s) left $window up"
  wait_for 10 keys_are "$back" ||
    fail "after $window the keys are in $(keys_at | tr '\t' ' '), not back in ${back/$'\t'/ }"
}
# The X server. It never resets: by default it resets whenever its last client leaves, closing
# every connection still being set up, and the program connects while the script's own searches
# for its window come and go.
exec {displayfd}<> <(:)
mkdir "$work/fb"
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -fbdir "$work/fb" -nolisten tcp -noreset \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 30 -u "$displayfd" display || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$display QT_QPA_PLATFORM=xcb

# What the run command sets up: the simulator's scenarios, its connection settings and drive D.
# shellcheck source=scripts/simulator.sh
source "$root/scripts/simulator.sh"

# The simulator as the run command starts it, on free ports, with its chart history.
mkdir -p "$work/drives/D"
simulator_exchange "$work/drives/D"
group=239.255.10.$((RANDOM % 200 + 20))
broadcast_port=$((20000 + RANDOM % 20000))
"$hostsim" --port 0 --kds-port 0 --group "$group" --broadcast-port "$broadcast_port" \
  "${exchange[@]}" --capture "$work/capture" >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for 30 grep -q "^chart-history port" "$work/sim.log" || fail "the simulator did not start"
port=$(sed -n 's/^interactive port //p' "$work/sim.log")
kds_port=$(sed -n 's/^chart-history port //p' "$work/sim.log")

# The dealer's own settings: each order confirmed with the right-hand Ctrl; then the run
# command's. He makes his self-trade-prevention choice at this, his first, logon.
export ZOVA_REGISTRY=$work/registry.reg ZOVA_DRIVES=$work/drives
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
cat >"$ZOVA_REGISTRY" <<REG
Windows Registry Editor Version 5.00

[$product\\User Settings]

[$product\\User Settings\\CD\\1001]
"OrderConfirmation"="1"

REG
write_simulator_settings "$ZOVA_REGISTRY" "$port" "$group" "$broadcast_port" "$kds_port" >/dev/null
install_data_folders "$ZOVA_DRIVES/D"

cd "$work" || exit 1
# Starts the program and clicks into its main frame: no window manager gives it the focus. The
# logon window then has the keys.
starts=0
start_program() {
  trace=$work/keys.$((++starts))
  ZOVA_KEYS_TRACE=$trace "$program" >>"$work/program.log" 2>&1 &
  pids+=($!)
  program_pid=$!
  wait_for 120 window_shown "ZOVA" || fail "the main frame did not show"
  frame=$(xdotool search --onlyvisible --name ZOVA | head -n 1)
  xdotool mousemove --window "$frame" 640 5 click 1
  xdotool windowfocus --sync "$frame"
  sleep 1
}
start_program
# Before the first logon the master files are loaded (Upload, Alt+U): the contracts then know
# their price decimals and are open for trading.
key alt+u
report=$ZOVA_DRIVES/D/ZCDldbUpdate.out
wait_for 120 grep -q "CROSS CURRENCY CONTRACT FILE COMPLETED" "$report" 2>/dev/null ||
  fail "the upload did not complete"
wait_for 30 not window_shown "Upload Process" || fail "the upload's dialog stayed"
grab 0-uploaded
# The logon: user id, member id (ZOVA1), password, Enter. A user's first logon asks whether to
# change the self-trade-prevention choice: No (Alt+N), typed the moment the question has the keys.
# Without a window manager the program gives the keyboard back to the main frame itself when the
# box closes, as after every modal box, however fast the answer. The logon ends with the day's
# messages downloaded.
log_on() {
  local user=$1 password=$2 downloads
  downloads=$(requests 7000)
  type_text "$user"; key Tab; type_text ZOVA1; key Tab; type_text "$password"
  grab "1-logon-$user"
  key Return
  wait_for 120 window_shown "Self Trade Prevention Option" ||
    fail "the first logon of $user asked no question"
  question=$(xdotool search --onlyvisible --name "Self Trade Prevention Option" | head -n 1)
  wait_for 30 focused "$question" || fail "the question did not take the keyboard"
  xdotool key alt+n
  grab "2-self-trade-answered-$user"
  wait_for 10 focused "$frame" ||
    fail "the keyboard went to window $(xdotool getwindowfocus), not the main frame, after the question"
  wait_for 240 taken 7000 $((downloads + 1)) || fail "the logon of $user did not complete"
  sleep 2
  grab "3-logged-on-$user"
  echo "$user logged on"
}
log_on 1001 'Dealer#1'

# A box answered the moment it has the keys gives the keyboard back all the same: the price focus
# box (Ctrl+Shift+P) closed with Enter at once, ten times (the setting ends as it began).
for ((box = 1; box <= 10; box++)); do
  xdotool key ctrl+shift+p
  wait_for 10 not focused "$frame" || fail "Ctrl+Shift+P showed no box (box $box)"
  xdotool key Return
  wait_for 10 focused "$frame" ||
    fail "the keyboard went to window $(xdotool getwindowfocus), not the main frame, after box $box"
done
echo "keyboard back after boxes answered at once"

# Ctrl+Shift+P moves the price focus to the rupees and says so in a box, closed with Enter. F1 on
# the market watch's blank first row: Tab to the symbol, and each field that Tab enters is typed
# over what it shows (the placeholders "SYMBOL", "DDMMMYYYY", "ORD QTY"), the rupees before the
# paisa; keypad Enter and the right-hand Ctrl send the order. Alt chords that are no mnemonic
# (Alt+X after the symbol, Alt+Z and Alt+J before the quantity) type nothing into the fields.
key ctrl+shift+p
sleep 1
grab 4-price-focus-box
key Return
key F1
key Tab Tab Tab; type_text usdinr; key alt+x; key Tab; type_text 01jan2027; key Tab
key alt+z alt+j; type_text 1000
key Tab; type_text 83; key Tab; type_text 2500
grab 5-order-blank-row
key KP_Enter; key Control_R
wait_for 30 taken 2000 1 || fail "the order typed on a blank row after the box was not sent"
order=$(last_request 2000)
(($(wire_int "$order" 132) == 1000)) || fail "the order's quantity is $(wire_int "$order" 132)"
(($(wire_int "$order" 140) == 832500000)) || fail "the order's price is $(wire_int "$order" 140)"
key Escape
echo "order from a blank row after a box"

# F4 on the market watch's blank first row starts in the instrument editor (the currency future);
# Tab to the symbol and the expiry, each typed over its placeholder, Enter adds the contract, and
# the keys stay on the market watch's rows.
key F4
key Tab; type_text USDINR; key Tab; type_text 01JAN2027
grab 6-row-typed
key Return
wait_for 10 keys_are "$on_rows" ||
  fail "after the row was added the keys are in $(keys_at | tr '\t' ' '), not the market watch"
sleep 1
grab 7-row-added

# Offline Order Entry (Shift+F9) on the row: Add (Alt+A) opens the edit page on the row's contract
# with a PRO order, which Accept (Alt+A) puts in the list; Save (Alt+V) and Load (Alt+L) take a file
# by the path typed in the file dialog's name field; Send (Alt+S). The exchange confirms and fills
# the order at once: within seconds its number is written over its line of the result file and
# the run ends with it counted acknowledged (successful); it reaches the exchange once.
offline_file=$work/offline-orders.txt
results=$ZOVA_DRIVES/D/ZovaCDData-PLW/CD/User1001/offlnres.txt
file_dialog() {
  wait_for 10 window_shown "^$1\$" || fail "Offline Order Entry showed no $1 dialog"
  dialog=$(xdotool search --onlyvisible --name "^$1\$" | head -n 1)
  wait_for 10 focused "$dialog" || fail "the $1 dialog did not take the keyboard"
  type_text "$offline_file"
  key Return
  wait_for 10 not window_shown "^$1\$" || fail "the $1 dialog stayed"
}
key shift+F9
wait_for 10 window_shown "^Offline Order Entry" || fail "Shift+F9 opened no offline order entry"
key alt+a
sleep 1
grab 19-offline-order-edit
key alt+a
sleep 1
key alt+v
file_dialog "Save As"
wait_for 10 test -s "$offline_file" || fail "Save wrote no offline order file (was the order accepted?)"
key alt+l
file_dialog Open
before=$(requests 2000) runs=$(requests 9020)
key alt+s
placed() { grep -qs ',1[0-9]\{15\},' "$results"; }
wait_for 10 placed || fail "the offline order was not counted placed: $(cat "$results" 2>/dev/null)"
# The run's end (its second 9020) tells the exchange how many orders were acknowledged.
wait_for 10 taken 9020 $((runs + 2)) || fail "the offline run did not end"
acknowledged=$((16#$(last_request 9020 | cut -c89-92)))
((acknowledged == 1)) || fail "the offline run ended with $acknowledged orders acknowledged"
sleep 1
grab 19-offline-orders-sent
(($(requests 2000) == before + 1)) || fail "$(($(requests 2000) - before)) orders reached the exchange"
order=$(last_request 2000)
(($(wire_int "$order" 132) == 1000)) || fail "the offline order's quantity is $(wire_int "$order" 132)"
sleep 2
(($(requests 2000) == before + 1)) || fail "the offline order was sent again"
key Escape
wait_for 10 not window_shown "^Offline Order Entry" || fail "Escape left the offline order entry open"
wait_for 10 focused "$frame" ||
  fail "the keyboard went to window $(xdotool getwindowfocus), not the main frame, after the sheet"
echo "offline order placed once and counted successful"

# F1 on that row, the price focus on the rupees: quantity, rupees, paisa, keypad Enter and the
# right-hand Ctrl. Two orders of 2000, which stay in the exchange's book.
buy() {
  local quantity=$1 rupees=$2 paisa=$3 box=${4:-} before
  before=$(requests 2000)
  key F1
  # Boxes over the order window give the keyboard back to its quantity, the text selected: the
  # price focus box twice (the setting ends as it began).
  if [[ -n "$box" ]]; then
    for _ in 1 2; do
      key ctrl+shift+p
      wait_for 10 not focused "$frame" || fail "Ctrl+Shift+P over the order window showed no box"
      grab 8-order-box
      key Return
      wait_for 10 focused "$frame" ||
        fail "the keyboard went to window $(xdotool getwindowfocus), not the main frame, after a box"
    done
  fi
  type_text "$quantity"; key Tab
  [[ -n "$rupees" ]] && { type_text "$rupees"; key Tab; }
  type_text "$paisa"
  grab "8-order-$quantity-$rupees-$paisa"
  key KP_Enter; key Control_R
  wait_for 30 taken 2000 $((before + 1)) ||
    fail "F1, keypad Enter and right Ctrl sent no order of $quantity"
  order=$(last_request 2000)
  (($(wire_int "$order" 132) == quantity)) || fail "the order's quantity is $(wire_int "$order" 132)"
  key Escape
}
buy 2000 81 9900
(($(wire_int "$order" 140) == 819900000)) || fail "the order's price is $(wire_int "$order" 140)"
buy 2000 81 9800
(($(wire_int "$order" 140) == 819800000)) || fail "the order's price is $(wire_int "$order" 140)"
echo "orders in rupees sent"

# Ctrl+Shift+P again puts the price focus back on the paisa (a new user's). F1, and two boxes over
# the order window: the quantity typed over what the order window shows, Tab to the paisa.
key ctrl+shift+p
sleep 1
key Return
buy 1500 "" 3600 box
(($(wire_int "$order" 140) % 10000000 == 3600000)) ||
  fail "the order's price is $(wire_int "$order" 140)"
echo "order in paisa sent after a box over the order window"

# F3: the dealer's outstanding orders of the row's contract (the two buys of 2000 left in the
# book), the list with the keyboard. Ctrl+Tab goes back to the market watch and Ctrl+Tab again
# into the list: Down and Delete cancel the second order (2070), the list follows the
# confirmation, and Ctrl+Tab goes back to the market watch.
cancels=$(requests 2070)
key F3
sleep 2
grab 13-outstanding-orders
key ctrl+Tab
key ctrl+Tab
key Down Delete
wait_for 30 taken 2070 $((cancels + 1)) ||
  fail "Ctrl+Tab, Ctrl+Tab, Down and Delete cancelled no order from the outstanding orders list"
sleep 1
grab 13-outstanding-orders-cancelled
key ctrl+Tab
echo "orders cancelled from the outstanding orders list"

# Shift+F3 on the row: the band opens on the row's contract, open for trading since the session
# began; keypad Enter asks for the count of its orders (1730), and the right-hand Ctrl alone
# confirms the cancellation (2060).
key shift+F3
sleep 1
key KP_Enter
wait_for 30 taken 1730 1 || fail "Shift+F3 and keypad Enter asked for no count of orders"
sleep 1
grab 9-quick-cancel-count
key Control_R
wait_for 30 taken 2060 1 || fail "the right-hand Ctrl confirmed no quick cancellation"
key Escape
echo "quick cancellation"

# Ctrl+K: No (Enter on the default button) cancels nothing; Tab to Yes and Enter, or Alt+Y,
# cancels every order.
key ctrl+k
sleep 1
grab 10-kill-switch
key Return
sleep 1
(($(requests 2060) == 1)) || fail "the kill switch answered No cancelled orders"
key ctrl+k
sleep 1
key Tab
grab 10-kill-switch-yes
key Return
wait_for 30 taken 2060 2 || fail "the kill switch answered Yes (Tab, Enter) cancelled nothing"
key ctrl+k
sleep 1
key alt+y
wait_for 30 taken 2060 3 || fail "the kill switch answered Yes (Alt+Y) cancelled nothing"
echo "kill switch"

# Ctrl+Shift+O: the order limits sheet, whose fourth page (the order limits) asks the exchange
# for the dealer's limits (5254) when it first shows. The sheet opens with its tabs focused: Tab
# puts the focus on the first field of the shown page; from that field Ctrl+Tab, Ctrl+Page Down
# and Ctrl+Tab go to that page. Opened again, Ctrl+Shift+Tab and Ctrl+Page Up go round backwards
# to it.
order_limits_page() {
  local asked
  asked=$(requests 5254)
  key ctrl+shift+o
  wait_for 10 window_shown "^Order Limits" || fail "Ctrl+Shift+O opened no order limits sheet"
  key Tab
  grab "11-order-limits-tab-$1"
  key "$@"
  wait_for 10 taken 5254 $((asked + 1)) || fail "$* in the order limits sheet showed no order limits"
  grab "11-order-limits-$1"
  key Escape
  wait_for 10 not window_shown "^Order Limits" || fail "Escape left the order limits sheet open"
}
order_limits_page ctrl+Tab ctrl+Next ctrl+Tab
order_limits_page ctrl+shift+Tab ctrl+Prior
echo "sheet pages by keys"

# Ctrl+Shift+L: the dealer's user limits, a sheet of the main frame that stays open beside it.
# When Escape closes it the main frame has the keyboard again.
key ctrl+shift+l
wait_for 10 window_shown "^User/Branch Order Value Limits" || fail "Ctrl+Shift+L opened no sheet"
limits=$(xdotool search --onlyvisible --name "^User/Branch Order Value Limits" | head -n 1)
wait_for 10 focused "$limits" || fail "the user limits sheet did not take the keyboard"
key Escape
wait_for 10 focused "$frame" ||
  fail "the keyboard went to window $(xdotool getwindowfocus), not the main frame, after the sheet"
echo "keyboard back after a sheet"

# Online Print on (Ctrl+O, Alt+E, Enter) where no printer is set up: an order that trades at once
# (F1, the quantity, the paisa over the market's price) prints no slip and shows no box, which
# would take the keys from the order window: Escape closes it and the keys are back on the rows.
# Online Print off again (Ctrl+O, Alt+D, Enter).
online_print() {
  key ctrl+o
  wait_for 10 window_shown "^Online Print$" || fail "Ctrl+O opened no Online Print dialog"
  dialog=$(xdotool search --onlyvisible --name "^Online Print$" | head -n 1)
  wait_for 10 focused "$dialog" || fail "the Online Print dialog did not take the keyboard"
  # A mnemonic clicks its radio button a tenth of a second later: Enter waits for it.
  key "$1"; key Return
  wait_for 10 not window_shown "^Online Print$" || fail "Enter left the Online Print dialog open"
  wait_for 10 grep -q "\"Online Print\"=\"$2|" "$ZOVA_REGISTRY" || fail "Online Print is not $2"
}
online_print alt+e 0
before=$(requests 2000)
key F1
type_text 1000; key Tab; type_text 9900
key KP_Enter; key Control_R
wait_for 30 taken 2000 $((before + 1)) || fail "the order with Online Print on was not sent"
sleep 3
grab 14-order-traded-without-printer
window_shown "^ZOVA-CDS$" && fail "a box came up over the order window for its slips"
escape_from COrderWindow 1 "$on_rows"
online_print alt+d 1
echo "slips without a printer took no keys"

# Windows inside the main frame are no windows of the X server: the screen tells which of them
# shows in front, by the pixels of a window's own colour.
pixels() { python3 "$root/tests/app/xkeys/screen_colour.py" "$work/fb/Xvfb_screen0" "$@"; }
teal() { pixels 50 110 110; } # the previous trades list
more_than() { (($("$1") > $2)); }
fewer_than() { (($("$1") < $2)); }

# F8: the previous trades of the row's contract come up in front with the keys, and Escape in
# the list hides them. F8 again, then F11: the market inquiry of the row comes in front of the
# list with the keys and Escape closes it, uncovering the list, which the next Escape hides.
key F8
wait_for 10 more_than teal 1000 || fail "F8 showed no previous trades list"
grab 12-previous-trades
key Escape
wait_for 10 fewer_than teal 100 || fail "Escape left the previous trades list shown"
key F8
wait_for 10 more_than teal 1000 || fail "F8 showed no previous trades list again"
sleep 1
listed=$(teal)
key F11
wait_for 10 fewer_than teal $((listed * 9 / 10)) ||
  fail "the market inquiry opened after the previous trades list is not in front of it"
grab 12-market-inquiry-over-previous-trades
key Escape
wait_for 10 more_than teal $((listed * 9 / 10)) || fail "Escape left the market inquiry open"
key Escape
wait_for 10 fewer_than teal 100 || fail "Escape after the market inquiry left the list shown"
echo "previous trades and market inquiry closed with Escape"

# Down to the blank row under the contract and F8: the previous trades' criteria take the keys.
# Ctrl+Shift+F7 opens the options chain over them (a blank row's): the symbol and expiry typed
# and Enter show the series in its grid. Escape closes the chain, and Escape in the market watch
# the previous trades. Up goes back to the contract's row.
key Down
key F8
wait_for 10 keys_in CPreviousTradesInq || fail "F8 on a blank row gave the previous trades no keys"
key ctrl+shift+F7
wait_for 10 keys_in COptionChain || fail "Ctrl+Shift+F7 over the previous trades opened no chain"
key Tab; type_text USDINR; key Tab; type_text 01JAN2027; key Return
wait_for 10 keys_are $'COptionChain\tCGGrid' ||
  fail "the chain showed no series: the keys are in $(keys_at | tr '\t' ' ')"
grab 23-chain-over-previous-trades
escape_from COptionChain 1 "$on_rows"
window_up CPreviousTradesInq || fail "Escape in the chain closed the previous trades too"
escape_from CPreviousTradesInq 1 "$on_rows"
key Up
echo "options chain and previous trades closed with Escape"

# F8 on the future's row: the previous trades list with the keys. Ctrl+Shift+F7 there says in a box
# that the options chain needs an option or a blank row; Enter gives the keys back to the list,
# whose Escape hides it.
key F8
wait_for 10 keys_are $'CPreviousTradesInq\tCGGrid' ||
  fail "F8 gave the previous trades list no keys: $(keys_at | tr '\t' ' ')"
key ctrl+shift+F7
wait_for 10 keys_in ZOVA-CDS || fail "Ctrl+Shift+F7 on a future's row showed no box"
key Return
wait_for 10 keys_are $'CPreviousTradesInq\tCGGrid' ||
  fail "after the options chain's box the keys are in $(keys_at | tr '\t' ' '), not the list"
escape_from CPreviousTradesInq 1 "$on_rows"
echo "the options chain's box gave the keys back to the previous trades"

# F9 on the row: the snap quote's strip opens on the row's contract, and Enter shows its quote
# in the strip's green.
green() { pixels 100 150 0; }
key F9
sleep 1
grab 16-snap-quote-strip
strip=$(green)
key Return
wait_for 30 more_than green $((strip + 8000)) || fail "F9 on the row and Enter showed no quote"
wait_for 10 keys_in CSnapQuote || fail "the quote has not the keys: $(keys_at | tr '\t' ' ')"
sleep 1
grab 16-snap-quote
escape_from CSnapQuote 1 "$on_rows"

# Shift+F11: the auction inquiry opens with its symbol's placeholder "SYMBOL" selected; Delete
# takes it away, and Enter asks for every auction (1090); the market holds none, which gives the
# keys back to the symbol; Escape closes the inquiry.
key shift+F11
sleep 1
key Delete
grab 18-auction-inquiry-symbol-deleted
key Return
wait_for 30 taken 1090 1 ||
  fail "Delete on the auction inquiry's selected placeholder and Enter asked for no auctions"
wait_for 10 keys_are $'CAucInquiry\tCGEdit' ||
  fail "after no auctions the symbol has not the keys: $(keys_at | tr '\t' ' ')"
sleep 1
grab 18-auction-inquiry
escape_from CAucInquiry 1 "$on_rows"
echo "auction inquiry's placeholder deleted, no auctions told, closed"

# Shift+F12, the number of the first order and Enter: the order status window grows in front of
# the market watch to show the order (its pink) and keeps the keys, and one Escape closes it.
pink() { pixels 244 164 211; }
key shift+F12
sleep 1
grab 17-order-status-strip
strip=$(pink)
type_text 1100000000000001
key Return
wait_for 10 more_than pink $((strip + 30000)) ||
  fail "Enter in the order status showed no order ($strip pink pixels before, $(pink) after)"
wait_for 10 keys_in COrderStatusWin ||
  fail "the order status has not the keys: $(keys_at | tr '\t' ' ')"
grab 17-order-status
escape_from COrderStatusWin 1 "$on_rows"
echo "snap quote and order status shown and closed"

# With the order status shown in front, Shift+F9 and Add (Alt+A) open the offline order page on
# the selected row's contract all the same: Accept (Alt+A) puts the order in the list, which Save
# (Alt+V) writes to a file of its own. Escape gives the keys back to the order status.
key shift+F12
sleep 1
type_text 1100000000000001
key Return
wait_for 10 more_than pink $((strip + 30000)) || fail "the order status showed no order again"
wait_for 10 keys_in COrderStatusWin ||
  fail "the order status has not the keys: $(keys_at | tr '\t' ' ')"
offline_file=$work/offline-orders-over-status.txt
key shift+F9
wait_for 10 window_shown "^Offline Order Entry" || fail "Shift+F9 opened no offline order entry"
key alt+a
sleep 1
grab 19-offline-order-over-order-status
key alt+a
sleep 1
key alt+v
file_dialog "Save As"
wait_for 10 grep -qs ',FUTCUR,USDINR *,01JAN2027 ,' "$offline_file" ||
  fail "the offline page opened over the order status took no contract: $(cat "$offline_file")"
key Escape
wait_for 10 not window_shown "^Offline Order Entry" || fail "Escape left the offline order entry open"
wait_for 10 keys_in COrderStatusWin ||
  fail "after the offline order entry the keys are in $(keys_at | tr '\t' ' ')"
escape_from COrderStatusWin 1 "$on_rows"
echo "the offline page took the row's contract with the order status in front"

# F7 on the row: the activity log of the row's contract, asked at once (Disable Inquiry is on),
# comes up in front with the keys in its list, and one Escape closes it.
key F7
wait_for 10 window_up CActivityLogInq || fail "F7 showed no activity log"
wait_for 10 keys_are $'CActivityLogInq\tCGGrid' ||
  fail "the activity log's list has not the keys: $(keys_at | tr '\t' ' ')"
sleep 1
keys_are $'CActivityLogInq\tCGGrid' || fail "the activity log gave the keys to $(keys_at | tr '\t' ' ')"
grab 22-activity-log
escape_from CActivityLogInq 1 "$on_rows"
echo "activity log in front with the keys, closed with one Escape"

# A broadcast storm: a second simulator sends pictures and ticker records of the moving contracts
# to the program's group as fast as it can. An order typed meanwhile (F1 on the row, quantity,
# rupees, paisa, keypad Enter, right Ctrl) reaches the exchange with the figures typed. The price
# focus goes back to the rupees first (Ctrl+Shift+P and the box's Enter).
key ctrl+shift+p
sleep 1
key Return
"$hostsim" --port 0 --group "$group" --broadcast-port "$broadcast_port" --storm 0 \
  "${scenarios[@]}" >"$work/storm.log" 2>&1 &
storm_pid=$!
pids+=("$storm_pid")
wait_for 30 grep -qs "^storm" "$work/storm.log" || fail "the storm did not start"
sleep 3
resident() { awk '/^VmRSS/ {print int($2 / 1024) " MB"}' "/proc/$program_pid/status"; }
echo "storm running; the program holds $(resident)"
before=$(requests 2000)
key F1
type_text 1500; key Tab; type_text 81; key Tab; type_text 4100
grab 11-order-in-storm
key KP_Enter; key Control_R
wait_for 60 taken 2000 $((before + 1)) || fail "the order typed in the storm was not sent"
order=$(last_request 2000)
(($(wire_int "$order" 132) == 1500)) || fail "the storm's order quantity is $(wire_int "$order" 132)"
(($(wire_int "$order" 140) == 814100000)) || fail "the storm's order price is $(wire_int "$order" 140)"
key Escape
kill "$storm_pid"
wait "$storm_pid" 2>/dev/null
echo "order sent in a storm; the program holds $(resident)"

# Market, Index Graph (Alt+M, N): the graph asks for an index in a box, here that none is
# stored (the exchange sends no index); the box has the keys, and its Enter closes the graph with
# it, giving the keys back to the main frame.
key alt+m
key n
wait_for 10 window_shown "^Index Graph" || fail "Alt+M, N opened no index graph"
wait_for 10 not focused "$frame" || fail "the index graph's box did not take the keyboard"
grab 14-index-graph-box
key Return
wait_for 10 not window_shown "^Index Graph" || fail "the index graph stayed without an index"
wait_for 10 focused "$frame" ||
  fail "the keyboard went to window $(xdotool getwindowfocus), not the main frame, after the graph"
echo "index graph closed with its box"

# Shift+Page Down: the liquidity schedule of the row; Refresh (Alt+R) asks for it (1170), and
# Print (Alt+P) shows its preview in front of the dialog, with the keys. Escape closes the preview
# and gives the keys back to the dialog's Print, and Escape closes the dialog.
key shift+Next
wait_for 10 keys_in "Liquidity Schedule" || fail "Shift+Page Down opened no liquidity schedule"
asked=$(requests 1170)
key alt+r
wait_for 10 taken 1170 $((asked + 1)) || fail "Refresh asked for no liquidity schedule"
sleep 1
key alt+p
wait_for 10 keys_in "Print Preview" ||
  fail "Print in the liquidity schedule gave no preview the keys: $(keys_at | tr '\t' ' ')"
preview=$(xdotool search --onlyvisible --name "^Print Preview\$" | head -n 1)
wait_for 10 focused "$preview" || fail "the preview has not the X server's keyboard"
grab 24-liquidity-schedule-preview
escape_from "Print Preview" 1 $'Liquidity Schedule\tQPushButton'
escape_from "Liquidity Schedule" 1 "$on_rows"
echo "print preview in front and closed with Escape"

# F6: the market by price of the row with the keys; a key it takes no order for (Shift) gives them
# to the market watch, the window left in front. A right click on the window takes them back before
# its menu opens, whose Print Preview (R) gives them to the preview; Escape there gives them back
# to the market by price, and Escape closes it.
key F6
wait_for 10 keys_are $'CMBP\tCMBP' || fail "F6 gave the market by price no keys: $(keys_at | tr '\t' ' ')"
key shift
wait_for 10 keys_are "$on_rows" || fail "Shift in the market by price kept the keys"
xdotool mousemove 320 470 click 3
sleep 1
key r
wait_for 10 keys_in "Print Preview" ||
  fail "the market by price's Print Preview gave no preview the keys: $(keys_at | tr '\t' ' ')"
grab 26-market-by-price-preview
escape_from "Print Preview" 1 $'CMBP\tCMBP'
escape_from CMBP 1 "$on_rows"
echo "the market by price's preview gave the keys back to it"

# Ctrl+Q shows the ticker with the keys; Escape leaves it shown and gives them back, and Ctrl+Q
# hides it again.
key ctrl+q
wait_for 10 keys_in CFOTicker || fail "Ctrl+Q gave the ticker no keys"
key Escape
wait_for 10 keys_are "$on_rows" ||
  fail "Escape left the keys in $(keys_at | tr '\t' ' '), not in the market watch"
window_up CFOTicker || fail "Escape hid the ticker"
key ctrl+q
wait_for 10 not window_up CFOTicker || fail "Ctrl+Q left the ticker shown"
echo "ticker gives the keys back"

# Every window a key or a menu command of the main frame brings up, with a contract's row selected
# in the market watch: whose it is (- everyone's, m a manager's), the window that takes the keys
# (the class of a window inside the main frame, the title of one of its own) and the keys; one
# Escape closes it. A command that switches a setting and says so comes twice: the setting ends
# as it began. On a future's row the options chain says in a box that it needs an option or a
# blank row. The outstanding orders come first: a list of them still open takes the commands that modify and
# cancel an order, and the keys with them.
# F10 (the message window, always shown), Ctrl+D (a setting without a box), Ctrl+Tab, Ctrl+I and
# Ctrl+Q (the asset window and the ticker, which stay shown) bring up no window.
frame_windows='
-|COutstandingOrdersInq|F3
-|CMBP|F6
-|CComInquiryWnd|F5
-|CComInquiryWnd|ctrl+F7
-|CMBAWnd|ctrl+shift+F6
-|ZOVA-CDS|ctrl+shift+F7
-|CMktInq|F11
-|CAucInquiry|shift+F11
-|CSnapQuote|F9
-|Market Movement|shift+F10
-|Liquidity Schedule|shift+Next
-|ZOVACD Charts|ctrl+shift+s
-|Index Graph|alt+m n
-|COrderWindow|F1
-|COrderWindow|F2
-|COrderWindow|KP_Add
-|COrderWindow|KP_Subtract
-|COrderWindow|shift+F2
-|COrderWindow|shift+F1
-|COrderWindow|shift+F3
-|CMultiLegOrderWindow|ctrl+F3
-|Offline Order Entry|shift+F9
-|Kill Switch|ctrl+k
m|Trading Member Kill Switch|ctrl+shift+k
-|Order Entry Default|ctrl+e
-|ZOVA-CDS|ctrl+shift+c
-|ZOVA-CDS|ctrl+shift+c
-|ZOVA-CDS|ctrl+shift+p
-|ZOVA-CDS|ctrl+shift+p
-|ZOVA-CDS|ctrl+p
-|ZOVA-CDS|ctrl+p
-|CComInquiryWnd|ctrl+F11
-|COrderStatusWin|shift+F12
-|CSpdOrderStatusWin|ctrl+F8
-|CActivityLogInq|F7
-|CComInquiryWnd|alt+F2
-|CPreviousTradesInq|F8
-|CTradeWindow|shift+F5
-|CTradeWindow|shift+F4
-|Multiple Trade Cxl/Mod|shift+F6
m|Trade Mod/COL/Trade Cxl Status|ctrl+shift+n
m|Give up Trades|ctrl+g
-|Security List|shift+F7
-|Security List|ctrl+F12
-|Security List|ctrl+shift+a
-|Active Security List|ctrl+s
-|Short Descriptor|ctrl+F9
-|CSecurityDescriptorWnd|shift+F8
-|DB SnapShot|ctrl+Next
-|Net Position|alt+F6
-|Portfolio Monitor|ctrl+shift+e
-|Options Calculator|ctrl+Prior
-|Advanced Option Calculator|shift+Prior
-|Custom Settings For Volatility and Interest Rates|ctrl+shift+v
-|Yield Calculator|ctrl+shift+y
-|Future Price / Yield Calculator|ctrl+y
-|ZERO COUPON YIELD CURVE|alt+c Down Down Down Down Down Return
-|Order Limits|ctrl+shift+o
-|User/Branch Order Value Limits|ctrl+shift+l
-|Client Master|ctrl+shift+m
-|Debarred Client Master|ctrl+shift+d
m|Reset User Id|ctrl+shift+r
m|Reset Password|ctrl+shift+t
m|Unlock User|ctrl+shift+u
-|Offline Print|ctrl+f
-|Online Print|ctrl+o
-|Report Reprint Selector|alt+p r
-|OnLineBackUp|alt+F7
-|System Configuration|ctrl+space
-|System Configuration|ctrl+t
-|Automatic Lockout Interval|ctrl+l
-|Ticker Selection|alt+F8
-|Configure Alerts|alt+s c
-|CFullMessageWindow|ctrl+F10
-|CFullMessageWindow|shift+f
-|Online Filter 1|ctrl+shift+f
-|Exercise / Post Liquidation|ctrl+F1
-|Offline ExPL Entry|ctrl+F2
-|ZOVA-CDS|alt+F1
-|About ZOVA-CDS|alt+h a
-|CSignOffBar|alt+F4
'
# Each window of the table the user has comes up with the keys, goes with its Escapes and leaves
# the keys back on the market watch's rows.
sweep_windows() {
  local who=$1 whose window keys
  while IFS='|' read -r whose window keys; do
    [[ -z "$whose" || ("$whose" == m && "$who" == dealer) ]] && continue
    keys_are "$on_rows" || fail "before $keys the keys are in $(keys_at | tr '\t' ' ')"
    # shellcheck disable=SC2086 # the keys are words
    xdotool key --delay 300 $keys
    wait_for 20 keys_in "$window" ||
      fail "$keys brought up no $window with the keys (they are in $(keys_at | tr '\t' ' '))"
    grab "30-$who-${keys// /-}"
    escape_from "$window" 1 "$on_rows"
  done <<<"$frame_windows"
  echo "every window of the $who came up with the keys and went with Escape"
}
sweep_windows dealer

# A contract typed into a new row (Insert, Tab over the instrument, the symbol and the expiry, each
# typed over what the editor shows, Enter) is added, and its quote asked (1130); the keys stay on
# the market watch's rows.
# Whether a quote request (1130) after the first $1 names the contract $2 (its token after the
# 40-byte header).
quoted_since() {
  grep "^1130 " "$work/capture" | tail -n +$(($1 + 1)) | cut -d' ' -f2 |
    grep -q "^.\{80\}$(printf '%08x' "$2")"
}
new_row() {
  local asked
  asked=$(requests 1130)
  key Insert
  wait_for 10 keys_are $'CMarketWatch\tCGEdit' || fail "Insert opened no row for typing"
  key Tab; type_text USDINR; key Tab; type_text "$1"
  key Return
  wait_for 10 keys_are "$on_rows" ||
    fail "after the new row the keys are in $(keys_at | tr '\t' ' '), not the market watch's rows"
  wait_for 10 quoted_since "$asked" "$2" || fail "the row typed asked no quote of contract $2"
  grab "31-new-row-$1"
  echo "a contract typed into a new row"
}
new_row 01FEB2027 1002

# The corporate manager at the same station: the program starts again and he logs on.
kill "$program_pid"
wait "$program_pid" 2>/dev/null
start_program
log_on 1007 'Corp#Mgr'

# Give Up Trades (Ctrl+G) lists the market's two trades given up to the member (50000001 and
# 50000002). Down and Up select the first, Alt+P approves it (4500); the keyboard stays in the
# list, so that Down and Alt+R reject the next (4503).
giveup_trade() { wire_int "$(last_request "$1")" 50; }
key ctrl+g
wait_for 10 window_shown "^Give up Trades" || fail "Ctrl+G opened no Give up Trades"
sleep 1
grab 20-give-up-trades
key Down Up
key alt+p
wait_for 10 taken 4500 1 || fail "Alt+P on the first give-up trade approved nothing"
(($(giveup_trade 4500) == 50000001)) ||
  fail "Alt+P approved trade $(giveup_trade 4500), not 50000001"
sleep 1
key Down
key alt+r
wait_for 10 taken 4503 1 || fail "Down and Alt+R after an approval rejected nothing"
(($(giveup_trade 4503) == 50000002)) ||
  fail "Down and Alt+R rejected trade $(giveup_trade 4503), not 50000002"
sleep 1
grab 20-give-up-trades-decided
key Escape
wait_for 10 not window_shown "^Give up Trades" || fail "Escape left Give up Trades open"
echo "give-up trades approved and rejected by keys"

# Ctrl+Shift+L: the manager's branch limits ask for his branches (5122). The answer fills the
# branch list (the first branch, 1, shows in its box) and no status is left on the page's last
# line, where "Sending Message To Host - Please wait." stands while the answer is awaited.
key ctrl+shift+l
wait_for 10 window_shown "^User/Branch Order Value Limits" || fail "Ctrl+Shift+L opened no sheet"
wait_for 10 taken 5122 1 || fail "the manager's limits asked for no branches"
limits=$(xdotool search --onlyvisible --name "^User/Branch Order Value Limits" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$limits")"
text_in() { pixels dark $((X + $1)) $((Y + $2)) "$3" "$4"; }
branch_shown() { (($(text_in 78 46 60 18) > 5)); }
wait_for 10 branch_shown || fail "the manager's limits show no branch"
sleep 1
grab 21-manager-limits
(($(text_in 10 467 810 31) == 0)) || fail "the manager's limits still show a status"
key Escape
wait_for 10 focused "$frame" ||
  fail "the keyboard went to window $(xdotool getwindowfocus), not the main frame, after the sheet"
echo "manager's limits answered"

# His own market watch gets the future's row (F4, Tab, symbol, Tab, expiry, Enter).
key F4
key Tab; type_text USDINR; key Tab; type_text 01JAN2027; key Return
wait_for 10 keys_are "$on_rows" || fail "the manager's row left the keys in $(keys_at | tr '\t' ' ')"

# F3: the outstanding orders of the dealer 1001 (typed over the dealer, four Tabs after the
# expiry: the member's id is open to the manager of a member that trades and clears) are asked
# of the exchange (1040); the list comes up in front with the keys, and one Escape closes it.
asked=$(requests 1040)
key F3
wait_for 10 keys_in COutstandingOrdersInq || fail "F3 gave the outstanding orders no keys"
key Tab; type_text USDINR; key Tab; type_text 01JAN2027; key Tab Tab Tab Tab; type_text 1001
key Return
wait_for 10 taken 1040 $((asked + 1)) || fail "the manager's outstanding orders were not asked"
wait_for 10 keys_are $'COutstandingOrdersInq\tCGGrid' ||
  fail "the outstanding orders' list has not the keys: $(keys_at | tr '\t' ' ')"
grab 25-manager-outstanding-orders
escape_from COutstandingOrdersInq 1 "$on_rows"
echo "outstanding orders answered by the exchange in front with the keys, closed with one Escape"

sweep_windows manager
new_row 01FEB2027 1002

kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
echo "PASSED"
