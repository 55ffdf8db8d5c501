#include "SystemBackends.h"
#include "WinMmBackend.h"

// Windows has one MIDI system for every device: WinMM, whatever was asked.
bool SystemsToChoose() { return false; }

namespace {

class Backends : public MidiBackendFactory {
 public:
  bool Serves(MidiSystemKind, MidiSystemKind) override { return !SystemsToChoose(); }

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
