// TEST-ONLY misbehaving verifier: the real `vorbalix --verify-stream` behind a wrapper that can
// hang, crash, answer garbage or be slow, for the tests of the hall's pool and limits. A frame
// holding the comment line "# standin: hang", "# standin: crash", "# standin: garbage" or
// "# standin: slow MS" is answered so; "# standin: open PATH", "# standin: write PATH" and
// "# standin: connect ADDRESS:PORT" (or a Unix socket's PATH) answer whether PATH could be opened
// for reading, made anew, or the address reached (a verifier gone bad looking for the hall's
// files, leaving its own, or calling out); every other frame, and a
// slow one after its wait, goes to the real verifier and its answer comes back unchanged: nothing
// about proof is decided here.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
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

// Whether a stream connection to ADDRESS:PORT, or to the Unix socket PATH, is taken.
bool Connects(const std::string& where) {
  const bool unix_socket = where.starts_with("/");
  const int fd = socket(unix_socket ? AF_UNIX : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int result = -1;
  if (unix_socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    where.copy(address.sun_path, sizeof address.sun_path - 1);
    result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const size_t colon = where.rfind(':');
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(where.c_str() + colon + 1)));
    if (inet_pton(AF_INET, where.substr(0, colon).c_str(), &address.sin_addr) == 1) {
      result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
  }
  close(fd);
  return result == 0;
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
      const int fd = open(marker.c_str() + 5, O_RDONLY | O_CLOEXEC);
      std::cout << (fd >= 0 ? "opened " : "refused ") << marker.substr(5) << std::endl;
      if (fd >= 0) close(fd);
      continue;
    }
    if (marker.starts_with("write ")) {
      const int fd = open(marker.c_str() + 6, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      std::cout << (fd >= 0 ? "wrote " : "refused ") << marker.substr(6) << std::endl;
      if (fd >= 0) close(fd);
      continue;
    }
    if (marker.starts_with("connect ")) {
      std::cout << (Connects(marker.substr(8)) ? "reached " : "unreachable ") << marker.substr(8)
                << std::endl;
      continue;
    }
    if (marker.starts_with("slow ")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(marker.c_str() + 5)));
    }
    std::cout << AskReal(real, frame) << std::endl;
  }
  return 0;
}
