#!/usr/bin/env bash
# End-to-end tests: the built program in a real terminal (tmux), driven the way a sysop drives it.
# Keys go in with send-keys (mouse clicks as the terminal's own mouse reports), the screen comes
# back with capture-pane, and every check waits for what the user would see, with a deadline.
#   tests/e2e/run.sh [BUILD-DIR]        (default build/; needs BUILD-DIR/tesserak and BUILD-DIR/data)
# Each scenario runs in a fresh temporary folder holding the data files. The suite uses its own
# tmux server (tmux -L) and kills it at the end. Without tmux it skips, saying so.
set -u
export LC_ALL=C.UTF-8
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
prog=$build/tesserak
data=$build/data

if ! command -v tmux >/dev/null 2>&1; then
  echo "e2e: SKIPPED - tmux is not installed (apt-get install tmux runs these tests)"
  exit 0
fi
[ -x "$prog" ] || { echo "e2e: $prog is missing; build first"; exit 1; }

term=tmux-256color
infocmp "$term" >/dev/null 2>&1 || term=screen
sock=tk-e2e-$$-$RANDOM
tmp=$(mktemp -d /tmp/tk-e2e-XXXXXX)
T() { tmux -L "$sock" "$@"; }
cleanup() {
  T kill-server >/dev/null 2>&1
  # tmux leaves the socket file of a killed server behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
  rm -rf "$tmp"
}
trap cleanup EXIT
# A session that lives as long as the suite, so the server does not exit (and race the next
# start) each time a scenario's session is killed.
T -f /dev/null new-session -d -s keeper -x 80 -y 25 "sleep 3600" || { echo "e2e: tmux cannot start"; exit 1; }

failures=0
scenario=""
dir=""

fail() {
  echo "FAIL [$scenario] $*"
  echo "---- screen:"
  screen
  echo "----"
  failures=$((failures + 1))
}

screen() { T capture-pane -p -t tk 2>/dev/null; }

# wait_for TEXT [SECONDS]: true once TEXT is on the screen.
wait_for() {
  local text=$1 limit=${2:-5} end
  end=$(($(date +%s%N) + limit * 1000000000))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    screen | grep -qF -- "$text" && return 0
    sleep 0.03
  done
  return 1
}

# wait_gone TEXT [SECONDS]: true once TEXT is no longer on the screen.
wait_gone() {
  local text=$1 limit=${2:-5} end
  end=$(($(date +%s%N) + limit * 1000000000))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    screen | grep -qF -- "$text" || return 0
    sleep 0.03
  done
  return 1
}

expect() { wait_for "$1" "${2:-5}" || fail "expected \"$1\" on the screen"; }
expect_gone() { wait_gone "$1" "${2:-5}" || fail "expected \"$1\" to leave the screen"; }
# expect_row N TEXT: screen row N (1-based) holds TEXT.
expect_row() {
  local n=$1 text=$2 end
  end=$(($(date +%s%N) + 5000000000))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    screen | sed -n "${n}p" | grep -qF -- "$text" && return 0
    sleep 0.03
  done
  fail "expected \"$text\" on row $n"
}
expect_file() {  # expect_file NAME TEXT: the file exists and holds TEXT
  local end=$(($(date +%s%N) + 5000000000))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    [ -f "$dir/$1" ] && grep -qF -- "$2" "$dir/$1" && return 0
    sleep 0.03
  done
  fail "expected $1 to hold \"$2\"; folder: $(ls "$dir" | tr '\n' ' ')"
}

keys() { T send-keys -t tk "$@"; }
type_text() { T send-keys -t tk -l -- "$1"; }

# click ROW COL [BUTTON]: a press and a release as an xterm terminal reports them
# (ESC [ M, button + 32, column + 32, row + 32); button 0 is the left one, 2 the right one.
click() {
  local row=$1 col=$2 button=${3:-0}
  keys -H 1b 5b 4d "$(printf %x $((32 + button)))" "$(printf %x $((32 + col)))" "$(printf %x $((32 + row)))"
  keys -H 1b 5b 4d 23 "$(printf %x $((32 + col)))" "$(printf %x $((32 + row)))"
}

# column_of TEXT / row_of TEXT: where TEXT first shows on the screen, 1-based, counted in
# characters (the screen is UTF-8); 0 when it is not there.
where() {
  local text=$1 line n=0 prefix
  while IFS= read -r line; do
    n=$((n + 1))
    if [[ $line == *"$text"* ]]; then
      prefix=${line%%"$text"*}
      echo "$n $((${#prefix} + 1))"
      return
    fi
  done < <(screen)
  echo "0 0"
}
column_of() { local w; w=$(where "$1"); echo "${w#* }"; }
row_of() { local w; w=$(where "$1"); echo "${w% *}"; }

