/*
 * Writes a ZIP archive to a seekable file as a stream, compressing each entry while its data
 * arrives. start_entry puts down a placeholder header, write feeds the checksum and the deflate
 * stream, and end_entry goes back to fill in the real values. finish closes the last entry and
 * appends the central directory, built from the entry list gathered on the way. Everything passes
 * through BufferedFile, whose position counts buffered bytes too, so recorded offsets are right
 * before anything reaches the disk. The calls must come in that order, and closing the file is a
 * separate step.
 */
#include "src/export_zip/zip_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace export_zip {
namespace {

constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kVersion = 45;                  // 4.5: ZIP64
constexpr std::uint16_t kMadeBy = (3 << 8) | kVersion;  // Unix
constexpr std::uint16_t kDosTime = 0;
// Years since 1980, month and day packed into 16 bits, here 33. With fixed times, the output does
// not depend on the clock.
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr std::uint32_t kUnixMode = 0100644;
constexpr int kDeflateLevel = 6;

// Collects a record in memory in the little-endian order ZIP uses, whatever the machine's own
// order.
struct Out {
  std::vector<std::uint8_t> b;
  void u16(std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void bytes(std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
};

// Written twice per entry, first with zeros and then with the final values. Its length depends on
// the name alone, 30 + name + 20 bytes, so the second copy covers the first exactly.
void local_header(Out& o, std::string_view name, std::uint32_t crc, std::uint64_t compressed,
                  std::uint64_t uncompressed) {
  o.u32(0x04034b50);
  o.u16(kVersion);
  o.u16(0);  // flags
  o.u16(8);  // deflate
  o.u16(kDosTime);
  o.u16(kDosDate);
  o.u32(crc);
  // Both 32-bit sizes always hold the marker that sends readers to the ZIP64 field, because the
  // final size is unknown when the space is reserved.
  o.u32(kMax32);
  o.u32(kMax32);
  o.u16(static_cast<std::uint16_t>(name.size()));
  // The extra field: a 2-byte tag, a 2-byte length and two 8-byte sizes, uncompressed first.
  o.u16(20);
  o.bytes(name);
  o.u16(0x0001);
  o.u16(16);
  o.u64(uncompressed);
  o.u64(compressed);
}

}  // namespace

BufferedFile::~BufferedFile() {
  if (fd_ >= 0) ::close(fd_);
}

hostkit::Result<void> BufferedFile::create(const std::string& path) {
  return open_with(path, O_TRUNC);
}

hostkit::Result<void> BufferedFile::create_new(const std::string& path) {
  return open_with(path, O_EXCL);
}

hostkit::Result<void> BufferedFile::open_with(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd < 0) {
    int err = errno;
    auto failure = hostkit::fail(hostkit::os_error(err));
    // Building the failure may change errno, so it is put back for a caller that tests it, for
    // example for EEXIST after create_new.
    errno = err;
    return failure;
  }
  fd_ = fd;
  pos_ = 0;
  buf_.clear();
  buf_.reserve(kBufferSize);
  return {};
}

hostkit::Result<void> BufferedFile::flush() {
  if (fd_ < 0) return hostkit::fail("file is not open");
  std::size_t done = 0;
  // write may take only part of the buffer, so the loop goes on from what was accepted; an
  // interrupted call is repeated.
  while (done < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      // The unwritten bytes are dropped, so a later flush does not send them again at an unknown
      // place.
      buf_.clear();
      return hostkit::fail(hostkit::os_error(err));
    }
    done += static_cast<std::size_t>(n);
  }
  buf_.clear();
  return {};
}

hostkit::Result<void> BufferedFile::write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // A full buffer is flushed only when more data comes, so an error can surface in a later
    // write, in seek or in close.
    if (buf_.size() == kBufferSize) {
      if (auto r = flush(); !r) return r;
    }
    std::size_t take = std::min(size, kBufferSize - buf_.size());
    buf_.insert(buf_.end(), p, p + take);
    p += take;
    size -= take;
    pos_ += take;
  }
  return {};
}

hostkit::Result<void> BufferedFile::seek(std::uint64_t offset) {
  // Buffered bytes belong at the old offset and must be out before the file position moves.
  if (auto r = flush(); !r) return r;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return hostkit::fail(hostkit::os_error(errno));
  pos_ = offset;
  return {};
}

