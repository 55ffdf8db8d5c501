#include "SystemBackends.h"
#include "WinMmBackend.h"

namespace {

// Windows has one MIDI system for every device: WinMM, whatever was asked.
class Backends : public MidiBackendFactory {
 public:
  MidiSystemKind Landing(MidiSystemKind) override { return MidiSystemKind::Auto; }

  std::unique_ptr<MidiBackend> Make(MidiSystemKind, MidiInput input, IMidiNews& news) override {
    auto winmm = std::make_unique<WinMmBackend>(input, news);
    winmm->Start();
    return winmm;
  }
};

}  // namespace

MidiBackendFactory& SystemBackends() {
  static Backends backends;
  return backends;
}
