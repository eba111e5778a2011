// vorbalix-edit: the level editor, a program of the game's family.
#include <system_error>

#include "app/gamedir.h"
#include "app/run.h"
#include "editor/editor.h"

namespace {

namespace fs = std::filesystem;
using namespace vorbalix;

// Describes the editor to the runner shared by the game's programs and hands it the work as a
// callback. main fills an app::Program with texts and hooks; RunFamilyProgram gets the command
// line and calls back with the options, which become the Places that RunEditor works on. The where
// hook and the callback both go through MazeFolder, so the folder reported and the folder opened
// follow one rule.
constexpr const char* kFooter =
    R"(The editor shows the mazes as the game draws them and checks every rule the
game relies on as you draw. FOLDER holds the maze sources, one NN-name.txt
each (a relative FOLDER is taken from the directory the program was started
in); without it, mazes/ in the game directory, made from the game's
levels.dat on first use (--where shows it). Saving writes the sources and the
game directory's levels.dat, the previous one kept as levels.dat.bak. F3
imports every source and level file of import/ in the game directory, F4
exports into export/. The work since the last save is kept in
FOLDER/.recovery after every change and offered back at the next start.

)";

constexpr const char* kKeys =
    R"(Keys: the cursor keys move the cursor, Space or Enter paints with the tool,
Tab paints as the cursor moves; 1-6 choose the tool (wall, dot, pill, empty,
tunnel mouth, fill), F8 paints both halves at once. Ctrl+Z undoes, Ctrl+Y
redoes. PgUp and PgDn go to the previous and the next maze, Home and End to
the first and the last; Ctrl+PgUp and Ctrl+PgDn move the maze one place,
Ctrl+Home and Ctrl+End to the front and the end. Ins adds a maze, Del
deletes it, F6 edits its title, F9 tries other wall colours. F5 plays the
maze in the game, F2 saves, F3 imports, F4 exports, F1 lists every key and
mouse action. Esc leaves; with changes not saved, only after a Д or Y to
its question. Alt+Enter toggles fullscreen, F12 writes a screenshot.

Mouse: the left button paints, the right one erases; a click on the tool's
icon chooses the next tool, on the maze's number the next maze.

)";

// The folder of maze sources the options give, in the game directory `game_dir`.
fs::path MazeFolder(const app::Options& options, const fs::path& game_dir) {
  std::error_code error;
  // An empty option with game directory /g gives /g/mazes. A given folder does not depend on
  // game_dir, and with error passed a failure yields an empty path instead of a filesystem
  // exception.
  return options.folder.empty() ? game_dir / "mazes" : fs::absolute(options.folder, error);
}

}  // namespace

int main(int argc, char** argv) {
  app::Program program;
  program.name = "vorbalix-edit";
  program.summary = "Vorbalix level editor: draw, check, play and share the game's mazes.";
  program.folder_help = "Folder of maze sources (default: mazes in the game directory)";
  program.footer = kFooter;
  program.keys = kKeys;
  program.where = [](const app::Options& options, const fs::path& game_dir) {
    return "maze folder:    " + MazeFolder(options, game_dir).string() + "\n";
  };
  program.pointer = true;
  program.window_title = "Vorbalix: редактор лабиринтов";
  return app::RunFamilyProgram(argc, argv, program, [](const app::Options& options) {
    std::error_code error;
    editor::Places places;
    // Counts on the game directory being the current one when the callback runs. It must be set
    // before the next line, which builds the default folder on it.
    places.game_dir = fs::current_path(error);
    places.folder = MazeFolder(options, places.game_dir);
    const fs::path data = app::DataDirInUse(app::DefaultPlaces().sources);
    // The empty test comes first because an empty path joined with "mazes" is the relative path
    // "mazes", which would be looked up in the current directory and could pass the player's own
    // folder off as the installed one. If either test fails, known_dir stays empty.
    if (!data.empty() && fs::is_directory(data / "mazes", error)) places.known_dir = data / "mazes";
    editor::RunEditor(places);
  });
}
