#include <cstdio>

int main() {
    std::fprintf(stderr, "zor-cli: no commands yet\n");
    return 1;
}
