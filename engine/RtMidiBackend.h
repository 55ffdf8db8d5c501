#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "MidiBackend.h"

class RtMidiIn;
class RtMidiOut;

// The ALSA sequencer through RtMidi's port objects: one object per
// direction, whose port opens on the chosen port. It gives no word of
// changes: the caller looks at the lists from time to time.
class RtMidiBackend : public MidiBackend {
 public:
  RtMidiBackend(InputCallback input, void* inputData);
  ~RtMidiBackend() override;

  // Whether the ALSA sequencer can be used here at all.
  static bool CanStart();
  bool Start();

  bool Available() const override { return m_in != nullptr; }
  std::vector<std::string> Ports(bool sources) override;
  bool Connect(bool input, const std::string& name) override;
  void Disconnect(bool input, const std::string& name) override;
  Changes TakeChanges() override;
  void Send(const unsigned char* data, std::size_t size) override;
  void SetDelivering(bool) override {}

 private:
  InputCallback m_input;
  void* m_inputData;
  std::unique_ptr<RtMidiIn> m_in;
  std::unique_ptr<RtMidiOut> m_out;
  std::mutex m_sendMutex;  // held around every send and every change of the output
  std::string m_ownInput;  // our ports' names, learnt when first opened
  std::string m_ownOutput;
  std::atomic<bool> m_failed{false};
};
