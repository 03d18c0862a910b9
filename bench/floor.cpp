// roster-floor: the least that a run of roster has to do with the disk, as one process.
//
// --honest: reads the source once, whole, into memory (as a run reads fileinfo.dat), and writes
// each output from a 64 KB buffer as a new file beside its name, all of them first (a run has its
// lists and pages open together), then asks the system to start writing them all to disk, syncs
// each, renames each over its name, and syncs the outputs' directories: the least that reading
// the board and publishing the same bytes whole, also across a power loss, takes. This is the
// floor that the targets are taken against.
//
// Without --honest it also writes a copy of the source (64 KB at a time), which a run does not
// do, and then writes each output (64 KB buffers); with --sync each output is written as a new
// file beside its name, synced, and renamed over it, and the directories are synced at the end.
//
//   roster-floor --honest SOURCE [OUTPUT BYTES]...
//   roster-floor [--sync] SOURCE COPY [OUTPUT BYTES]...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// The source read whole into memory, into a buffer of its size that is not cleared first (a run
// too holds every record in memory for its sort); false when it cannot be read.
bool ReadWhole(const char* from, std::unique_ptr<char[]>& into) {
  int in = ::open(from, O_RDONLY);
  if (in < 0) return false;
  struct stat status {};
  if (::fstat(in, &status) != 0) return false;
  const auto size = static_cast<std::size_t>(status.st_size);
  into.reset(new char[size]);
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(in, into.get() + done, size - done);
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return ::close(in) == 0;
}

struct Output {
  std::string Name;
  std::string Temporary;
  long long Bytes = 0;
  int Descriptor = -1;
};

// Every output written as a new file, then all of them handed to the disk at once, each synced,
// closed and renamed over its name.
bool Publish(std::vector<Output>& outputs) {
  std::vector<char> buffer(BufferSize, ' ');
  for (Output& output : outputs) {
    output.Temporary = output.Name + ".floor-new";
    output.Descriptor =
        ::open(output.Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (output.Descriptor < 0) return false;
    for (long long left = output.Bytes; left > 0;) {
      std::size_t chunk =
          left < static_cast<long long>(BufferSize) ? static_cast<std::size_t>(left) : BufferSize;
      if (!WriteAll(output.Descriptor, buffer.data(), chunk)) return false;
      left -= static_cast<long long>(chunk);
    }
  }
  for (Output& output : outputs)
    ::sync_file_range(output.Descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: may fail
  for (Output& output : outputs)
    if (::fsync(output.Descriptor) != 0 || ::close(output.Descriptor) != 0) return false;
  for (Output& output : outputs)
    if (::rename(output.Temporary.c_str(), output.Name.c_str()) != 0) return false;
  return true;
}

bool SyncDirectory(const char* path) {
  int directory = ::open(path, O_RDONLY | O_DIRECTORY);
  if (directory < 0) return false;
  const bool synced = ::fsync(directory) == 0;
  return ::close(directory) == 0 && synced;
}

}  // namespace

// The directory of an output's path, as a path ("." for a bare name).
std::string DirectoryOf(const std::string& output) {
  const std::size_t slash = output.rfind('/');
  return slash == std::string::npos ? "." : output.substr(0, slash + 1);
}

int Honest(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: roster-floor --honest SOURCE [OUTPUT BYTES]...\n");
    return 2;
  }
  std::unique_ptr<char[]> source;
  if (!ReadWhole(argv[1], source)) {
    std::perror("roster-floor: read");
    return 1;
  }
  std::vector<Output> outputs;
  std::set<std::string> directories;
  for (int i = 2; i + 1 < argc; i += 2) {
    Output output;
    output.Name = argv[i];
    output.Bytes = std::atoll(argv[i + 1]);
    outputs.push_back(output);
    directories.insert(DirectoryOf(argv[i]));
  }
  if (!Publish(outputs)) {
    std::perror("roster-floor: write");
    return 1;
  }
  for (const std::string& directory : directories) {
    if (!SyncDirectory(directory.c_str())) {
      std::perror("roster-floor: sync a directory");
      return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--honest") == 0) return Honest(argc - 1, argv + 1);
  const bool sync = argc > 1 && std::strcmp(argv[1], "--sync") == 0;
  if (sync) {
    --argc;
    ++argv;
  }
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr,
                 "usage: roster-floor --honest SOURCE [OUTPUT BYTES]...\n"
                 "       roster-floor [--sync] SOURCE COPY [OUTPUT BYTES]...\n");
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
    directories.insert(DirectoryOf(argv[i]));
  }
  for (const std::string& directory : directories) {
    if (sync && !SyncDirectory(directory.c_str())) {
      std::perror("roster-floor: sync a directory");
      return 1;
    }
  }
  return 0;
}
