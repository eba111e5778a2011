// vorbalix-edit: the level editor, a program of the game's family.
#include <system_error>

#include "app/gamedir.h"
#include "app/run.h"
#include "editor/editor.h"

namespace {

namespace fs = std::filesystem;
using namespace vorbalix;

constexpr const char* kFooter =
    R"(The editor shows the mazes as the game draws them and checks every rule the
game relies on as you draw; F1 in the editor lists every key and mouse
action. FOLDER holds the maze sources, one NN-name.txt each (a relative
FOLDER is taken from the directory the program was started in); without it,
mazes/ in the game directory, made from the game's levels.dat on first use.
Saving writes the sources and the game directory's levels.dat, the previous
one kept as levels.dat.bak. F3 imports every source and level file of
import/ in the game directory, F4 exports into export/.

)";

}  // namespace

int main(int argc, char** argv) {
  app::Program program;
  program.name = "vorbalix-edit";
  program.summary = "Vorbalix level editor: draw, check, play and share the game's mazes.";
  program.folder_help = "Folder of maze sources (default: mazes in the game directory)";
  program.footer = kFooter;
  program.pointer = true;
  program.window_title = "Vorbalix: редактор лабиринтов";
  return app::RunFamilyProgram(argc, argv, program, [](const app::Options& options) {
    // Both filesystem calls below take this error code, so a failure is not thrown. If the current
    // directory cannot be read, game_dir is an empty path and the default folder becomes the
    // relative path mazes.
    std::error_code error;
    editor::Places places;
    places.game_dir = fs::current_path(error);
    // The default is built on game_dir, so game_dir has to be set first. A folder from the options
    // is used as it stands, not joined to the game directory.
    places.folder = options.folder.empty() ? places.game_dir / "mazes" : fs::path(options.folder);
    const fs::path data = app::DataDirInUse(app::DefaultPlaces().sources);
    // known_dir stays empty, as Places allows, unless mazes is a directory there; a test that
    // fails counts as no.
    if (!data.empty() && fs::is_directory(data / "mazes", error)) places.known_dir = data / "mazes";
    editor::RunEditor(places);
  });
}
