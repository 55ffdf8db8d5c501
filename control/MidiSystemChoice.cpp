/*
 * Turns the MIDI system setting between text and kind, and works out which system to start with
 * and which remembered port belongs to it. Parsing compares against the same strings that
 * MidiSystemValue gives out, so what is stored reads back as the same choice. Port names are kept
 * under a key for each system, and RememberedPort decides whether a name under the older shared
 * key may stand in.
 */
#include "MidiSystemChoice.h"

#include "PortMatch.h"

const char* MidiSystemValue(MidiSystemKind kind) {
  switch (kind) {
    case MidiSystemKind::Alsa:
      return "alsa";
    case MidiSystemKind::Jack:
      return "jack";
    case MidiSystemKind::Auto:
    case MidiSystemKind::WinMm:  // no choice, and never stored
      break;
  }
  return "auto";
}

bool ParseMidiSystem(const std::string& text, MidiSystemKind* kind) {
  const char* const spaces = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(spaces);
  // Blank text has to be caught here, as substr would throw for a start of npos. For "  Jack\n"
  // first is 2 and the last kept character is at 5, giving the 4 characters "Jack".
  const std::string value = first == std::string::npos
                                ? std::string()
                                : text.substr(first, text.find_last_not_of(spaces) - first + 1);
  for (MidiSystemKind each : {MidiSystemKind::Auto, MidiSystemKind::Alsa, MidiSystemKind::Jack}) {
    if (SameIgnoringCase(value, MidiSystemValue(each))) {
      *kind = each;
      return true;
    }
  }
  return false;
}

MidiSystemKind StartupMidiSystem(const std::string& stored, const char* environment,
                                 std::string* warning) {
  MidiSystemKind kind = MidiSystemKind::Auto;
  // An unset or empty variable counts as not given and brings no warning. A valid "auto" does
  // count, and overrides a stored "jack".
  if (environment && *environment) {
    if (ParseMidiSystem(environment, &kind)) return kind;
    *warning = std::string(kMidiSystemVariable) + "=" + environment +
               " is not auto, alsa or jack; it is ignored";
  }
  if (!ParseMidiSystem(stored, &kind)) kind = MidiSystemKind::Auto;
  return kind;
}

std::string AbsentSystemText(MidiSystemKind wanted) {
  switch (wanted) {
    case MidiSystemKind::Alsa:
      return "ALSA sequencer not found";
    case MidiSystemKind::Jack:
      return "JACK server not running";
    case MidiSystemKind::Auto:
    case MidiSystemKind::WinMm:
      break;
  }
  return "No ALSA sequencer and no JACK server found";
}

std::string HeldSystemText(MidiSystemKind system) {
  return system == MidiSystemKind::Alsa ? "ALSA sequencer does not answer"
                                        : "JACK server does not answer";
}

std::string PortKey(MidiSystemKind system, Direction direction) {
  const char* key = direction == Direction::Input ? "InputPort" : "OutputPort";
  switch (system) {
    case MidiSystemKind::Alsa:
      return std::string("Alsa") + key;
    case MidiSystemKind::Jack:
      return std::string("Jack") + key;
    case MidiSystemKind::Auto:
    case MidiSystemKind::WinMm:  // Windows keeps the keys it always had
      break;
  }
  return key;
}

bool RememberedPort(MidiSystemKind system, bool hasOwn, const std::string& own, bool hasOld,
                    const std::string& old, std::string* name) {
  // The system's own entry wins even when it is empty, so a choice of no port is not undone by the
  // older key.
  if (hasOwn) {
    *name = own;
    return true;
  }
  if (!hasOld) return false;
  // A name ending in " 24:0" fits ALSA and is refused for JACK; a name without such numbers goes
  // the other way. `name` is left untouched on refusal.
  const bool fits = old.empty() || system == MidiSystemKind::Auto ||
                    system == MidiSystemKind::WinMm ||
                    HasAlsaNumbers(old) == (system == MidiSystemKind::Alsa);
  if (fits) *name = old;
  return fits;
}