# start NAME [COLS ROWS [ARGS...]]: a fresh folder (kept with "keep") and the program in it.
start() {
  local name=$1 cols=${2:-80} rows=${3:-25}
  shift 3 2>/dev/null || shift $#
  scenario=$name
  if [ "${keep_folder:-0}" = 1 ]; then
    keep_folder=0
  else
    dir=$tmp/$name
    mkdir -p "$dir"
    cp "$data"/TESSERA2.API "$data"/TESSERA2.HLP "$data"/TESSERA2.TDL "$dir"/
  fi
  T kill-session -t tk >/dev/null 2>&1
  local args="" a
  for a in "$@"; do args+=" '$a'"; done
  T new-session -d -s tk -x "$cols" -y "$rows" -c "$dir" \
    "env ${extra_env:-} TERM=$term SHELL=/bin/sh '$prog'$args; echo \"[exit \$?]\"; sleep 600"
  T set-option -t tk status off >/dev/null
}

# start_in_shell NAME [COLS ROWS]: like start, but the program is typed into an interactive sh in
# the pane, so the pane outlives it: its exit status shows as "[exit N]" and the terminal it left
# behind can be looked at. The program's pid lands in tk.pid, and every byte it sends the
# terminal in tty.out.
start_in_shell() {
  local cols=${2:-80} rows=${3:-25}
  start "$1" "$cols" "$rows"
  T kill-session -t tk >/dev/null 2>&1
  T new-session -d -s tk -x "$cols" -y "$rows" -c "$dir" "env PS1='$ ' TERM=$term /bin/sh"
  T set-option -t tk status off >/dev/null
  wait_for '$' || fail "the shell did not start"
  T pipe-pane -t tk "cat >>'$dir/tty.out'"
  type_text "sh -c 'echo \$\$ >tk.pid; exec env SHELL=/bin/sh \"\$0\"' '$prog'; echo \"[exit \$?]\""
  keys Enter
}

# The start-up screen: the first wait is over once the status line and the open File menu show.
started() {
  expect "Tesserak 2.19" 10
  expect "Project: NONE"
  expect "New...          Ctrl+N"
}

# set_editor COMMAND: Setup, Output settings, the editor field set to COMMAND, accepted.
set_editor() {
  keys M-s
  keys o
  expect "Output Settings"
  keys M-e
  type_text "$1"
  keys F10
  expect_gone "Output Settings"
}

# Leaves the program by F10 (answering the exit question when it comes) and checks the banner.
leave() {
  keys F10
  if wait_for "Exit Without Saving?" 2; then keys y; fi
  expect "goodbye!"
  expect "[exit 0]"
}

# ---------------------------------------------------------------------------------------------

test_startup_and_menus_by_keyboard() {
  start startup
  started
  expect_row 1 "File  Header  Footer  Text  Preview  Setup"
  expect_row 25 "Color: Y  Dir: 0"
  expect "Message Window"
  keys Right
  expect "Apply defaults"
  expect "Colors...   F2"
  keys Right
  expect "Colors...   F5"
  keys Right
  expect "Import file..."
  keys Right
  expect "Preview bulletin Ctrl+V"
  keys Right
  expect "Output settings..."
  keys Right
  expect "Save & generate Ctrl+S"
  keys Escape
  expect_gone "Save & generate Ctrl+S"
  leave
}

test_menus_by_mouse() {
  start mouse
  started
  keys Escape
  expect_gone "New...          Ctrl+N"
  click 1 "$(column_of Setup)"
  expect "Directories..."
  local r c
  r=$(row_of "Directories...")
  c=$(column_of "Directories...")
  click "$r" "$c"
  expect "Directories Setup"
  keys Escape
  expect_gone "Directories Setup"
  # The right button leaves the preview.
  keys C-v
  expect "Press [ENTER] or Right Mouse Button..."
  click 5 5 2
  expect_gone "Press [ENTER] or Right Mouse Button..."
  leave
}

