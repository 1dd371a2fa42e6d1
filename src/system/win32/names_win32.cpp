// Names between the ANSI code page, in which the program holds them, UTF-16 for the wide file
// calls and the console, UTF-8, and the OEM code page, in which cmd reads the delete batch.
#include <string>
#include <string_view>

#include "system/win32/win32_layer.h"

namespace platform::win32 {

std::wstring wide_name(const std::string& name) {
  if (name.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
  }
  return wide;
}

bool oem_name(std::string_view name, std::string& out) {
  out.clear();
  if (name.empty()) return true;
  const int size = static_cast<int>(name.size());
  std::wstring wide(name.size(), L'\0');  // never more characters than bytes
  const int w = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(),
                                    static_cast<int>(wide.size()));
  if (w <= 0) return false;
  out.resize(static_cast<std::size_t>(w) * 2);
  BOOL used_default = FALSE;
  const int n = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), w, out.data(),
                                    static_cast<int>(out.size()), nullptr, &used_default);
  if (n <= 0 || used_default) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

bool oem_as_utf8(std::string_view oem, std::string& utf8) {
  utf8.clear();
  if (oem.empty()) return true;
  std::wstring wide(oem.size(), L'\0');
  const int w =
      MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, oem.data(), static_cast<int>(oem.size()),
                          wide.data(), static_cast<int>(wide.size()));
  if (w <= 0) return false;
  utf8 = narrow(std::wstring_view(wide.data(), static_cast<std::size_t>(w)));
  return true;
}

bool ansi_name(std::wstring_view wide, std::string& ansi) {
  ansi.clear();
  if (wide.empty()) return true;
  const int size = static_cast<int>(wide.size());
  BOOL used_default = FALSE;
  // A surrogate pair may take two bytes of a double-byte code page: room for all.
  ansi.resize(wide.size() * 2);
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(),
                              static_cast<int>(ansi.size()), "?", &used_default);
  if (n <= 0) {
    // A code page that takes no default character (UTF-8 as the ANSI code page): its
    // conversion is exact but for what is no character at all, which the way back shows.
    used_default = FALSE;
    n = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, ansi.data(),
                            static_cast<int>(ansi.size()), nullptr, nullptr);
  }
  ansi.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return n > 0 && !used_default && wide_name(ansi) == wide;
}

std::string utf8_of(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide_of_utf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string ansi_as_utf8(std::string_view ansi) { return utf8_of(wide_name(std::string(ansi))); }

}  // namespace platform::win32
