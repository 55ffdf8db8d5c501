#include "WinMmBackend.h"

// windows.h first: the others need its types.
// clang-format off
#include <windows.h>
#include <dbt.h>
#include <mmsystem.h>
// clang-format on

#include <array>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "Clock.h"
#include "HeaderPool.h"
#include "WinMmRules.h"

namespace {

// Room for every string of two chords at once, each a fret and a strike
// message, many times over.
constexpr std::size_t kHeaders = 64;
const wchar_t kWatchClass[] = L"FretlaneDeviceWatch";

// What the device watch's window is sent when a send found its device
// gone.
constexpr UINT kSendFoundDeviceGone = WM_APP + 1;

std::atomic<WinMmBackend::CallHook> g_callHook{nullptr};

// A test's refusal of `call`, or MMSYSERR_NOERROR to make it.
MMRESULT Refused(WinMmBackend::Call call, UINT device) {
  const WinMmBackend::CallHook hook = g_callHook.load(std::memory_order_relaxed);
  return hook ? static_cast<MMRESULT>(hook(call, device)) : MMSYSERR_NOERROR;
}

// Whether a refused send means the device is no longer there (unplugged,
// or its driver or loopback port gone), rather than busy.
bool DeviceGone(MMRESULT result) {
  return result == MMSYSERR_NODRIVER || result == MIDIERR_NODEVICE ||
         result == MMSYSERR_BADDEVICEID || result == MMSYSERR_INVALHANDLE;
}

template <class Caps>
std::string DeviceName(const Caps& caps) {
  char16_t name[MAXPNAMELEN];
  for (std::size_t i = 0; i < MAXPNAMELEN; ++i) name[i] = static_cast<char16_t>(caps.szPname[i]);
  return Utf8FromUtf16(name, MAXPNAMELEN);
}

// The devices of one direction as the lists show them, with their numbers
// at the moment of reading. A device whose name cannot be read is left out.
struct Devices {
  std::vector<std::string> names;
  std::vector<UINT> ids;

  explicit Devices(Direction direction) {
    std::vector<std::string> raw;
    const UINT count = direction == Direction::Input ? midiInGetNumDevs() : midiOutGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
      bool read = false;
      if (direction == Direction::Input) {
        MIDIINCAPSW caps{};
        read = midiInGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR;
        if (read) raw.push_back(DeviceName(caps));
      } else {
        MIDIOUTCAPSW caps{};
        read = Refused(WinMmBackend::Call::OutGetDevCaps, id) == MMSYSERR_NOERROR &&
               midiOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR;
        if (read) raw.push_back(DeviceName(caps));
      }
      if (read) ids.push_back(id);
    }
    names = UniqueDeviceNames(raw);
  }

  // The number of the device listed as `name`, or false.
  bool Find(const std::string& name, UINT* id) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        *id = ids[i];
        return true;
      }
    }
    return false;
  }
};

}  // namespace

// The open input device and what its callback hands messages to.
struct WinMmBackend::Input {
  explicit Input(MidiInput deliver) : deliver(deliver) {}

  // The driver's thread: copies a channel message on, and nothing else.
  static void CALLBACK Arrived(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR packed,
                               DWORD_PTR) {
    if (message != MIM_DATA) return;
    const double now = EngineClock();
    const Input& input = *reinterpret_cast<const Input*>(instance);
    if (!input.open.load(std::memory_order_acquire)) return;
    unsigned char bytes[3];
    const std::size_t size = UnpackChannelMessage(static_cast<std::uint32_t>(packed), bytes);
    if (size > 0) input.deliver(bytes, size, now);
  }

  const MidiInput deliver;
  HMIDIIN handle = nullptr;
  std::atomic<bool> open{false};  // cleared before the device closes
};

// The open output device and its SysEx headers, each with a buffer of its
// own that holds one message.
struct WinMmBackend::Output {
  Output() {
    for (std::size_t i = 0; i < kHeaders; ++i) headers[i].dwUser = i;
  }