# Every form opens over the screen and closes when accepted; what was typed into the header and
# footer texts shows in the preview and lands in the display file of the save.
test_every_form_and_save() {
  start forms
  started
  keys Escape
  local entry
  # F2-F7 open the box forms; F10 accepts each.
  for entry in "F2:Header Colors" "F3:Header Style" "F5:Footer Colors" "F6:Footer Style"; do
    keys "${entry%%:*}"
    expect "─ ${entry#*:} ─"
    keys F10
    expect_gone "─ ${entry#*:} ─"
  done
  keys F4
  expect "Header Text"
  type_text "News of the week"
  keys F10
  expect_gone "Header Text"
  keys F7
  expect "Footer Text"
  type_text "See you online"
  keys F10
  expect_gone "Footer Text"
  # The forms of the menus, opened with the menu's hot letters.
  for entry in "t:c:Text Colors" "s:h:Header Defaults" "s:f:Footer Defaults" "s:t:Text Defaults" \
    "s:d:Directories Setup" "s:o:Output Settings"; do
    IFS=: read -r menu item title <<<"$entry"
    keys F9  # nothing, as it should be
    keys M-"$menu"
    keys "$item"
    expect "─ $title ─"
    keys F10
    expect_gone "─ $title ─"
  done
  # A new bulletin named NEWS (the changed one may be dropped), then save and generate.
  keys M-f
  keys n
  expect "Lose Current Bulletin?"
  keys y
  expect "─ New Bulletin ─"
  type_text "NEWS"
  keys F10
  expect_gone "─ New Bulletin ─"
  expect "Project: NEWS"
  keys C-v
  expect "Press [ENTER] or Right Mouse Button..."
  keys Enter
  expect_gone "Press [ENTER] or Right Mouse Button..."
  keys F4
  expect "Header Text"
  type_text "News of the week"
  keys F10
  expect_gone "Header Text"
  keys C-v
  expect "News of the week"
  keys Enter
  expect_gone "Press [ENTER] or Right Mouse Button..."
  keys C-s
  expect "Saved NEWS.TK..."
  expect_file NEWS.TK "News of the week"
  expect_file NEWS.BBS "News of the week"
  leave
}

test_file_picker_loads_a_bulletin() {
  start picker-make
  started
  keys Escape
  keys C-n
  expect "New Bulletin"
  type_text "PICKED"
  keys F10
  expect "Project: PICKED"
  keys F4
  expect "Header Text"
  type_text "Loaded back"
  keys F10
  expect_gone "Header Text"
  keys C-s
  expect "Saved PICKED.TK..."
  leave
  keep_folder=1
  start picker
  started
  keys Escape
  keys C-l
  expect "PICKED.TK"
  local r c
  r=$(row_of "PICKED.TK")
  c=$(column_of "PICKED.TK")
  click "$r" "$c"
  keys Enter
  expect "Project: PICKED"
  keys C-v
  expect "Loaded back"
  keys Escape
  expect_gone "Press [ENTER] or Right Mouse Button..."
  leave
}

# The editor command is set through the output-settings form; F8 runs it on the body work file
# and the preview shows the line it added.
test_editor_round_trip() {
  start editor
  printf '#!/bin/sh\nprintf "Written by the editor\\r\\n" >> "$1"\n' >"$dir/ed.sh"
  chmod +x "$dir/ed.sh"
  started
  keys Escape
  set_editor "./ed.sh"
  keys F8
  expect "Project: NONE"
  keys C-v
  expect "Written by the editor"
  keys Enter
  expect_gone "Press [ENTER] or Right Mouse Button..."
  # The body changed, so leaving asks first; "No" stays in the program.
  keys F10
  expect "Exit Without Saving?"
  keys n
  expect_gone "Exit Without Saving?"
  expect "Project: NONE"
  keys F10
  expect "Exit Without Saving?"
  keys y
  expect "goodbye!"
  expect "[exit 0]"
  [ ! -e "$dir/TESSERA2.DTA" ] || fail "the body work file was left behind"
}

