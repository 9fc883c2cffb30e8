#include <cstdio>

int main() {
    std::fputs("velmora2: the game cannot start yet; its shell is still being built.\n", stderr);
    return 1;
}
