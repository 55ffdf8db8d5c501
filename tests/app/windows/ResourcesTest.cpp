// The program's Windows resources (resources/fretlane.rc), built into this
// test program as into Fretlane.exe: the icon, the version and the
// manifest, and what Windows makes of the manifest when the program starts.
#include <windows.h>
// commctrl.h needs windows.h before it.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

// A function of a system DLL, looked up at run time.
template <typename Function>
Function Find(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (!handle) return nullptr;
  // Through the plain function type, which converts to any other.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

std::string ResourceText(LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindResourceW(nullptr, name, type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const char* data = static_cast<const char*>(LockResource(loaded));
  return data ? std::string(data, SizeofResource(nullptr, found)) : std::string();
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  reinterpret_cast<std::vector<std::wstring>*>(names)->push_back(
      IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                           : std::wstring(name));
  return TRUE;
}

std::vector<std::wstring> ResourceNames(LPCWSTR type) {
  std::vector<std::wstring> names;
  EnumResourceNamesW(nullptr, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

std::wstring Widen(const char* text) {
  std::wstring wide;
  for (; *text; ++text) wide += static_cast<wchar_t>(*text);
  return wide;
}

// This program's own version resource.
std::vector<char> OwnVersionInfo() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return {};
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return {};
  std::vector<char> info(size);
  if (!GetFileVersionInfoW(path, 0, size, info.data())) return {};
  return info;
}

std::wstring VersionString(std::vector<char>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return {};
  return static_cast<const wchar_t*>(value);
}

TEST(Resources, TheAppIconComesFirstInEverySize) {
  const std::vector<std::wstring> icons = ResourceNames(RT_GROUP_ICON);
  ASSERT_FALSE(icons.empty());
  // Explorer shows the first icon group; wxWidgets' own come after it.
  EXPECT_EQ(icons.front(), L"APPICON");
  for (int size : {16, 24, 32, 48, 128}) {
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"AppIcon", IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info)) << size;
    BITMAP colour{};
    ASSERT_TRUE(info.hbmColor);
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, size);
    // Every size has its alpha channel.
    EXPECT_EQ(colour.bmBitsPixel, 32) << size;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST(Resources, TheVersionIsTheProjects) {
  std::vector<char> info = OwnVersionInfo();
  ASSERT_FALSE(info.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), FRETLANE_VERSION_MAJOR);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), FRETLANE_VERSION_MINOR);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  EXPECT_EQ(VersionString(info, L"FileVersion"), Widen(FRETLANE_VERSION));
  EXPECT_EQ(VersionString(info, L"ProductVersion"), Widen(FRETLANE_VERSION));
  EXPECT_EQ(VersionString(info, L"ProductName"), L"Fretlane");
  EXPECT_EQ(VersionString(info, L"OriginalFilename"), L"Fretlane.exe");
  EXPECT_NE(VersionString(info, L"LegalCopyright").find(L"MIT"), std::wstring::npos);
}

TEST(Resources, OneManifestAsksForCommonControls6AndPerMonitorDpi) {
  // Ours alone: two manifests of one program would be an error at start.
  EXPECT_EQ(ResourceNames(RT_MANIFEST), std::vector<std::wstring>{L"#1"});
  const std::string manifest = ResourceText(MAKEINTRESOURCEW(1), RT_MANIFEST);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
}

// What Windows made of the manifest when it started this program.
TEST(Resources, TheProcessGetsCommonControls6) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&controls));
  // Version 6 is the side-by-side one, not the copy in system32. (Its
  // DllGetVersion says 6 on Windows but 5.81 under Wine, which builds both
  // from one source.)
  HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(comctl, path, MAX_PATH), 0u);
  std::wstring lower(path);
  for (wchar_t& c : lower) c = towlower(c);
  EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << lower;
  EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
            std::wstring::npos)
      << lower;
}

// On Windows, that is: Wine calls every process per-monitor aware, with the
// manifest's setting or without it, and the manifest's text above is what
// shows the setting there.
TEST(Resources, TheProcessIsPerMonitorDpiAware) {
  // Looked up at run time: Windows before 10 has neither function.
  using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using ContextsEqual = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
  const auto getContext = Find<GetContext>(L"user32.dll", "GetThreadDpiAwarenessContext");
  const auto equal = Find<ContextsEqual>(L"user32.dll", "AreDpiAwarenessContextsEqual");
  ASSERT_NE(getContext, nullptr);
  ASSERT_NE(equal, nullptr);
  const DPI_AWARENESS_CONTEXT context = getContext();
  EXPECT_TRUE(equal(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
              equal(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE));
}

}  // namespace