# Under the suite's UTF-8 locale a real editor (vi) edits the body as UTF-8: what is typed there
# is stored as code page 437 in the bulletin file and shows as the same characters in a
# code-style-6 (UTF-8) display file.
test_editor_speaks_utf8() {
  start editor-utf8
  started
  keys Escape
  set_editor "vi -u NONE -N -n"
  keys M-f
  keys n
  expect "─ New Bulletin ─"
  type_text "NEWS"
  keys F10
  expect_gone "─ New Bulletin ─"
  expect "Project: NEWS"
  keys F8
  expect "TESSERA2.UTF" 10
  keys i
  type_text "═══ Welcome ═══ café"
  keys Escape
  type_text ":wq"
  keys Enter
  expect_gone "TESSERA2.UTF" 10
  expect "Project: NEWS" 10
  local n=0
  while [ -e "$dir/TESSERA2.UTF" ] && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done
  [ ! -e "$dir/TESSERA2.UTF" ] || fail "the editor's copy was left behind"
  keys C-s
  expect "Saved NEWS.TK..."
  LC_ALL=C grep -qF "$(printf '\315\315\315 Welcome \315\315\315 caf\202')" "$dir/NEWS.TK" ||
    fail "NEWS.TK does not hold the code page 437 bytes: $(od -c "$dir/NEWS.TK" | tail -5)"
  leave
  # The same bulletin written in code style 6 by an automatic run: UTF-8 again, once.
  python3 - "$dir/TESSERA2.CFG" <<'PY'
import sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
b[1278:1280] = (6).to_bytes(2, 'little')
open(p, 'wb').write(b)
PY
  (cd "$dir" && "$prog" /ANEWS >/dev/null 2>&1) || fail "the automatic run failed"
  grep -qF "═══ Welcome ═══ café" "$dir/NEWS.BBS" ||
    fail "NEWS.BBS (code style 6) does not show the characters: $(od -c "$dir/NEWS.BBS" | head -20)"
}

# Save as under a new name writes that bulletin and its display file; the OS shell hands the
# terminal over and the screen comes back when the shell ends.
test_save_as_and_os_shell() {
  start saveas
  started
  keys Escape
  keys M-f
  keys a
  expect "─ Save As ─"
  type_text "COPY"
  keys F10
  expect_gone "─ Save As ─"
  expect "Project: COPY"
  expect_file COPY.TK "COPY"
  [ -f "$dir/COPY.BBS" ] || fail "save as wrote no display file"
  keys M-f
  keys o
  expect_gone "Project: COPY"
  # The shell starts on a clean screen that says how to come back.
  expect_row 1 "Type exit to return to Tesserak"
  type_text 'echo shell-was-$((1 + 1))'
  keys Enter
  expect "shell-was-2"
  type_text "exit"
  keys Enter
  expect "Project: COPY"
  expect_row 1 "File  Header  Footer  Text  Preview  Setup"
  leave
}

