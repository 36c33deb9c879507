// A probe for the Windows end-to-end tests: writes the modes of the console
// it runs in and its colour table, "input 1f7 output 3 colours 0 800000 ..."
// in hexadecimal (the table's 16 entries as 00BBGGRR, or "colours none" where
// the console does not tell them), to standard output, which may go to a
// file. With --changed it first waits until the input mode has processed
// input off (another program on the console has set its own), and gives up
// after a minute. It waits for that mode, not for a change from the one it
// found at its start: started beside the program, it may start after the
// program has set its own, and would then wait for a change that never comes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

DWORD modeOf(const wchar_t* device) {
    HANDLE handle =
        CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE) {
        GetConsoleMode(handle, &mode);
        CloseHandle(handle);
    }
    return mode;
}

// The console's colour table, " colours" and its entries.
void printColours() {
    HANDLE handle =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    const bool known =
        handle != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfoEx(handle, &info) != 0;
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    std::printf(" colours");
    if (!known) {
        std::printf(" none");
        return;
    }
    for (COLORREF colour : info.ColorTable) std::printf(" %lx", static_cast<unsigned long>(colour));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--changed") == 0) {
        for (int tries = 0; tries < 600 && (modeOf(L"CONIN$") & ENABLE_PROCESSED_INPUT) != 0;
             ++tries) {
            Sleep(100);
        }
    }
    std::printf("input %lx output %lx", static_cast<unsigned long>(modeOf(L"CONIN$")),
                static_cast<unsigned long>(modeOf(L"CONOUT$")));
    printColours();
    std::printf("\n");
    return 0;
}
