# Helpers for the GUI scenarios: a person at the keyboard of a private X
# server (xvfb-run), driving the dialogs client. Sourced by run.sh.
#
# No window manager runs, so a window gets the keyboard only when given it
# (windowfocus --sync). Waits poll for a state and give up after 20 s with a
# message and a screenshot; nothing waits a fixed time.

wait_limit=20

fail() {
  echo "FAIL [$scenario]: $*" >&2
  local shot="${DIALOGS_GUI_SHOTS:-/tmp}/dialogs-gui-$scenario.png"
  /usr/bin/import -window root "$shot" 2>/dev/null && echo "screen: $shot" >&2
  [[ -s "$work/client.err" ]] && grep -v -e dconf -e '^$' "$work/client.err" >&2
  [[ -n "${client_pid:-}" ]] && kill "$client_pid" 2>/dev/null
  exit 1
}

# start_client open|save|folder [options]: the client in the background.
start_client() { start_program "$client" "$@"; }

# start_driver save-folder|open-throws FOLDER: the chooser driver instead.
start_driver() { start_program "$driver" "$@"; }

start_program() {
  "$@" >"$work/client.out" 2>"$work/client.err" &
  client_pid=$!
}

# wait_window TITLE: the id of the visible window with exactly that title.
wait_window() {
  local id
  id="$(/usr/bin/timeout "$wait_limit" /usr/bin/xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null |
    head -n 1)" || true
  [[ -n "$id" ]] || fail "no window \"$1\" after ${wait_limit} s"
  echo "$id"
}

# focus ID: give the window the keyboard, as a window manager would.
focus() { /usr/bin/xdotool windowfocus --sync "$1" || fail "cannot focus window $1"; }

# press KEY...: keys at a person's pace, so each lands after the last.
press() { /usr/bin/xdotool key --delay 120 "$@"; }

# write TEXT: typed into the focused widget.
write() { /usr/bin/xdotool type --delay 40 -- "$1"; }

# wait_gone TITLE: until no visible window has that title.
wait_gone() {
  local deadline=$((SECONDS + wait_limit))
  while /usr/bin/xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "window \"$1\" still open after ${wait_limit} s"
    sleep 0.1
  done
}

# confirm [TITLE]: Return in the focused dialog, and again when nothing came
# of it within a second (the chooser may still be taking in the name just
# typed), until the client has answered or a window TITLE has appeared.
confirm() { keep_pressing Return "$@"; }

# leave: Escape until the client has answered (the first may only close the
# chooser's location bar).
leave() { keep_pressing Escape; }

keep_pressing() {
  local key="$1" deadline=$((SECONDS + wait_limit)) step
  while ((SECONDS < deadline)); do
    press "$key"
    for step in {1..10}; do
      [[ -s "$work/client.out" ]] && return 0
      [[ -n "${2:-}" ]] && /usr/bin/xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1 && return 0
      sleep 0.1
    done
  done
  fail "$key brought nothing within ${wait_limit} s"
}

# answered: until the program has written its answer.
answered() {
  local deadline=$((SECONDS + wait_limit))
  until [[ -s "$work/client.out" ]]; do
    ((SECONDS < deadline)) || fail "no answer after ${wait_limit} s"
    sleep 0.1
  done
}

# none_visible [TITLE]: no window with that title (without one: no window
# but the root) is on the screen now.
none_visible() {
  local root ids
  root="$(/usr/bin/xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')"
  ids="$(/usr/bin/xdotool search --onlyvisible --name "^${1:-.*}\$" 2>/dev/null | grep -vx "$((root))")" || true
  [[ -z "$ids" ]] || fail "still on screen: ${1:-a window} ($ids)"
}

# finish: waits for the client to end and reads its answer.
finish() {
  /usr/bin/timeout "$wait_limit" /usr/bin/tail --pid="$client_pid" -f /dev/null ||
    fail "the dialog was still open after ${wait_limit} s"
  wait "$client_pid" || fail "client exited with $?"
  client_pid=
}

# answer KEY: the value of one line of the client's answer.
answer() { sed -n "s/^$1=//p" "$work/client.out"; }

# expect KEY VALUE
expect() {
  local got
  got="$(answer "$1")"
  [[ "$got" == "$2" ]] || fail "$1 is \"$got\", expected \"$2\" (answer: $(tr '\n' ' ' <"$work/client.out"))"
}

# utf16 TEXT: the UTF-16LE bytes of a UTF-8 text in hex, as iconv sees them.
utf16() { printf '%s' "$1" | /usr/bin/iconv -f UTF-8 -t UTF-16LE | /usr/bin/od -An -v -tx1 | tr -d ' \n'; }

# expect_path TEXT: the delivered path is exactly that text in UTF-16.
expect_path() { expect path "$(utf16 "$1")"; }

# expect_cancelled COMBO_INDEX: return 1, result 2, nothing else written.
expect_cancelled() {
  expect return 1
  expect result 2
  expect path untouched
  expect combo_index "$1"
}
