// A program that a set-user-ID bit lets keep the superuser's rights, as `sudo` keeps them: it
// makes the superuser its real and saved user too, so that the user who started it may no
// longer signal it, then waits. It ends of itself after a minute at most.
//
//   keep_root          waits (status 2 when the rights could not be kept)
//   keep_root probe    ends at once: status 0 when the rights were kept
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (setresuid(0, 0, 0) != 0) return 2;
  if (argc > 1 && std::strcmp(argv[1], "probe") == 0) return 0;
  for (int k = 0; k < 60; ++k) sleep(1);
  return 0;
}