# A hangup or a quit signal ends the program with status 128 + n and leaves the terminal as the
# shell had it: cooked and echoing, the normal screen, the cursor shown, no mouse reports.
test_end_signals_leave_a_sane_terminal() {
  local entry sig status
  for entry in HUP:129 QUIT:131; do
    sig=${entry%%:*}
    status=${entry#*:}
    start_in_shell "signal-$sig"
    started
    kill -"$sig" "$(cat "$dir/tk.pid")"
    expect "[exit $status]"
    local flags
    flags=$(T display -p -t tk '#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_button_flag}')
    [ "$flags" = "0 1 0 0" ] || fail "after SIG$sig alternate screen, cursor, mouse flags are $flags, not 0 1 0 0"
    type_text "echo \"[modes \$(stty -a | tr ' ;' '\n\n' | grep -Ex -- '-?(isig|icanon|echo)' | paste -sd ' ')]\""
    keys Enter
    expect "[modes isig icanon echo]"
  done
}

# A terminate signal while the editor has the terminal ends the editor too, and the shell gets
# its terminal back as it was, not in the editor's raw modes on its other screen.
test_end_signal_during_the_editor() {
  start_in_shell signal-editor
  printf '#!/bin/sh\necho $$ >editor.pid\nstty -icanon -echo\nprintf "\\033[?1049h\\033[?1000h"\necho EDITOR-RAW\nsleep 30\n' >"$dir/raw.sh"
  chmod +x "$dir/raw.sh"
  started
  keys Escape
  set_editor "./raw.sh"
  keys F8
  expect "EDITOR-RAW"
  kill -TERM "$(cat "$dir/tk.pid")"
  expect "[exit 143]" 10
  kill -0 "$(cat "$dir/editor.pid")" 2>/dev/null && fail "the editor still runs after SIGTERM"
  local flags
  flags=$(T display -p -t tk '#{alternate_on} #{mouse_any_flag}')
  [ "$flags" = "0 0" ] || fail "after SIGTERM in the editor alternate screen, mouse flags are $flags, not 0 0"
  type_text "echo \"[modes \$(stty -a | tr ' ;' '\n\n' | grep -Ex -- '-?(icanon|echo)' | paste -sd ' ')]\""
  keys Enter
  expect "[modes icanon echo]"
}

# Killed (SIGKILL) while the UTF-8 editor runs: the body work file is as it was, the editor's copy
# holds what the editor wrote, and the next start keeps that copy as TESSERA2.USV and says so.
test_kill_during_the_utf8_editor() {
  start_in_shell kill-editor
  printf '#!/bin/sh\necho $$ >editor.pid\nprintf "edited caf\\303\\251\\n" >>"$1"\necho EDITOR-WROTE\nsleep 30\n' >"$dir/wr.sh"
  chmod +x "$dir/wr.sh"
  started
  keys Escape
  set_editor "./wr.sh"
  keys F8
  expect "EDITOR-WROTE"
  kill -KILL "$(cat "$dir/tk.pid")"
  expect "[exit 137]" 10
  kill "$(cat "$dir/editor.pid")" 2>/dev/null
  [ -f "$dir/TESSERA2.DTA" ] && [ ! -s "$dir/TESSERA2.DTA" ] || fail "TESSERA2.DTA changed while the editor ran"
  grep -qF "edited café" "$dir/TESSERA2.UTF" || fail "the editor's copy lost what it wrote"
  keep_folder=1
  start kill-editor
  started
  expect "Unsaved Edit Kept As TESSERA2.USV"
  grep -qF "edited café" "$dir/TESSERA2.USV" || fail "TESSERA2.USV does not hold the edit"
  [ ! -e "$dir/TESSERA2.UTF" ] || fail "the copy stayed where the next edit writes"
  leave
}

# Ctrl+C and Ctrl+\ typed into the editor end the editor, not the program; Ctrl+C in the OS shell
# stays with the shell.
test_outside_programs_keep_ctrl_c() {
  start outside-keys
  # Each run of the editor shows its own number, so a wait cannot be met by the one before.
  printf '#!/bin/sh\nn=$(($(cat runs 2>/dev/null || echo 0) + 1))\necho $n >runs\necho "EDITOR-WAITING-$n"\nread line\n' >"$dir/wait.sh"
  chmod +x "$dir/wait.sh"
  started
  keys Escape
  set_editor "./wait.sh"
  local n=0 key
  for key in 03 1c; do  # Ctrl+C, Ctrl+\
    n=$((n + 1))
    keys F8
    expect "EDITOR-WAITING-$n"
    keys -H "$key"
    # The editor ended by its signal is a failed command: its words stay until a key is
    # pressed, then Tesserak comes back and names what happened.
    expect "Press a key to return to Tesserak"
    keys x
    expect "Project: NONE"
    expect_row 1 "File  Header  Footer  Text  Preview  Setup"
    expect "Ended By Signal"
  done
  keys M-f
  keys o
  expect_gone "Project: NONE"
  keys -H 03
  type_text 'echo shell-still-$((2 + 3))'
  keys Enter
  expect "shell-still-5"
  type_text "exit"
  keys Enter
  expect "Project: NONE"
  leave
}

# With the default editor TED missing, as on any Linux machine, F8 runs the sysop's $EDITOR; an
# editor that fails keeps its words on the screen until a key, and the message window names it.
test_editor_fallback_and_failure() {
  extra_env="-u VISUAL EDITOR=./myeditor.sh"
  start editor-fallback
  extra_env=""
  printf '#!/bin/sh\necho "MY-EDITOR-RAN on $1"\nread line\n' >"$dir/myeditor.sh"
  printf '#!/bin/sh\necho "BROKEN-EDITOR says no"\nexit 3\n' >"$dir/broken.sh"
  chmod +x "$dir/myeditor.sh" "$dir/broken.sh"
  started
  keys Escape
  keys F8
  # The suite runs under a UTF-8 locale: the editor gets the body's UTF-8 copy.
  expect "MY-EDITOR-RAN on TESSERA2.UTF"
  keys Enter
  expect "Project: NONE"
  set_editor "./broken.sh"
  keys F8
  expect "BROKEN-EDITOR says no"
  expect "Press a key to return to Tesserak"
  keys x
  expect "Editor ./broken.sh Failed (3): Set It In Setup, Output"
  leave
}

test_help() {
  start help
  started
  # With the File menu open, F1 shows the page of the highlighted entry; with no menu open, the
  # program's own help page.
  keys F1
  expect "New bulletin (Ctrl+N)"
  keys Escape
  expect_gone "New bulletin (Ctrl+N)"
  keys Escape
  expect_gone "New...          Ctrl+N"
  keys F1
  expect "─ Tesserak Help ─"
  keys Escape
  expect_gone "─ Tesserak Help ─"
  leave
}

test_large_terminal() {
  start large 120 40
  started
  expect_row 25 "Tesserak 2.19"
  # Beyond the 80 x 25 screen the terminal stays blank.
  local beyond
  beyond=$(screen | sed -n '26,40p' | tr -d ' \n')
  [ -z "$beyond" ] || fail "rows below the screen are not blank: $beyond"
  leave
}

# 80 x 24, the size most terminals open at: the program asks the terminal to grow. tmux ignores
# the request, so the request screen shows; each of its keys ends the program in order, and once
# the window is large enough the program is usable.
test_standard_terminal() {
  local request="Please enlarge the terminal to at least 80 x 25 (now 80 x 24). F10 or Esc quits."
  local key status
  for key in F10:0 Escape:0 C-c:130; do
    status=${key#*:}
    key=${key%:*}
    start_in_shell "standard-$key" 80 24
    expect "$request" 10
    keys "$key"
    expect "[exit $status]"
    grep -qF $'\e[8;25;80t' "$dir/tty.out" || fail "after $key: the terminal was not asked to grow to 80 x 25"
    # A terminal that did not take the request is not sent back to a size it already has.
    grep -qF $'\e[8;24;80t' "$dir/tty.out" && fail "after $key: a size was put back that never changed"
    [ -e "$dir/TESSERA2.DTA" ] && fail "after $key: the body work file was left behind"
    if [ "$status" = 0 ]; then expect "goodbye!"; fi
  done
  start standard 80 24
  if [ "$(T display -p -t tk '#{window_height}')" = 24 ]; then
    expect "$request" 10
    T resize-window -t tk -x 80 -y 25
  fi
  started
  leave
}

# Unsaved work at the request: F10 or Esc asks first, any key but Q goes back to waiting, and the
# work is there once the terminal is large again; Q quits without saving, as the exit question's
# Yes does, and nothing is said about a body work file that never was.
test_unsaved_work_at_the_enlarge_request() {
  local request="Please enlarge the terminal to at least 80 x 25 (now 80 x 24). F10 or Esc quits."
  local question="Unsaved changes: Q quit without saving, any other key waits"
  start_in_shell unsaved-enlarge
  started
  keys Escape
  keys F4
  expect "Header Text"
  type_text "News of the week"
  keys F10
  expect_gone "Header Text"
  T resize-window -t tk -x 80 -y 24
  expect "$request"
  keys Escape
  expect "$question"
  keys x
  expect "$request"
  T resize-window -t tk -x 80 -y 25
  expect_gone "$request"
  keys F4
  expect "News of the week"
  keys F10
  expect_gone "Header Text"
  T resize-window -t tk -x 80 -y 24
  expect "$request"
  keys F10
  expect "$question"
  keys q
  expect "[exit 0]"
  expect "goodbye!"
  screen | grep -qF "TESSERA2.DTA" && fail "a body work file is named that is not there"
}

test_too_small_terminal() {
  start small 60 20
  # The short request fits the 60 columns: the terminal breaks no line of it.
  expect_row 1 "Enlarge to 80x25 (now 60x20). F10 quits." 10
  [ -z "$(screen | sed -n 2p | tr -d ' ')" ] || fail "the request runs on to a second row"
  keys x  # ignored while the request shows
  T resize-window -t tk -x 80 -y 25
  started
  expect_gone "Enlarge to"
  leave
}

tests="test_startup_and_menus_by_keyboard test_menus_by_mouse test_every_form_and_save
  test_file_picker_loads_a_bulletin test_editor_round_trip test_editor_speaks_utf8
  test_save_as_and_os_shell
  test_end_signals_leave_a_sane_terminal test_end_signal_during_the_editor
  test_kill_during_the_utf8_editor
  test_outside_programs_keep_ctrl_c
  test_editor_fallback_and_failure test_help
  test_large_terminal test_standard_terminal test_unsaved_work_at_the_enlarge_request
  test_too_small_terminal"
[ $# -ge 2 ] && tests=${*:2}
started_at=$(date +%s)
for t in $tests; do
  before=$failures
  $t
  if [ "$failures" = "$before" ]; then echo "ok   $t"; else echo "FAIL $t"; fi
  T kill-session -t tk >/dev/null 2>&1
done
echo "e2e: $failures failure(s), $(($(date +%s) - started_at)) s"
[ "$failures" = 0 ]
