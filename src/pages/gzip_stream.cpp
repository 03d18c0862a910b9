// The gzip stream of a document, over zlib's deflate.
#include "pages/gzip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>

namespace roster {

struct DeflateState {
  z_stream Stream{};
  gz_header Header{};
  std::string Comment;  // NUL-terminated for zlib, alive while the header is written
  int Level = 0;
  ~DeflateState() { deflateEnd(&Stream); }  // harmless on a stream never opened
};

namespace {

// The state of the last stream finished, kept for the next one to start (deflateReset) instead of
// allocating its quarter of a megabyte again: the areas' pages come one after another, and so do
// the entry page and the feed.
std::unique_ptr<DeflateState> Spare;

// Runs deflate over what the stream holds, appending its output to out, until it has taken all
// the input (Z_NO_FLUSH) or written everything (Z_FINISH).
void Drain(DeflateState& state, int flush, std::string& out) {
  unsigned char buffer[16384];
  while (true) {
    state.Stream.next_out = buffer;
    state.Stream.avail_out = sizeof buffer;
    const uInt taking = state.Stream.avail_in;
    const int result = deflate(&state.Stream, flush);
    const std::size_t made = sizeof buffer - state.Stream.avail_out;
    out.append(reinterpret_cast<const char*>(buffer), made);
    if (flush == Z_FINISH ? result == Z_STREAM_END
                          : state.Stream.avail_in == 0 && state.Stream.avail_out != 0)
      return;
    // A sound stream always takes input or makes output here; one that does neither (or reports
    // a broken state) would loop for ever, so the run stops instead, in every build.
    if (result == Z_STREAM_ERROR || (made == 0 && state.Stream.avail_in == taking)) {
      assert(!"deflate made no progress");
      std::abort();
    }
  }
}

}  // namespace

GzipStream::GzipStream() = default;
GzipStream::~GzipStream() = default;
GzipStream::GzipStream(GzipStream&&) noexcept = default;
GzipStream& GzipStream::operator=(GzipStream&&) noexcept = default;

void StartGzip(GzipStream& stream, int level, std::string_view comment) {
  assert(!stream.State);
  std::unique_ptr<DeflateState> state;
  if (Spare && Spare->Level == level && deflateReset(&Spare->Stream) == Z_OK) {
    state = std::move(Spare);
  } else {
    Spare.reset();
    state = std::make_unique<DeflateState>();
    // The window's bits, and 16 for a gzip wrapper instead of zlib's.
    if (deflateInit2(&state->Stream, level, Z_DEFLATED, PageGzipWindowBits + 16,
                     PageGzipMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
    state->Level = level;
  }
  state->Comment = std::string(comment);
  state->Header.comment = reinterpret_cast<Bytef*>(state->Comment.data());
  state->Header.os = 3;  // Unix
  const int result = deflateSetHeader(&state->Stream, &state->Header);
  assert(result == Z_OK);
  (void)result;
  stream.State = std::move(state);
}

void AppendGzip(GzipStream& stream, std::string_view bytes, std::string& out) {
  assert(stream.State);
  if (bytes.empty()) return;
  DeflateState& state = *stream.State;
  // A piece is never near 4 GB, but feed it in parts that fit uInt all the same.
  while (!bytes.empty()) {
    const std::size_t part = std::min<std::size_t>(bytes.size(), 1u << 30);
    state.Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    state.Stream.avail_in = static_cast<uInt>(part);
    Drain(state, Z_NO_FLUSH, out);
    bytes.remove_prefix(part);
  }
}

void FinishGzip(GzipStream& stream, std::string& out) {
  assert(stream.State);
  Drain(*stream.State, Z_FINISH, out);
  Spare = std::move(stream.State);
}

}  // namespace roster
