// roster-floor: the least that a run of roster has to do with the disk, as one process: copies a
// file (64 KB at a time), writes files of given sizes (64 KB buffers) and syncs each of them to
// disk, then syncs their directory once (as a run does before it publishes its lists), nothing
// else.
//
//   roster-floor SOURCE COPY [OUTPUT BYTES]...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t BufferSize = 64 * 1024;

bool WriteAll(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t put = ::write(descriptor, bytes, count);
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

bool Copy(const char* from, const char* to) {
  int in = ::open(from, O_RDONLY);
  int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) return false;
  std::vector<char> buffer(BufferSize);
  ssize_t got;
  while ((got = ::read(in, buffer.data(), buffer.size())) > 0) {
    if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
  }
  return got == 0 && ::close(in) == 0 && ::close(out) == 0;
}

bool Fill(const char* to, long long bytes) {
  int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) return false;
  std::vector<char> buffer(BufferSize, ' ');
  while (bytes > 0) {
    std::size_t chunk =
        bytes < static_cast<long long>(BufferSize) ? static_cast<std::size_t>(bytes) : BufferSize;
    if (!WriteAll(out, buffer.data(), chunk)) return false;
    bytes -= static_cast<long long>(chunk);
  }
  return ::fsync(out) == 0 && ::close(out) == 0;
}

// Syncs the directory of the files written (the current one).
bool SyncDirectory() {
  int directory = ::open(".", O_RDONLY | O_DIRECTORY);
  if (directory < 0) return false;
  return ::fsync(directory) == 0 && ::close(directory) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: roster-floor SOURCE COPY [OUTPUT BYTES]...\n");
    return 2;
  }
  if (!Copy(argv[1], argv[2])) {
    std::perror("roster-floor: copy");
    return 1;
  }
  for (int i = 3; i + 1 < argc; i += 2) {
    if (!Fill(argv[i], std::atoll(argv[i + 1]))) {
      std::perror("roster-floor: write");
      return 1;
    }
  }
  if (argc > 3 && !SyncDirectory()) {
    std::perror("roster-floor: sync");
    return 1;
  }
  return 0;
}
