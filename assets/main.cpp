// velmora2-assets OUTDIR [--preview FOLDER]
// Writes every picture, sound and song the game loads into OUTDIR.
// velmora2-assets --icons FOLDER
// Writes the program's desktop icons into FOLDER/hicolor/.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <cairo.h>

#include "bmp_writer.h"
#include "icon.h"
#include "pictures.h"
#include "preview.h"
#include "songs.h"
#include "sounds.h"
#include "wav_writer.h"

namespace {

// Pairs each picture with its path below OUTDIR and the width of one animation frame. The BMP step
// uses only the path and the pixels; the frame width travels along in the list that the previews
// receive.
std::vector<NamedPicture> DrawAllPictures() {
    std::vector<NamedPicture> all;
    auto add = [&all](const char* path, Picture picture, int frameWidth = 0) {
        // Zero stands for a picture that is a single frame: the falling bomb passes no width and
        // gets its full 30 pixels.
        const int w = frameWidth ? frameWidth : picture.width;
        all.push_back({path, std::move(picture), w});
    };
    add("DATA/LEVEL1/FonGame1.bmp", DrawBackground());
    add("DATA/BASIC/ground.bmp", DrawGround());
    // A width given here has to agree with the one the strip was drawn with: 20 plane frames of 80
    // pixels make a strip 1600 wide.
    add("DATA/BASIC/Plane2.bmp", DrawFlyingPlane(), 80);
    add("DATA/BASIC/bomba.bmp", DrawFallingBomb());
    add("DATA/BASIC/brick.bmp", DrawBrick(1));
    add("DATA/BASIC/brick2.bmp", DrawBrick(2));
    add("DATA/BASIC/brick3.bmp", DrawBrick(3));
    add("DATA/BASIC/brick4.bmp", DrawBrick(4));
    add("DATA/BASIC/brick5.bmp", DrawBrick(5));
    add("DATA/BASIC/brick6.bmp", DrawBrick(6));
    add("DATA/BASIC/brick7.bmp", DrawBrick(7));
    add("DATA/BASIC/explode.bmp", DrawExplosion(), 100);
    add("DATA/BASIC/break.bmp", DrawBrickBreak(), 100);
    add("DATA/BASIC/GameOver.bmp", DrawGameOver());
    add("DATA/BASIC/EarthPlane.bmp", DrawLandedPlane());
    add("DATA/BASIC/Level.bmp", DrawLevelWord());
    add("DATA/BASIC/Number.bmp", DrawDigits(), 18);
    add("DATA/BASIC/Title.bmp", DrawTitleScreen());
    add("DATA/BASIC/Options.bmp", DrawOptionsScreen());
    add("DATA/BASIC/Credits.bmp", DrawCreditsScreen());
    add("DATA/BASIC/Bomb.bmp", DrawMenuCursor(), 40);
    add("DATA/BASIC/Sound.bmp", DrawSoundCaption());
    add("DATA/BASIC/Music.bmp", DrawMusicCaption());
    add("DATA/BASIC/on.bmp", DrawOnCaption());
    add("DATA/BASIC/off.bmp", DrawOffCaption());
    return all;
}

// Returns the exit code so that callers can return it directly; 2 tells a wrong command line from
// a failed run, which gives 1.
int Usage() {
    std::fprintf(stderr, "usage: velmora2-assets OUTDIR [--preview FOLDER]\n"
                         "       velmora2-assets --icons FOLDER\n");
    return 2;
}

int WriteIconsOnly(const char* folder) {
    try {
        WriteIcons(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora2-assets: %s\n", e.what());
        return 1;
    }
    // Cairo allows this reset only when none of its objects are in use, so it comes after all
    // drawing has ended.
    cairo_debug_reset_static_data();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Tested before the general count check, which turns away three arguments (the program's name
    // included).
    if (argc == 3 && std::string(argv[1]) == "--icons")
        return WriteIconsOnly(argv[2]);
    if (argc != 2 && argc != 4)
        return Usage();
    const std::filesystem::path out = argv[1];
    // Stays empty unless --preview is given, and an empty path means no previews.
    std::filesystem::path previewFolder;
    if (argc == 4) {
        if (std::string(argv[2]) != "--preview")
            return Usage();
        previewFolder = argv[3];
    }
    try {
        // All pictures are drawn in memory before the first file is written, so an exception while
        // drawing leaves OUTDIR untouched. The list lives on until the previews have used it.
        const std::vector<NamedPicture> pictures = DrawAllPictures();
        for (const NamedPicture& p : pictures)
            WriteBmp(out / p.path, p.picture);

        WriteWav(out / "SOUND/explode.wav", SynthesiseExplosion());
        WriteWav(out / "SOUND/start.wav", SynthesiseStartJingle());
        WriteWav(out / "SOUND/button.wav", SynthesiseButtonClick());
        WriteWav(out / "SOUND/bomb.wav", SynthesiseBombWhistle());

        WriteTitleTheme(out / "MUSIC/test.mid");
        WritePilotTune(out / "MUSIC/Pilot.mid");
        WriteSkyTune(out / "MUSIC/skymusic.mid");
        WriteGuitarTune(out / "MUSIC/guitar.mid");
        WriteSecondSkyTune(out / "MUSIC/skymusic2.mid");

        if (!previewFolder.empty())
            WritePreviews(previewFolder, pictures);
    } catch (const std::exception& e) {
        // Files written before the exception are not removed here, so a failed run can leave a
        // partial set.
        std::fprintf(stderr, "velmora2-assets: %s\n", e.what());
        return 1;
    }
    cairo_debug_reset_static_data();
    return 0;
}