  // The driver's thread: a header the driver is done with is free again.
  static void CALLBACK Done(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR header,
                            DWORD_PTR) {
    if (message != MOM_DONE) return;
    Output& output = *reinterpret_cast<Output*>(instance);
    output.pool.Give(reinterpret_cast<const MIDIHDR*>(header)->dwUser);
  }

  HMIDIOUT handle = nullptr;  // under the backend's send mutex
  UINT id = 0;                // the open device's number, with the handle
  bool goneTold = false;      // a send found it gone and told; with the handle
  HeaderPool<kHeaders> pool;
  std::array<MIDIHDR, kHeaders> headers{};
  std::array<AdapterMessage, kHeaders> buffers{};
};

// A thread that sleeps in the message loop of a hidden window, registered
// for word of device interfaces arriving and leaving, until it is stopped.
class WinMmBackend::DeviceWatch {
 public:
  explicit DeviceWatch(WinMmBackend& backend) : m_backend(backend) {}
  ~DeviceWatch() { Stop(); }

  void Start() {
    m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_stop) return;
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      CloseHandle(m_stop);
      m_stop = nullptr;
    }
  }

  // A send found its device gone: the watch tells it as news of the ports.
  // Never waits; the worker's.
  void SendFoundDeviceGone() {
    const HWND window = m_window.load();
    if (window) PostMessageW(window, kSendFoundDeviceGone, 0, 0);
  }

  void Stop() {
    if (!m_thread.joinable()) return;
    SetEvent(m_stop);
    m_thread.join();
    CloseHandle(m_stop);
    m_stop = nullptr;
  }

 private:
  static LRESULT CALLBACK Window(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_DEVICECHANGE &&
               (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE ||
                wParam == DBT_DEVNODES_CHANGED)) {
      auto* watch = reinterpret_cast<DeviceWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (watch) watch->m_backend.DevicesChanged();
      return TRUE;
    } else if (message == kSendFoundDeviceGone) {
      auto* watch = reinterpret_cast<DeviceWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (watch) watch->m_backend.DevicesChanged();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  void Run() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DeviceWatch::Window;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWatchClass;
    // A second backend finds the class made already.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    const HWND window =
        CreateWindowExW(0, kWatchClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    if (!window) return;
    // Every class of device interface: MIDI devices come as audio ones, and
    // a loopback driver's ports as whatever its maker chose. Each word
    // costs no more than reading the lists again.
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    const HDEVNOTIFY notification = RegisterDeviceNotificationW(
        window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    m_window.store(window);
    for (;;) {
      const DWORD woken = MsgWaitForMultipleObjects(1, &m_stop, FALSE, INFINITE, QS_ALLINPUT);
      if (woken != WAIT_OBJECT_0 + 1) break;  // stopped, or the wait failed
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    m_window.store(nullptr);
    if (notification) UnregisterDeviceNotification(notification);
    DestroyWindow(window);
  }

  WinMmBackend& m_backend;
  std::atomic<HWND> m_window{nullptr};  // while its thread runs
  HANDLE m_stop = nullptr;
  std::thread m_thread;
};

WinMmBackend::WinMmBackend(MidiInput input, IMidiNews& news)
    : m_news(news),
      m_input(std::make_unique<Input>(input)),
      m_output(std::make_unique<Output>()),
      m_watch(std::make_unique<DeviceWatch>(*this)) {}

WinMmBackend::~WinMmBackend() {
  m_watch->Stop();
  CloseInput();
  CloseOutput();
}

void WinMmBackend::SetCallHook(CallHook hook) { g_callHook.store(hook); }

void WinMmBackend::Start() { m_watch->Start(); }

void WinMmBackend::DevicesChanged() { m_news.OnMidiNews(MidiNews{MidiNews::Kind::PortsChanged}); }

std::vector<std::string> WinMmBackend::Ports(Direction direction) {
  return Devices(direction).names;
}

bool WinMmBackend::Connect(Direction direction, const std::string& name) {
  // MidiSystem disconnects a direction before it connects another port: a
  // device still open is the one asked for again, and stays open with
  // nothing lost.
  if (direction == Direction::Input ? m_input->handle != nullptr : m_output->handle != nullptr)
    return true;
  UINT id = 0;
  if (!Devices(direction).Find(name, &id)) return false;
  if (direction == Direction::Input) {
    CloseInput();
    HMIDIIN handle = nullptr;
    if (midiInOpen(&handle, id, reinterpret_cast<DWORD_PTR>(&Input::Arrived),
                   reinterpret_cast<DWORD_PTR>(m_input.get()),
                   CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
      return false;
    m_input->handle = handle;
    m_input->open.store(true, std::memory_order_release);
    if (midiInStart(handle) != MMSYSERR_NOERROR) {
      CloseInput();
      return false;
    }
    return true;
  }

  CloseOutput();
  HMIDIOUT handle = nullptr;
  if (midiOutOpen(&handle, id, reinterpret_cast<DWORD_PTR>(&Output::Done),
                  reinterpret_cast<DWORD_PTR>(m_output.get()),
                  CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
    return false;
  // Prepared once, here: sending then only hands a header to the driver.
  for (std::size_t i = 0; i < kHeaders; ++i) {
    MIDIHDR& header = m_output->headers[i];
    header.lpData = reinterpret_cast<LPSTR>(m_output->buffers[i].data());
    header.dwBufferLength = kAdapterMessageSize;
    header.dwBytesRecorded = kAdapterMessageSize;
    header.dwFlags = 0;
    if (midiOutPrepareHeader(handle, &header, sizeof header) != MMSYSERR_NOERROR) {
      for (std::size_t done = 0; done < i; ++done)
        midiOutUnprepareHeader(handle, &m_output->headers[done], sizeof(MIDIHDR));
      midiOutClose(handle);
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    m_output->handle = handle;
    m_output->id = id;
    m_output->goneTold = false;
  }
  return true;
}

void WinMmBackend::Disconnect(Direction direction) {
  if (direction == Direction::Input) {
    CloseInput();
  } else {
    CloseOutput();
  }
}

void WinMmBackend::CloseInput() {
  const HMIDIIN handle = m_input->handle;
  if (!handle) return;
  m_input->open.store(false, std::memory_order_release);
  midiInStop(handle);
  midiInReset(handle);
  midiInClose(handle);
  m_input->handle = nullptr;
}

void WinMmBackend::CloseOutput() {
  HMIDIOUT handle = nullptr;
  {
    // Once it is taken away, no message is handed to the device.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    handle = m_output->handle;
    m_output->handle = nullptr;
  }
  if (!handle) return;
  // Headers still with the driver come back (each with MOM_DONE); a reset
  // also ends every note on every channel, which is not sent unless needed.
  if (m_output->pool.Taken() > 0) midiOutReset(handle);
  for (MIDIHDR& header : m_output->headers) midiOutUnprepareHeader(handle, &header, sizeof header);
  midiOutClose(handle);
}

void WinMmBackend::Send(const AdapterMessage& message) {
  if (!m_gate.IsOpen()) return;
  std::lock_guard<std::mutex> lock(m_sendMutex);
  const HMIDIOUT handle = m_output->handle;
  if (!handle) return;
  const int slot = m_output->pool.Take();
  if (slot == HeaderPool<kHeaders>::kNone) {
    m_gate.CountDropped();
    return;
  }
  m_output->buffers[static_cast<std::size_t>(slot)] = message;
  MMRESULT result = Refused(Call::OutLongMsg, m_output->id);
  if (result == MMSYSERR_NOERROR)
    result =
        midiOutLongMsg(handle, &m_output->headers[static_cast<std::size_t>(slot)], sizeof(MIDIHDR));
  if (result == MMSYSERR_NOERROR) return;
  // The driver did not take it: the header is ours again, and the message
  // is lost.
  m_output->pool.Give(static_cast<std::size_t>(slot));
  m_gate.CountDropped();
  // The lists are read again: a device gone is then waited for.
  if (DeviceGone(result) && !m_output->goneTold) {
    m_output->goneTold = true;
    m_watch->SendFoundDeviceGone();
  }
}
