#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo in packaging/: they pass the
# freedesktop validators and carry what a software centre shows. The
# changelog and the manual page name the project's version.
# Usage: desktop-metainfo.sh SOURCE_DIR APP_ID VERSION
source "$(dirname "$0")/lib.sh"
src=$1
id=$2
version=$3
desktop=$src/packaging/$id.desktop
metainfo=$src/packaging/$id.metainfo.xml

if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
  ok "desktop-file-validate passes $id.desktop"
else
  fail "desktop-file-validate passes $id.desktop"
  echo "$out"
fi

entry=$(sed -n '/^\[Desktop Entry\]$/,/^\[/p' "$desktop")
key() { sed -n "s/^$1=//p" <<<"$entry"; }
check_eq "Type" Application "$(key Type)"
check_eq "Name" Fretlane "$(key Name)"
check_eq "Exec" fretlane "$(key Exec)"
check_eq "Icon" fretlane "$(key Icon)"
check "Comment is set" test -n "$(key Comment)"
check "Keywords are set" test -n "$(key Keywords)"
categories=$(key Categories | tr ';' '\n')
for c in AudioVideo Audio Midi; do
  check "Categories has $c" has_line "$categories" "$c"
done

if out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
  ok "appstreamcli validate passes $id.metainfo.xml"
else
  fail "appstreamcli validate passes $id.metainfo.xml"
fi
echo "$out"

xml=$(cat "$metainfo")
# tag NAME: the text of the first <NAME ...>text</NAME> on one line.
tag() { sed -nE "s|.*<$1( [^>]*)?>([^<]*)</$1>.*|\\2|p" <<<"$xml" | head -n1; }
check_eq "component id" "$id" "$(tag id)"
check_eq "name" Fretlane "$(tag name)"
check_eq "metadata license" CC0-1.0 "$(tag metadata_license)"
check_eq "project license" MIT "$(tag project_license)"
check_eq "launchable is the desktop entry" "$id.desktop" "$(tag launchable)"
check_eq "provides the binary" fretlane "$(tag binary)"
check "has a summary" test -n "$(tag summary)"
check "has a description" grep -q '<description>' <<<"$xml"
check "has a content rating" grep -qE '<content_rating type="oars-[0-9.]+"' <<<"$xml"
check "the screenshot is docs/screenshot.png" grep -qE '^https?://.*/docs/screenshot\.png$' <<<"$(tag image)"
check "the screenshot has a caption" test -n "$(tag caption)"
check "desktop entry and metainfo name the same categories" \
  test "$(tr ' ' '\n' <<<"$(sed -nE 's|.*<category>([^<]*)</category>.*|\1|p' <<<"$xml")" | sort)" \
  = "$(sort <<<"$categories")"
newest=$(sed -nE 's|.*<release version="([^"]*)".*|\1|p' <<<"$xml" | head -n1)
check_eq "the newest release is the project's version" "$version" "$newest"
check "the project is MIT licensed" grep -q '^MIT License$' "$src/LICENSE"

# The changelog and the manual page carry the same version.
check_eq "the changelog's newest entry is the project's version" "$version" \
  "$(sed -nE '1s/^fretlane \(([^)]*)\).*/\1/p' "$src/packaging/changelog")"
check "the changelog is readable by dpkg" quiet dpkg-parsechangelog -l "$src/packaging/changelog"
check_eq "the manual page names the project's version" "Fretlane $version" \
  "$(sed -nE 's/^\.TH FRETLANE 1 "[^"]*" "([^"]*)".*/\1/p' "$src/packaging/fretlane.1")"
check "the manual page renders without warnings" \
  test -z "$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$src/packaging/fretlane.1" 2>&1 >/dev/null)"
finish
