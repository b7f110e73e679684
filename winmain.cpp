// Windows entry: the GUI subsystem starts at WinMain, so split the wide
// command line into arguments, hand them to main in the ANSI code page and
// return main's result.
#include <windows.h>

#include <shellapi.h>

#include <vector>

int main(int argc, char *argv[]);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    LPWSTR *wideArgv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!wideArgv) {
        return -1;
    }
    std::vector<std::vector<char>> storage(static_cast<size_t>(argc));
    std::vector<char *> argv(static_cast<size_t>(argc) + 1, nullptr);
    for (int i = 0; i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_ACP, 0, wideArgv[i], -1, nullptr, 0, nullptr, nullptr);
        storage[i].assign(size > 0 ? static_cast<size_t>(size) : 1, '\0');
        if (size > 0) {
            WideCharToMultiByte(CP_ACP, 0, wideArgv[i], -1, storage[i].data(), size, nullptr, nullptr);
        }
        argv[i] = storage[i].data();
    }
    LocalFree(wideArgv);
    return main(argc, argv.data());
}
