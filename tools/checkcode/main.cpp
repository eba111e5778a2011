// vorbalix-code: makes or checks the check code that the completion screen shows beside a score
// and a date, so that whoever receives the three numbers can tell a real result from a made-up one.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/script.h"
#include "screens/checkcode.h"

namespace {

// Recomputes the check code of a score and a date, then prints it or compares it with a code given
// as third argument. The arguments are parsed from left to right, and the first that does not
// parse ends the run through Fail, so the code is computed only from a score and a date that were
// understood. The exit status keeps a wrong code apart from input that could not be read.
constexpr int kValid = 0;
constexpr int kInvalid = 1;
constexpr int kBadInput = 2;

constexpr const char* kHelp =
    R"(usage: vorbalix-code SCORE DATE         prints the check code
       vorbalix-code SCORE DATE CODE    says whether CODE is right
       vorbalix-code --help | --version

SCORE and CODE are the numbers the completion screen showed ("Ваш счет:" and
"Ваш пароль:"), whole numbers from 0 to 4294967295. DATE is the date it
showed ("Дата игры:"), DD/MM/YY, or written out as YYYY-MM-DD. In DD/MM/YY a
year YY from 80 to 99 is 19YY and one from 00 to 79 is 20YY; the game's
calendar runs from 1980 to 2107, so write a date from 2080 on as YYYY-MM-DD.

Exit status: 0 when the code is right (or was printed), 1 when it is wrong,
2 for input that is not a score, a date or a code.
)";

// Returns the status as well as printing the message, so main can leave with a single return
// statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "vorbalix-code: %s\nTry 'vorbalix-code --help'.\n", message.c_str());
  return kBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kHelp, stdout);
    return kValid;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("vorbalix-code %s\n", VORBALIX_VERSION);
    return kValid;
  }
  // argc counts the program name too: 3 is a score and a date, 4 adds the code to check.
  if (argc != 3 && argc != 4) return Fail("give a score and a date, and a code to check");
  const std::optional<uint32_t> score = vorbalix::checkcode::ParseNumber(argv[1]);
  if (!score) {
    return Fail(std::string("'") + argv[1] + "' is not a score (a whole number, 0 to 4294967295)");
  }
  const std::optional<platform::Date> date = vorbalix::checkcode::ParseShownDate(argv[2]);
  if (!date) {
    return Fail(std::string("'") + argv[2] +
                "' is not a date of 1980-2107 written DD/MM/YY or YYYY-MM-DD");
  }
  const uint32_t code = vorbalix::checkcode::Compute(*score, date->day, date->month, date->year);
  if (argc == 3) {
    std::printf("%u\n", code);
    return kValid;
  }
  const std::optional<uint32_t> given = vorbalix::checkcode::ParseNumber(argv[3]);
  if (!given) {
    return Fail(std::string("'") + argv[3] + "' is not a code (a whole number, 0 to 4294967295)");
  }
  // The numbers are compared, not their text. A wrong code is an answer rather than a failure, so
  // it goes to stdout and has a status of its own.
  if (*given != code) {
    std::printf("wrong: score %s on %s does not give the code %s\n", argv[1], argv[2], argv[3]);
    return kInvalid;
  }
  std::printf("valid: score %s on %s gives the code %s\n", argv[1], argv[2], argv[3]);
  return kValid;
}
