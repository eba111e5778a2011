// The PCX picture reader: palette from the end of the file, run-length pixels onto the screen.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/platform.h"
#include "screen/graph.h"
#include "screen/palette.h"

namespace vorbalix {

uint8_t PcxHeader[128];

namespace {

constexpr long kPaletteTail = 1 + platform::kPaletteBytes;  // the marker byte, then the palette
constexpr size_t kInputBytes = 120;
constexpr size_t kLineBytes = 3840;
constexpr uint8_t kMarker8Bit = 0x0C;
constexpr uint8_t kMarker6Bit = 0x0A;

int HeaderWord(int offset) {
  return static_cast<int16_t>(platform::GetLe16(PcxHeader + offset));
}

// The pixel data through the 120-byte input buffer, refilled whenever it runs empty.
class Input {
 public:
  Input(std::FILE* file, std::vector<uint8_t>& buffer) : file_(file), buffer_(buffer) {}

  // False at the end of the file.
  bool Next(uint8_t* byte) {
    if (pos_ == len_) {
      len_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      pos_ = 0;
      if (len_ == 0) return false;
    }
    *byte = buffer_[pos_++];
    return true;
  }

 private:
  std::FILE* file_;
  std::vector<uint8_t>& buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
};

// Where the decoded bytes go: one continuous stream laid out row by row over the picture's
// window, whatever the scan lines are; the pixels off the screen are dropped.
// What showing a picture did: its palette, and the stretches of the screen it wrote (each pixel
// at most once, as the placing only goes forward), their bytes one after the other.
struct Shown {
  bool palette_set = false;
  uint8_t palette[platform::kPaletteBytes] = {};
  std::vector<std::pair<uint32_t, uint32_t>> spans;  // screen offset, length
  std::vector<uint8_t> pixels;

  void Wrote(uint32_t offset, const uint8_t* bytes, uint32_t length) {
    if (!spans.empty() && spans.back().first + spans.back().second == offset) {
      spans.back().second += length;
    } else {
      spans.emplace_back(offset, length);
    }
    pixels.insert(pixels.end(), bytes, bytes + length);
  }
};

class Output {
 public:
  Output(int x_min, int y_start, int x_max, int y_max, Shown* shown)
      : x_min_(x_min), x_max_(x_max), y_max_(y_max), x_(x_min), y_(y_start), shown_(shown) {}

  void Place(const uint8_t* bytes, size_t count) {
    while (count > 0) {
      if (x_ > x_max_) {
        x_ = x_min_;
        if (++y_ > y_max_) {
          // The window is full: what is left of this scan line is dropped.
          y_ = y_max_;
          x_ = x_max_ + 1;
          return;
        }
      }
      // The bytes up to the window's right edge (one at least: a reversed window takes one a
      // row), copied as putpixel would put them one by one.
      const size_t row = static_cast<size_t>(std::max(1, x_max_ - x_ + 1));
      const size_t n = std::min(count, row);
      if (y_ >= 0 && y_ <= kMaxY) PutRow(bytes, static_cast<int>(n));
      x_ += static_cast<int>(n);
      bytes += n;
      count -= n;
    }
  }

 private:
  // `n` bytes from column x_ on row y_, the part off the screen dropped.
  void PutRow(const uint8_t* bytes, int n) const {
    const int from = std::max(x_, 0);
    const int to = std::min(x_ + n, kMaxX + 1);
    if (from >= to) return;
    const int offset = y_ * (kMaxX + 1) + from;
    std::memcpy(VideoBase + offset, bytes + (from - x_), to - from);
    if (shown_ != nullptr) {
      shown_->Wrote(static_cast<uint32_t>(offset), bytes + (from - x_),
                    static_cast<uint32_t>(to - from));
    }
  }

