// The WinMM backend's watch for devices under Wine, which has no MIDI
// devices here: Windows' word of devices arriving and leaving, sent to the
// watch's window as Windows sends it, is told as news of the ports, and
// other words of the same message are not. (The devices themselves, and a
// send that finds its device gone, are tested in the ALSA guest:
// tests/WinMmRoadTest.cpp.)
// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on
#include <gtest/gtest.h>

#include <atomic>

#include "WinMmBackend.h"
#include "support/Wait.h"

namespace {

class CountingNews : public IMidiNews {
 public:
  void OnMidiNews(const MidiNews& news) override {
    if (news.kind == MidiNews::Kind::PortsChanged) ++portsChanged;
  }
  std::atomic<int> portsChanged{0};
};

TEST(WinMmDeviceWatch, WordOfDevicesComingAndGoingIsToldAsNewsOfThePorts) {
  CountingNews news;
  WinMmBackend backend(MidiInput{}, news);
  backend.Start();
  HWND watch = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        watch = FindWindowExW(HWND_MESSAGE, nullptr, L"FretlaneDeviceWatch", nullptr);
        return watch != nullptr;
      },
      "the watch's window"));

  const struct {
    WPARAM word;
    bool told;
    const char* what;
  } cases[] = {
      {DBT_DEVICEARRIVAL, true, "a device arrived"},
      {DBT_DEVICEREMOVECOMPLETE, true, "a device removed"},
      {DBT_DEVNODES_CHANGED, true, "devices added or removed (a driver's own word)"},
      {DBT_DEVICEQUERYREMOVE, false, "asked whether a device may go"},
      {DBT_DEVICEREMOVEPENDING, false, "a device about to go"},
      {DBT_CONFIGCHANGED, false, "the dock's configuration changed"},
  };
  for (const auto& c : cases) {
    const int before = news.portsChanged.load();
    // Handled before SendMessage returns, on the watch's own thread.
    SendMessageW(watch, WM_DEVICECHANGE, c.word, 0);
    EXPECT_EQ(news.portsChanged.load(), before + (c.told ? 1 : 0)) << c.what;
  }
}

}  // namespace
