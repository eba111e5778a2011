// The hall's pages: the table, an entry, the check of a code.
#include "hall/pages.h"

#include "screens/checkcode.h"

namespace vorbalix::hall {
namespace {

// The game's look: the VGA text colours on black, the screen's fixed-width letters.
constexpr std::string_view kStyle = R"(<style>
body { background: #000; color: #aaa; font: 16px/1.4 monospace; max-width: 64em;
  margin: 1em auto; padding: 0 1em; }
h1 { color: #ff5; font-size: 24px; } h2 { color: #5ff; font-size: 18px; }
a { color: #5ff; } a:visited { color: #5af; }
table { border-collapse: collapse; } th { color: #ff5; text-align: left; }
td, th { padding: 2px 12px 2px 0; } td.n { text-align: right; }
tr:nth-child(even) td { background: #111; }
input, button { background: #00a; color: #fff; border: 1px solid #aaa; font: inherit; padding: 2px 6px; }
.right { color: #5f5; } .wrong { color: #f55; } nav { margin: 1em 0; }
</style>)";

// Escapes `title` but inserts `body` as it stands, so a caller must escape outside text in the
// body and must pass the title raw. A title escaped beforehand would show its entities as text.
std::string Page(std::string_view title, std::string_view body) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  page += EscapeHtml(title);
  page += "</title>\n<link rel=\"icon\" href=\"/icon.png\">\n";
  page += kStyle;
  page += "\n</head>\n<body>\n";
  page += body;
  page +=
      "<nav><a href=\"/\">Играть</a> · <a href=\"/hall\">Зал славы</a> · "
      "<a href=\"/hall/check\">Проверить пароль</a></nav>\n</body>\n</html>\n";
  return page;
}

// Returns HTML, already escaped, for use inside a body. Passing it to Page as a title would escape
// it a second time.
std::string ShownName(const Entry& entry) {
  return entry.name.empty() ? "(без имени)" : EscapeHtml(entry.name);
}

std::string EntryLink(const Entry& entry) {
  return "/hall/entries/" + std::to_string(entry.id);
}

// The rank comes from the caller because Entry doesn't hold one. The numbers go in unescaped since
// std::to_string yields only digits and a sign, while the text fields pass through EscapeHtml or
// ShownName.
std::string Row(const Entry& entry, int64_t rank) {
  std::string row = "<tr><td class=\"n\">" + std::to_string(rank) + "</td><td><a href=\"" +
                    EntryLink(entry) + "\">" + ShownName(entry) + "</a></td><td class=\"n\">" +
                    std::to_string(entry.score) + "</td><td class=\"n\">" +
                    std::to_string(entry.level) + "</td><td>" +
                    EscapeHtml(ShownDate(entry.game_date)) + "</td><td class=\"n\">" +
                    (entry.code.empty() ? "—" : EscapeHtml(entry.code)) + "</td><td><a href=\"" +
                    EscapeHtml(WatchAddress(entry.id)) + "\">смотреть</a></td></tr>\n";
  return row;
}

// Parses all three fields first, then reports only the first bad one, in the order score, date,
// code. The dereferences further down rely on these early returns.
std::string CheckVerdict(const CheckQuery& query) {
  const std::optional<uint32_t> score = checkcode::ParseNumber(query.score);
  const std::optional<platform::Date> date = checkcode::ParseShownDate(query.date);
  const std::optional<uint32_t> code = checkcode::ParseNumber(query.code);
  if (!score) return "<p class=\"wrong\">Счёт — целое число от 0 до 4294967295.</p>\n";
  if (!date) return "<p class=\"wrong\">Дата — ДД/ММ/ГГ, как на экране, или ГГГГ-ММ-ДД.</p>\n";
  if (!code) return "<p class=\"wrong\">Пароль — целое число от 0 до 4294967295.</p>\n";
  // The code is recomputed from the typed score and date alone, so the verdict needs no stored
  // entry and says nothing about whether the hall holds such a result.
  const uint32_t right = checkcode::Compute(*score, date->day, date->month, date->year);
  // The score and code are printed from their parsed values, but the date is echoed as typed and
  // therefore has to be escaped.
  const std::string what = "счёт " + std::to_string(*score) + ", дата " + EscapeHtml(query.date) +
                           ", пароль " + std::to_string(*code);
  if (right == *code) return "<p class=\"right\">Верно: " + what + ".</p>\n";
  return "<p class=\"wrong\">Неверно: " + what + " не сходятся.</p>\n";
}

// Only `value` is escaped; `name` and `label` go in as HTML, so they must stay literals such as
// those CheckPage passes.
std::string Field(std::string_view name, std::string_view label, std::string_view value) {
  return "<p><label>" + std::string(label) + " <input name=\"" + std::string(name) + "\" value=\"" +
         EscapeHtml(value) + "\" maxlength=\"20\"></label></p>\n";
}

}  // namespace

// Replaces each character in a single pass, so the ampersand of an entity just written isn't
// escaped again. Calling it twice does change the text: & becomes &amp; and then &amp;amp;. Both
// quote marks are covered because results also go inside attribute values.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Works on bytes, not letters, so a UTF-8 letter of two bytes becomes two %XX groups. A space,
// byte 0x20, gives %20 from its high half 2 and low half 0.
std::string EncodeQueryValue(std::string_view text) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Where char is signed, bytes above 127 would be negative, which std::isalnum doesn't accept
    // and which would spoil the index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// The replay's path is itself a query value, so its slashes are encoded too: id 7 gives
// /?replay=%2Fapi%2Freplays%2F7.
std::string WatchAddress(int64_t id) {
  return "/?replay=" + EncodeQueryValue("/api/replays/" + std::to_string(id));
}

std::string ShownDate(std::string_view iso) {
  // Only the length is checked: 2024-05-09 becomes 09/05/24, while text of another length comes
  // back unchanged. The result isn't escaped, so callers do that.
  if (iso.size() != 10) return std::string(iso);
  return std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2)) + "/" +
         std::string(iso.substr(2, 2));
}

std::string HallPage(const Board& board, const std::vector<Entry>& entries, int64_t first_rank,
                     const std::optional<std::string>& next, const std::vector<Board>& boards) {
  std::string body =
      "<h1>Зал славы</h1>\n<p>Каждый результат здесь сыгран заново по записи игры: "
      "счёт — тот, что набрала запись.</p>\n";
  if (boards.size() > 1) {
    body += "<p>Таблицы:";
    for (const Board& other : boards) {
      body += " <a href=\"/hall?table=" + EncodeQueryValue(other.name) + "\">" +
              EscapeHtml(other.name) + "</a>";
    }
    body += "</p>\n";
  }
  // Kept unescaped because the cursor is appended to it below; EscapeHtml is applied once to the
  // finished address, turning the & before "after" into &amp;.
  const std::string here = "/hall?table=" + EncodeQueryValue(board.name);
  if (first_rank == 1) {
    body += "<h2>Таблица " + EscapeHtml(board.name) + ": лучшие " +
            std::to_string(kHallPageEntries) + "</h2>\n";
  } else {
    body += "<h2>Таблица " + EscapeHtml(board.name) + ": с " + std::to_string(first_rank) +
            "-го места</h2>\n";
  }
  std::string paging;
  if (first_rank > 1) paging += "<a href=\"" + EscapeHtml(here) + "\">К началу таблицы</a>";
  if (next) {
    if (!paging.empty()) paging += " · ";
    paging += "<a href=\"" + EscapeHtml(here + "&after=" + EncodeQueryValue(*next)) +
              "\">Следующие " + std::to_string(kHallPageEntries) + "</a>";
  }
  if (!paging.empty()) paging = "<nav>" + paging + "</nav>\n";
  if (entries.empty()) {
    // The + binds tighter than the ?:, so the paging links follow only the second message. An
    // empty later page thus still offers the way back to the start.
    body += first_rank == 1 ? "<p>Пока ни одного результата.</p>\n"
                            : "<p>Дальше результатов нет.</p>\n" + paging;
    return Page("Зал славы", body);
  }
  body +=
      "<table>\n<tr><th>Место</th><th>Имя</th><th>Счёт</th><th>Уровень</th><th>Дата</th>"
      "<th>Пароль</th><th>Запись</th></tr>\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    // Ranks are counted on from `first_rank`, so `entries` must be in table order without gaps: on
    // a page starting at 101, index 2 gets rank 103.
    body += Row(entries[i], first_rank + static_cast<int64_t>(i));
  }
  body += "</table>\n" + paging;
  return Page("Зал славы", body);
}

std::string EntryPage(const Entry& entry, int64_t rank) {
  std::string body = "<h1>" + ShownName(entry) + "</h1>\n<table>\n";
  // Writes `value` as HTML, so each text from the entry is escaped in the call.
  const auto line = [&](std::string_view label, const std::string& value) {
    body += "<tr><th>" + std::string(label) + "</th><td>" + value + "</td></tr>\n";
  };
  line("Место", std::to_string(rank) + " в таблице " + EscapeHtml(entry.board));
  line("Счёт", std::to_string(entry.score));
  line("Уровень", std::to_string(entry.level));
  line("Пройдено лабиринтов", std::to_string(entry.mazes));
  line("Игра пройдена", entry.completed ? "да" : "нет");
  line("Дата игры", EscapeHtml(ShownDate(entry.game_date)));
  line("Пароль", entry.code.empty() ? "—" : EscapeHtml(entry.code));
  line("Принято", EscapeHtml(entry.submitted));
  line("Проверено программой", EscapeHtml(entry.program));
  body += "</table>\n<p><a href=\"" + EscapeHtml(WatchAddress(entry.id)) +
          "\">Смотреть игру</a> · <a href=\"/api/replays/" + std::to_string(entry.id) +
          "\">Запись игры</a></p>\n";
  // The name goes in raw here because Page escapes its title.
  return Page("Зал славы: " + entry.name, body);
}

std::string CheckPage(const std::optional<CheckQuery>& query) {
  std::string body =
      "<h1>Проверка пароля</h1>\n<p>Экран победы показывает счёт, дату игры и "
      "пароль. Введите их, чтобы узнать, настоящий ли результат.</p>\n";
  if (query) body += CheckVerdict(*query);
  // Without a query the fields start empty; with one they keep what was typed, even when the
  // verdict rejected it, so the visitor can correct it.
  const CheckQuery shown = query.value_or(CheckQuery{});
  body += "<form action=\"/hall/check\" method=\"get\">\n";
  body += Field("score", "Счёт:", shown.score);
  body += Field("date", "Дата игры (ДД/ММ/ГГ):", shown.date);
  body += Field("code", "Пароль:", shown.code);
  body += "<p><button type=\"submit\">Проверить</button></p>\n</form>\n";
  return Page("Проверка пароля", body);
}

// `what` is plain text: it is escaped here because Page won't escape a body.
std::string MissingPage(std::string_view what) {
  return Page("Не найдено", "<h1>Не найдено</h1>\n<p>" + EscapeHtml(what) + "</p>\n");
}

}  // namespace vorbalix::hall
