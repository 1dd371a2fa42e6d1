// Test helper for the Windows build, for quernix-torol.exe's hold on the files it checks.
//   try-held NAME          tries what another program might do to the file NAME (open it for
//                          writing, rename it, delete it) and says of each whether the system
//                          allowed it or refused it, with the error code: while
//                          quernix-torol.exe holds the file, all three must be refused.
#include <windows.h>

#include <string>

namespace {

void say(const std::string& line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

std::string result(const char* what, bool allowed) {
  return std::string(what) +
         (allowed ? ": allowed" : ": refused (" + std::to_string(GetLastError()) + ")") + "\n";
}

HANDLE open_for_writing(const std::string& name) {
  return CreateFileA(name.c_str(), GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 125;
  const std::string name = argv[1];
  const HANDLE writer = open_for_writing(name);
  say(result("open for writing", writer != INVALID_HANDLE_VALUE));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  say(result("rename", MoveFileA(name.c_str(), (name + ".moved").c_str()) != 0));
  say(result("delete", DeleteFileA(name.c_str()) != 0));
  return 0;
}
