#include "SystemBackends.h"

#include <cerrno>

#include "AlsaBackend.h"
#include "JackBackend.h"

namespace {

// Closes a backend that could not start, keeping what the system said of
// its failure (errno) for the caller.
template <class Backend>
std::unique_ptr<MidiBackend> Failed(std::unique_ptr<Backend> backend) {
  const int error = errno;
  backend.reset();
  errno = error;
  return nullptr;
}

class Backends : public MidiBackendFactory {
 public:
  bool Serves(MidiSystemKind system, MidiSystemKind wanted) override {
    if (wanted != MidiSystemKind::Auto) return system == wanted;
    // As Make picks.
    return system == (AlsaBackend::CanStart() ? MidiSystemKind::Alsa : MidiSystemKind::Jack);
  }

  std::unique_ptr<MidiBackend> Make(MidiSystemKind wanted, MidiInput input,
                                    IMidiNews& news) override {
    if (wanted != MidiSystemKind::Jack &&
        (AlsaBackend::CanStart() || wanted == MidiSystemKind::Alsa)) {
      // Asked for by name, the sequencer stays our system even when it
      // cannot be opened: the lists are then empty and the status line
      // says why. It is then taken up as soon as it can be.
      auto alsa = std::make_unique<AlsaBackend>(input, news);
      if (alsa->Start(wanted == MidiSystemKind::Alsa)) return alsa;
      if (wanted == MidiSystemKind::Alsa) return Failed(std::move(alsa));
    }
    // JACK: now if a server answers, or else once one does.
    auto jack = std::make_unique<JackBackend>(input, news);
    if (!jack->Start()) return Failed(std::move(jack));
    return jack;
  }
};

}  // namespace

bool SystemsToChoose() { return true; }

MidiBackendFactory& SystemBackends() {
  static Backends backends;
  return backends;
}
