#pragma once

// The MIDI system our client opens on. `Auto` takes the ALSA sequencer
// when it can be opened, or else a JACK server (jackd, or PipeWire's).
enum class MidiSystemKind { Auto, Alsa, Jack };
