// The page around the game: it hands the game the keys, the focus and the
// tab's visibility, shows its pictures and message boxes, plays its sound
// through an AudioWorklet and decodes the recorded songs.
'use strict';
(function () {
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const notice = document.getElementById('notice');
  const box = document.getElementById('box');
  const boxTitle = document.getElementById('box-title');
  const boxText = document.getElementById('box-text');
  const boxOk = document.getElementById('box-ok');
  const screen2d = canvas.getContext('2d', { alpha: false });

  // KeyboardEvent.code to the game's key codes (the keyboard state's bytes).
  const keyCodes = {
    Escape: 0x01, Tab: 0x0f, Enter: 0x1c, NumpadEnter: 0x9c, Space: 0x39,
    ControlLeft: 0x1d, ControlRight: 0x9d, ShiftLeft: 0x2a, ShiftRight: 0x36, AltLeft: 0x38, AltRight: 0xb8,
    ArrowUp: 0xc8, ArrowLeft: 0xcb, ArrowRight: 0xcd, ArrowDown: 0xd0,
  };
  const letterRows = [['QWERTYUIOP', 0x10], ['ASDFGHJKL', 0x1e], ['ZXCVBNM', 0x2c]];
  for (const [row, first] of letterRows) {
    [...row].forEach((c, i) => { keyCodes['Key' + c] = first + i; });
  }
  [...'1234567890'].forEach((c, i) => { keyCodes['Digit' + c] = 0x02 + i; });
  for (let i = 1; i <= 10; ++i) keyCodes['F' + i] = 0x3b + i - 1;
  // Keys the browser would act on itself (scrolling, focus) while the game has them.
  const gameKeys = new Set(['Space', 'Enter', 'NumpadEnter', 'Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Escape']);

  // The virtual key of a key-down message: Esc, Enter and Space by name, the others by the browser's key code.
  function virtualKey(e) {
    if (e.code === 'Escape') return 0x1b;
    if (e.code === 'Enter' || e.code === 'NumpadEnter') return 0x0d;
    if (e.code === 'Space') return 0x20;
    return e.keyCode & 0xffff;
  }

  // The audio output runs this far ahead of what the worklet plays.
  const audioLeadFrames = 4096;

  const page = {
    events: [],
    keys: new Uint8Array(256),
    pressedSinceRead: new Uint8Array(256),
    releasePending: new Uint8Array(256),
    eventWaiter: null,
    frameWaiter: null,
    boxOpen: false,
    lastBox: null,
    image: null,
    framesDrawn: 0,
    frameStart: -1,
    frameTimes: [],
    ended: null,
    audio: { context: null, node: null, starting: false, running: false, produced: 0, played: 0, loudFrames: 0, peak: 0 },
    recordings: [],

    post(e) {
      this.events.push(e);
      if (this.eventWaiter) this.eventWaiter();
    },
    takeEvent() { return this.events.shift(); },
    waitEvent(ms) {
      return new Promise((resolve) => {
        if (this.events.length) { resolve(); return; }
        const done = () => { clearTimeout(timer); this.eventWaiter = null; resolve(); };
        const timer = setTimeout(done, ms);
        this.eventWaiter = done;
      });
    },
    // A key pressed and let go between two looks still reads as held once.
    readKeys(view) {
      view.set(this.keys);
      for (let i = 0; i < 256; ++i) {
        if (this.releasePending[i]) { this.keys[i] = 0; this.releasePending[i] = 0; }
      }
      this.pressedSinceRead.fill(0);
    },

    nextFrame() {
      if (this.frameStart >= 0) this.frameTimes.push(performance.now() - this.frameStart);
      return new Promise((resolve) => {
        let fired = false;
        const fire = () => {
          if (fired) return;
          fired = true;
          this.frameWaiter = null;
          this.frameStart = performance.now();
          resolve();
        };
        this.frameWaiter = fire;
        if (document.hidden) setTimeout(fire, 0); else requestAnimationFrame(fire);
      });
    },
    openScreen(width, height) {
      canvas.width = width;
      canvas.height = height;
      this.image = screen2d.createImageData(width, height);
    },
    draw(rgba, width, height) {
      if (!this.image || this.image.width !== width || this.image.height !== height) this.openScreen(width, height);
      this.image.data.set(rgba);
      screen2d.putImageData(this.image, 0, 0);
      ++this.framesDrawn;
      if (notice.textContent && !this.ended) notice.textContent = '';
    },
    setTitle(title) { document.title = title; },
    // Platform operations to fail at start, as ?fail=CreateSurface,Flip asks:
    // the game's failure paths tried in the browser.
    faults() { return new URLSearchParams(location.search).get('fail') || ''; },
    showCursor(shown) { stage.classList.toggle('no-cursor', !shown); },
    messageBox(title, text) {
      this.lastBox = { title, text };
      boxTitle.textContent = title;
      boxText.textContent = text;
      box.hidden = false;
      this.boxOpen = true;
      boxOk.focus();
      return new Promise((resolve) => { this.closeBox = () => { box.hidden = true; this.boxOpen = false; this.closeBox = null; resolve(); }; });
    },
    gameEnded(code) {
      this.ended = code;
      notice.textContent = 'The game has ended. Reload the page to play again.';
    },

    audioRate() {
      const audio = this.audio;
      if (!audio.context) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return 0;
        try {
          audio.context = new Context({ sampleRate: 48000, latencyHint: 'interactive' });
        } catch (e) {
          audio.context = new Context();
        }
      }
      return audio.context.sampleRate;
    },
    audioWanted() {
      const audio = this.audio;
      if (!audio.running) return 0;
      return Math.max(0, audioLeadFrames - (audio.produced - audio.played));
    },
    audioPush(samples) {
      this.audio.node.port.postMessage(samples.slice());
      this.audio.produced += samples.length / 2;
    },
    // Browsers let sound start only from something the player did.
    startAudio() {
      const audio = this.audio;
      if (audio.starting || !audio.context) return;
      audio.starting = true;
      audio.context.resume();
      audio.context.audioWorklet.addModule('audio_worklet.js').then(() => {
        audio.node = new AudioWorkletNode(audio.context, 'velmora2-output', { numberOfInputs: 0, outputChannelCount: [2] });
        audio.node.port.onmessage = (e) => {
          audio.played = e.data.played;
          audio.loudFrames = e.data.loudFrames;
          audio.peak = e.data.peak;
        };
        audio.node.connect(audio.context.destination);
        audio.running = true;
      }, (e) => console.warn('velmora2: no sound:', e));
    },

    // What a test or a curious player may read of the game.
    gameState() {
      const out = Module._malloc(4 * 8);
      Module._velmora2_game_state(out);
      const v = Module.HEAP32.subarray(out >> 2, (out >> 2) + 8);
      const state = {
        gameState: v[0], level: v[1], bombRequested: v[2], bombFalling: v[3],
        crashed: v[4], levelComplete: v[5], menuSelection: v[6], planeWrecked: v[7],
      };
      Module._free(out);
      return state;
    },
    frameStats() {
      const t = this.frameTimes.slice().sort((a, b) => a - b);
      if (!t.length) return { frames: 0 };
      const at = (q) => t[Math.min(t.length - 1, Math.floor(q * t.length))];
      return { frames: t.length, mean: t.reduce((a, b) => a + b, 0) / t.length, median: at(0.5), p95: at(0.95), p99: at(0.99), max: t[t.length - 1] };
    },
  };

  async function loadMusic() {
    const audio = page.audio;
    if (!page.audioRate()) return;
    try {
      const manifest = await (await fetch('music/music.json')).json();
      const scale = audio.context.sampleRate / manifest.rate;
      for (const song of manifest.songs) {
        const bytes = await (await fetch('music/' + song.file)).arrayBuffer();
        const decoded = await audio.context.decodeAudioData(bytes);
        const head = Math.round(song.head * scale);
        const loop = Math.round(song.loop * scale);
        const frames = head + loop;
        const left = decoded.getChannelData(0);
        const right = decoded.numberOfChannels > 1 ? decoded.getChannelData(1) : left;
        const at = Module._velmora2_recording_buffer(frames) >> 1;
        const heap = Module.HEAP16;
        const n = Math.min(frames, decoded.length);
        for (let i = 0; i < n; ++i) {
          heap[at + 2 * i] = Math.max(-32768, Math.min(32767, Math.round(left[i] * 32767)));
          heap[at + 2 * i + 1] = Math.max(-32768, Math.min(32767, Math.round(right[i] * 32767)));
        }
        const added = Module._velmora2_add_recording(parseInt(song.key.slice(0, 8), 16), parseInt(song.key.slice(8), 16), head, loop);
        page.recordings.push({ file: song.file, decodedFrames: decoded.length, frames, added: added === 1 });
      }
    } catch (e) {
      console.warn('velmora2: the music did not load:', e);
    }
  }

  window.addEventListener('keydown', (e) => {
    if (page.boxOpen) {
      if (e.code === 'Enter' || e.code === 'Escape' || e.code === 'Space') {
        e.preventDefault();
        page.closeBox();
      }
      return;
    }
    const code = keyCodes[e.code];
    if (code === undefined) return;
    if (gameKeys.has(e.code)) e.preventDefault();
    page.startAudio();
    if (!e.repeat) {
      page.keys[code] = 0x80;
      page.pressedSinceRead[code] = 1;
      page.releasePending[code] = 0;
    }
    page.post([1, virtualKey(e), e.repeat ? 1 : 0]);
  });
  window.addEventListener('keyup', (e) => {
    const code = keyCodes[e.code];
    if (code === undefined) return;
    if (page.pressedSinceRead[code]) page.releasePending[code] = 1; else page.keys[code] = 0;
  });
  window.addEventListener('blur', () => { page.keys.fill(0); page.post([2, 0, 0]); });
  window.addEventListener('focus', () => page.post([2, 1, 0]));
  // A hidden tab's timers are slowed down too much to keep the worklet fed:
  // its sound pauses cleanly with the game instead of stuttering.
  document.addEventListener('visibilitychange', () => {
    const audio = page.audio;
    if (document.hidden) {
      page.keys.fill(0);
      page.post([2, 0, 1]);
      if (page.frameWaiter) page.frameWaiter();
      if (audio.running) audio.context.suspend();
    } else {
      page.post([2, 1, 0]);
      if (audio.running) audio.context.resume();
    }
  });
  boxOk.addEventListener('click', () => { if (page.closeBox) page.closeBox(); });
  stage.addEventListener('click', (e) => {
    if (page.boxOpen || box.contains(e.target)) return;
    page.startAudio();
    if (!document.fullscreenElement && stage.requestFullscreen) {
      stage.requestFullscreen().then(() => {
        // In full screen Esc belongs to the game; holding it leaves full screen.
        if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
      }, () => {});
    }
  });

  window.velmora2 = page;
  window.Module = {
    page,
    locateFile: (path) => path,
    setStatus: (text) => { if (!page.framesDrawn) notice.textContent = text || 'Starting…'; },
    onRuntimeInitialized: loadMusic,
    printErr: (text) => console.warn(text),
  };
})();
