#!/usr/bin/env bash
# The Windows build: cross-compiled here with mingw-w64 (the posix thread
# model, linked statically) against a static wxMSW, and tested under Wine.
#
#   scripts/windows.sh [build]  # packages, wxMSW (once), then build-windows/:
#                               # Fretlane.exe, Fretlane-<version>-setup.exe and
#                               # Fretlane-<version>-portable.zip
#   scripts/windows.sh test     # the same, then the test programs under Wine
#   scripts/windows.sh wx       # packages and wxMSW only
#   scripts/windows.sh deps     # the Debian packages only
#
# wxMSW is built from Debian's own source package (wxwidgets3.2), fetched
# with apt-get through a package list of its own, so the machine's sources
# stay as they are. It is built once and kept by key: the source version,
# the configure options and the compiler; a changed key builds it again.
# The cache is FRETLANE_WXMSW_CACHE, or else /var/cache/fretlane-wxmsw for
# root and ~/.cache/fretlane-wxmsw for others.
#
# FRETLANE_WINDOWS_BUILD names the build folder (default build-windows/ in
# this checkout); FRETLANE_JOBS the parallel jobs (default: every core).
# The Linux build folders are never touched.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -eq 0 ]; then
  default_cache=/var/cache/fretlane-wxmsw
else
  default_cache=${XDG_CACHE_HOME:-$HOME/.cache}/fretlane-wxmsw
fi
cache=${FRETLANE_WXMSW_CACHE:-$default_cache}
build=${FRETLANE_WINDOWS_BUILD:-$root/build-windows}
jobs=${FRETLANE_JOBS:-$(nproc)}

triple=x86_64-w64-mingw32
# Named in full: installing the win32 thread model's compiler may move the
# plain x86_64-w64-mingw32-g++ to it, and that one has no std::mutex.
cc=$triple-gcc-posix
cxx=$triple-g++-posix

# The parts of wxWidgets the program has no use for stay out: they cost
# build time, and some need libraries the +dfsg source leaves out (PNG,
# JPEG, TIFF, expat) and Debian has no mingw-w64 build of.
wx_options=(
  "--host=$triple" --with-msw --disable-shared --with-cxx=17
  --without-libpng --without-libjpeg --without-libtiff --without-expat
  --without-liblzma --with-zlib=sys --with-regex=builtin --without-opengl --disable-svg
  --without-libcurl --without-subdirs --disable-tests
  --disable-html --disable-htmlhelp --disable-xrc --disable-webview
  --disable-mediactrl --disable-richtext --disable-stc --disable-aui
  --disable-propgrid --disable-ribbon --disable-sockets --disable-ipc
  --disable-url --disable-protocols --disable-protocol --disable-fs_inet
  --disable-webrequest --disable-sound --disable-joystick --disable-help
  --disable-mshtmlhelp
)

die() {
  echo "windows: $*" >&2
  exit 1
}

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

packages=(
  cmake make dpkg-dev xz-utils
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  googletest nsis
  wine wine64 xvfb xauth xdotool
)

deps() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "windows: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# apt-get and apt-cache on a source list of the cache's own, with lists and
# caches of their own: a deb-src twin of the machine's Debian entry.
apt_dir=$cache/apt
apt_private=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$apt_dir/sources"
  -o Dir::State::lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")

