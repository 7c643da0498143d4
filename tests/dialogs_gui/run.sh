#!/usr/bin/env bash
# One GUI scenario: run.sh CLIENT SCENARIO DRIVER, inside xvfb-run. A person (this
# script, through xdotool) answers the dialog the client shows; the client's
# answer is checked against what that person did. Paths are compared as
# UTF-16 bytes made by iconv.
set -euo pipefail
client="$1"
scenario="$2"
driver="$3"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /tmp/dialogs-gui.XXXXXX)"
client_pid=
trap '[[ -n "${client_pid:-}" ]] && kill "$client_pid" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=person.sh
source "$here/person.sh"

# The toolkit keeps its settings and recent files in the scratch folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
mkdir -p "$HOME"

files="$work/files"  # a.txt and B.PNG, nothing else
mkdir -p "$files"
touch "$files/a.txt" "$files/B.PNG"
types=(--filter "Text files" "*.txt" --filter "Images" "*.png")

# cancel KIND KEYS...: the dialog is left with the given keys.
cancel() {
  local kind="$1" title
  shift
  case "$kind" in
    open) title=Open ;;
    save) title="Save As" ;;
    folder) title="Select Folder" ;;
  esac
  start_client "$kind" --folder "$files" "${types[@]}" --index 1 --combo-label Kind --combo-item one \
    --combo-item two --combo-index 1
  focus "$(wait_window "$title")"
  press "$@"
  finish
  expect_cancelled 1
}

# pick_in_combo ITEMS PRESELECTED KEY EXPECTED: the person moves the combo
# box with KEY, names the file and saves.
pick_in_combo() {
  start_client save --folder "$files" "${types[@]}" --index 1 --combo-label "&Encoding" \
    --combo-items "$1" --combo-index "$2"
  focus "$(wait_window "Save As")"
  press alt+e "$3" alt+n
  write picked
  confirm
  finish
  expect_path "$files/picked.txt"
  expect combo_index "$4"
}

case "$scenario" in
  cancel-open-escape) cancel open Escape ;;
  cancel-open-button) cancel open alt+c ;;
  cancel-save-escape) cancel save Escape ;;
  cancel-save-button) cancel save alt+c ;;
  cancel-folder-escape) cancel folder Escape ;;
  cancel-folder-button) cancel folder alt+c ;;

  open-name-forms)
    # A bare name typed resolves inside the initial folder, in each form.
    for form in 0 1 3; do
      start_client open --folder "$files" --form "$form"
      focus "$(wait_window Open)"
      press ctrl+l
      write a.txt
      confirm
      finish
      expect return 1
      expect result 1
      if [[ $form == 3 ]]; then
        /usr/bin/python3 - "$(answer path)" "$files/a.txt" <<'PY' || fail "path $(answer path) is no URI of a.txt"
