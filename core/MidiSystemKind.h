#pragma once

// A MIDI system: the one our client is on, or the one asked for. `Auto` is
// only ever asked for: it takes the ALSA sequencer when it can be opened, or
// else a JACK server (jackd, or PipeWire's). `WinMm` is Windows' one system,
// which nobody chooses.
enum class MidiSystemKind { Auto, Alsa, Jack, WinMm };
