// A probe for the Windows end-to-end tests: writes the modes of the console
// it runs in, "input 1f7 output 3" in hexadecimal, to standard output, which
// may go to a file. With --changed it first waits until the input mode is no
// longer the one it found at its start (another program on the console has
// set its own), and gives up after a minute.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

DWORD modeOf(const wchar_t* device) {
    HANDLE handle = CreateFileW(device, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE) {
        GetConsoleMode(handle, &mode);
        CloseHandle(handle);
    }
    return mode;
}

}  // namespace

int main(int argc, char** argv) {
    const DWORD first = modeOf(L"CONIN$");
    if (argc > 1 && std::strcmp(argv[1], "--changed") == 0) {
        for (int tries = 0; tries < 600 && modeOf(L"CONIN$") == first; ++tries) Sleep(100);
    }
    std::printf("input %lx output %lx\n", static_cast<unsigned long>(modeOf(L"CONIN$")),
                static_cast<unsigned long>(modeOf(L"CONOUT$")));
    return 0;
}
