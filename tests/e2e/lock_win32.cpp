// qvlock.exe path...: holds each file open without any sharing, as another
// program might, until it is ended (by the test, through its process id) or
// two minutes have passed.
#include <windows.h>

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: qvlock file...\n");
        return 2;
    }
    for (int i = 1; i < argc; i++) {
        HANDLE file = CreateFileA(argv[i], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE) {
            fprintf(stderr, "qvlock: cannot open %s: error %lu\n", argv[i],
                    (unsigned long)GetLastError());
            return 1;
        }
    }
    Sleep(120000);
    return 0;
}
