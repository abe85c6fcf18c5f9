// A small ZIP writer over zlib for the distribution archive.
//
// Entries are Deflate (method 8) streams written straight to the file; the
// file is seekable, so each local header is completed in place once its entry
// ends and no data descriptors are written. Every local header carries a
// ZIP64 extra field (id 0x0001, real sizes) with 0xFFFFFFFF in its 32-bit size
// fields, so entries of any size need no second pass. The central directory
// gives 32-bit values where they fit and ZIP64 fields where they do not; the
// ZIP64 end records follow only when the directory itself needs them.
// Fixed entry options: DOS time 1980-01-01 00:00 (time 0, date 0x0021), Unix
// mode 0644, version 4.5, no encryption, no comments.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/result.h"

namespace export_zip {

// A file written through an 8192-byte buffer; seeks flush the buffer first.
class BufferedFile {
 public:
  static constexpr std::size_t kBufferSize = 8192;
  BufferedFile() = default;
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;
  ~BufferedFile();

  hostkit::Result<void> create(const std::string& path);  // 0666, truncating
  // 0666, only a file that does not exist yet (errno EEXIST otherwise).
  hostkit::Result<void> create_new(const std::string& path);
  hostkit::Result<void> write(const void* data, std::size_t size);
  hostkit::Result<void> seek(std::uint64_t offset);
  std::uint64_t position() const { return pos_; }
  hostkit::Result<void> flush();
  hostkit::Result<void> close();  // flushes

 private:
  hostkit::Result<void> open_with(const std::string& path, int flags);
  int fd_ = -1;
  std::uint64_t pos_ = 0;  // logical position, buffer included
  std::vector<std::uint8_t> buf_;
};

class ZipWriter {
 public:
  explicit ZipWriter(BufferedFile& file) : file_(file) {}
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter();

  // Ends the current entry, if any, and writes the local header of a new one.
  hostkit::Result<void> start_entry(std::string_view name);
  hostkit::Result<void> write(const void* data, std::size_t size);
  // Ends the last entry and writes the central directory and end records.
  hostkit::Result<void> finish();

 private:
  struct Entry {
    std::string name;
    std::uint64_t header_offset = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t uncompressed = 0;
  };
  hostkit::Result<void> end_entry();
  hostkit::Result<void> deflate_chunk(const std::uint8_t* data, std::size_t size, int flush);

  BufferedFile& file_;
  std::vector<Entry> entries_;
  bool open_ = false;
  bool finished_ = false;
  z_stream zs_{};
  bool zs_ready_ = false;
};

}  // namespace export_zip