  int x_min_, x_max_, y_max_;
  int x_, y_;
  Shown* shown_;
};

// Reads the palette at the end of the file into Table when its marker says there is one.
void ReadPicturePalette(std::FILE* file, Shown* shown) {
  if (std::fseek(file, 0, SEEK_END) != 0) return;
  const long size = std::ftell(file);
  if (size < kPaletteTail || std::fseek(file, size - kPaletteTail, SEEK_SET) != 0) return;
  const int marker = std::fgetc(file);
  if (marker != kMarker8Bit && marker != kMarker6Bit) return;
  uint8_t colours[platform::kPaletteBytes];
  if (std::fread(colours, 1, sizeof colours, file) != sizeof colours) return;
  for (size_t k = 0; k < sizeof colours; ++k) {
    Table[k] = marker == kMarker8Bit ? static_cast<uint8_t>(colours[k] >> 2)
                                     : static_cast<uint8_t>(colours[k] & 0x3F);
  }
  setallpalette();
  if (shown != nullptr) {
    shown->palette_set = true;
    std::memcpy(shown->palette, Table, sizeof Table);
  }
}

// Decodes the scan lines and places their bytes. The line buffer takes a line in pieces, so a
// line longer than the buffer is decoded all the same; decoding stops where the data ends.
void DecodePixels(Input& input, std::vector<uint8_t>& line, Shown* shown) {
  const int x_min = HeaderWord(4);
  const int y_min = HeaderWord(6);
  const int x_max = HeaderWord(8);
  const int y_max = HeaderWord(10);
  const long bytes_per_line = platform::GetLe16(PcxHeader + 66);
  Output output(x_min, y_min & 0xFF, x_max, y_max, shown);
  for (int scan = y_min; scan <= y_max; ++scan) {
    long decoded = 0;
    size_t filled = 0;
    while (decoded < bytes_per_line) {
      uint8_t byte = 0;
      if (!input.Next(&byte)) {
        output.Place(line.data(), filled);
        return;
      }
      int count = 1;
      if ((byte & 0xC0) == 0xC0) {
        count = byte & 0x3F;
        if (!input.Next(&byte)) {
          output.Place(line.data(), filled);
          return;
        }
      }
      // A run past the end of the line is decoded whole.
      for (size_t left = static_cast<size_t>(count); left > 0;) {
        if (filled == line.size()) {
          output.Place(line.data(), filled);
          filled = 0;
        }
        const size_t take = std::min(left, line.size() - filled);
        std::memset(line.data() + filled, byte, take);
        filled += take;
        left -= take;
      }
      decoded += count;
    }
    output.Place(line.data(), filled);
  }
}

// The palette and the pixels of a file read past its header, from the file's start.
void ShowFrom(std::FILE* file, std::vector<uint8_t>& input_buffer, std::vector<uint8_t>& line,
              Shown* shown) {
  ReadPicturePalette(file, shown);
  if (std::fseek(file, sizeof PcxHeader, SEEK_SET) == 0) {
    Input input(file, input_buffer);
    DecodePixels(input, line, shown);
  }
}

// Pictures already shown, by their files' whole bytes: the title, the menu and the score table
// are shown in every verification of a replay, and a file may change on disk between showings.
// Showing a picture depends on nothing but its bytes, so a memo puts the same palette and pixels.
constexpr long kMemoFileBytes = 512 * 1024;
constexpr size_t kMemoPictures = 16;

struct Memo {
  std::vector<std::pair<std::string, Shown>> pictures;  // the oldest first
};
Memo& TheMemo() {
  static Memo memo;
  return memo;
}

// The whole file, or nothing when it is larger than a memo keeps or cannot be read.
std::string WholeFile(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return {};
  const long size = std::ftell(file);
  if (size < 0 || size > kMemoFileBytes || std::fseek(file, 0, SEEK_SET) != 0) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return {};
  return bytes;
}

void PutShown(const Shown& shown) {
  if (shown.palette_set) {
    std::memcpy(Table, shown.palette, sizeof Table);
    setallpalette();
  }
  const uint8_t* bytes = shown.pixels.data();
  for (const auto& [offset, length] : shown.spans) {
    std::memcpy(VideoBase + offset, bytes, length);
    bytes += length;
  }
}

// Shows the picture of `bytes` from the memo, or decodes them (not the file, which may have
// changed since) and keeps what they showed. False when neither could be done.
bool ShowRemembered(const std::string& bytes, std::vector<uint8_t>& input_buffer,
                    std::vector<uint8_t>& line) {
  Memo& memo = TheMemo();
  for (const auto& [file, shown] : memo.pictures) {
    if (file == bytes) {
      PutShown(shown);
      return true;
    }
  }
  std::FILE* memory = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (memory == nullptr) return false;
  Shown shown;
  ShowFrom(memory, input_buffer, line, &shown);
  std::fclose(memory);
  if (memo.pictures.size() == kMemoPictures) memo.pictures.erase(memo.pictures.begin());
  memo.pictures.emplace_back(bytes, std::move(shown));
  return true;
}

}  // namespace

uint8_t ReadPCX(const char* name) {
  std::FILE* file = platform::OpenFile(name, platform::FileAccess::kRead);
  if (file == nullptr) return PCX_NO_FILE;
  std::vector<uint8_t> input_buffer;
  std::vector<uint8_t> line;
  try {
    input_buffer.resize(kInputBytes);
    line.resize(kLineBytes);
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    return PCX_NO_MEMORY;
  }
  if (std::fread(PcxHeader, 1, sizeof PcxHeader, file) != sizeof PcxHeader) {
    std::fclose(file);
    return PCX_BAD_HEADER;
  }
  bool remembered = false;
  try {
    const std::string bytes = WholeFile(file);
    // The header read above is the start of these bytes, unless the file changed meanwhile.
    remembered = bytes.size() >= sizeof PcxHeader &&
                 std::memcmp(bytes.data(), PcxHeader, sizeof PcxHeader) == 0 &&
                 ShowRemembered(bytes, input_buffer, line);
  } catch (const std::bad_alloc&) {
    // Without room for the memo the picture is decoded from the file, all of it again.
  }
  if (!remembered) ShowFrom(file, input_buffer, line, nullptr);
  std::fclose(file);
  return PCX_OK;
}

}  // namespace vorbalix
