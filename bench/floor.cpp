// roster-floor: the least that a run of roster has to do with the disk, as one process: copies a
// file (64 KB at a time) and writes files of given sizes (64 KB buffers), nothing else. With
// --sync each output is written as a new file beside its name, synced, and renamed over it, and
// the outputs' directories are synced at the end: the least that publishing the outputs whole,
// also across a power loss, takes.
//
//   roster-floor [--sync] SOURCE COPY [OUTPUT BYTES]...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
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

bool Fill(const char* to, long long bytes, bool sync) {
  const std::string name = sync ? std::string(to) + ".new" : std::string(to);
  int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) return false;
  std::vector<char> buffer(BufferSize, ' ');
  while (bytes > 0) {
    std::size_t chunk =
        bytes < static_cast<long long>(BufferSize) ? static_cast<std::size_t>(bytes) : BufferSize;
    if (!WriteAll(out, buffer.data(), chunk)) return false;
    bytes -= static_cast<long long>(chunk);
  }
  if (sync && ::fsync(out) != 0) return false;
  if (::close(out) != 0) return false;
  return !sync || ::rename(name.c_str(), to) == 0;
}

bool SyncDirectory(const char* path) {
  int directory = ::open(path, O_RDONLY | O_DIRECTORY);
  if (directory < 0) return false;
  const bool synced = ::fsync(directory) == 0;
  return ::close(directory) == 0 && synced;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sync = argc > 1 && std::strcmp(argv[1], "--sync") == 0;
  if (sync) {
    --argc;
    ++argv;
  }
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: roster-floor [--sync] SOURCE COPY [OUTPUT BYTES]...\n");
    return 2;
  }
  if (!Copy(argv[1], argv[2])) {
    std::perror("roster-floor: copy");
    return 1;
  }
  std::set<std::string> directories;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (!Fill(argv[i], std::atoll(argv[i + 1]), sync)) {
      std::perror("roster-floor: write");
      return 1;
    }
    const std::string output = argv[i];
    const std::size_t slash = output.rfind('/');
    directories.insert(slash == std::string::npos ? "." : output.substr(0, slash + 1));
  }
  for (const std::string& directory : directories) {
    if (sync && !SyncDirectory(directory.c_str())) {
      std::perror("roster-floor: sync a directory");
      return 1;
    }
  }
  return 0;
}
