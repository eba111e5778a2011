// vorbalix-optiondocs: writes the option lists of the README and the manual page from the table.
//   vorbalix-optiondocs README.md docs/man/vorbalix.6           rewrite their generated parts
//   vorbalix-optiondocs --check README.md docs/man/vorbalix.6   status 1 when one differs
#include <cstdio>
#include <string>
#include <string_view>

#include "app/option_docs.h"
#include "platform/files.h"

namespace {

constexpr size_t kMaxDocBytes = size_t{1} << 20;

// 0: the file is as the table makes it (or now made so); 1: it differs (--check) or cannot be
// read or written.
int Regenerate(const std::string& path, bool check) {
  std::string text, made, why;
  if (platform::ReadFileCapped(path.c_str(), kMaxDocBytes, &text) != platform::ReadResult::kRead) {
    std::fprintf(stderr, "vorbalix-optiondocs: cannot read %s\n", path.c_str());
    return 1;
  }
  const bool manual = path.size() > 2 && path.substr(path.size() - 2) == ".6";
  const bool ok = manual ? vorbalix::app::RegenerateManual(text, &made, &why)
                         : vorbalix::app::RegenerateReadme(text, &made, &why);
  if (!ok) {
    std::fprintf(stderr, "vorbalix-optiondocs: %s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  if (made == text) return 0;
  if (check) {
    std::fprintf(stderr, "vorbalix-optiondocs: %s differs from the option table\n", path.c_str());
    return 1;
  }
  if (!platform::WriteFileSafely(path.c_str(), made.data(), made.size())) {
    std::fprintf(stderr, "vorbalix-optiondocs: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("%s: made anew from the option table\n", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  int status = 0, files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--check") {
      check = true;
      continue;
    }
    status |= Regenerate(argv[i], check);
    ++files;
  }
  if (files == 0) {
    std::fprintf(stderr, "usage: vorbalix-optiondocs [--check] README.md docs/man/vorbalix.6\n");
    return 2;
  }
  return status;
}