hostkit::Result<void> BufferedFile::close() {
  if (fd_ < 0) return {};
  auto r = flush();
  int fd = fd_;
  // Cleared before closing, so neither a second close nor the destructor touches the descriptor
  // again. A flush error takes precedence over one from close.
  fd_ = -1;
  if (::close(fd) != 0 && r) return hostkit::fail(hostkit::os_error(errno));
  return r;
}

// Releases the compressor only; an archive without finish has no central directory.
ZipWriter::~ZipWriter() {
  if (zs_ready_) deflateEnd(&zs_);
}

hostkit::Result<void> ZipWriter::start_entry(std::string_view name) {
  if (finished_) return hostkit::fail("archive already finished");
  // The name length is stored in 16 bits.
  if (name.size() > 0xFFFF) return hostkit::fail("entry name too long");
  if (open_) {
    if (auto r = end_entry(); !r) return r;
  }
  Entry e;
  e.name = std::string(name);
  e.header_offset = file_.position();
  Out o;
  local_header(o, name, 0, 0, 0);
  if (auto r = file_.write(o.b.data(), o.b.size()); !r) return r;
  if (!zs_ready_) {
    std::memset(&zs_, 0, sizeof zs_);
    // Negative window bits give raw deflate without the zlib header and trailer, as ZIP entries
    // require. The stream is set up once and reset for later entries.
    if (deflateInit2(&zs_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return hostkit::fail("failed to start the deflate stream");
    zs_ready_ = true;
  } else if (deflateReset(&zs_) != Z_OK) {
    return hostkit::fail("failed to reset the deflate stream");
  }
  e.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  entries_.push_back(std::move(e));
  open_ = true;
  return {};
}

// Pushes input through the compressor and writes out whatever it yields, adding to the entry's
// compressed size. end_entry calls it with no input and Z_FINISH, so the outer loop must run at
// least once.
hostkit::Result<void> ZipWriter::deflate_chunk(const std::uint8_t* data, std::size_t size,
                                               int flush) {
  std::uint8_t out[16384];
  Entry& e = entries_.back();
  // zlib counts in uInt; feed large pieces in slices.
  do {
    std::size_t slice = std::min<std::size_t>(size, 1u << 30);
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = static_cast<uInt>(slice);
    // Only the last slice carries the caller's flush mode; finishing earlier would end the stream
    // before the remaining input.
    int f = slice == size ? flush : Z_NO_FLUSH;
    int ret;
    // A completely filled output buffer means more may be waiting. When finishing, the loop runs
    // on until zlib reports the end of the stream.
    do {
      zs_.next_out = out;
      zs_.avail_out = sizeof out;
      ret = deflate(&zs_, f);
      if (ret == Z_STREAM_ERROR) return hostkit::fail("deflate failed");
      std::size_t produced = sizeof out - zs_.avail_out;
      if (produced > 0) {
        if (auto r = file_.write(out, produced); !r) return r;
        e.compressed += produced;
      }
    } while (zs_.avail_out == 0 || (f == Z_FINISH && ret != Z_STREAM_END));
    data += slice;
    size -= slice;
  } while (size > 0);
  return {};
}

hostkit::Result<void> ZipWriter::write(const void* data, std::size_t size) {
  if (!open_) return hostkit::fail("no entry is open");
  Entry& e = entries_.back();
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::size_t left = size;
  std::uint32_t crc = e.crc;
  while (left > 0) {
    // crc32 also takes its length as uInt, so large input is cut into 1 GiB slices and the running
    // value is carried across them.
    auto slice = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    crc = static_cast<std::uint32_t>(crc32(crc, p + (size - left), slice));
    left -= slice;
  }
  e.crc = crc;
  e.uncompressed += size;
  if (size == 0) return {};
  return deflate_chunk(p, size, Z_NO_FLUSH);
}

// The order matters: finishing the stream settles the compressed size, and the end position must
// be taken before seeking back to the header.
hostkit::Result<void> ZipWriter::end_entry() {
  if (auto r = deflate_chunk(nullptr, 0, Z_FINISH); !r) return r;
  open_ = false;
  const Entry& e = entries_.back();
  std::uint64_t end = file_.position();
  Out o;
  local_header(o, e.name, e.crc, e.compressed, e.uncompressed);
  if (auto r = file_.seek(e.header_offset); !r) return r;
  if (auto r = file_.write(o.b.data(), o.b.size()); !r) return r;
  // Returns to the end of the data, otherwise the next entry or the directory would overwrite this
  // one.
  return file_.seek(end);
}

hostkit::Result<void> ZipWriter::finish() {
  if (finished_) return {};
  if (open_) {
    if (auto r = end_entry(); !r) return r;
  }
  const std::uint64_t cd_start = file_.position();
  Out cd;
  for (const Entry& e : entries_) {
    Out extra;
    // A value equal to 0xFFFFFFFF needs the 64-bit field too, since that number is itself the
    // marker.
    bool big_u = e.uncompressed >= kMax32, big_c = e.compressed >= kMax32,
         big_o = e.header_offset >= kMax32;
    // Only the values that overflow are stored, in this fixed order, as readers match them to the
    // marked fields by position. An entry with just a large offset has 8 bytes here and an extra
    // length of 4 + 8 = 12.
    if (big_u) extra.u64(e.uncompressed);
    if (big_c) extra.u64(e.compressed);
    if (big_o) extra.u64(e.header_offset);
    cd.u32(0x02014b50);
    cd.u16(kMadeBy);
    cd.u16(kVersion);
    cd.u16(0);
    cd.u16(8);
    cd.u16(kDosTime);
    cd.u16(kDosDate);
    cd.u32(e.crc);
    cd.u32(big_c ? kMax32 : static_cast<std::uint32_t>(e.compressed));
    cd.u32(big_u ? kMax32 : static_cast<std::uint32_t>(e.uncompressed));
    cd.u16(static_cast<std::uint16_t>(e.name.size()));
    cd.u16(extra.b.empty() ? 0 : static_cast<std::uint16_t>(4 + extra.b.size()));
    cd.u16(0);  // comment
    cd.u16(0);  // disk
    cd.u16(0);  // internal attributes
    // The Unix mode, a regular file with rw-r--r--, belongs in the upper half of the external
    // attributes.
    cd.u32(kUnixMode << 16);
    cd.u32(big_o ? kMax32 : static_cast<std::uint32_t>(e.header_offset));
    cd.bytes(e.name);
    if (!extra.b.empty()) {
      cd.u16(0x0001);
      cd.u16(static_cast<std::uint16_t>(extra.b.size()));
      cd.b.insert(cd.b.end(), extra.b.begin(), extra.b.end());
    }
  }
  const std::uint64_t cd_size = cd.b.size();
  const std::uint64_t count = entries_.size();
  Out end;
  // One value too large for the classic end record is enough to add the ZIP64 record and its
  // locator. They go between the directory and the end record.
  if (count >= 0xFFFF || cd_size >= kMax32 || cd_start >= kMax32) {
    const std::uint64_t z64_at = cd_start + cd_size;
    end.u32(0x06064b50);
    // The record's size without its signature and this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    end.u64(44);
    end.u16(kMadeBy);
    end.u16(kVersion);
    end.u32(0);
    end.u32(0);
    end.u64(count);
    end.u64(count);
    end.u64(cd_size);
    end.u64(cd_start);
    end.u32(0x07064b50);
    end.u32(0);
    // The locator points to the ZIP64 record, which starts right after the directory.
    end.u64(z64_at);
    end.u32(1);
  }
  end.u32(0x06054b50);
  end.u16(0);
  end.u16(0);
  end.u16(count >= 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(count));
  end.u16(count >= 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(count));
  end.u32(cd_size >= kMax32 ? kMax32 : static_cast<std::uint32_t>(cd_size));
  end.u32(cd_start >= kMax32 ? kMax32 : static_cast<std::uint32_t>(cd_start));
  end.u16(0);
  if (auto r = file_.write(cd.b.data(), cd.b.size()); !r) return r;
  if (auto r = file_.write(end.b.data(), end.b.size()); !r) return r;
  // Set only after both writes succeed; from then on finish does nothing and start_entry refuses.
  finished_ = true;
  return {};
}

}  // namespace export_zip
