// Test helper for the Windows build: holds a file open as another program would, until its
// standard input ends. `hold.exe read FILE` opens it for reading, sharing only reading, as a
// lookup of quernix.exe does; `hold.exe write FILE` for reading and writing, sharing only
// reading, as a writer does; `hold.exe folder DIR` opens a folder for reading and deletion,
// sharing reading and writing, as quernix-add holds its private folder. It says "held" on standard
// output once the file is held, and ends with 0; with 2 when the file cannot be opened.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) return 125;
  const bool write = std::strcmp(argv[1], "write") == 0;
  const bool folder = std::strcmp(argv[1], "folder") == 0;
  const HANDLE file =
      folder ? CreateFileA(argv[2], GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)
             : CreateFileA(argv[2], write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  WriteFile(out, "held\r\n", 6, &written, nullptr);
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char byte = 0;
  DWORD got = 0;
  while (ReadFile(in, &byte, 1, &got, nullptr) && got > 0) {
  }
  CloseHandle(file);
  return 0;
}
