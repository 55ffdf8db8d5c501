# Sourced by the scripts that run the program on its own (the screenshot,
# the idle CPU figure): start_private_session NAME gives them a temporary
# home, so that the settings store starts empty, a private JACK server
# (dummy driver, 48 kHz, 256 frames) and a private X display. It sets $work
# (the temporary folder, removed at exit) and $pids; whatever the caller
# starts and adds to $pids is stopped at exit too.

# shellcheck disable=SC2317 # called by the EXIT trap
stop_private_session() {
  # The JACK server (the first) before its clients: jackd stopped just as
  # they die can die itself, of SIGPIPE, without freeing its registry slot.
  if [ ${#pids[@]} -gt 0 ]; then
    kill "${pids[0]}" 2>/dev/null || true
    wait "${pids[0]}" 2>/dev/null || true
  fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

start_private_session() {
  work=$(mktemp -d)
  pids=()
  trap stop_private_session EXIT

  # A name of this checkout's own, the same every run: JACK frees the
  # registry slot (of eight) of a server that was killed outright only when
  # one of the same name starts. The server also ends if this shell is killed.
  JACK_DEFAULT_SERVER="fretlane-$1-$(pwd | cksum | cut -d' ' -f1)"
  export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1
  export HOME="$work" XDG_CONFIG_HOME="$work/.config" NO_AT_BRIDGE=1
  unset SESSION_MANAGER
  setpriv --pdeathsig TERM jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 \
    >"$work/jackd.log" 2>&1 &
  pids+=($!)
  local up=0
  for _ in $(seq 100); do
    kill -0 "${pids[0]}" 2>/dev/null || break
    if JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1; then
      up=1
      break
    fi
    sleep 0.1
  done
  if [ "$up" != 1 ]; then
    echo "private-session: the JACK server $JACK_DEFAULT_SERVER did not come up:" >&2
    cat "$work/jackd.log" >&2
    exit 1
  fi

  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 "${FRETLANE_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp \
    3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  local display=
  read -r display <"$work/display" || true
  if [ -z "$display" ]; then
    echo "private-session: the X display (Xvfb) did not come up:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$display"
}
