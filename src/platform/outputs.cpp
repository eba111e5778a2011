// What a run leaves behind: PNG and raw screenshots, the speaker log and its WAV rendering.
#include "platform/outputs.h"

#include <fcntl.h>
#ifdef VORBALIX_HAVE_PNG
#include <png.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "platform/little_endian.h"
#include "platform/speaker_synth.h"
#include "platform/virtual_ms.h"

namespace platform {
namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An output file open for writing, and whether this run made it: only a file the program made is
// removed when its write fails, never one that was there before (a device, a FIFO, a user's file).
struct Output {
  File file;
  bool created = false;
};

// With `only_new`, only a file made here and now: a name that is taken (by a file, a directory or
// a link, even one that points nowhere) is not opened, and `taken` says so.
Output OpenOutput(const std::string& path, bool only_new = false, bool* taken = nullptr) {
  Output out;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  out.created = fd >= 0;
  if (taken != nullptr) *taken = fd < 0 && errno == EEXIST;
  if (fd < 0 && errno == EEXIST && !only_new)
    fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return out;
  out.file.reset(::fdopen(fd, "wb"));
  if (!out.file) {
    ::close(fd);
    if (out.created) ::unlink(path.c_str());
  }
  return out;
}

// Closes the file and reports whether everything written reached it; a failed file that this
// run made is removed.
bool Finish(Output out, const std::string& path, bool ok) {
  ok = std::fflush(out.file.get()) == 0 && ok;
  ok = std::fclose(out.file.release()) == 0 && ok;
  if (!ok && out.created) ::unlink(path.c_str());
  return ok;
}

#ifdef VORBALIX_HAVE_PNG
bool WritePng(FILE* file, const uint8_t* frame, const uint8_t* palette6) {
  uint8_t colors[kPaletteBytes];
  PaletteToRgb(palette6, colors);
  std::vector<uint8_t> rgb(size_t{kScreenBytes} * 3);
  for (int i = 0; i < kScreenBytes; ++i) std::memcpy(&rgb[i * 3], &colors[frame[i] * 3], 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kScreenHeight; ++y) png_write_row(png, &rgb[size_t(y) * kScreenWidth * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
#else
// A build without libpng (the browser's) writes no PNG: such a screenshot fails.
bool WritePng(FILE*, const uint8_t*, const uint8_t*) {
  return false;
}
#endif

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  uint8_t le[4];
  PutLe32(le, value);
  out.insert(out.end(), le, le + bytes);
}

std::vector<uint8_t> WavHeader(uint32_t samples) {
  constexpr uint32_t kRate = SpeakerSynth::kSampleRate;
  const uint32_t data_bytes = samples * 2;
  std::vector<uint8_t> h;
  for (const char c : std::string("RIFF")) h.push_back(c);
  PutLe(h, 36 + data_bytes, 4);
  for (const char c : std::string("WAVEfmt ")) h.push_back(c);
  PutLe(h, 16, 4);         // format chunk size
  PutLe(h, 1, 2);          // PCM
  PutLe(h, 1, 2);          // mono
  PutLe(h, kRate, 4);      // samples per second
  PutLe(h, kRate * 2, 4);  // bytes per second
  PutLe(h, 2, 2);          // bytes per frame
  PutLe(h, 16, 2);         // bits per sample
  for (const char c : std::string("data")) h.push_back(c);
  PutLe(h, data_bytes, 4);
  return h;
}

bool WriteScreenshotTo(Output out, const std::string& path, const uint8_t* frame,
                       const uint8_t* palette6) {
  if (!out.file) return false;
  bool ok;
  if (EndsWith(path, ".png")) {
    ok = WritePng(out.file.get(), frame, palette6);
  } else {
    ok = std::fwrite(frame, 1, kScreenBytes, out.file.get()) == size_t{kScreenBytes} &&
         std::fwrite(palette6, 1, kPaletteBytes, out.file.get()) == size_t{kPaletteBytes};
  }
  return Finish(std::move(out), path, ok);
}

}  // namespace

bool WriteScreenshot(const std::string& path, const uint8_t* frame, const uint8_t* palette6) {
  return WriteScreenshotTo(OpenOutput(path), path, frame, palette6);
}

bool WriteNewScreenshot(const std::string& path, const uint8_t* frame, const uint8_t* palette6,
                        bool* taken) {
  return WriteScreenshotTo(OpenOutput(path, /*only_new=*/true, taken), path, frame, palette6);
}

namespace {

// NAME.EXT as NAME-n.EXT; the extension is what follows the last dot of the file's own name.
std::string NumberedName(const std::string& path, int n) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

}  // namespace

bool WriteScreenshotToFreeName(const std::string& path, const uint8_t* frame,
                               const uint8_t* palette6, std::string* written) {
  constexpr int kMaxNumber = 999;
  for (int n = 0; n <= kMaxNumber; ++n) {
    const std::string name = n == 0 ? path : NumberedName(path, n);
    bool taken = false;
    if (WriteNewScreenshot(name, frame, palette6, &taken)) {
      *written = name;
      return true;
    }
    if (!taken) return false;
  }
  return false;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  Output out = OpenOutput(path);
  if (!out.file) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), out.file.get()) == text.size();
  return Finish(std::move(out), path, ok);
}

bool WriteSoundLog(const std::string& path, const std::vector<SoundEvent>& log) {
  Output out = OpenOutput(path);
  if (!out.file) return false;
  bool ok = true;
  for (const SoundEvent& event : log) {
    const std::string line = FormatVirtualMs(event.at_us) + " " + std::to_string(event.hz) + "\n";
    ok = ok && std::fwrite(line.data(), 1, line.size(), out.file.get()) == line.size();
  }
  return Finish(std::move(out), path, ok);
}

bool WriteWav(const std::string& path, const std::vector<SoundEvent>& log, uint64_t end_us,
              bool raw_square, int volume) {
  const uint64_t samples = end_us * SpeakerSynth::kSampleRate / 1000000;
  // A RIFF file counts its bytes in 32 bits: about 12 hours of sound.
  if (samples * 2 + 36 > UINT32_MAX) return false;
  Output out = OpenOutput(path);
  if (!out.file) return false;
  FILE* const file = out.file.get();
  const std::vector<uint8_t> header = WavHeader(static_cast<uint32_t>(samples));
  bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  SpeakerSynth synth(volume, raw_square);
  for (const SoundEvent& event : log) synth.Schedule(event.at_us, event.hz);
  std::array<int16_t, 4096> block;
  std::array<uint8_t, 2 * 4096> bytes;
  for (uint64_t done = 0; ok && done < samples;) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(block.size(), samples - done));
    synth.Render(block.data(), count);
    for (size_t i = 0; i < count; ++i) {
      PutLe16(bytes.data() + 2 * i, static_cast<uint16_t>(block[i]));
    }
    ok = std::fwrite(bytes.data(), 1, 2 * count, file) == 2 * count;
    done += count;
  }
  return Finish(std::move(out), path, ok);
}

}  // namespace platform
