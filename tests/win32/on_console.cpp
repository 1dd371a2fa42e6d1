// Test helper for the Windows build: runs the program named by QUERNIX_LAUNCH_APP with the exact
// command line in QUERNIX_LAUNCH_LINE, its standard output and standard error on a console
// screen buffer of their own, and then writes what that console shows to its own standard
// output: each line of the buffer up to the cursor, trailing blanks dropped, in UTF-8, ended by
// LF. Standard input is inherited. QUERNIX_CONSOLE_CP, when set, is the console's output code
// page during the run (a program that writes bytes to a console is read in it). Ends with the
// program's exit status, or 125 when it has no console to make a screen buffer in (Wine gives a
// program a console only when a standard stream is a terminal).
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

std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

// The lines of `screen` up to its cursor's.
std::string shown(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) return {};
  std::string text;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD got = 0;
    if (!ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()),
                                     COORD{0, y}, &got)) {
      break;
    }
    row.resize(got);
    while (!row.empty() && row.back() == L' ') row.pop_back();
    // The cursor's own line is empty after a last line end.
    if (y == info.dwCursorPosition.Y && row.empty()) break;
    text += utf8(row) + "\n";
  }
  return text;
}

}  // namespace

int main() {
  std::string app = variable("QUERNIX_LAUNCH_APP");
  std::string line = variable("QUERNIX_LAUNCH_LINE");
  if (app.empty()) return 124;
  if (app.front() == '/') {  // a Unix path: Wine's drive Z: is the root
    for (char& c : app) c = c == '/' ? '\\' : c;
    app.insert(0, "Z:");
  }
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  const HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherited, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return 125;
  // Wide and tall enough that no line of a test wraps and nothing scrolls away.
  SetConsoleScreenBufferSize(screen, COORD{250, 400});
  const UINT old_page = GetConsoleOutputCP();
  if (const std::string page = variable("QUERNIX_CONSOLE_CP"); !page.empty()) {
    SetConsoleOutputCP(static_cast<UINT>(std::stoul(page)));
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = screen;
  startup.hStdError = screen;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  SetConsoleOutputCP(old_page);
  const std::string text = shown(screen);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  return static_cast<int>(status);
}
