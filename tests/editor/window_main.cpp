// The editor in the real window under Xvfb: mouse clicks sent with xdotool land on the cell under
// the pointer at two window sizes, in both aspects.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool OnPath(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A process this test started, ended by its pid when the test is done.
struct Child {
  pid_t pid = -1;
  bool Start(const std::vector<std::string>& args, int out_fd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int null_fd = open("/dev/null", O_WRONLY);
    posix_spawn_file_actions_adddup2(&actions, out_fd >= 0 ? out_fd : null_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, null_fd, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(null_fd);
    if (rc != 0) pid = -1;
    return rc == 0;
  }
  int Wait(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (pid > 0 && std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  ~Child() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (Wait(3000ms) < 0 && pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian: xvfb)";
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is not installed";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_TRUE(xvfb_.Start({Shell("command -v Xvfb"), "-displayfd", std::to_string(fds[1]),
                             "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}));
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_VIDEODRIVER");
    // A window title that xdotool reads whatever the runner's locale (under C.UTF-8, which X11
    // knows no charset for, it cannot read a window's WM_NAME).
    setenv("LC_ALL", "C", 1);
    // In a sanitizer build: the system's D-Bus library, which SDL loads, keeps a buffer to the
    // end; that is no leak of the editor's.
    const fs::path suppressions = fs::path(::testing::TempDir()) / "vorbalix_editor_lsan.txt";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    setenv("LSAN_OPTIONS",
           ("suppressions=" + suppressions.string() + ":print_suppressions=0").c_str(), 1);
  }
  Child xvfb_;
};

struct Click {
  int row, col;
  int dx, dy;  // screen pixels from the cell's top-left corner
};

TEST_F(EditorWindow, ClicksLandOnTheCellUnderThePointer) {
  struct Case {
    const char* scale;
    const char* aspect;
    int width, height;  // the window
  } cases[] = {{"2", "4:3", 640, 480},
               {"3", "4:3", 960, 720},
               {"2", "1:1", 640, 400},
               {"3", "1:1", 960, 600}};
  // Dots of the first shipped maze far from any wall, hit in the middle and near two corners.
  const Click clicks[] = {{3, 3, 6, 5}, {11, 19, 1, 1}, {15, 10, 11, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scale) + "x " + c.aspect);
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("vorbalix_editor_window_" + std::string(c.scale) + c.aspect[0]);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(fs::path(VORBALIX_BINARY_DIR) / "data")) {
      if (entry.path().extension() == ".dat")
        fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    Child editor;
    ASSERT_TRUE(editor.Start(
        {VORBALIX_EDIT_EXE, "--dir", dir.string(), "--scale", c.scale, "--aspect", c.aspect}));
    const std::string window = Shell(
        "timeout 20 xdotool search --sync --name '^Vorbalix: ' 2>/dev/null | "
        "head -n 1");
    ASSERT_FALSE(window.empty()) << "no editor window";
    std::this_thread::sleep_for(500ms);
    const std::string geometry = Shell("xdotool getwindowgeometry --shell " + window);
    ASSERT_NE(geometry.find("WIDTH=" + std::to_string(c.width)), std::string::npos) << geometry;
    ASSERT_NE(geometry.find("HEIGHT=" + std::to_string(c.height)), std::string::npos) << geometry;
    for (const Click& k : clicks) {
      // The picture fills the window: a screen pixel spans width/320 by height/200 window pixels.
      const double sx = c.width / 320.0, sy = c.height / 200.0;
      const int x = static_cast<int>((k.col * 13 + 10 + k.dx + 0.5) * sx);
      const int y = static_cast<int>((k.row * 11 + 12 + k.dy + 0.5) * sy);
      Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
            std::to_string(y) + " click 1");
      std::this_thread::sleep_for(150ms);
    }
    // Save (the walls stand alone, so the editor asks first), then leave.
    Shell("xdotool windowfocus " + window +
          " 2>/dev/null; xdotool key --delay 200 F2 Return Escape");
    ASSERT_EQ(editor.Wait(10000ms), 0) << "the editor did not end";
    // The source is the shipped one with a wall on each clicked cell and nothing else changed.
    const auto lines_of = [](const fs::path& file) {
      std::ifstream in(file);
      std::vector<std::string> lines;
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines;
    };
    std::vector<std::string> expected =
        lines_of(fs::path(VORBALIX_SOURCE_DIR) / "data" / "levels" / "01-pervye-shagi.txt");
    ASSERT_EQ(expected.size(), 18u);
    for (const Click& k : clicks) {
      ASSERT_EQ(expected[1 + k.row][k.col], '.');
      expected[1 + k.row][k.col] = '#';
    }
    EXPECT_EQ(lines_of(dir / "mazes" / "01-pervye-shagi.txt"), expected);
  }
}

}  // namespace
