/*
 * Turns held up, down and Enter keys into row moves and actions on the title menu and the options
 * screen. Both update functions test their keys in turn, act, and then place the cursor from the
 * selected row. They share menuInputDeadline, so an accepted key also blocks the later tests of
 * that frame and the first 0.2 s of a screen it opens. A screen change sets gameState, which
 * UpdateGame reads on its next call.
 */
#include "core/menu.h"

#include "audio/audio_cues.h"
#include "core/clock.h"
#include "core/game_state.h"
#include "core/sprites.h"
#include "platform/services/window.h"
#include "shell/main_window.h"

namespace {

// Keys are held flags read every frame: an accepted key shuts the gate for
// 0.2 s, so a held key steps at most five times a second.
bool KeyActs(int key) {
    return key != 0 && DeadlinePassed(menuInputDeadline);
}
void CloseGate() {
    menuInputDeadline = GetTimeSeconds() + 0.2;
}

void RequestSound(std::int32_t slot) {
    // PlaySoundEffect takes no argument, so the slot must be stored before the call.
    pendingSound = slot;
    PlaySoundEffect();
}

void Show(std::int32_t slot, bool shown) {
    sprites[slot].visible = shown ? 1 : 0;
}

void StartNewGame() {
    gameState = STATE_PLAYING;
    Show(SLOT_GROUND, true);
    Show(SLOT_BACKGROUND, true);
    Show(SLOT_TITLE, false);
    Show(SLOT_MENU_CURSOR, false);
    // StartAttempt works on the current level, so this has to be set before it runs.
    level = 1;
    levelIntroPending = 1;
    // A game left with Esc during a caption phase must not carry that phase
    // into the new game.
    crashed = 0;
    levelComplete = 0;
    // The game-over and intro phases set their 3 s deadlines only while GAME_OVER or LEVEL_LABEL
    // is hidden. A caption left visible here would make its phase run on an old deadline.
    Show(SLOT_GAME_OVER, false);
    Show(SLOT_LEVEL_LABEL, false);
    Show(SLOT_LEVEL_DIGIT, false);
    StartAttempt();
}

void OpenOptions() {
    gameState = STATE_OPTIONS;
    Show(SLOT_TITLE, false);
    Show(SLOT_MENU_CURSOR, false);
    Show(SLOT_OPTIONS_SCREEN, true);
    Show(SLOT_OPTIONS_CURSOR, true);
    Show(SLOT_MUSIC_LABEL, true);
    Show(SLOT_SOUND_LABEL, true);
    optionsSelection = 0;
    // The on and off pictures of a row share one position, so exactly one of each pair may be
    // visible.
    Show(SLOT_SOUND_ON, soundOn != 0);
    Show(SLOT_SOUND_OFF, soundOn == 0);
    Show(SLOT_MUSIC_ON, musicOn != 0);
    Show(SLOT_MUSIC_OFF, musicOn == 0);
}

void OpenCredits() {
    gameState = STATE_CREDITS;
    Show(SLOT_TITLE, false);
    Show(SLOT_MENU_CURSOR, false);
    Show(SLOT_CREDITS_SCREEN, true);
}

void ToggleMusic() {
    if (musicOn != 0) {
        musicOn = 0;
        StopMusic();
        Show(SLOT_MUSIC_OFF, true);
        Show(SLOT_MUSIC_ON, false);
    } else {
        // on before the call: PlaySong does nothing while music is off
        musicOn = 1;
        PlaySong(0);
        Show(SLOT_MUSIC_ON, true);
        Show(SLOT_MUSIC_OFF, false);
    }
}

void ToggleSound() {
    if (soundOn != 0) {
        soundOn = 0;
        Show(SLOT_SOUND_ON, false);
        Show(SLOT_SOUND_OFF, true);
    } else {
        soundOn = 1;
        Show(SLOT_SOUND_OFF, false);
        Show(SLOT_SOUND_ON, true);
    }
}

} // namespace

void UpdateTitleMenu(int up, int down, int enter) {
    if (KeyActs(enter)) {
        switch (menuSelection) {
        case 0:
            StartNewGame();
            break;
        case 1:
            OpenOptions();
            break;
        case 2:
            OpenCredits();
            break;
        case 3:
            // The message is only queued, so the sound and the gate below still run before the
            // window handles it.
            platform::PostMessageA(mainWindow, platform::WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
        RequestSound(SOUND_START);
        CloseGate();
    }
    if (KeyActs(down)) {
        RequestSound(SOUND_BUTTON);
        menuSelection += 1;
        // Rows wrap: down from 3 gives 4 and becomes 0; up from 0 gives -1 and becomes 3.
        if (menuSelection == 4) {
            menuSelection = 0;
        }
        CloseGate();
    }
    if (KeyActs(up)) {
        RequestSound(SOUND_BUTTON);
        menuSelection -= 1;
        if (menuSelection == -1) {
            menuSelection = 3;
        }
        CloseGate();
    }
    sprites[SLOT_MENU_CURSOR].y = 233 + 47 * menuSelection;
}

void UpdateOptionsScreen(int up, int down, int enter) {
    if (KeyActs(down)) {
        RequestSound(SOUND_BUTTON);
        optionsSelection += 1;
        if (optionsSelection == 2) {
            optionsSelection = 0;
        }
        CloseGate();
    }
    if (KeyActs(up)) {
        RequestSound(SOUND_BUTTON);
        optionsSelection -= 1;
        if (optionsSelection == -1) {
            optionsSelection = 1;
        }
        CloseGate();
    }
    // A move accepted above has shut the gate, so Enter cannot toggle a row in the frame that
    // moved to it.
    if (KeyActs(enter)) {
        if (optionsSelection == 0) {
            ToggleMusic();
        } else if (optionsSelection == 1) {
            ToggleSound();
        }
        CloseGate();
    }
    // Row 0 gives 280, beside the music label at y 277; row 1 gives 330, beside the sound label at
    // 327.
    sprites[SLOT_OPTIONS_CURSOR].y = 280 + 50 * optionsSelection;
}
