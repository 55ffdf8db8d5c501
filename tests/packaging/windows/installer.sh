#!/bin/sh
# The installer as a user runs it, in a Wine prefix of its own: it installs
# silently for the user, the installed program starts and shows its window,
# the uninstaller is in the list of installed programs and removes
# everything but the user's settings.
#
#   tests/packaging/windows/installer.sh BUILD_FOLDER
set -eu

root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$1
run="$root/scripts/wine-run.sh --prefix $build/wine-installer"
export WINEPREFIX=$build/wine-installer
setup=$(ls "$build"/Fretlane-*-setup.exe 2>/dev/null | head -1)
[ -n "$setup" ] || { echo "no Fretlane-*-setup.exe in $build (scripts/windows.sh builds it)"; exit 1; }

fail() {
  echo "installer: $*" >&2
  exit 1
}

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Fretlane'
$run --start
trap '$run --stop' EXIT
users=$WINEPREFIX/drive_c/users/$(id -un)
folder=$users/AppData/Local/Programs/Fretlane
settings=$users/AppData/Roaming/Fretlane/Fretlane.conf
rm -rf "$folder" "$(dirname "$settings")"

$run "$setup" /S || fail "the silent install failed ($?)"
for file in Fretlane.exe LICENSE.txt Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "no $file in $folder"
done
[ -f "$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Fretlane.lnk" ] ||
  fail "no Start menu entry"
entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
for value in DisplayName DisplayVersion UninstallString QuietUninstallString InstallLocation; do
  printf "%s\n" "$entry" | grep -q "^ *$value " || fail "no $value in $key: $entry"
done
uninstall=$(printf "%s\n" "$entry" | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')

# Starts the installed program and waits for its window.
start() {
  $run "$folder/Fretlane.exe" &
  program=$!
  shown=
  for _ in $(seq 200); do
    if xdotool search --name '^Fretlane - ' >/dev/null 2>&1; then
      shown=yes
      break
    fi
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$shown" ] || fail "the installed program showed no window"
}

# Waits for the program started last to end (about 30 s at most); its exit
# status, or 124 when it still runs.
ended() {
  for _ in $(seq 300); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program" 2>/dev/null && return 124
  wait "$program"
}

# The installed program starts and shows its window; the close box's
# request ends it with its place saved among the settings.
start
# As the close box does (taskkill without /F asks the window to close).
wine taskkill /IM Fretlane.exe >/dev/null 2>&1 || fail "taskkill found no Fretlane.exe"
wait "$program" || fail "the installed program ended with $?"
grep -q '^WindowPlace=' "$settings" || fail "the window's place was not saved in $settings"

# An update while the program runs: the installer closes it as the
# session's end does (its place saved), then replaces it. The installed
# program is made to differ from the installer's first.
printf 'x' >>"$folder/Fretlane.exe"
rm -f "$settings"
start
$run "$setup" /S || fail "the silent install over the running program failed ($?)"
ended || fail "the program the installer found running ended with $? (124: it still runs)"
cmp -s "$folder/Fretlane.exe" "$build/package/Fretlane.exe" ||
  fail "the installer left the program it found running in place"
grep -q '^WindowPlace=' "$settings" || fail "the program closed by the installer saved no place"

# The uninstaller, as the list of installed programs runs it silently.
case "$uninstall" in
  \"*\"" /S") ;;
  *) fail "QuietUninstallString is not a quoted program and /S: $uninstall" ;;
esac
uninstaller=${uninstall#\"}
uninstaller=${uninstaller%\" /S}
$run "$uninstaller" /S || fail "the uninstaller failed ($?)"
# It copies itself elsewhere and finishes from there.
for _ in $(seq 100); do
  [ -e "$folder" ] || break
  sleep 0.1
done
[ ! -e "$folder" ] || fail "left behind: $(ls -A "$folder")"
[ ! -e "$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Fretlane.lnk" ] ||
  fail "the Start menu entry is left"
! wine reg query "$key" >/dev/null 2>&1 || fail "$key is left"
[ -f "$settings" ] || fail "the settings went with the program"

# Uninstalling while the program runs: it is closed as the session's end
# does, then everything but the settings goes.
$run "$setup" /S || fail "the silent install failed ($?)"
rm -f "$settings"
start
$run "$uninstaller" /S || fail "the uninstaller failed ($?)"
for _ in $(seq 300); do
  [ -e "$folder" ] || break
  sleep 0.1
done
[ ! -e "$folder" ] || fail "uninstalled while it ran, left behind: $(ls -A "$folder")"
ended || fail "the program the uninstaller found running ended with $? (124: it still runs)"
! wine reg query "$key" >/dev/null 2>&1 || fail "$key is left"
grep -q '^WindowPlace=' "$settings" || fail "the program closed by the uninstaller saved no place"
echo "installed, started, updated and uninstalled while running, uninstalled; the settings kept"
