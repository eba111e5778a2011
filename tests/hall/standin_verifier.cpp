// TEST-ONLY misbehaving verifier: the real `vorbalix --verify-stream` behind a wrapper that can
// hang, crash, answer garbage or be slow, for the tests of the hall's pool and limits. A frame
// holding the comment line "# standin: hang", "# standin: crash", "# standin: garbage" or
// "# standin: slow MS" is answered so, "# standin: open PATH" answers whether PATH could be opened
// for reading (a verifier that went bad looking for the hall's files); every other frame, and a
// slow one after its wait, goes to the real verifier and its answer comes back unchanged: nothing
// about proof is decided here.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

constexpr size_t kFrameLimit = 4 << 20;

struct RealVerifier {
  std::FILE* to = nullptr;
  std::FILE* from = nullptr;
};

// Starts the game's verifier, its standard input and output on pipes to this process.
RealVerifier StartReal(const char* program) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::exit(3);
  if (fork() == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(program, program, "--verify-stream", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  return {fdopen(in[1], "w"), fdopen(out[0], "r")};
}

std::string Marker(const std::string& frame) {
  const std::string tag = "\n# standin: ";
  const size_t at = frame.find(tag);
  if (at == std::string::npos) return {};
  return frame.substr(at + tag.size(), frame.find('\n', at + 1) - at - tag.size());
}

std::string AskReal(const RealVerifier& real, const std::string& frame) {
  std::fprintf(real.to, "%zu\n", frame.size());
  std::fwrite(frame.data(), 1, frame.size(), real.to);
  std::fflush(real.to);
  std::string line;
  for (int c = std::fgetc(real.from); c != EOF && c != '\n'; c = std::fgetc(real.from)) {
    line += static_cast<char>(c);
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) != "--verify-stream") return 2;
  signal(SIGPIPE, SIG_DFL);
  const RealVerifier real = StartReal(VORBALIX_EXE);
  std::string count;
  while (std::getline(std::cin, count)) {
    const size_t size = std::strtoull(count.c_str(), nullptr, 10);
    if (size > kFrameLimit) return 3;  // the hall never sends one
    std::string frame(size, '\0');
    if (!std::cin.read(frame.data(), static_cast<std::streamsize>(size))) return 0;
    const std::string marker = Marker(frame);
    if (marker == "hang") std::this_thread::sleep_for(std::chrono::hours(1));
    if (marker == "crash") std::abort();
    if (marker == "garbage") {
      std::cout << "this is not JSON {" << std::endl;
      continue;
    }
    if (marker.starts_with("open ")) {
      const int fd = open(marker.c_str() + 5, O_RDONLY);
      std::cout << (fd >= 0 ? "opened " : "refused ") << marker.substr(5) << std::endl;
      continue;
    }
    if (marker.starts_with("slow ")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(marker.c_str() + 5)));
    }
    std::cout << AskReal(real, frame) << std::endl;
  }
  return 0;
}