import sys
from urllib.parse import urlsplit, unquote
uri, path = bytes.fromhex(sys.argv[1]).decode("utf-16-le"), sys.argv[2]
parts = urlsplit(uri)
sys.exit(0 if uri.isascii() and parts.scheme == "file" and parts.netloc == "" and unquote(parts.path) == path else 1)
PY
      else
        expect_path "$files/a.txt"
      fi
    done
    ;;

  open-type-by-index)
    # The first file offered under "*.png" is B.PNG (case is ignored).
    start_client open --folder "$files" "${types[@]}" --index 2
    focus "$(wait_window Open)"
    press Return
    finish
    expect_path "$files/B.PNG"
    ;;

  open-type-by-list)
    # The person switches the type list from "Text files" to "Images".
    start_client open --folder "$files" "${types[@]}" --index 1
    focus "$(wait_window Open)"
    press Tab Down shift+Tab Home Return
    finish
    expect_path "$files/B.PNG"
    ;;

  folder-at-once)
    start_client folder --folder "$files"
    focus "$(wait_window "Select Folder")"
    press Return
    finish
    expect result 1
    expect_path "$files"
    ;;

  save-default-extension)
    start_client save --folder "$files" --filter Images "*.gif;*.png" "${types[@]}" --index 2
    focus "$(wait_window "Save As")"
    write new
    confirm
    finish
    expect result 1
    expect_path "$files/new.txt"
    ;;

  save-replace)
    # "a" becomes a.txt, which exists: the question comes; No keeps the
    # dialog open, Replace delivers the file.
    start_client save --folder "$files" "${types[@]}" --index 1
    chooser="$(wait_window "Save As")"
    focus "$chooser"
    write a
    confirm "Confirm Replace"
    focus "$(wait_window "Confirm Replace")"
    press alt+n
    wait_gone "Confirm Replace"
    focus "$chooser"
    confirm "Confirm Replace"
    focus "$(wait_window "Confirm Replace")"
    press alt+r
    finish
    expect result 1
    expect_path "$files/a.txt"
    ;;

  # "&" marks the label's mnemonic, as on Windows: Alt+E reaches the box.
  save-combo-pick) pick_in_combo 5 2 Down 3 ;;      # preselected 2, one down
  save-combo-limit) pick_in_combo 120 0 End 99 ;;   # of 120 items only 100 are offered

  owner)
    /usr/bin/xmessage -title dialog-owner owner &
    owner_pid=$!
    owner_id="$(wait_window dialog-owner)"
    start_client open --folder "$files" --owner "$owner_id"
    dialog="$(wait_window Open)"
    transient="$(/usr/bin/xprop -id "$dialog" WM_TRANSIENT_FOR)"
    [[ "${transient##* }" =~ ^0x ]] && (( ${transient##* } == owner_id )) ||
      fail "dialog is not transient for $owner_id: $transient"
    focus "$dialog"
    press Escape
    finish
    kill "$owner_pid"
    expect result 2
    ;;

  unicode-paths)
    # Blanks, accents and a character beyond the 16-bit plane (a surrogate
    # pair in UTF-16), in the folder and the file name.
    folder="$work/my files/Grüße ✓ 𝄞"
    mkdir -p "$folder"
    touch "$folder/naïve résumé 𝄞.txt"
    start_client open --folder "$folder"
    focus "$(wait_window Open)"
    press Return
    finish
    expect_path "$folder/naïve résumé 𝄞.txt"
    start_client folder --folder "$folder"
    focus "$(wait_window "Select Folder")"
    press Return
    finish
    expect_path "$folder"
    ;;

  open-missing-file | open-missing-folder)
    # A typed name that is not there is refused with a message; the chooser
    # stays open, and leaving it afterwards is a plain cancel.
    if [[ $scenario == open-missing-file ]]; then
      kind=open title=Open name=nothere.txt
    else
      kind=folder title="Select Folder" name=nonexistent
    fi
    start_client "$kind" --folder "$files"
    chooser="$(wait_window "$title")"
    focus "$chooser"
    press ctrl+l
    write "$name"
    confirm "Not Found"
    focus "$(wait_window "Not Found")"
    press Return
    wait_gone "Not Found"
    [[ ! -s "$work/client.out" ]] || fail "the chooser answered: $(tr '\n' ' ' <"$work/client.out")"
    focus "$chooser"
    leave
    finish
    expect_cancelled -7
    [[ ! -e "$files/$name" ]] || fail "$name was made"
    ;;

  save-folder-no-replace)
    # A save dialog picking folders keeps the overwrite option, yet a folder
    # is chosen, never replaced: no question comes.
    start_driver save-folder "$files"
    focus "$(wait_window "Select Folder")"
    confirm "Confirm Replace"
    none_visible "Confirm Replace"
    finish
    expect hresult 0x00000000
    expect path "$files"
    ;;

  chooser-gone-after-failure)
    # The run fails after the person closed the chooser; once the failure
    # reaches the caller, no window of it is left on the screen.
    start_driver open-throws "$files"
    focus "$(wait_window Open)"
    press Escape
    answered
    expect thrown "planted failure after the run"
    none_visible
    kill "$client_pid"
    wait "$client_pid" || true
    client_pid=
    ;;

  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "ok [$scenario]"
