/*
 * Turns the choice of MIDI system into stored text and back, settles which one to start with, and
 * words the messages for a system that is absent or does not answer. It also decides which
 * settings key holds a port's name and whether a name under the old shared key suits the system in
 * use. Nothing here opens a system or touches the store: callers pass in what they read.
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

bool ParseMidiSystem(const wxString& text, MidiSystemKind* kind) {
  wxString value = text;
  value.Trim(true).Trim(false);
  for (MidiSystemKind each : {MidiSystemKind::Auto, MidiSystemKind::Alsa, MidiSystemKind::Jack}) {
    // Case does not matter and outer spaces are trimmed, so " ALSA " gives Alsa. On no match
    // `kind` is left as it was.
    if (value.IsSameAs(MidiSystemValue(each), false)) {
      *kind = each;
      return true;
    }
  }
  return false;
}

MidiSystemKind StartupMidiSystem(const wxString& stored, const char* environment,
                                 wxString* warning) {
  MidiSystemKind kind = MidiSystemKind::Auto;
  // The environment outranks the stored choice. An unset or empty variable is passed over
  // silently; an unknown value sets the warning and falls through to the stored choice.
  if (environment && *environment) {
    if (ParseMidiSystem(wxString::FromUTF8(environment), &kind)) return kind;
    *warning = wxString::Format("%s=%s is not auto, alsa or jack; it is ignored",
                                kMidiSystemVariable, wxString::FromUTF8(environment));
  }
  if (!ParseMidiSystem(stored, &kind)) kind = MidiSystemKind::Auto;
  return kind;
}

wxString AbsentSystemText(MidiSystemKind wanted) {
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

wxString HeldSystemText(MidiSystemKind system) {
  return system == MidiSystemKind::Alsa ? "ALSA sequencer does not answer"
                                        : "JACK server does not answer";
}

wxString PortKey(MidiSystemKind system, Direction direction) {
  const char* key = direction == Direction::Input ? "InputPort" : "OutputPort";
  switch (system) {
    case MidiSystemKind::Alsa:
      return wxString("Alsa") + key;
    case MidiSystemKind::Jack:
      return wxString("Jack") + key;
    case MidiSystemKind::Auto:
    case MidiSystemKind::WinMm:  // Windows keeps the keys it always had
      break;
  }
  return key;
}

bool RememberedPort(MidiSystemKind system, bool hasOwn, const wxString& own, bool hasOld,
                    const wxString& old, wxString* name) {
  // A name under the system's own key wins even when it is empty; the old one is not looked at
  // then.
  if (hasOwn) {
    *name = own;
    return true;
  }
  if (!hasOld) return false;
  // An old name with ALSA numbers is taken for Alsa and refused for Jack; one without them, the
  // other way round. An empty name fits every system. When refused, `name` is not changed.
  const bool fits = old.empty() || system == MidiSystemKind::Auto ||
                    system == MidiSystemKind::WinMm ||
                    HasAlsaNumbers(old) == (system == MidiSystemKind::Alsa);
  if (fits) *name = old;
  return fits;
}