write_source_list() {
  local out=$apt_dir/sources/debian-src.sources
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  rm -f "$apt_dir/sources"/*
  # deb822 first: the first stanza whose URIs end in /debian.
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*\/debian\/?($|[ \n])/ {
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          if ($i ~ /^Types:/) print "Types: deb-src"; else print $i
        }
        exit
      }' "$f" >"$out"
    [ -s "$out" ] && return
  done
  # Then the one-line format.
  local list
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    awk '$1 == "deb" && $0 ~ /\/debian\/? / { $1 = "deb-src"; print; exit }' "$list" \
      >"$apt_dir/sources/debian-src.list"
    if [ -s "$apt_dir/sources/debian-src.list" ]; then
      rm -f "$out"
      return
    fi
    rm -f "$apt_dir/sources/debian-src.list"
  done
  rm -f "$out"
  die "no Debian entry in /etc/apt/sources.list or /etc/apt/sources.list.d to copy"
}

# The newest wxwidgets3.2 source version the private lists know; they are
# fetched when missing.
wx_source_version() {
  local version=
  if [ -d "$apt_dir/lists" ]; then
    version=$(apt-cache "${apt_private[@]}" showsrc wxwidgets3.2 2>/dev/null |
      awk '/^Version:/ { print $2 }' | sort -V | tail -1)
  fi
  if [ -z "$version" ]; then
    write_source_list
    apt-get "${apt_private[@]}" update -qq >&2 || die "apt-get update of the source list failed"
    version=$(apt-cache "${apt_private[@]}" showsrc wxwidgets3.2 2>/dev/null |
      awk '/^Version:/ { print $2 }' | sort -V | tail -1)
  fi
  [ -n "$version" ] || die "no wxwidgets3.2 source package in $(cat "$apt_dir/sources"/*)"
  echo "$version"
}

compiler_id() {
  "$cxx" --version | head -1
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
    libz-mingw-w64-dev 2>/dev/null
}

# Prints the wxMSW prefix, building it first when the cache has none for
# this key.
wx() {
  local version key dest work src start t_configure t_make
  command -v "$cxx" >/dev/null || die "$cxx is missing (scripts/windows.sh deps installs it)"
  mkdir -p "$cache" || die "cannot make the cache folder $cache"
  exec 9>"$cache/lock"
  flock 9
  version=$(wx_source_version)
  key=$({
    echo "$version"
    printf '%s\n' "${wx_options[@]}"
    compiler_id
  } | sha256sum | cut -c1-12)
  dest=$cache/wxmsw-$version-$key
  if [ -f "$dest/ready" ]; then
    exec 9>&-
    echo "$dest/prefix"
    return
  fi
  echo "windows: building wxMSW $version for $triple in $dest (once)" >&2
  # What failed or stopped builds left behind.
  local old
  for old in "$cache"/wxmsw-*; do
    [ -f "$old/ready" ] || rm -rf "$old"
  done
  rm -rf "$cache"/build.*
  mkdir -p "$cache/src"
  if [ ! -f "$cache/src/wxwidgets3.2_$version.dsc" ]; then
    (cd "$cache/src" && apt-get "${apt_private[@]}" -o APT::Sandbox::User=root -qq \
      source --download-only "wxwidgets3.2=$version" >&2) ||
      die "apt-get source wxwidgets3.2=$version failed"
  fi
  work=$(mktemp -d "$cache/build.XXXXXX")
  # shellcheck disable=SC2064
  trap "rm -rf '$work'" EXIT
  src=$work/wxWidgets
  dpkg-source --no-check -x "$cache/src/wxwidgets3.2_$version.dsc" "$src" >"$work/unpack.log" 2>&1 || {
    cat "$work/unpack.log" >&2
    die "cannot unpack wxwidgets3.2 $version"
  }
  mkdir -p "$work/obj" "$dest"
  start=$SECONDS
  (cd "$work/obj" && CC=$cc CXX=$cxx "$src/configure" --prefix="$dest/prefix" "${wx_options[@]}" \
    >"$work/configure.log" 2>&1) || {
    tail -n 40 "$work/configure.log" >&2
    die "wxMSW configure failed (log: $work/configure.log)"
  }
  t_configure=$((SECONDS - start))
  start=$SECONDS
  make -C "$work/obj" -j"$jobs" >"$work/make.log" 2>&1 || {
    tail -n 40 "$work/make.log" >&2
    trap - EXIT
    die "wxMSW build failed (log: $work/make.log)"
  }
  make -C "$work/obj" install >"$work/install.log" 2>&1 || {
    tail -n 40 "$work/install.log" >&2
    trap - EXIT
    die "wxMSW install failed (log: $work/install.log)"
  }
  t_make=$((SECONDS - start))
  {
    echo "wxwidgets3.2 $version"
    compiler_id
    echo "configure: ${t_configure} s, make -j$jobs and install: ${t_make} s"
    printf '%s\n' "${wx_options[@]}"
  } >"$dest/build-info"
  rm -rf "$work"
  trap - EXIT
  touch "$dest/ready"
  exec 9>&-
  echo "windows: wxMSW built (configure ${t_configure} s, make ${t_make} s)" >&2
  echo "$dest/prefix"
}

configure_and_build() {
  local prefix=$1
  case "$build" in
    "$root"/build | "$root"/build-asan | "$root"/build-tsan) die "$build is a Linux build folder" ;;
  esac
  mkdir -p "$build"
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DwxWidgets_CONFIG_EXECUTABLE="$prefix/bin/wx-config" >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    die "cmake configure of $build failed"
  }
  cmake --build "$build" -j"$jobs"
}

# What is handed out, from the build: the program without its debugging
# symbols, in an installer (packaging/windows/fretlane.nsi) and in a zip
# to run from wherever it is unpacked.
package() {
  local version stage setup zip
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  [ -n "$version" ] || die "no project version in $build/CMakeCache.txt"
  stage=$build/package
  rm -rf "$stage"
  mkdir -p "$stage"
  $triple-strip -o "$stage/Fretlane.exe" "$build/Fretlane.exe"
  # The licence as Windows' editors read it.
  sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
  setup=$build/Fretlane-$version-setup.exe
  makensis -V2 -WX -DVERSION="$version" -DEXE="$stage/Fretlane.exe" -DLICENSE="$stage/LICENSE.txt" \
    -DICON="$root/resources/fretlane.ico" -DOUTFILE="$setup" "$root/packaging/windows/fretlane.nsi" \
    >"$stage/makensis.log" 2>&1 || {
    cat "$stage/makensis.log" >&2
    die "makensis failed"
  }
  zip=$build/Fretlane-$version-portable.zip
  rm -f "$zip"
  (cd "$stage" && cmake -E tar cf "$zip" --format=zip Fretlane.exe LICENSE.txt)
  echo "windows: $(du -h "$build/Fretlane.exe" | cut -f1) Fretlane.exe," \
    "$(du -h "$stage/Fretlane.exe" | cut -f1) stripped; $(basename "$setup")," \
    "$(basename "$zip")" >&2
}

# The test programs under Wine, with a private X display for the toolkit;
# scripts/wine-run.sh keeps the Wine prefix in the build folder.
run_tests() {
  local status=0
  command -v xvfb-run >/dev/null || die "xvfb-run is missing (scripts/windows.sh deps installs it)"
  export WINEPREFIX=${WINEPREFIX:-$build/wine}
  # shellcheck disable=SC2016  # expanded by the inner shell
  # A screen with room for the window at 200 %.
  xvfb-run -a -s "-screen 0 2560x1600x24" \
    sh -c '"$1" --start && ctest --test-dir "$2" --output-on-failure; s=$?; "$1" --stop; exit $s' \
    windows-test "$root/scripts/wine-run.sh" "$build" || status=$?
  return "$status"
}

cmd=${1:-build}
case "$cmd" in
  deps) deps ;;
  wx)
    deps
    wx
    ;;
  build | test)
    deps
    prefix=$(wx)
    configure_and_build "$prefix"
    package
    if [ "$cmd" = test ]; then run_tests; fi
    ;;
  *) die "usage: $0 [build | test | wx | deps]" ;;
esac
