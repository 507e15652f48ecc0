// Program entry.
#include <cstdio>

int main(int, char**) {
  std::printf("Orvak\n");
  return 0;
}
