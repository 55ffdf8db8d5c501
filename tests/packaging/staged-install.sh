#!/usr/bin/env bash
# cmake --install into a staging directory (DESTDIR), for the /usr prefix
# and the default /usr/local: every file lands where a freedesktop desktop
# looks for it, and what refers to what (launchable, Exec, Icon) resolves.
# Usage: staged-install.sh SOURCE_DIR BUILD_DIR WORK_DIR APP_ID
source "$(dirname "$0")/lib.sh"
src=$1
build=$2
work=$3
id=$4

rm -rf "$work"
mkdir -p "$work"
for prefix in /usr /usr/local; do
  stage=$work/stage$(tr / _ <<<"$prefix")
  if DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    ok "cmake --install --prefix $prefix"
  else
    fail "cmake --install --prefix $prefix"
    cat "$work/install.log"
    continue
  fi
  root=$stage$prefix
  while read -r f; do
    check "$prefix/$f installed" test -f "$root/$f"
  done < <(expected_files "$src" "$id")
  check "nothing installed outside $prefix" test -z "$(cd "$stage" && find . -type f ! -path ".$prefix/*")"

  # The launcher: the desktop entry's Exec is the installed program, found
  # on PATH as a desktop would.
  desktop=$root/share/applications/$id.desktop
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  check "Exec=$exec_name runs $prefix/bin/$exec_name" \
    test "$(PATH=$root/bin command -v "$exec_name")" = "$root/bin/$exec_name"
  check "$prefix/bin/$exec_name is executable" test -x "$root/bin/$exec_name"

  # The icon: the entry's Icon name in the hicolor theme, at every size.
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  for png in "$src"/resources/fretlane-*.png; do
    size=$(png_size "$png")
    check "Icon=$icon at $size" cmp -s "$png" "$root/share/icons/hicolor/$size/apps/$icon.png"
  done
  check "Icon=$icon scalable" test -f "$root/share/icons/hicolor/scalable/apps/$icon.svg"

  # The metainfo and the desktop entry it names, as installed.
  if out=$(appstreamcli validate-tree --no-net "$root" 2>&1); then
    ok "appstreamcli validate-tree finds the metainfo and its desktop entry"
  else
    fail "appstreamcli validate-tree finds the metainfo and its desktop entry"
    echo "$out"
  fi
  check "the installed desktop entry validates" quiet desktop-file-validate "$desktop"
done
rm -rf "$work"
finish
