# shellcheck shell=bash
# Sourced by test.sh and sanitizers.sh: tells the one crash that is run
# again from every other failure.
#
# libjack (JACK 1.9.21) walks a client's port list on its notification
# thread when the server announces a latency change, while the thread that
# unregisters one of the client's ports removes it from that list without a
# lock; RtMidi unregisters its port whenever a port is closed or a port
# object deleted. Rarely the walk meets the freed entry and crashes inside
# libjack, more often under AddressSanitizer's slower allocator.

# crashed_in_libjack LOG: whether the test program whose output is LOG died
# of that crash and of nothing else: a segmentation fault whose every frame,
# from the faulting one down to the thread's start-up, is in libjack, as a
# sanitizer reports it or as the test programs that start JACK servers print
# it themselves (tests/support/JackServer.cpp), with no failed check and no
# other sanitizer report in the log.
crashed_in_libjack() {
  awk '
    /: Failure$|\[  FAILED  \]|runtime error:/ { other = 1 }
    /(ERROR|WARNING): [A-Za-z]+Sanitizer/ { reports++ }
    state == 0 && (/ERROR: [A-Za-z]+Sanitizer: SEGV on unknown address/ ||
                   /^SIGSEGV; the stack from the faulting frame:$/) { state = 1; next }
    state == 1 {
      if ($0 !~ /^ +#[0-9]+ |\)\[0x[0-9a-f]+\]$/) {
        if (frames) state = 2
        next
      }
      frames++
      if ($0 ~ /libjack\.so/) {
        if (started) bad = 1
      } else if ($0 ~ /start_thread|clone3|thread_start|^\/[^ ]*\/libc\.so\.6\(\+0x[0-9a-f]+\)\[/) {
        if (frames == 1) bad = 1
        started = 1
      } else {
        bad = 1
      }
    }
    END { exit !(frames > 0 && !bad && !other && reports <= 1) }
  ' "$1"
}
