// Names between the ANSI code page, in which the program holds them, UTF-16 for the wide file
// calls, and the OEM code page, in which cmd reads the delete batch.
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

}  // namespace platform::win32
