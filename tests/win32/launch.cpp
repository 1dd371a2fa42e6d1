// Test helper for the Windows build: starts the program named by QUERNIX_LAUNCH_APP with the
// exact command line in QUERNIX_LAUNCH_LINE, as a Windows shell would hand it over, and ends
// with its exit status. Standard handles are inherited.
#include <windows.h>

#include <string>

namespace {

std::string variable(const char* name) {
  const DWORD n = GetEnvironmentVariableA(name, nullptr, 0);
  if (n == 0) return {};
  std::string value(n, '\0');
  value.resize(GetEnvironmentVariableA(name, value.data(), n));
  return value;
}

}  // namespace

int main() {
  std::string app = variable("QUERNIX_LAUNCH_APP");
  std::string line = variable("QUERNIX_LAUNCH_LINE");
  if (app.empty()) return 125;
  if (app.front() == '/') {  // a Unix path: Wine's drive Z: is the root
    for (char& c : app) c = c == '/' ? '\\' : c;
    app.insert(0, "Z:");
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
